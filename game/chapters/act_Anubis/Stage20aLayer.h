#pragma once

#include "chapters/ScriptedStageLayer.h"

namespace act_Anubis {

/**
 * Anubis route, act 20 of letter "a". Its script is its table; the chapter holds nothing of
 * its own.
 */
class Stage20aLayer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage20aLayer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage20aLayer() = default;
};

} // namespace act_Anubis
