#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 2: one question at the end of 30, the act's end after 10000. */
class Stage2Layer : public TableChapter<Stage2Layer, stage2Script>
{
    friend TableChapter;

protected:
    Stage2Layer() = default;
};
