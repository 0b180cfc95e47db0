/*
 * Creates the Anubis-route act 18 chapter by non-throwing new passed to initChapter; script()
 * returns the act_Anubis::stage18Script table.
 */
#include "chapters/act_Anubis/Stage18Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Anubis::Stage18Layer* act_Anubis::Stage18Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage18Layer(), blackOutVisible);
}

const ChapterScript& act_Anubis::Stage18Layer::script() const
{
    return act_Anubis::stage18Script();
}
