#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "base/ShellRunLoop.h"

/**
 * Game Center on the desktop: a local player and local scores.
 *
 * Available unless the player switched it off (VELMOR_GAMECENTER=0). The local player's alias is
 * the login name; the player id, "L:" and 16 hexadecimal digits, is made once and kept in
 * "gamecenter.json" in the data folder. Authentication answers on the next run-loop turn; its
 * handler logs "Alias : …" and "Player ID : …". Scores go to "scores.jsonl"; the leaderboard is
 * a sheet of the best score of each category with "Done".
 */
class GameCenter
{
public:
    struct LocalPlayer
    {
        bool authenticated = false;
        std::string alias;
        std::string playerID;
    };

    /** The one instance, made under a once-flag. */
    static GameCenter* sharedGameCenter();

    /** When available: authenticates, logs "startGameCenter OK", true; else logs
     *  "startGameCenter Faile", false. */
    bool startGameCenter();
    bool isGameCenterAPIAvailable();
    /** Sets the authenticate handler; the local player answers on the next run-loop turn. */
    void authenticateLocalPlayer();
    /** One record {"time", "category", "score"} appended to "scores.jsonl". */
    void reportScore(std::int64_t score, const std::string& category);
    /** The leaderboard sheet, presented through the root; "Done" dismisses it. */
    void showLeaderboard();

    /** The player after authentication (empty before). */
    const LocalPlayer& getLocalPlayer() const { return _player; }
    /** The best score of each category in "scores.jsonl". */
    static std::map<std::string, std::int64_t> bestScores();

private:
    GameCenter() = default;
    /** The id kept in "gamecenter.json", made and saved when missing or unreadable. */
    static std::string storedPlayerId();

    LocalPlayer _player;
    RunLoopOwner _owner;
};
