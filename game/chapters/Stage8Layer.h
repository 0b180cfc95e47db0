#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 8: starts without music; three answers at the end of 91. */
class Stage8Layer : public TableChapter<Stage8Layer, stage8Script>
{
    friend TableChapter;

protected:
    Stage8Layer() = default;
};
