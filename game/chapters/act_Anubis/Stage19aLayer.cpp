/*
 * Creates act_Anubis::Stage19aLayer by non-throwing new passed to initChapter; script() returns
 * the act_Anubis::stage19aScript table.
 */
#include "chapters/act_Anubis/Stage19aLayer.h"

#include <new>

#include "chapters/ChapterScripts.h"

act_Anubis::Stage19aLayer* act_Anubis::Stage19aLayer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage19aLayer(), blackOutVisible);
}

const ChapterScript& act_Anubis::Stage19aLayer::script() const
{
    return act_Anubis::stage19aScript();
}
