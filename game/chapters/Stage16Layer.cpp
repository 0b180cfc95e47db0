/*
 * Builds act 16 through the shared two-phase creation and hands the interpreter its script table.
 */
#include "chapters/Stage16Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage16Layer* Stage16Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage16Layer(), blackOutVisible);
}

const ChapterScript& Stage16Layer::script() const
{
    return stage16Script();
}
