#pragma once

#include "chapters/ScriptedStageLayer.h"

/**
 * Act 12: the festival's ambient music; the music fades out before the act ends. Its script is
 * its table; the chapter holds nothing of its own.
 */
class Stage12Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage12Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage12Layer() = default;
};
