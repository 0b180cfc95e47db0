#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Horus {

/** Horus route, act 20 of letter "a": the route's good end. */
class Stage20aLayer : public TableChapter<Stage20aLayer, stage20aScript>
{
    friend TableChapter;

protected:
    Stage20aLayer() = default;
};

} // namespace act_Horus
