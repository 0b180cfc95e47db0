#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 17: the route decision at the end of 10020, or the ending without a route. Its script is
 * its table; the chapter holds nothing of its own.
 */
class Stage17Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage17Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage17Layer() = default;
};
