/*
 * Builds the chapter from a nothrow allocation passed to initChapter, and answers script() with
 * its table.
 */
#include "chapters/act_Medjed/Stage19bLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Medjed::Stage19bLayer* act_Medjed::Stage19bLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage19bLayer(), blackOutVisible);
}

const ChapterScript& act_Medjed::Stage19bLayer::script() const
{
    return act_Medjed::stage19bScript();
}
