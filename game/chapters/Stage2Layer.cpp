/*
 * Creates the act 2 chapter by non-throwing new passed to initChapter; script() returns the
 * stage2Script table.
 */
#include "chapters/Stage2Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage2Layer* Stage2Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage2Layer(), blackOutVisible);
}

const ChapterScript& Stage2Layer::script() const
{
    return stage2Script();
}
