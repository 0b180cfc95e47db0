/*
 * Collects every chapter table into one fixed list and finds a table by class name with a linear
 * scan over it.
 */
#include "chapters/ChapterScripts.h"

#include <cstring>

ScriptSpan<const ChapterScript*> allChapterScripts()
{
    // A function-local static: each table accessor is called once, on the first call, and the
    // initialisation is thread-safe under C++11 rules.
    static const ChapterScript* const scripts[] = {
        &stage1Script(),
        &stage2Script(),
        &stage3Script(),
        &stage4Script(),
        &stage5Script(),
        &stage6Script(),
        &stage7Script(),
        &stage8Script(),
        &stage9Script(),
        &stage10Script(),
        &stage11Script(),
        &stage12Script(),
        &stage13Script(),
        &stage14Script(),
        &stage15Script(),
        &stage16Script(),
        &stage17Script(),
        &act_Horus::stage18Script(),
        &act_Horus::stage19aScript(),
        &act_Horus::stage19bScript(),
        &act_Horus::stage20aScript(),
        &act_Horus::stage20bScript(),
        &act_Medjed::stage18Script(),
        &act_Medjed::stage19aScript(),
        &act_Medjed::stage19bScript(),
        &act_Medjed::stage20aScript(),
        &act_Medjed::stage21aScript(),
        &act_Anubis::stage18Script(),
        &act_Anubis::stage19aScript(),
        &act_Anubis::stage19bScript(),
        &act_Anubis::stage20aScript(),
        &act_Anubis::stage21aScript(),
    };
    return scripts;
}

const ChapterScript* findChapterScript(const char* className)
{
    if (!className)
        return nullptr;
    for (const ChapterScript* script : allChapterScripts())
    {
        // Compares the whole name, case included, and returns the first table in list order that
        // matches.
        if (std::strcmp(script->className, className) == 0)
            return script;
    }
    return nullptr;
}
