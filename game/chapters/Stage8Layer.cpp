/*
 * Creates the act 8 chapter by non-throwing new passed to initChapter; script() returns the
 * stage8Script table.
 */
#include "chapters/Stage8Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage8Layer* Stage8Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage8Layer(), blackOutVisible);
}

const ChapterScript& Stage8Layer::script() const
{
    return stage8Script();
}
