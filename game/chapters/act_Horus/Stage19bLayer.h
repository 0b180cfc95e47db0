#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Horus {

/** Horus route, act 19 of letter "b": snow from the start until the end of 10. */
class Stage19bLayer : public TableChapter<Stage19bLayer, stage19bScript>
{
    friend TableChapter;

protected:
    Stage19bLayer() = default;
};

} // namespace act_Horus
