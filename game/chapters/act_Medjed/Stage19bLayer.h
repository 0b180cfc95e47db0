#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Medjed {

/** Medjed route, act 19 of letter "b": every line of 80 flashes red to the blank background. */
class Stage19bLayer : public TableChapter<Stage19bLayer, stage19bScript>
{
    friend TableChapter;

protected:
    Stage19bLayer() = default;
};

} // namespace act_Medjed
