/*
 * Creates the act 7 chapter by non-throwing new passed to initChapter; script() returns the
 * stage7Script table.
 */
#include "chapters/Stage7Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage7Layer* Stage7Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage7Layer(), blackOutVisible);
}

const ChapterScript& Stage7Layer::script() const
{
    return stage7Script();
}
