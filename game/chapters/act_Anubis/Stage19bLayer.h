#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Anubis {

/** Anubis route, act 19 of letter "b": the stage turns white at the end of 50. */
class Stage19bLayer : public TableChapter<Stage19bLayer, stage19bScript>
{
    friend TableChapter;

protected:
    Stage19bLayer() = default;
};

} // namespace act_Anubis
