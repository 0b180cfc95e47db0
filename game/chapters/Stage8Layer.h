#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 8: starts without music; three answers at the end of 91. Its script is its table; the
 * chapter holds nothing of its own.
 */
class Stage8Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage8Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage8Layer() = default;
};
