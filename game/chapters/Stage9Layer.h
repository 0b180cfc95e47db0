#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 9: two questions; a shake as 10000 starts. Its script is its table; the chapter holds
 * nothing of its own.
 */
class Stage9Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage9Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage9Layer() = default;
};
