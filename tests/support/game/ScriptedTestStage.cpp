/*
 * Holds the three acts of the fixture pack as constant script tables and puts them into the stage
 * factory, so that tests play them through the chapters' scripted stage. `create` builds a stage
 * around a table, and `install` registers a creator that does so for one key. The creator captures
 * only a pointer to its table, so each installed table must outlive the factory's test creators.
 * The fixture tables are namespace-scope constants, so they do.
 */
#include "support/game/ScriptedTestStage.h"

#include <new>

#include "story/StageFactory.h"

namespace e2d_test {

using namespace script;

namespace {

// Act 1's answers: rows (1, 1) and (1, 2) lead to conversations 1000 and 2000, both of which have
// end rows below.
constexpr AnswerRow kAct1Answers[] = {
    {1, 1, {}, next(1000)},
    {1, 2, {}, next(2000)},
};

// Each number that a row goes on to has its own end row: 10 leads to 20 after `kCurtainPause`, 20
// asks question 1, 1000 and 2000 both reach 10000, and 10000 ends the act.
constexpr EndRow kAct1Ends[] = {
    {10, {blackOut(2, 1)}, nextAfter(20, kCurtainPause)},
    {20, {}, question(1)},
    {1000, {still(1, 1)}, nextAfter(10000, kCurtainPause)},
    {2000, {}, next(10000)},
    {10000, {}, actEnd()},
};

// There is one resume row for each end row number above; resuming at 10000 also puts still 1_1
// back at once.
constexpr ResumeRow kAct1Resumes[] = {
    {10, defaultMusic(), {back(1, 1)}},
    {20, defaultMusic(), {back(2, 1)}},
    {1000, defaultMusic(), {back(2, 1)}},
    {2000, defaultMusic(), {back(2, 1)}},
    {10000, defaultMusic(), {back(2, 1), stillAtOnce(1, 1)}},
};

constexpr EndRow kAct2Ends[] = {
    {10, {}, next(20)},
    {20, {}, goodEnd()},
};

constexpr ResumeRow kAct2Resumes[] = {
    {10, defaultMusic(), {back(1, 2)}},
    {20, defaultMusic(), {back(1, 2)}},
};

constexpr EndRow kAct3Ends[] = {
    {10, {}, badEnd()},
};

// The first field is the same key that `installFixtureActs` registers this table under.
const ChapterScript kAct1 = {
    "Stage1Layer", "act1.plist", 1, 0, "", {back(1, 1), music("BGM_1.mp3")}, 10,
    kAct1Answers, {}, kAct1Ends, {}, {}, resumeMusic("BGM_1.mp3"), kAct1Resumes, {},
};

const ChapterScript kAct2 = {
    "Stage2Layer", "act2.plist", 2, 0, "", {back(1, 2), music("BGM_2.mp3")}, 10,
    {}, {}, kAct2Ends, {}, {}, resumeMusic("BGM_2.mp3"), kAct2Resumes, {},
};

const ChapterScript kAct3 = {
    "Stage3Layer", "act3.plist", 3, 0, "", {back(1, 1)}, 10,
    {}, {}, kAct3Ends, {}, {}, resumeSilence(), {}, {},
};

} // namespace

ScriptedTestStage* ScriptedTestStage::create(const ChapterScript& script, bool blackOutVisible)
{
    // A nothrow new yields null when allocation fails; the test below covers that case as well as
    // a failed `init`.
    auto* stage = new (std::nothrow) ScriptedTestStage(script);
    if (stage && stage->init(blackOutVisible))
    {
        stage->autorelease();
        return stage;
    }
    // Reached on either failure; deleting a null pointer does nothing.
    delete stage;
    return nullptr;
}

void ScriptedTestStage::install(const char* key, const ChapterScript& script)
{
    // The lambda holds this address rather than a copy, so `script` has to stay alive for as long
    // as the creator is installed.
    const ChapterScript* table = &script;
    StageFactory::setCreatorForTesting(key, [table](bool blackOutVisible) -> StageLayer* {
        return create(*table, blackOutVisible);
    });
}

void ScriptedTestStage::installFixtureActs()
{
    install("Stage1Layer", fixtureAct1());
    install("Stage2Layer", fixtureAct2());
    install("Stage3Layer", fixtureAct3());
}

const ChapterScript& ScriptedTestStage::fixtureAct1()
{
    return kAct1;
}

const ChapterScript& ScriptedTestStage::fixtureAct2()
{
    return kAct2;
}

const ChapterScript& ScriptedTestStage::fixtureAct3()
{
    return kAct3;
}

} // namespace e2d_test
