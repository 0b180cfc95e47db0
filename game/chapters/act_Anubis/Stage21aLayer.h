#pragma once

#include "chapters/ScriptedStageLayer.h"

namespace act_Anubis {

/**
 * Anubis route, act 21 of letter "a": snow from the end of 10 to the end of 40; the route's
 * good end. Its script is its table; the chapter holds nothing of its own.
 */
class Stage21aLayer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage21aLayer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage21aLayer() = default;
};

} // namespace act_Anubis
