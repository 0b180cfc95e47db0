/*
 * Creates the act 1 chapter by non-throwing new passed to initChapter; script() returns the
 * stage1Script table.
 */
#include "chapters/Stage1Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage1Layer* Stage1Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage1Layer(), blackOutVisible);
}

const ChapterScript& Stage1Layer::script() const
{
    return stage1Script();
}
