/*
 * Creates act_Anubis::Stage19bLayer by non-throwing new passed to initChapter; script() returns
 * the act_Anubis::stage19bScript table.
 */
#include "chapters/act_Anubis/Stage19bLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Anubis::Stage19bLayer* act_Anubis::Stage19bLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage19bLayer(), blackOutVisible);
}

const ChapterScript& act_Anubis::Stage19bLayer::script() const
{
    return act_Anubis::stage19bScript();
}
