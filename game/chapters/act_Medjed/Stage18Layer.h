#pragma once

#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"

namespace act_Medjed {

/**
 * Medjed route, act 18: the crowd's loop at the start, the branch letter from the Medjed
 * points at the end of 10000.
 */
class Stage18Layer : public TableChapter<Stage18Layer, stage18Script>
{
    friend TableChapter;

public:
    /** The crowd's loop "SE_People.mp3" stops. */
    virtual void stopPeopleSE();
    /** The crowd's loop "SE_People.mp3" starts (looping). */
    virtual void playPeopleSE();

protected:
    Stage18Layer() = default;

    /** The table's crowd loop steps call the two operations above. */
    void crowdLoopStep(const char* file, bool on) override;
};

} // namespace act_Medjed
