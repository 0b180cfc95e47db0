/*
 * Builds act 13 through the shared two-phase creation and hands the interpreter its script table.
 */
#include "chapters/Stage13Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

Stage13Layer* Stage13Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage13Layer(), blackOutVisible);
}

const ChapterScript& Stage13Layer::script() const
{
    return stage13Script();
}
