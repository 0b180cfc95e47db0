/*
 * Builds the chapter from a nothrow allocation passed to initChapter, and answers script() with
 * its table.
 */
#include "chapters/act_Medjed/Stage20aLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Medjed::Stage20aLayer* act_Medjed::Stage20aLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage20aLayer(), blackOutVisible);
}

const ChapterScript& act_Medjed::Stage20aLayer::script() const
{
    return act_Medjed::stage20aScript();
}
