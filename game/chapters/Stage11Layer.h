#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 11: three answers at the end of 100, the act's end after 10020. */
class Stage11Layer : public TableChapter<Stage11Layer, stage11Script>
{
    friend TableChapter;

protected:
    Stage11Layer() = default;
};
