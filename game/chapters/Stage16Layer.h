#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 16: one question at the end of 50, the act's end after 10000. */
class Stage16Layer : public TableChapter<Stage16Layer, stage16Script>
{
    friend TableChapter;

protected:
    Stage16Layer() = default;
};
