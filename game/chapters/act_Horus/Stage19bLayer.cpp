/*
 * Builds the chapter from a nothrow allocation passed to initChapter, and answers script() with
 * its table.
 */
#include "chapters/act_Horus/Stage19bLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Horus::Stage19bLayer* act_Horus::Stage19bLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage19bLayer(), blackOutVisible);
}

const ChapterScript& act_Horus::Stage19bLayer::script() const
{
    return act_Horus::stage19bScript();
}
