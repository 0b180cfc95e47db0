#include "story/PlayableProgress.h"

#include "foundation/base/Log.h"
#include "story/ConversationLogPlist.h"
#include "story/LogText.h"
#include "story/SaveDataManager.h"
#include "story/SaveSlots.h"
#include "story/StageFactory.h"
#include "story/StageList.h"
#include "story/StoryScenes.h"

namespace {

/** The first act of the route chapters, whose scenarios lie in the route's folder. */
constexpr int kFirstRouteAct = 18;
/** Seconds of the fade back to the title. */
constexpr float kTitleFade = 0.8f;

} // namespace

StageList::PlistRoot* PlayableProgress::loadScenario(int route, int act, const std::string& letter,
                                                     Verdict* verdict)
{
    auto answer = [verdict](Verdict v) {
        if (verdict)
            *verdict = v;
    };
    // The letter becomes part of a file name: one the scenario reader would refuse is damaged
    // records as much as an act or route without a chapter.
    if (!StageFactory::stageKeyFor(route, act, letter) || !StageList::PlistRoot::isValidBranch(letter))
    {
        e2d::log("PlayableProgress: act %d of route %d with the letter %s names no chapter",
                 act, route, LogText::quoted(letter).c_str());
        answer(kUnknownChapter);
        return nullptr;
    }
    const bool routeChapter = act >= kFirstRouteAct;
    StageList::PlistRoot* scenario = routeChapter ? StageList::PlistRoot::create(route, act, letter)
                                                  : StageList::PlistRoot::create(act);
    if (!scenario)
    {
        const std::string file = routeChapter ? StageList::PlistRoot::fileName(route, act, letter)
                                              : StageList::PlistRoot::fileName(act);
        e2d::log("PlayableProgress: the scenario %s of act %d is missing or damaged",
                 LogText::quoted(file).c_str(), act);
        answer(kUnreadableScenario);
        return nullptr;
    }
    answer(kPlayable);
    return scenario;
}

PlayableProgress::Verdict PlayableProgress::check(int route, int act, const std::string& letter)
{
    Verdict verdict = kPlayable;
    loadScenario(route, act, letter, &verdict);
    return verdict;
}

PlayableProgress::Verdict PlayableProgress::checkSlot(int slot)
{
    return check(SaveDataManager::getActBranch(slot), SaveDataManager::getAct(slot),
                 SaveDataManager::getActBranchRoute(slot));
}

void PlayableProgress::leaveForTitle(Verdict slotZeroVerdict)
{
    if (slotZeroVerdict == kUnknownChapter)
    {
        // As a new game is written: an empty backlog, then the records, both or neither.
        const std::string firstName = SaveDataManager::getPlayerFirstName(0);
        const std::string lastName = SaveDataManager::getPlayerLastName(0);
        if (SaveSlots::replace(0, ConversationLogPlist::PlistRoot::newFileText(),
                               [&firstName, &lastName]() {
                                   SaveDataManager::writeNewGame(firstName, lastName);
                               }) != SaveSlots::Written::All)
            e2d::log("PlayableProgress: slot 0 could not be reset to a new game");
    }
    StoryScenes::fadeToTitle(kTitleFade);
}
