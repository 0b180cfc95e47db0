/*
 * Builds the chapter from a nothrow allocation passed to initChapter, and answers script() with
 * its table.
 */
#include "chapters/act_Anubis/Stage21aLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Anubis::Stage21aLayer* act_Anubis::Stage21aLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage21aLayer(), blackOutVisible);
}

const ChapterScript& act_Anubis::Stage21aLayer::script() const
{
    return act_Anubis::stage21aScript();
}
