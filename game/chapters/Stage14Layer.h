#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 14: the spotlight after answer 2; answer 1 leads to the bad end. */
class Stage14Layer : public TableChapter<Stage14Layer, stage14Script>
{
    friend TableChapter;

protected:
    Stage14Layer() = default;
};
