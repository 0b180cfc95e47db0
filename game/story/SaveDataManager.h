#pragma once

#include <cstdint>
#include <string>

#include "foundation/io/UserDefault.h"

/**
 * Every persistent record of the game: the story progress of the game in progress (slot 0) and
 * of the save slots, the player's names, the affection points, the album unlocks, the settings
 * and a few counters. Static functions over the engine's store; a record's key is "Sunmir1_" and
 * its name, per-slot names carrying the slot as plain decimal ("Act_%d" of slot 3 is
 * "Sunmir1_Act_3"). Every set is flushed at once; the writers of several records write them in
 * one batch, so a kill leaves all of them or none. Main thread only.
 */
class SaveDataManager
{
public:
    /** Route numbers of the story. */
    enum Route
    {
        kRouteHorus = 1,
        kRouteMedjed = 2,
        kRouteAnubis = 3,
    };

    /** Indexes of the route-key table, as `getRoute` answers them. */
    enum RouteKey
    {
        kRouteKeyNoData = 0,
        kRouteKeyAllEvent = 1,
        kRouteKeyAnubis = 2,
        kRouteKeyHorus = 3,
        kRouteKeyMedjed = 4,
    };

    /** The act and route a new game starts at (no route yet). */
    static constexpr int kNewGameAct = 1;
    static constexpr int kNewGameRoute = -1;
    static const char* const kDefaultFirstName; // "奈奈"
    static const char* const kDefaultLastName;  // "郁田"

    /** Records written together: opens a store batch for its lifetime and commits it at the end
     *  (or at `commit`). Every set inside waits for the commit; batches nest. */
    class Batch
    {
    public:
        Batch() = default;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        /** False when the write failed (the store keeps the values for its next flush and logs). */
        bool commit() { return _batch.commit(); }

    private:
        e2d::UserDefault::Batch _batch;
    };

    // ---- Keys ----
    /** "Sunmir1_" + name. */
    static std::string makeKey(const std::string& name);
    /** The pattern with its "%d" filled with the slot in plain decimal, through makeKey. */
    static std::string makeSlotKey(const std::string& pattern, int slot);
    /** The same for patterns of two numbers ("AlternativePoint_%d_%d", "Still_Removal_%d_%d"). */
    static std::string makeSlotKey(const std::string& pattern, int first, int second);

    // ---- Shared tables (an index outside the table is clamped to its ends) ----
    /** "nodata", "allevent", "anubis", "horus", "medjed". */
    static const char* getRouteKeyName(int index);
    /** Volume of a settings step: 0, 0.3, 0.5, 1.0. */
    static float getVolumeForStep(int step);
    /** Seconds per typed character of a text-speed step: 0.5, 0.2, 0.1, 0.005. */
    static float getSecondsPerCharacter(int step);

    // ---- Per-slot records ----
    static std::string getPlayerFirstName(int slot);
    static void setPlayerFirstName(int slot, const std::string& name);
    static std::string getPlayerLastName(int slot);
    static void setPlayerLastName(int slot, const std::string& name);
    static void setSaveDataPartner(int slot, int routeKeyIndex);
    /** Seconds since the epoch. Kept in a 32-bit record: the low 32 bits are stored and read
     *  back unsigned, which holds every date from 1970 to 2106. */
    static std::int64_t getSaveDataDate(int slot);
    static void setSaveDataDate(int slot, std::int64_t seconds);
    static int getAct(int slot);
    static void setAct(int slot, int act);
    static int getActBranch(int slot);
    static void setActBranch(int slot, int route);
    static std::string getActBranchRoute(int slot);
    static void setActBranchRoute(int slot, const std::string& letter);
    static int getConversationID(int slot);
    static void setConversationID(int slot, int conversationId);
    static int getConversationBranchID(int slot);
    static void setConversationBranchID(int slot, int lineIndex);
    static int getAlternativePoint(int slot, int route);
    static void setAlternativePoint(int slot, int route, int points);
    /** "ConversationLogStamp_%d" (text, default ""): the stamp that the slot's backlog file
     *  carries while it belongs to these records (see `ConversationLogPlist`). */
    static std::string getConversationLogStamp(int slot);
    static void setConversationLogStamp(int slot, const std::string& stamp);

    // ---- Global records ----
    static bool getStillRemoval(int group, int index);
    static void setStillRemoval(int group, int index, bool unlocked);
    static int getSettingVolumeBGM();
    static void setSettingVolumeBGM(int step);
    static int getSettingVolumeSE();
    static void setSettingVolumeSE(int step);
    static int getSettingTextSpeed();
    static void setSettingTextSpeed(int step);
    static int getSettingPushNotification();
    static void setSettingPushNotification(int value);
    static int getSettingEffect();
    static void setSettingEffect(int value);
    static int getEnergyItem();
    static void setEnergyItem(int count);
    static int getSettingTextAuto();
    static void setSettingTextAuto(int value);
    static int getSettingTextSkip();
    static void setSettingTextSkip(int value);
    static int getClearCount();
    static void setClearCount(int count);
    static int getGameOverCount();
    static void setGameOverCount(int count);
    static bool getIsReviewed();
    static void setIsReviewed(bool reviewed);
    static bool getClearPopUp();
    static void setClearPopUp(bool shown);

    // ---- Derived ----
    /** The route-key index naming the slot's partner: 0 before the story, the chosen route in
     *  the route chapters, else the route with the most points (1 "allevent" on a tie). */
    static int getRoute(int slot);
    /** True once a good ending was reached and the title screen has not yet said so. */
    static bool shouldShowClearPopUp();

    // ---- Writers of several records, each one batch ----
    /** Copies the slot's records: names, partner (`getRoute` of the source), date (now when
     *  the source is slot 0, else the source's), act, route, branch letter, conversation id,
     *  line index and the three point totals, in this order. False when the store could not
     *  write them. The backlog file goes with `SaveSlots::copy`. */
    static bool copySlotRecords(int from, int to);
    /** Slot 0 for a new story: the names, partner 1, date now, act 1, no route or letter,
     *  conversation 0 line 0, no points, and no backlog stamp (`SaveSlots::replace` sets
     *  one beside its new backlog). */
    static bool writeNewGame(const std::string& firstName, const std::string& lastName);
    /** Slot 0 after the end of a run: act 0, no route or letter, conversation 0, no points; the
     *  names, the date and the line index stay. */
    static bool resetRun();
    /** The conversation id and line index that every shown line writes. */
    static bool setConversationPosition(int slot, int conversationId, int lineIndex);
};
