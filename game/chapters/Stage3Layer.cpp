/*
 * Creates the act 3 chapter by non-throwing new passed to initChapter; script() returns the
 * stage3Script table.
 */
#include "chapters/Stage3Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage3Layer* Stage3Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage3Layer(), blackOutVisible);
}

const ChapterScript& Stage3Layer::script() const
{
    return stage3Script();
}
