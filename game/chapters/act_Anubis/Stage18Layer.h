#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Anubis {

/**
 * Anubis route, act 18: every line of 20 shows character 3; the branch letter from the Anubis
 * points at the end of 10010.
 */
class Stage18Layer : public TableChapter<Stage18Layer, stage18Script>
{
    friend TableChapter;

protected:
    Stage18Layer() = default;
};

} // namespace act_Anubis
