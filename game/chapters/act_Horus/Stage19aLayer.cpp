/*
 * Builds the chapter from a nothrow allocation passed to initChapter, and answers script() with
 * its table.
 */
#include "chapters/act_Horus/Stage19aLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Horus::Stage19aLayer* act_Horus::Stage19aLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage19aLayer(), blackOutVisible);
}

const ChapterScript& act_Horus::Stage19aLayer::script() const
{
    return act_Horus::stage19aScript();
}
