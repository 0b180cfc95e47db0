/*
 * Creates the act 9 chapter by non-throwing new passed to initChapter; script() returns the
 * stage9Script table.
 */
#include "chapters/Stage9Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage9Layer* Stage9Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage9Layer(), blackOutVisible);
}

const ChapterScript& Stage9Layer::script() const
{
    return stage9Script();
}
