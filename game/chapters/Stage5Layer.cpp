/*
 * Creates the act 5 chapter by non-throwing new passed to initChapter; script() returns the
 * stage5Script table.
 */
#include "chapters/Stage5Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage5Layer* Stage5Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage5Layer(), blackOutVisible);
}

const ChapterScript& Stage5Layer::script() const
{
    return stage5Script();
}
