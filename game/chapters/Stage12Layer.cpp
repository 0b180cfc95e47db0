/*
 * Creates act 12 through `initChapter`, autoreleased on success, and names its script table.
 */
#include "chapters/Stage12Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage12Layer* Stage12Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage12Layer(), blackOutVisible);
}

const ChapterScript& Stage12Layer::script() const
{
    return stage12Script();
}
