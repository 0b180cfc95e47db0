#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Medjed {

/** Medjed route, act 20 of letter "a": line 2 of 40 flashes white to the blank background. */
class Stage20aLayer : public TableChapter<Stage20aLayer, stage20aScript>
{
    friend TableChapter;

protected:
    Stage20aLayer() = default;
};

} // namespace act_Medjed
