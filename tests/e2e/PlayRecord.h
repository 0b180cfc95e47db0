#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/game/GameScreenFixture.h"

class GameScene;

namespace e2d_test {

/**
 * What a play did, heard while it ran: the stills the chapters asked for, each conversation the
 * game layer played (with the act, route and letter of slot 0 then), the game scenes that ran
 * (one per act started), the lines shown that held a given text, and a picture of each ending.
 */
class PlayRecord
{
public:
    struct Visit
    {
        int act = 0;
        int route = 0;
        std::string letter;
        int conversation = 0;
    };

    /** Listens to the chapters' picture requests while it lives. */
    explicit PlayRecord(GameWorld& world);
    ~PlayRecord();
    PlayRecord(const PlayRecord&) = delete;
    PlayRecord& operator=(const PlayRecord&) = delete;

    /** The frame's observations; the player calls it after every frame. */
    void observe();

    /** Lines on show that held this text are kept in `linesWithText`; once a line has shown
     *  it, slot 0's backlog is read back until an entry holds it (`backlogEntry`), and its file
     *  is kept as it was then (`backlogFile`). */
    std::string watchedText;
    std::vector<std::string> linesWithText;
    std::string backlogEntry;
    std::string backlogFile;
    /** Where the ending's picture goes ("" for none), written once 1.2 s after the ending's
     *  count was reported. */
    std::string endingPicture;
    bool endingPictureWritten = false;

    /** ("main_still_3_2.png") in the order first asked for. */
    std::vector<std::string> stills;
    std::vector<Visit> visits;
    int gameScenes = 0;

private:
    void watchBacklog();

    GameWorld& _world;
    const GameScene* _lastScene = nullptr;
    double _endingAt = -1.0;
    long _backlogPolls = 0;
    std::set<std::string> _stillSet;
};

/** "(group, number)" of "main_still_<group>_<number>.png"; false for another name. */
bool stillNumbers(const std::string& name, int* group, int* number);

} // namespace e2d_test
