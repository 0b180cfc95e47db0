#pragma once

#include "chapters/ChapterScript.h"

/** The script tables of the seventeen common acts and the fifteen route chapters. */

const ChapterScript& stage1Script();
const ChapterScript& stage2Script();
const ChapterScript& stage3Script();
const ChapterScript& stage4Script();
const ChapterScript& stage5Script();
const ChapterScript& stage6Script();
const ChapterScript& stage7Script();
const ChapterScript& stage8Script();
const ChapterScript& stage9Script();
const ChapterScript& stage10Script();
const ChapterScript& stage11Script();
const ChapterScript& stage12Script();
const ChapterScript& stage13Script();
const ChapterScript& stage14Script();
const ChapterScript& stage15Script();
const ChapterScript& stage16Script();
const ChapterScript& stage17Script();

namespace act_Horus {
const ChapterScript& stage18Script();
const ChapterScript& stage19aScript();
const ChapterScript& stage19bScript();
const ChapterScript& stage20aScript();
const ChapterScript& stage20bScript();
} // namespace act_Horus

namespace act_Medjed {
const ChapterScript& stage18Script();
const ChapterScript& stage19aScript();
const ChapterScript& stage19bScript();
const ChapterScript& stage20aScript();
const ChapterScript& stage21aScript();
} // namespace act_Medjed

namespace act_Anubis {
const ChapterScript& stage18Script();
const ChapterScript& stage19aScript();
const ChapterScript& stage19bScript();
const ChapterScript& stage20aScript();
const ChapterScript& stage21aScript();
} // namespace act_Anubis

/** All 32, the common acts in order, then Horus, Medjed and Anubis. */
ScriptSpan<const ChapterScript*> allChapterScripts();

/** The table of a class name as the stage factory names it ("act_Anubis::Stage19bLayer"), or
 *  null. */
const ChapterScript* findChapterScript(const char* className);
