#pragma once

#include "chapters/ScriptedStageLayer.h"

namespace act_Horus {

/**
 * Horus route, act 20 of letter "b": the route's good end. Its script is its table; the
 * chapter holds nothing of its own.
 */
class Stage20bLayer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage20bLayer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage20bLayer() = default;
};

} // namespace act_Horus
