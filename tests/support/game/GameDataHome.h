#pragma once

#include <string>

#include "support/TempDir.h"

namespace e2d_test {

/**
 * The game's saved data in a temporary folder for the life of the object: XDG_DATA_HOME and
 * XDG_CACHE_HOME point into it, and the store, the timers and the sound manager start afresh
 * (they are made again on first use). Everything is put back afterwards.
 */
class GameDataHome
{
public:
    GameDataHome();
    ~GameDataHome();
    GameDataHome(const GameDataHome&) = delete;
    GameDataHome& operator=(const GameDataHome&) = delete;

    /** "<temp>/velmor/", where the game writes. */
    std::string dataFolder() const;
    /** The store's file. */
    std::string storePath() const;
    /** The slot's backlog file. */
    std::string backlogPath(int slot) const;
    /** The entries of the slot's backlog file as property-list text, whatever stamp the file
     *  carries (a copy gives its target a stamp of its own); "" when there are none. */
    std::string backlogEntries(int slot) const;

    /** Drops the store (writing what is pending): the next use reads the file again, as a
     *  restart would. The timers' and sound manager's instances are forgotten too, and the
     *  backlog's entries kept in memory. */
    void restart();

private:
    TempDir _dir;
    ScopedEnv _data;
    ScopedEnv _cache;
};

} // namespace e2d_test
