/*
 * Creates act 17 through `initChapter`, null on failure, and returns its script table to the
 * interpreter.
 */
#include "chapters/Stage17Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage17Layer* Stage17Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage17Layer(), blackOutVisible);
}

const ChapterScript& Stage17Layer::script() const
{
    return stage17Script();
}
