/*
 * Creates act 15 through `initChapter`, autoreleased on success, and names its script table.
 */
#include "chapters/Stage15Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage15Layer* Stage15Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage15Layer(), blackOutVisible);
}

const ChapterScript& Stage15Layer::script() const
{
    return stage15Script();
}
