#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 7: a shake and three knocks of the dustbin as 50 starts. Its script is its table; the
 * chapter holds nothing of its own.
 */
class Stage7Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage7Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage7Layer() = default;
};
