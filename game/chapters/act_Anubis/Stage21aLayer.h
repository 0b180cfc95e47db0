#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Anubis {

/**
 * Anubis route, act 21 of letter "a": snow from the end of 10 to the end of 40; the route's
 * good end.
 */
class Stage21aLayer : public TableChapter<Stage21aLayer, stage21aScript>
{
    friend TableChapter;

protected:
    Stage21aLayer() = default;
};

} // namespace act_Anubis
