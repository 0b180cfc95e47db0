#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 9: two questions; a shake as 10000 starts. */
class Stage9Layer : public TableChapter<Stage9Layer, stage9Script>
{
    friend TableChapter;

protected:
    Stage9Layer() = default;
};
