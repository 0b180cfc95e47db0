/*
 * Keeps each persistent game record as one key in the engine's user-default store. A key is
 * "Sunmir1_" plus a name, and the slot or pair numbers go into the name through a small "%d"
 * substitution. The per-slot getters and setters build a new key on each call. The global settings
 * and counters reuse one static key buffer instead. The lookup tables for route names, volumes and
 * text speeds clamp an index outside their range to their ends. Each writer of several records
 * reads everything first, then sets inside one Batch and returns whether its commit succeeded.
 */
#include "story/SaveDataManager.h"

#include <algorithm>
#include <cstdint>

#include "story/UserDefaultAccess.h"
#include "story/WallClock.h"

namespace {

// Every key, per-slot or global, begins with this prefix, so changing it leaves every record
// already stored unreachable.
const char* const kPrefix = "Sunmir1_";

// Indexed by the RouteKey enum and must stay in its order: kRouteKeyAnubis = 2 names "anubis", and
// kRouteKeyHorus = 3 names "horus".
const char* const kRouteKeys[] = {"nodata", "allevent", "anubis", "horus", "medjed"};
// Indexed by the BGM and SE setting steps; the default step 2 gives a volume of 0.5.
const float kVolumes[] = {0.0f, 0.3f, 0.5f, 1.0f};
const float kSecondsPerCharacter[] = {0.5f, 0.2f, 0.1f, 0.005f};

template <typename T, size_t N>
const T& clampedEntry(const T (&table)[N], int index)
{
    // For a 4-entry table, index -1 reads entry 0 and index 9 reads entry 3.
    return table[std::clamp(index, 0, static_cast<int>(N) - 1)];
}

/** The pattern with each "%d", in order, replaced by the numbers (no printf: patterns are
 *  plain names, and the numbers come out in plain decimal whatever the locale). */
std::string fillNumbers(const std::string& pattern, std::initializer_list<int> numbers)
{
    std::string out;
    // Twelve characters per number hold any int in decimal, sign included ("-2147483648" is
    // eleven).
    out.reserve(pattern.size() + 12 * numbers.size());
    auto next = numbers.begin();
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        // A "%d" with no number left stays as literal text, and extra numbers are ignored. For
        // example, "Act_%d" with {3} gives "Act_3".
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd' &&
            next != numbers.end())
        {
            out += std::to_string(*next++);
            // Also skips the 'd' of the consumed "%d".
            ++i;
        }
        else
        {
            out += pattern[i];
        }
    }
    return out;
}

// Shorthand for the one-number key; "PlayerFirstName_%d" for slot 2 becomes
// "Sunmir1_PlayerFirstName_2".
std::string slotKey(const char* pattern, int slot)
{
    return SaveDataManager::makeSlotKey(pattern, slot);
}

// Record names.
const char* const kFirstName = "PlayerFirstName_%d";
const char* const kLastName = "PlayerLastName_%d";
const char* const kPartner = "SaveData_Partner_%d";
const char* const kDate = "SaveData_Date_%d";
const char* const kAct = "Act_%d";
const char* const kActBranch = "ActBranch_%d";
const char* const kActBranchRoute = "ActBranchRoute_%d";
const char* const kConversationId = "ConversationID_%d";
const char* const kConversationBranchId = "ConversationBranchID_%d";
const char* const kAlternativePoint = "AlternativePoint_%d_%d";
const char* const kConversationLogStamp = "ConversationLogStamp_%d";
const char* const kStillRemoval = "Still_Removal_%d_%d";

/** A global record's key, built in one reused buffer: the message window reads the auto and
 *  skip settings every frame, and a key made anew for each read would allocate every frame.
 *  Main thread only, as the store. */
const std::string& globalKey(const char* name)
{
    // The returned reference is valid only until the next globalKey call, so each caller hands it
    // straight to a single store call.
    static std::string key;
    key.assign(kPrefix);
    key.append(name);
    return key;
}

int globalInt(const char* name, int defaultValue)
{
    return UserDefaultAccess::getInt(globalKey(name), defaultValue);
}

void setGlobalInt(const char* name, int value)
{
    UserDefaultAccess::setInt(globalKey(name), value);
}

bool globalBool(const char* name)
{
    return UserDefaultAccess::getBool(globalKey(name), false);
}

void setGlobalBool(const char* name, bool value)
{
    UserDefaultAccess::setBool(globalKey(name), value);
}

} // namespace

// Returned by the name getters when the slot has no name record yet.
const char* const SaveDataManager::kDefaultFirstName = "奈奈";
const char* const SaveDataManager::kDefaultLastName = "郁田";

// ---- Keys ----

std::string SaveDataManager::makeKey(const std::string& name)
{
    // The name is used verbatim, with no "%d" filling.
    return kPrefix + name;
}

std::string SaveDataManager::makeSlotKey(const std::string& pattern, int slot)
{
    return makeKey(fillNumbers(pattern, {slot}));
}

std::string SaveDataManager::makeSlotKey(const std::string& pattern, int first, int second)
{
    return makeKey(fillNumbers(pattern, {first, second}));
}

// ---- Tables ----

const char* SaveDataManager::getRouteKeyName(int index)
{
    return clampedEntry(kRouteKeys, index);
}

float SaveDataManager::getVolumeForStep(int step)
{
    return clampedEntry(kVolumes, step);
}

float SaveDataManager::getSecondsPerCharacter(int step)
{
    return clampedEntry(kSecondsPerCharacter, step);
}

// ---- Per-slot records ----

std::string SaveDataManager::getPlayerFirstName(int slot)
{
    return UserDefaultAccess::getString(slotKey(kFirstName, slot), kDefaultFirstName);
}

void SaveDataManager::setPlayerFirstName(int slot, const std::string& name)
{
    UserDefaultAccess::setString(slotKey(kFirstName, slot), name);
}

std::string SaveDataManager::getPlayerLastName(int slot)
{
    return UserDefaultAccess::getString(slotKey(kLastName, slot), kDefaultLastName);
}

void SaveDataManager::setPlayerLastName(int slot, const std::string& name)
{
    UserDefaultAccess::setString(slotKey(kLastName, slot), name);
}

void SaveDataManager::setSaveDataPartner(int slot, int routeKeyIndex)
{
    UserDefaultAccess::setInt(slotKey(kPartner, slot), routeKeyIndex);
}

std::int64_t SaveDataManager::getSaveDataDate(int slot)
{
    const int stored = UserDefaultAccess::getInt(slotKey(kDate, slot), 0);
    // The stored int is reread as unsigned, so a date that wrapped negative comes back positive: a
    // stored -1 reads as 4294967295.
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(stored));
}

void SaveDataManager::setSaveDataDate(int slot, std::int64_t seconds)
{
    // Keeps only the low 32 bits: 4294967301 (2^32 + 5) is stored as 5.
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
    UserDefaultAccess::setInt(slotKey(kDate, slot), static_cast<int>(low));
}

int SaveDataManager::getAct(int slot)
{
    return UserDefaultAccess::getInt(slotKey(kAct, slot), 0);
}

void SaveDataManager::setAct(int slot, int act)
{
    UserDefaultAccess::setInt(slotKey(kAct, slot), act);
}

int SaveDataManager::getActBranch(int slot)
{
    return UserDefaultAccess::getInt(slotKey(kActBranch, slot), 0);
}

void SaveDataManager::setActBranch(int slot, int route)
{
    UserDefaultAccess::setInt(slotKey(kActBranch, slot), route);
}

std::string SaveDataManager::getConversationLogStamp(int slot)
{
    // An empty string means the slot has no backlog stamp.
    return UserDefaultAccess::getString(slotKey(kConversationLogStamp, slot), std::string());
}

void SaveDataManager::setConversationLogStamp(int slot, const std::string& stamp)
{
    UserDefaultAccess::setString(slotKey(kConversationLogStamp, slot), stamp);
}

std::string SaveDataManager::getActBranchRoute(int slot)
{
    return UserDefaultAccess::getString(slotKey(kActBranchRoute, slot), std::string());
}

void SaveDataManager::setActBranchRoute(int slot, const std::string& letter)
{
    UserDefaultAccess::setString(slotKey(kActBranchRoute, slot), letter);
}

int SaveDataManager::getConversationID(int slot)
{
    return UserDefaultAccess::getInt(slotKey(kConversationId, slot), 0);
}

void SaveDataManager::setConversationID(int slot, int conversationId)
{
    UserDefaultAccess::setInt(slotKey(kConversationId, slot), conversationId);
}

int SaveDataManager::getConversationBranchID(int slot)
{
    return UserDefaultAccess::getInt(slotKey(kConversationBranchId, slot), 0);
}

void SaveDataManager::setConversationBranchID(int slot, int lineIndex)
{
    UserDefaultAccess::setInt(slotKey(kConversationBranchId, slot), lineIndex);
}

int SaveDataManager::getAlternativePoint(int slot, int route)
{
    // For slot 2 and route 3 the key is "Sunmir1_AlternativePoint_2_3"; a route that was never
    // written reads 0.
    return UserDefaultAccess::getInt(makeSlotKey(kAlternativePoint, slot, route), 0);
}

void SaveDataManager::setAlternativePoint(int slot, int route, int points)
{
    UserDefaultAccess::setInt(makeSlotKey(kAlternativePoint, slot, route), points);
}

// ---- Global records ----

bool SaveDataManager::getStillRemoval(int group, int index)
{
    // Keyed by group and index rather than by slot, so these unlocks are shared by every slot even
    // though they are built with makeSlotKey.
    return UserDefaultAccess::getBool(makeSlotKey(kStillRemoval, group, index), false);
}

void SaveDataManager::setStillRemoval(int group, int index, bool unlocked)
{
    UserDefaultAccess::setBool(makeSlotKey(kStillRemoval, group, index), unlocked);
}

// The default step 2 maps to 0.5 through getVolumeForStep; text speed also defaults to step 2,
// push notification to 1, and the other globals to 0.
int SaveDataManager::getSettingVolumeBGM() { return globalInt("Setting_Volume_BGM", 2); }
void SaveDataManager::setSettingVolumeBGM(int step) { setGlobalInt("Setting_Volume_BGM", step); }
int SaveDataManager::getSettingVolumeSE() { return globalInt("Setting_Volume_SE", 2); }
void SaveDataManager::setSettingVolumeSE(int step) { setGlobalInt("Setting_Volume_SE", step); }
int SaveDataManager::getSettingTextSpeed() { return globalInt("Setting_Text_Speed", 2); }
void SaveDataManager::setSettingTextSpeed(int step) { setGlobalInt("Setting_Text_Speed", step); }
int SaveDataManager::getSettingPushNotification() { return globalInt("Setting_Push_Notification", 1); }
void SaveDataManager::setSettingPushNotification(int value) { setGlobalInt("Setting_Push_Notification", value); }
int SaveDataManager::getSettingEffect() { return globalInt("Setting_Effect", 0); }
void SaveDataManager::setSettingEffect(int value) { setGlobalInt("Setting_Effect", value); }
int SaveDataManager::getEnergyItem() { return globalInt("Energy_Item", 0); }
void SaveDataManager::setEnergyItem(int count) { setGlobalInt("Energy_Item", count); }
int SaveDataManager::getSettingTextAuto() { return globalInt("Setting_Text_Auto", 0); }
void SaveDataManager::setSettingTextAuto(int value) { setGlobalInt("Setting_Text_Auto", value); }
int SaveDataManager::getSettingTextSkip() { return globalInt("Setting_Text_Skip", 0); }
void SaveDataManager::setSettingTextSkip(int value) { setGlobalInt("Setting_Text_Skip", value); }
int SaveDataManager::getClearCount() { return globalInt("ClearCount", 0); }
void SaveDataManager::setClearCount(int count) { setGlobalInt("ClearCount", count); }
int SaveDataManager::getGameOverCount() { return globalInt("GameOverCount", 0); }
void SaveDataManager::setGameOverCount(int count) { setGlobalInt("GameOverCount", count); }
bool SaveDataManager::getIsReviewed() { return globalBool("Is_Reviewed"); }
void SaveDataManager::setIsReviewed(bool reviewed) { setGlobalBool("Is_Reviewed", reviewed); }
bool SaveDataManager::getClearPopUp() { return globalBool("ClearPopUp"); }
void SaveDataManager::setClearPopUp(bool shown) { setGlobalBool("ClearPopUp", shown); }

// ---- Derived ----

int SaveDataManager::getRoute(int slot)
{
    const int act = getAct(slot);
    // Act 0, as written by resetRun or as read when the record is missing, means the slot has no
    // story yet.
    if (act < 1)
        return kRouteKeyNoData;
    // Past act 17 the stored branch decides; the switch maps Route numbers (1-3) to RouteKey
    // indexes, which use a different numbering. A branch of -1, as a new game writes, gives
    // nodata.
    if (act > 17)
    {
        switch (getActBranch(slot))
        {
        case kRouteHorus: return kRouteKeyHorus;
        case kRouteMedjed: return kRouteKeyMedjed;
        case kRouteAnubis: return kRouteKeyAnubis;
        default: return kRouteKeyNoData;
        }
    }
    // Points {5, 5, 2} tie at 5 and give allevent; {1, 4, 2} gives medjed. All-zero points, as on
    // a new game, tie three ways and give allevent.
    const int points[3] = {getAlternativePoint(slot, kRouteHorus),
                           getAlternativePoint(slot, kRouteMedjed),
                           getAlternativePoint(slot, kRouteAnubis)};
    const int highest = *std::max_element(points, points + 3);
    if (std::count(points, points + 3, highest) != 1)
        return kRouteKeyAllEvent;
    if (points[0] == highest)
        return kRouteKeyHorus;
    return points[1] == highest ? kRouteKeyMedjed : kRouteKeyAnubis;
}

bool SaveDataManager::shouldShowClearPopUp()
{
    // Shows only while the pop-up flag is still false and at least one clear has been counted.
    return !getClearPopUp() && getClearCount() > 0;
}

// ---- Writers of several records ----

bool SaveDataManager::copySlotRecords(int from, int to)
{
    // Everything is read before the first write: the target may be the source.
    const std::string firstName = getPlayerFirstName(from);
    const std::string lastName = getPlayerLastName(from);
    // The partner written is derived from the source's act, branch and points, not copied from its
    // partner record.
    const int partner = getRoute(from);
    // Saving from slot 0 stamps the current time; copying from any other slot keeps that slot's
    // stored date.
    const std::int64_t date = from == 0 ? WallClock::now() : getSaveDataDate(from);
    const int act = getAct(from);
    const int actBranch = getActBranch(from);
    const std::string actBranchRoute = getActBranchRoute(from);
    const int conversationId = getConversationID(from);
    const int lineIndex = getConversationBranchID(from);
    // points[route - 1] maps routes 1, 2 and 3 onto indexes 0, 1 and 2, as the write loop below
    // expects.
    const int points[3] = {getAlternativePoint(from, kRouteHorus),
                           getAlternativePoint(from, kRouteMedjed),
                           getAlternativePoint(from, kRouteAnubis)};

    // Opened only after all reads, so each set below waits for the one commit.
    Batch batch;
    setPlayerFirstName(to, firstName);
    setPlayerLastName(to, lastName);
    setSaveDataPartner(to, partner);
    setSaveDataDate(to, date);
    setAct(to, act);
    setActBranch(to, actBranch);
    setActBranchRoute(to, actBranchRoute);
    setConversationID(to, conversationId);
    setConversationBranchID(to, lineIndex);
    // Relies on the Route numbers running consecutively from kRouteHorus to kRouteAnubis.
    for (int route = kRouteHorus; route <= kRouteAnubis; ++route)
        setAlternativePoint(to, route, points[route - 1]);
    // The backlog stamp is not copied here: SaveSlots::replace sets the target's own stamp after
    // calling this, inside its own batch.
    return batch.commit();
}

bool SaveDataManager::writeNewGame(const std::string& firstName, const std::string& lastName)
{
    Batch batch;
    setPlayerFirstName(0, firstName);
    setPlayerLastName(0, lastName);
    // Partner allevent matches what getRoute answers for the all-zero points written below.
    setSaveDataPartner(0, kRouteKeyAllEvent);
    setSaveDataDate(0, WallClock::now());
    // Act 1 with branch -1 is a started story with no route yet.
    setAct(0, kNewGameAct);
    setActBranch(0, kNewGameRoute);
    setActBranchRoute(0, std::string());
    setConversationID(0, 0);
    setConversationBranchID(0, 0);
    for (int route = kRouteHorus; route <= kRouteAnubis; ++route)
        setAlternativePoint(0, route, 0);
    // No stamp of the game before: `SaveSlots::replace`, which writes a new game, gives the new
    // backlog and these records a stamp of their own.
    setConversationLogStamp(0, std::string());
    return batch.commit();
}

bool SaveDataManager::resetRun()
{
    Batch batch;
    setAct(0, 0);
    // Branch -1 means no route, as in a new game. The names, the date, the line index and the
    // backlog stamp are not touched.
    setActBranch(0, -1);
    setActBranchRoute(0, std::string());
    setConversationID(0, 0);
    for (int route = kRouteHorus; route <= kRouteAnubis; ++route)
        setAlternativePoint(0, route, 0);
    return batch.commit();
}

bool SaveDataManager::setConversationPosition(int slot, int conversationId, int lineIndex)
{
    // Both values commit together, so the conversation id and the line index are written together
    // or not at all.
    Batch batch;
    setConversationID(slot, conversationId);
    setConversationBranchID(slot, lineIndex);
    return batch.commit();
}
