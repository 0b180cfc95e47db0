#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 13: every next starts at once. Its script is its table; the chapter holds nothing of its
 * own.
 */
class Stage13Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage13Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage13Layer() = default;
};
