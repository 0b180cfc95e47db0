#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 16: one question at the end of 50, the act's end after 10000. Its script is its table;
 * the chapter holds nothing of its own.
 */
class Stage16Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage16Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage16Layer() = default;
};
