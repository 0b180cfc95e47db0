/*
 * Creates act 14 through `initChapter`, null on failure, and returns its script table to the
 * interpreter.
 */
#include "chapters/Stage14Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage14Layer* Stage14Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage14Layer(), blackOutVisible);
}

const ChapterScript& Stage14Layer::script() const
{
    return stage14Script();
}
