#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 4: one question at the end of 30, the act's end after 10000. */
class Stage4Layer : public TableChapter<Stage4Layer, stage4Script>
{
    friend TableChapter;

protected:
    Stage4Layer() = default;
};
