#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 6: a shake as 20 starts; answer 1 leads to the bad end. Its script is its table; the
 * chapter holds nothing of its own.
 */
class Stage6Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage6Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage6Layer() = default;
};
