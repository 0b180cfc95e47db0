#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Medjed {

/** Medjed route, act 19 of letter "a". */
class Stage19aLayer : public TableChapter<Stage19aLayer, stage19aScript>
{
    friend TableChapter;

protected:
    Stage19aLayer() = default;
};

} // namespace act_Medjed
