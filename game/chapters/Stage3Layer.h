#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 3: the classmate's lines in conversation 20 bring a second figure behind the speaker.
 * Its script is its table; the chapter holds nothing of its own.
 */
class Stage3Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage3Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage3Layer() = default;
};
