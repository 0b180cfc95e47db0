#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 14: the spotlight after answer 2; answer 1 leads to the bad end. Its script is its
 * table; the chapter holds nothing of its own.
 */
class Stage14Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage14Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage14Layer() = default;
};
