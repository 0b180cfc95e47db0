/*
 * Creates the act 4 chapter by non-throwing new passed to initChapter; script() returns the
 * stage4Script table.
 */
#include "chapters/Stage4Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage4Layer* Stage4Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage4Layer(), blackOutVisible);
}

const ChapterScript& Stage4Layer::script() const
{
    return stage4Script();
}
