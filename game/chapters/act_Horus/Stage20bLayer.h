#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Horus {

/** Horus route, act 20 of letter "b": the route's good end. */
class Stage20bLayer : public TableChapter<Stage20bLayer, stage20bScript>
{
    friend TableChapter;

protected:
    Stage20bLayer() = default;
};

} // namespace act_Horus
