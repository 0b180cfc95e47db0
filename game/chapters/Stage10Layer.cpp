/*
 * Builds act 10 through the shared two-phase creation and hands the interpreter its script table.
 */
#include "chapters/Stage10Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage10Layer* Stage10Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage10Layer(), blackOutVisible);
}

const ChapterScript& Stage10Layer::script() const
{
    return stage10Script();
}
