#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 17: the route decision at the end of 10020, or the ending without a route. */
class Stage17Layer : public TableChapter<Stage17Layer, stage17Script>
{
    friend TableChapter;

protected:
    Stage17Layer() = default;
};
