#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 2: one question at the end of 30, the act's end after 10000. Its script is its table;
 * the chapter holds nothing of its own.
 */
class Stage2Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage2Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage2Layer() = default;
};
