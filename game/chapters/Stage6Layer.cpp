/*
 * Creates the act 6 chapter by non-throwing new passed to initChapter; script() returns the
 * stage6Script table.
 */
#include "chapters/Stage6Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage6Layer* Stage6Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage6Layer(), blackOutVisible);
}

const ChapterScript& Stage6Layer::script() const
{
    return stage6Script();
}
