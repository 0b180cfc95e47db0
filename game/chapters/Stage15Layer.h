#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 15: the still that closes the act stands 1.75 s before the last conversation. */
class Stage15Layer : public TableChapter<Stage15Layer, stage15Script>
{
    friend TableChapter;

protected:
    Stage15Layer() = default;
};
