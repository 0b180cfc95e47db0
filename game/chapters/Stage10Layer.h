#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 10: answers 1 and 3 end the act at once, answer 2 leads to the bad end. Its script is
 * its table; the chapter holds nothing of its own.
 */
class Stage10Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage10Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage10Layer() = default;
};
