/*
 * Builds the chapter from a nothrow allocation passed to initChapter, and answers script() with
 * its table.
 */
#include "chapters/act_Horus/Stage20aLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Horus::Stage20aLayer* act_Horus::Stage20aLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage20aLayer(), blackOutVisible);
}

const ChapterScript& act_Horus::Stage20aLayer::script() const
{
    return act_Horus::stage20aScript();
}
