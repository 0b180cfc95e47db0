#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Medjed {

/** Medjed route, act 21 of letter "a": a shake as 52 starts; the route's good end. */
class Stage21aLayer : public TableChapter<Stage21aLayer, stage21aScript>
{
    friend TableChapter;

protected:
    Stage21aLayer() = default;
};

} // namespace act_Medjed
