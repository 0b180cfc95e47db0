#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 7: a shake and three knocks of the dustbin as 50 starts. */
class Stage7Layer : public TableChapter<Stage7Layer, stage7Script>
{
    friend TableChapter;

protected:
    Stage7Layer() = default;
};
