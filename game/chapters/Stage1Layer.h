#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 1: one question at the end of 40, the act's end after 10010. */
class Stage1Layer : public TableChapter<Stage1Layer, stage1Script>
{
    friend TableChapter;

protected:
    Stage1Layer() = default;
};
