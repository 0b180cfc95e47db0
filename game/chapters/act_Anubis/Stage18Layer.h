#pragma once

#include "chapters/ScriptedStageLayer.h"

namespace act_Anubis {

/**
 * Anubis route, act 18: every line of 20 shows character 3; the branch letter from the Anubis
 * points at the end of 10010. Its script is its table; the chapter holds nothing of its own.
 */
class Stage18Layer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage18Layer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage18Layer() = default;
};

} // namespace act_Anubis
