#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 10: answers 1 and 3 end the act at once, answer 2 leads to the bad end. */
class Stage10Layer : public TableChapter<Stage10Layer, stage10Script>
{
    friend TableChapter;

protected:
    Stage10Layer() = default;
};
