#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 5: one question at the end of 40, the act's end after 10000. */
class Stage5Layer : public TableChapter<Stage5Layer, stage5Script>
{
    friend TableChapter;

protected:
    Stage5Layer() = default;
};
