#pragma once

#include <string>

/**
 * The analytics client of the desktop: records in "analytics.jsonl" in the data folder, one
 * {"time", "event"} object a line. Starting writes a "start" record; crash reporting writes one
 * line for a fatal signal (only SIGABRT in sanitizer builds, whose runtime owns the others)
 * through a descriptor opened at the start, then lets the signal's default action end the
 * process. The client's key is handed over and never written anywhere.
 */
class AnalyticsManager
{
public:
    /** Crash reporting on, then the client started (a "start" record). */
    static void startAnalytics();
    /** Logs the name, then records it. Null reads as the empty name. */
    static void reportAnalyticsWithEvent(const char* eventName);
    static void reportAnalyticsWithEvent(const std::string& eventName);
    /** Logs "CLEAR_COUNT:<count>" (or "GAMEOVER_COUNT:<count>" when isDead) and records it at
     *  the milestone counts. */
    static void reportAnalyticsWithGameCount(int count, bool isDead);
    /** 1; and up to 100 each multiple of 10, up to 1000 of 100, up to 10000 of 1000, up to
     *  100000 of 10000 (0 and negative multiples of ten included). */
    static bool isMilestone(int count);

    /** The crash line's descriptor is closed and the signal handlers go back to the defaults:
     *  for tests that start the client more than once. */
    static void stopForTesting();

private:
    AnalyticsManager() = delete;
};
