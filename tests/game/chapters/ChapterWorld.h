#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chapters/ChapterScript.h"
#include "story/ConversationDelegate.h"
#include "support/ResourceWatch.h"
#include "support/game/GameScreenFixture.h"

namespace e2d {
class EventListenerCustom;
class Node;
class Scene;
class __Array;
class __Dictionary;
} // namespace e2d

namespace StageList {
class PlistRoot;
}

class ScriptedStageLayer;
class StageLayer;

namespace chapters_test {

/** A point of the design canvas where every background and still shows its own colour, above
 *  the characters (the play's message window and hearts lie over it). */
constexpr float kProbeX = 160.0f;
constexpr float kProbeY = 480.0f;

/** Every picture and particle list the game asks for while it lives, in order. */
class RequestLog
{
public:
    RequestLog();
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    std::vector<std::string> names;
};

/** The questions the chapter posts and the act ends, as the game layer hears them. */
class ChapterEvents
{
public:
    struct Question
    {
        int act;
        int sub;
    };

    ChapterEvents();
    ~ChapterEvents();
    ChapterEvents(const ChapterEvents&) = delete;
    ChapterEvents& operator=(const ChapterEvents&) = delete;

    void clear();

    std::vector<Question> questions;
    /** "next" of each "ActEnd". */
    std::vector<bool> actEnds;

private:
    std::vector<e2d::EventListenerCustom*> _listeners;
};

/**
 * A stand-in for the game layer: it plays nothing and writes down each conversation the chapter
 * has it play, with the line, the form of the call (the one-argument form is the chapter's own
 * start, the two-argument form the base's resumption) and the world's time, and it reads the
 * conversation from the act's real scenario file.
 */
class RecordingConversations : public ConversationDelegate
{
public:
    struct Start
    {
        int id;
        int line;
        bool resumed;
        double at;
        /** Lines in the scenario file: 0 when it lacks the conversation. */
        int lines;
    };

    RecordingConversations(const ChapterScript& script, const e2d_test::GameWorld& world);
    ~RecordingConversations() override;
    RecordingConversations(const RecordingConversations&) = delete;
    RecordingConversations& operator=(const RecordingConversations&) = delete;

    void startConversation(int id) override;
    void startConversation(int id, int lineIndex) override;

    bool hasScenario() const { return _scenario != nullptr; }
    /** The conversation's lines in the scenario file, or null. */
    e2d::__Array* lines(int id) const;
    /** The speaker's number in INFO.plist, as the game layer reads it: -1 when missing. */
    int characterNumber(const std::string& speaker) const;

    std::vector<Start> starts;

private:
    void record(int id, int line, bool resumed);

    const e2d_test::GameWorld& _world;
    StageList::PlistRoot* _scenario = nullptr;
    e2d::__Dictionary* _characters = nullptr;
};

/**
 * The chapters on the pack the build made: the screen fixture's world, a stage scene of its own
 * on which the stage factory's chapter stands with a recording delegate, the requests, the
 * chapter's events and the resources it could not find.
 */
class ChapterFixture : public e2d_test::GameScreenFixture
{
protected:
    e2d_test::GameWorld::Options options() const override;
    void SetUp() override;
    void TearDown() override;

    /** A new game in slot 0 at the chapter's act, route and letter, with the saved position (0:
     *  a new act). */
    void seedSlot(const ChapterScript& script, int conversationId = 0, int lineIndex = 0);
    /** Slot 0's points of the three routes. */
    void setPoints(int horus, int medjed, int anubis);
    /** The chapter the stage factory makes from slot 0, on the stage scene, told of a fresh
     *  recording delegate; the one before goes first. */
    ScriptedStageLayer* makeChapter(const ChapterScript& script);
    /** The chapter leaves the scene and is let go. */
    void dropChapter();
    /** The walkers' step after each call: 5 s in frames of 0.1 s (a music fade steps once a
     *  frame, so its 20 steps end within it). */
    void settle() { world().advanceInFrames(kSettleSeconds, kSettleFrame); }

    static constexpr float kSettleSeconds = 5.0f;
    static constexpr float kSettleFrame = 0.1f;
    /** The music playing after the recorded audio calls; "" when stopped or none. */
    std::string currentMusic() const;
    /** How many effects of the file were started. */
    int effectsPlayed(const std::string& file) const;
    /** The picture at the design point in one frame drawn now. */
    std::string pictureAt(float x = kProbeX, float y = kProbeY);
    /** Whether a particle system stands on the chapter. */
    bool hasParticles() const;
    /** Whether the chapter's own colour is white. */
    bool isWhiteStage() const;

    /** The requests and the watch's findings that name no file of the pack, one a line. */
    std::string missingResources() const;

    ScriptedStageLayer* chapter = nullptr;
    std::unique_ptr<RecordingConversations> conversations;
    std::unique_ptr<ChapterEvents> events;
    std::unique_ptr<RequestLog> requests;
    std::unique_ptr<e2d_test::ResourceWatch> watch;
    e2d::Scene* stageScene = nullptr;
};

/** The picture at the design point in one frame drawn now (the stage's particles hidden for
 *  it): a picture of the pack named by its colour, else "white", "black" or the colour's
 *  numbers. */
std::string pictureAt(e2d_test::GameWorld& world, StageLayer* stage, float x, float y);

/** Posts the answer as the choice screen posts it. */
void postAnswer(int act, int sub, int answer);

/** The actions running on the node itself. */
int runningActions(const e2d::Node* node);

/** The answers of question `sub` of act `act` as the game's reader finds them in the pack's
 *  choice list; -1 when the question is missing. */
int choicesInPack(int act, int sub);

/** Whether the pack has the picture, particle list or sound (a loaded sheet's frame or a file). */
bool packHas(const std::string& name);

} // namespace chapters_test
