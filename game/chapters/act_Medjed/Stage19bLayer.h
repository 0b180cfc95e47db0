#pragma once

#include "chapters/ScriptedStageLayer.h"

namespace act_Medjed {

/**
 * Medjed route, act 19 of letter "b": every line of 80 flashes red to the blank background.
 * Its script is its table; the chapter holds nothing of its own.
 */
class Stage19bLayer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage19bLayer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage19bLayer() = default;
};

} // namespace act_Medjed
