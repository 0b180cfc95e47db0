/*
 * Builds the chapter from a nothrow allocation passed to initChapter, and answers script() with
 * its table.
 */
#include "chapters/act_Medjed/Stage21aLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Medjed::Stage21aLayer* act_Medjed::Stage21aLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage21aLayer(), blackOutVisible);
}

const ChapterScript& act_Medjed::Stage21aLayer::script() const
{
    return act_Medjed::stage21aScript();
}
