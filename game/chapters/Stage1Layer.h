#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 1: one question at the end of 40, the act's end after 10010. Its script is its table;
 * the chapter holds nothing of its own.
 */
class Stage1Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage1Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage1Layer() = default;
};
