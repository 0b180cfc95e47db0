#pragma once

#include "chapters/ScriptedStageLayer.h"

namespace act_Medjed {

/**
 * Medjed route, act 19 of letter "a". Its script is its table; the chapter holds nothing of
 * its own.
 */
class Stage19aLayer : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Stage19aLayer* create(bool blackOutVisible);

    const ChapterScript& script() const override;

protected:
    Stage19aLayer() = default;
};

} // namespace act_Medjed
