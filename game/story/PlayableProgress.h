#pragma once

#include <string>

namespace StageList {
class PlistRoot;
}

/**
 * Whether saved progress (act, route, branch letter) can be played: the stage factory knows its
 * chapter and the chapter's scenario file reads as a scenario. The records and the pack's files
 * are outside input, so every way into play asks before it spends a heart or writes a record,
 * and the game scene asks again as it starts (a file may change in between). Progress that
 * cannot be played costs one log line, naming the records or the file; no file is read for a
 * chapter the factory does not know. Main thread only.
 */
class PlayableProgress
{
public:
    enum Verdict
    {
        kPlayable,
        /** The factory knows no chapter for the act, route and letter: the records are damaged. */
        kUnknownChapter,
        /** The chapter's scenario file is missing, unreadable or not a scenario. */
        kUnreadableScenario,
    };

    /** The progress's scenario, autoreleased, or null with one log line; `verdict` (when given)
     *  says which. */
    static StageList::PlistRoot* loadScenario(int route, int act, const std::string& letter,
                                              Verdict* verdict);
    static Verdict check(int route, int act, const std::string& letter);
    /** The progress the slot's records hold. */
    static Verdict checkSlot(int slot);

    /** Where slot 0's progress that cannot be played leads: back to the title through a fade.
     *  An unknown chapter first resets slot 0 to a new game's state (its names kept, an empty
     *  backlog), so that it can be played again; an unreadable scenario changes no record. */
    static void leaveForTitle(Verdict slotZeroVerdict);
};
