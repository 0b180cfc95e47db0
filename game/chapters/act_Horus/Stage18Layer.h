#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Horus {

/** Horus route, act 18: the branch letter from the Horus points at the end of 10000. */
class Stage18Layer : public TableChapter<Stage18Layer, stage18Script>
{
    friend TableChapter;

protected:
    Stage18Layer() = default;
};

} // namespace act_Horus
