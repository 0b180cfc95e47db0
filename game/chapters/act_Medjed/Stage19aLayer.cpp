/*
 * Builds the chapter from a nothrow allocation passed to initChapter, and answers script() with
 * its table.
 */
#include "chapters/act_Medjed/Stage19aLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Medjed::Stage19aLayer* act_Medjed::Stage19aLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage19aLayer(), blackOutVisible);
}

const ChapterScript& act_Medjed::Stage19aLayer::script() const
{
    return act_Medjed::stage19aScript();
}
