/*
 * Creates act 11 through `initChapter`, null on failure, and returns its script table to the
 * interpreter.
 */
#include "chapters/Stage11Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage11Layer* Stage11Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage11Layer(), blackOutVisible);
}

const ChapterScript& Stage11Layer::script() const
{
    return stage11Script();
}
