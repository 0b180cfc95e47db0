#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 12: the festival's ambient music; the music fades out before the act ends. */
class Stage12Layer : public TableChapter<Stage12Layer, stage12Script>
{
    friend TableChapter;

protected:
    Stage12Layer() = default;
};
