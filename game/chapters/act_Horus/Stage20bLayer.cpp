/*
 * Builds the chapter from a nothrow allocation passed to initChapter, and answers script() with
 * its table.
 */
#include "chapters/act_Horus/Stage20bLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Horus::Stage20bLayer* act_Horus::Stage20bLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage20bLayer(), blackOutVisible);
}

const ChapterScript& act_Horus::Stage20bLayer::script() const
{
    return act_Horus::stage20bScript();
}
