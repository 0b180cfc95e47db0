#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 11: three answers at the end of 100, the act's end after 10020. Its script is its table;
 * the chapter holds nothing of its own.
 */
class Stage11Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage11Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage11Layer() = default;
};
