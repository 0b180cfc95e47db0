/*
 * Builds the chapter through initChapter from a nothrow allocation, and returns its table from
 * script().
 */
#include "chapters/act_Horus/Stage18Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Horus::Stage18Layer* act_Horus::Stage18Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage18Layer(), blackOutVisible);
}

const ChapterScript& act_Horus::Stage18Layer::script() const
{
    return act_Horus::stage18Script();
}
