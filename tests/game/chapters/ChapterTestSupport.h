#pragma once

#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "PackManifests.h"
#include "chapters/ChapterScript.h"
#include "chapters/StageOperations.h"

namespace chapters_test {

/** What the player would see and hear once every curtain has settled. Blank counts as no
 *  background. */
struct StageState
{
    std::string back;
    std::string still;
    int snow = 0;
    bool white = false;
    std::string music;

    /** The picture on top: a fitted still hides whatever lies behind it. */
    std::string picture() const;
    /** Picture, snow and music in one line, for comparisons and messages. */
    std::string visible() const;
};

/**
 * A stage that records every call as a line ("back 3_1", "after 20 1.25", "question 19 1", ...),
 * keeps the settled picture and music, and holds the flow for a walker: the conversations handed
 * to the game layer, the delayed starts, the last question and the last terminal call.
 */
class ScriptStage : public StageOperations
{
public:
    bool hasDelegate = true;
    bool textSkip = false;
    std::map<int, int> points;

    std::vector<std::string> calls;
    StageState state;

    std::deque<int> played;
    struct Delayed
    {
        int id;
        float seconds;
    };
    std::deque<Delayed> delayed;
    /** The last question posted: act (0 for the act of slot 0) and sub index; -1 when none. */
    int questionAct = -1;
    int questionSub = -1;
    /** "act end", "good end" or "bad end" once one has been called. */
    std::string ending;
    int actBranch = 0;
    std::string actBranchRoute;
    int savedId = 0;
    int savedLine = -1;

    bool playConversation(int id) override;
    void startConversationAfter(int id, float seconds) override;
    void saveConversationPosition(int id, int lineIndex) override;
    bool isTextSkipOn() override { return textSkip; }
    int alternativePoint(int route) override;
    void setActBranch(int route) override;
    void setActBranchRoute(const char* letter) override;

    void setBackImage(int group, int number) override;
    void blackOutToBack(int group, int number) override;
    void blackOutToBack(int group, int number, float fadeIn, float hold, float fadeOut) override;
    void blackOutToBlank() override;
    void flashToBlank(float fadeIn, float hold, float fadeOut, const e2d::Color3B& colour) override;
    void showStill(int group, int number, const e2d::Color3B& curtain) override;
    void setStillAtOnce(int group, int number) override;
    void hideStill() override;
    void showSnow(int number) override;
    void removeSnow() override;
    void whiteOut() override;
    void setWhiteStage() override;
    void showSpotlight(const char* frame, float grow, float hold, float finish) override;

    void showCharacterPicture(int conversationId, int lineIndex, int chara,
                              e2d::Ref* entry) override;
    void addFigureBehindCharacter(const char* frame) override;

    void playMusic(const char* file) override;
    void stopMusic() override;
    void fadeOutMusic() override;
    void fadeInMusic() override;
    void shake(float duration, float strengthX, float strengthY) override;
    void playEffectSounds(const char* file, float firstGap, float secondGap) override;
    void setCrowdLoop(const char* file, bool on) override;

    void showAlternative(int subIndex) override;
    void showAlternative(int act, int subIndex) override;
    void actEnd() override;
    void goodEnd() override;
    void badEnd() override;

private:
    void record(const std::string& line) { calls.push_back(line); }
};

/** A float as the recorder writes it: the shortest form ("1.25", "0.1", "5"). */
std::string number(float value);

/** "main_back_3_1.png", "main_still_4_5.png". */
std::string backName(int group, int number);
std::string stillName(int group, int number);

/** The story manifest's conversations of one scenario file, by id. */
std::map<int, const content::Conversation*> conversationsOf(const std::string& file);

/** The ending a conversation's end makes: "act end" (the route and branch decisions
 *  included), "good end", "bad end", or "" for a next or a question. */
std::string endingOf(content::ConversationEnd::Kind kind);

/** The ids of the chapter's scenario and the endings its conversations make, by the manifest. */
std::set<int> manifestIds(const ChapterScript& script);
std::set<std::string> manifestEndings(const ChapterScript& script);

/** The number of answers of question k in the choice list "act<A>"; 0 when there is none. */
int answerCount(int act, int question);

/** The choice list of a question terminal: its own act, or the chapter's. */
int questionAct(const ChapterScript& script, const Terminal& terminal);

/** A chapter's table as a test's name: its class name, letters and digits only ("Stage3Layer",
 *  "actMedjedStage19bLayer"). */
std::string chapterTestName(const ChapterScript* script);

} // namespace chapters_test

/** A chapter's table printed as its class name, so that the test names say which chapter and
 *  stay the same from build to build. Every file of the program that prints one must see this
 *  (it includes this header), or the printer it instantiates may print the address instead. */
void PrintTo(const ChapterScript* script, std::ostream* os);
