// Every chapter played through the real game scene on the pack the build made, with taps put in
// through the view: from its start to its end once per answer (the two questions of a chapter
// answered alike), the points seeded so that every decision outcome is played; then the records
// the end leaves and the resources the play could not find. Also the two faults the chapters
// mend: a quit between an answer and its delayed conversation, and an answer without a
// conversation.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ChapterTestSupport.h"
#include "ChapterWorld.h"
#include "ContentTestSupport.h"
#include "chapters/ChapterScripts.h"
#include "core/base/Value.h"
#include "scene/Scene.h"
#include "screens/AlternativeLayer.h"
#include "story/ConversationLayer.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "story/StageLayer.h"
#include "support/LogLines.h"
#include "support/WrittenStates.h"
#include "support/game/ScreenDoubles.h"

namespace chapters_test {

namespace {

using Points = std::array<int, 3>; // Horus, Medjed, Anubis

/** One play of a chapter: the answer given to every question (as far as it has that many), the
 *  points slot 0 starts with and the ending expected. */
struct PlayCase
{
    const ChapterScript* script;
    int answer;
    Points seed;
    /** "act end", "good end" or "bad end"; for act 17's and 18's act ends with the route or
     *  letter written. */
    std::string ending;
};

/** The route whose affection a choice raises: 1 to 3, else 0. */
int routeOf(const std::string& character)
{
    return StageLayer::routeOfCharacter(character);
}

/** The manifest's choice, or null. */
const content::Choice* choiceOf(int act, int sub, int answer)
{
    for (const content::Choice& choice : content_test::manifests().choices)
    {
        if (choice.key == "act" + std::to_string(act) && choice.question == sub &&
            choice.answer == answer)
            return &choice;
    }
    return nullptr;
}

/** The plays of the chapter: once per answer, the decisions' outcomes each once, each with the
 *  ending the manifest gives its path. */
std::vector<PlayCase> playCases(const ChapterScript* script)
{
    const Points none{};
    const int low = -1000;
    const int high = 1000;
    if (script->act == 17)
        return {{script, 1, {low, low, high}, "act end route 3"},
                {script, 2, {low, high, low}, "act end route 2"},
                {script, 1, {high, low, low}, "act end route 1"},
                {script, 2, {low, low, low}, "good end"},
                {script, 3, none, "bad end"}};
    std::vector<PlayCase> cases;
    if (script->act == 18)
    {
        // The letter from the chapter's own route: each letter once, with each answer.
        for (const char* letter : {"a", "b"})
        {
            const bool above = (script->route == 1) == (std::string(letter) == "b");
            Points seed{};
            seed[script->route - 1] = above ? high : low;
            cases.push_back({script, letter[0] == 'a' ? 1 : 2, seed,
                             std::string("act end letter ") + letter});
        }
        return cases;
    }
    int answers = 1;
    for (const AnswerRow& row : script->answers)
        answers = std::max(answers, row.answer);
    const auto story = conversationsOf(script->scenario);
    for (int answer = 1; answer <= answers; ++answer)
    {
        // The ending of the path by the manifest: every question answered alike.
        int id = script->firstId;
        std::string ending;
        for (int guard = 0; guard < 100 && ending.empty(); ++guard)
        {
            const content::ConversationEnd& end = story.at(id)->end;
            if (end.kind == content::ConversationEnd::Kind::Next)
                id = end.next;
            else if (end.kind == content::ConversationEnd::Kind::Ask)
                id = end.answers[std::min<std::size_t>(answer, end.answers.size()) - 1];
            else
                ending = endingOf(end.kind);
        }
        cases.push_back({script, answer, none, ending});
    }
    return cases;
}

class ChapterPlay : public e2d_test::GameScreenFixture
{
protected:
    e2d_test::GameWorld::Options options() const override
    {
        e2d_test::GameWorld::Options options;
        options.resources = generatedPack();
        return options;
    }

    void SetUp() override
    {
        GameScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        events.reset(new ChapterEvents());
        requests.reset(new RequestLog());
        watch.reset(new e2d_test::ResourceWatch());
    }

    void TearDown() override
    {
        watch.reset();
        requests.reset();
        events.reset();
        GameScreenFixture::TearDown();
    }

    void seed(const ChapterScript& script, const Points& points)
    {
        ASSERT_TRUE(SaveDataManager::writeNewGame("奈奈", "郁田"));
        SaveDataManager::Batch batch;
        SaveDataManager::setAct(0, script.act);
        SaveDataManager::setActBranch(0, script.route);
        SaveDataManager::setActBranchRoute(0, script.letter);
        SaveDataManager::setConversationPosition(0, -1, 0);
        for (int route = 1; route <= 3; ++route)
            SaveDataManager::setAlternativePoint(0, route, points[route - 1]);
        ASSERT_TRUE(batch.commit());
    }

    GameLayer* gameLayer() const { return find<GameLayer>("1"); }

    /** Taps through lines and answers (each question with `answer`, as far as it has that many)
     *  until the act ends; false with the reason when the play stops. */
    bool playToTheEnd(int answer, std::string* failure) { return play(answer, false, failure); }
    /** Taps through lines until the choice screen stands. */
    bool playToTheChoiceScreen(std::string* failure) { return play(0, true, failure); }

    bool play(int answer, bool untilQuestion, std::string* failure)
    {
        for (int guard = 0; guard < 2000; ++guard)
        {
            if (!events->actEnds.empty())
            {
                if (untilQuestion && failure)
                    *failure = "the act ended without a question";
                return !untilQuestion;
            }
            if (find<ConversationLayer>("1/3"))
            {
                GameLayer* layer = gameLayer();
                if (layer && (played.empty() || played.back() != layer->getConversationId()))
                    played.push_back(layer->getConversationId());
                if (!world().playLine(failure))
                    return false;
                continue;
            }
            if (find<AlternativeLayer>("1/4") && !events->questions.empty())
            {
                if (untilQuestion)
                    return true;
                const ChapterEvents::Question& question = events->questions.back();
                const int choices = choicesInPack(question.act, question.sub);
                const int given = std::min(answer, choices);
                if (const content::Choice* choice = choiceOf(question.act, question.sub, given))
                    booked[routeOf(choice->character)] += choice->point;
                if (!world().answer(given, failure))
                    return false;
                continue;
            }
            const bool moved = world().advanceUntil(
                [this]() {
                    return !events->actEnds.empty() || find<ConversationLayer>("1/3") ||
                           find<AlternativeLayer>("1/4");
                },
                6.0f);
            if (!moved)
            {
                if (failure)
                    *failure = "nothing follows after " +
                               (played.empty() ? std::string("the start")
                                               : std::to_string(played.back())) +
                               "\n" + world().sceneGraph();
                return false;
            }
        }
        if (failure)
            *failure = "the act does not end";
        return false;
    }

    /** The stills asked for during the play. */
    std::set<std::pair<int, int>> stillsShown() const
    {
        std::set<std::pair<int, int>> stills;
        for (const std::string& name : requests->names)
        {
            int group = 0;
            int number = 0;
            if (std::sscanf(name.c_str(), "main_still_%d_%d.png", &group, &number) == 2)
                stills.insert({group, number});
        }
        return stills;
    }

    e2d_test::ScreenDoubles doubles;
    std::unique_ptr<ChapterEvents> events;
    std::unique_ptr<RequestLog> requests;
    std::unique_ptr<e2d_test::ResourceWatch> watch;
    std::vector<int> played;
    /** Points the play's answers add, by route (0: none). */
    std::map<int, int> booked;
};

class ChapterPlayTest : public ChapterPlay,
                        public testing::WithParamInterface<const ChapterScript*>
{
protected:
    /** One play from a new act with the seeded points, checked against the case. */
    void playAndCheck(const PlayCase& c)
    {
        const ChapterScript& script = *c.script;
        SCOPED_TRACE(std::string(script.className) + " answer " + std::to_string(c.answer) + ", " +
                     c.ending);
        seed(script, c.seed);
        events->clear();
        requests->names.clear();
        played.clear();
        booked.clear();
        const int clears = SaveDataManager::getClearCount();
        const int gameOvers = SaveDataManager::getGameOverCount();
        world().runScene(GameScene::create(0));
        ASSERT_NE(gameLayer(), nullptr);
        ASSERT_STREQ(gameLayer()->getStageLayer()->getDescription().c_str(),
                     (std::string("<") + script.className + " | Tag = 1>").c_str());

        std::string failure;
        ASSERT_TRUE(playToTheEnd(c.answer, &failure)) << failure;
        ASSERT_EQ(events->actEnds.size(), 1u);
        EXPECT_GT(played.size(), 1u);

        // The records the end leaves.
        std::string ending;
        if (events->actEnds[0])
        {
            ending = "act end";
            EXPECT_EQ(SaveDataManager::getAct(0), script.act + 1);
            EXPECT_EQ(SaveDataManager::getConversationID(0), -1);
            if (script.act == 17)
                ending += " route " + std::to_string(SaveDataManager::getActBranch(0));
            else
                EXPECT_EQ(SaveDataManager::getActBranch(0), script.route);
            if (script.act == 18)
                ending += " letter " + SaveDataManager::getActBranchRoute(0);
            else
                EXPECT_EQ(SaveDataManager::getActBranchRoute(0), script.letter);
            for (int route = 1; route <= 3; ++route)
                EXPECT_EQ(SaveDataManager::getAlternativePoint(0, route),
                          c.seed[route - 1] + booked[route])
                    << "route " << route;
            EXPECT_EQ(SaveDataManager::getClearCount(), clears);
            EXPECT_EQ(SaveDataManager::getGameOverCount(), gameOvers);
        }
        else
        {
            const bool good = SaveDataManager::getClearCount() == clears + 1;
            const bool bad = SaveDataManager::getGameOverCount() == gameOvers + 1;
            EXPECT_NE(good, bad);
            ending = good ? "good end" : "bad end";
            // The run is over: slot 0 starts afresh.
            EXPECT_EQ(SaveDataManager::getAct(0), 0);
            EXPECT_EQ(SaveDataManager::getActBranch(0), -1);
            EXPECT_EQ(SaveDataManager::getActBranchRoute(0), "");
            for (int route = 1; route <= 3; ++route)
                EXPECT_EQ(SaveDataManager::getAlternativePoint(0, route), 0);
        }
        EXPECT_EQ(ending, c.ending);
        for (const auto& still : stillsShown())
            EXPECT_TRUE(SaveDataManager::getStillRemoval(still.first, still.second))
                << still.first << "_" << still.second;
        for (const std::string& name : requests->names)
            EXPECT_TRUE(packHas(name)) << name;
    }
};

TEST_P(ChapterPlayTest, PlaysFromItsStartToItsEndOncePerAnswerAndOutcome)
{
    const auto started = std::chrono::steady_clock::now();
    const std::vector<PlayCase> cases = playCases(GetParam());
    for (const PlayCase& c : cases)
        playAndCheck(c);
    EXPECT_TRUE(watch->clean()) << watch->describe();
    std::printf("[ play     ] %s: %zu plays, %.2f s\n", GetParam()->className, cases.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

INSTANTIATE_TEST_SUITE_P(AllChapters, ChapterPlayTest,
                         testing::ValuesIn(allChapterScripts().begin(), allChapterScripts().end()),
                         [](const testing::TestParamInfo<const ChapterScript*>& info) {
                             return chapters_test::chapterTestName(info.param);
                         });

// An answer whose conversation starts 1.25 s later saves that conversation as the position at
// once: a quit during the wait resumes there, over the curtain's background, and the answer is
// booked once.
TEST_F(ChapterPlay, AQuitBetweenAnAnswerAndItsConversationResumesThereBookedOnce)
{
    struct Case
    {
        const ChapterScript* script;
        int answer;
        int resumed;
        const char* back;
        int route;
    };
    const Case cases[] = {
        {&stage17Script(), 1, 1000, "main_back_2_2.png", 1},
        {&act_Medjed::stage18Script(), 1, 1000, "main_back_8_1.png", 2},
        {&act_Medjed::stage18Script(), 2, 2000, "main_back_8_1.png", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.script->className) + " answer " + std::to_string(c.answer));
        seed(*c.script, {});
        events->clear();
        booked.clear();
        played.clear();
        world().runScene(GameScene::create(0));
        std::string failure;
        ASSERT_TRUE(playToTheChoiceScreen(&failure)) << failure;
        const int before = SaveDataManager::getAlternativePoint(0, c.route);
        const content::Choice* choice = choiceOf(events->questions[0].act, 1, c.answer);
        ASSERT_NE(choice, nullptr);
        ASSERT_EQ(routeOf(choice->character), c.route);
        const int point = choice->point;
        ASSERT_TRUE(world().answer(c.answer, &failure)) << failure;
        EXPECT_EQ(SaveDataManager::getConversationID(0), c.resumed);
        EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 0);
        advance(0.5f);
        EXPECT_EQ(gameLayer()->getConversationId(), 0) << "its conversation has not started";

        // The game goes, as when the player quits; the store is read again from its file.
        world().runScene(e2d::Scene::create());
        home.restart();
        EXPECT_EQ(SaveDataManager::getAlternativePoint(0, c.route), before + point);
        world().runScene(GameScene::create(0));
        ASSERT_TRUE(world().advanceUntil([this]() { return find<ConversationLayer>("1/3") != nullptr; }, 2.0f));
        EXPECT_EQ(gameLayer()->getConversationId(), c.resumed);
        EXPECT_EQ(gameLayer()->getMessageIndex(), 0);
        EXPECT_TRUE(events->questions.size() == 1) << "the question is not asked again";
        EXPECT_EQ(SaveDataManager::getAlternativePoint(0, c.route), before + point)
            << "booked once";
        auto* stage = gameLayer()->getStageLayer();
        ASSERT_NE(stage, nullptr);
        // The stage under the message window and the hearts.
        for (int tag : {GameLayer::kTagConversation, GameLayer::kTagEnergy})
            gameLayer()->getChildByTag(tag)->setVisible(false);
        EXPECT_EQ(pictureAt(world(), stage, kProbeX, kProbeY), c.back);

    }
    EXPECT_TRUE(watch->clean()) << watch->describe();
}

// A line of Medjed 19b's conversation 80 flashes red also when it is the line a saved game
// resumes at, through the game layer.
TEST_F(ChapterPlay, AResumedLineOfMedjedNineteenBsEightyFlashesRed)
{
    seed(act_Medjed::stage19bScript(), {});
    ASSERT_TRUE(SaveDataManager::setConversationPosition(0, 80, 1));
    world().runScene(GameScene::create(0));
    ASSERT_TRUE(world().advanceUntil([this]() { return find<ConversationLayer>("1/3") != nullptr; },
                                     2.0f));
    EXPECT_EQ(gameLayer()->getConversationId(), 80);
    EXPECT_EQ(gameLayer()->getMessageIndex(), 1);
    StageLayer* stage = gameLayer()->getStageLayer();
    step();
    EXPECT_TRUE(stage->getBlackOutLayer()->isVisible());
    EXPECT_EQ(stage->getBlackOutLayer()->getColor(), e2d::Color3B(255, 0, 0));
    EXPECT_EQ(stage->getSpriteByTag(StageLayer::kTagCharacter), nullptr);
    advance(0.4f);
    for (int tag : {GameLayer::kTagConversation, GameLayer::kTagEnergy})
        gameLayer()->getChildByTag(tag)->setVisible(false);
    EXPECT_EQ(pictureAt(world(), stage, kProbeX, kProbeY), "black") << "the blank background";
    EXPECT_TRUE(watch->clean()) << watch->describe();
}

Points slotZeroPoints()
{
    return {SaveDataManager::getAlternativePoint(0, 1), SaveDataManager::getAlternativePoint(0, 2),
            SaveDataManager::getAlternativePoint(0, 3)};
}

// An answer's points and the position it moves on to reach the file together: wherever a kill
// falls during the answer, the points on disk hold the answer exactly when the saved position
// has left the question's line (a resumed game at that line would ask and book it again).
TEST_F(ChapterPlay, AKillAnywhereInAnAnswerLeavesItsPointsBookedExactlyPastTheQuestion)
{
    struct Case
    {
        const ChapterScript* script;
        int answer;
        int next;
    };
    const Case cases[] = {
        {&stage1Script(), 1, 1000},  // the next conversation at once
        {&stage17Script(), 1, 1000}, // after the curtain's pause
        {&act_Medjed::stage18Script(), 2, 2000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.script->className) + " answer " + std::to_string(c.answer));
        seed(*c.script, {3, 4, 5});
        events->clear();
        world().runScene(GameScene::create(0));
        std::string failure;
        ASSERT_TRUE(playToTheChoiceScreen(&failure)) << failure;
        const int question = SaveDataManager::getConversationID(0);
        const int line = SaveDataManager::getConversationBranchID(0);
        const Points before = slotZeroPoints();
        std::vector<e2d_test::WrittenStates::State> states;
        {
            e2d_test::WrittenStates writes(home.dataFolder());
            ASSERT_TRUE(world().answer(c.answer, &failure)) << failure;
            advance(2.0f);
            states = writes.states();
        }
        ASSERT_EQ(gameLayer()->getConversationId(), c.next);
        const Points after = slotZeroPoints();
        ASSERT_NE(before, after) << "the answer books points";

        int booked = 0;
        for (const e2d_test::WrittenStates::State& state : states)
        {
            const Points stored = {state.storedInt("Sunmir1_AlternativePoint_0_1", 0),
                                   state.storedInt("Sunmir1_AlternativePoint_0_2", 0),
                                   state.storedInt("Sunmir1_AlternativePoint_0_3", 0)};
            const bool atQuestion = state.storedInt("Sunmir1_ConversationID_0", 0) == question &&
                                    state.storedInt("Sunmir1_ConversationBranchID_0", 0) == line;
            SCOPED_TRACE("after the write of " + state.written + ", position " +
                         std::to_string(state.storedInt("Sunmir1_ConversationID_0", 0)) + "/" +
                         std::to_string(state.storedInt("Sunmir1_ConversationBranchID_0", 0)));
            if (stored == after)
            {
                ++booked;
                EXPECT_FALSE(atQuestion) << "booked, and the question would come again";
            }
            else
            {
                EXPECT_EQ(stored, before);
                EXPECT_TRUE(atQuestion) << "moved on without the answer's points";
            }
        }
        EXPECT_GE(booked, 1);
    }
}

// An answer the chapter has no conversation for starts nothing, and says so once.
TEST_F(ChapterPlay, AnAnswerWithoutAConversationStartsNothingAndSaysSo)
{
    seed(stage1Script(), {});
    world().runScene(GameScene::create(0));
    std::string failure;
    ASSERT_TRUE(playToTheChoiceScreen(&failure)) << failure;
    watch.reset();
    e2d_test::LogLines log;
    // As a choice list with a third answer would post it.
    postAnswer(1, 1, 3);
    advance(5.0f);
    EXPECT_EQ(gameLayer()->getConversationId(), 0);
    EXPECT_EQ(find<ConversationLayer>("1/3"), nullptr);
    EXPECT_EQ(log.countContaining("Stage1Layer: no conversation for answer 3 of question 1"), 1)
        << log.joined();
    // The real answer still works.
    ASSERT_TRUE(world().answer(1, &failure)) << failure;
    EXPECT_EQ(gameLayer()->getConversationId(), 1000);
}

} // namespace

} // namespace chapters_test
