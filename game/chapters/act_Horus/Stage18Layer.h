#pragma once

#include "chapters/ScriptedStageLayer.h"

namespace act_Horus {

/**
 * Horus route, act 18: the branch letter from the Horus points at the end of 10000. Its script
 * is its table; the chapter holds nothing of its own.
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

} // namespace act_Horus
