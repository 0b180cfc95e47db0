#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

/** Act 13: every next starts at once. */
class Stage13Layer : public TableChapter<Stage13Layer, stage13Script>
{
    friend TableChapter;

protected:
    Stage13Layer() = default;
};
