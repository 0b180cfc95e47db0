#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 6: a shake as 20 starts; answer 1 leads to the bad end. */
class Stage6Layer : public TableChapter<Stage6Layer, stage6Script>
{
    friend TableChapter;

protected:
    Stage6Layer() = default;
};
