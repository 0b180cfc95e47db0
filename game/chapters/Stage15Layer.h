#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 15: the still that closes the act stands 1.75 s before the last conversation. Its script
 * is its table; the chapter holds nothing of its own.
 */
class Stage15Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage15Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage15Layer() = default;
};
