// Takes arbitrary bytes as the store file and reads every record accessor for slots -1 to 5,
// the route of each slot and the energy timers at a fixed moment, then copies slot 0's records
// to slot 1 and checks that they arrived equal.
#include "GameFuzzWorld.h"

#include <string>

#include "story/SaveDataManager.h"
#include "story/TimersManager.h"

using game_fuzz::require;
using SDM = SaveDataManager;

namespace {

// A snapshot of one slot's records, taken through the public accessors.
struct Records
{
    std::string first, last, letter;
    std::int64_t date;
    int act, branch, conversation, line, points[3], route;

    // Alternative points for routes 1 to 3 are stored in points[0] to points[2].
    static Records of(int slot)
    {
        Records r;
        r.first = SDM::getPlayerFirstName(slot);
        r.last = SDM::getPlayerLastName(slot);
        r.letter = SDM::getActBranchRoute(slot);
        r.date = SDM::getSaveDataDate(slot);
        r.act = SDM::getAct(slot);
        r.branch = SDM::getActBranch(slot);
        r.conversation = SDM::getConversationID(slot);
        r.line = SDM::getConversationBranchID(slot);
        for (int route = 1; route <= 3; ++route)
            r.points[route - 1] = SDM::getAlternativePoint(slot, route);
        r.route = SDM::getRoute(slot);
        return r;
    }

    // The date is left out because the copy stamps its own date; that date is checked separately
    // against kNow.
    bool sameStory(const Records& o) const
    {
        return first == o.first && last == o.last && letter == o.letter && act == o.act &&
               branch == o.branch && conversation == o.conversation && line == o.line &&
               points[0] == o.points[0] && points[1] == o.points[1] && points[2] == o.points[2] &&
               route == o.route;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    game_fuzz::World& world = game_fuzz::world();
    world.clearData();
    game_fuzz::writeBytes(world.dataFolder() + "UserDefaults.plist", data, size);

    // The loop includes -1, so every accessor is also fed a negative slot.
    for (int slot = -1; slot <= 5; ++slot)
    {
        const Records records = Records::of(slot);
        require(records.route >= 0 && records.route <= 4);
        require(records.date >= 0 && records.date <= 0xFFFFFFFFLL);
        // The second argument runs from 0 to 6 across the loop.
        SDM::getStillRemoval(slot, slot + 1);
    }
    // The results are discarded; these calls only drive the parsing of whatever the store holds.
    SDM::getSettingVolumeBGM();
    SDM::getSettingVolumeSE();
    SDM::getSecondsPerCharacter(SDM::getSettingTextSpeed());
    // Stored settings are fed back in as arguments, so out-of-range values reach these helpers.
    SDM::getVolumeForStep(SDM::getSettingVolumeBGM());
    SDM::getRouteKeyName(SDM::getRoute(0));
    SDM::getSettingPushNotification();
    SDM::getSettingEffect();
    SDM::getEnergyItem();
    SDM::getSettingTextAuto();
    SDM::getSettingTextSkip();
    SDM::getClearCount();
    SDM::getGameOverCount();
    SDM::getIsReviewed();
    SDM::shouldShowClearPopUp();

    TimersManager* timers = TimersManager::getInstance();
    for (const char* name : {TimersManager::kHearts, TimersManager::kRewardMovie, TimersManager::kRewardTweet})
    {
        timers->getSlots(name);
        timers->getMaxSlots(name);
        // Whatever the timers' stored values, the wait for the next slot must not be negative.
        require(timers->getSecondsToNextSlot(name) >= 0);
        timers->getSecondsToFull(name);
        timers->hasSlot(name);
    }

    // Slot 0 is read before the copy, so the comparison is against what it held.
    const Records source = Records::of(0);
    require(SDM::copySlotRecords(0, 1));
    const Records copy = Records::of(1);
    require(copy.sameStory(source));
    require(copy.date == game_fuzz::World::kNow);
    // The route must also land under the slot-1 partner key. The -1 default cannot match, because
    // the route was already checked to be 0 to 4.
    require(e2d::UserDefault::getInstance()->getIntegerForKey("Sunmir1_SaveData_Partner_1", -1) ==
            source.route);
    return 0;
}
