#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 3: the classmate's lines in conversation 20 bring a second figure behind the speaker. */
class Stage3Layer : public TableChapter<Stage3Layer, stage3Script>
{
    friend TableChapter;

protected:
    Stage3Layer() = default;
};
