#pragma once

#include "chapters/ChapterScript.h"
#include "chapters/ScriptedStageLayer.h"

namespace e2d_test {

/**
 * A chapter of the tests' own: any script table played by the chapters' one interpreter, put
 * into the stage factory under a chapter key for the length of a test. The fixture pack's three
 * acts have tables here: act 1 (a black-out, a question, a still, the act's end), act 2 (a good
 * ending) and act 3 (a bad ending).
 */
class ScriptedTestStage : public ScriptedStageLayer
{
public:
    static ScriptedTestStage* create(const ChapterScript& script, bool blackOutVisible);
    /** The factory makes this chapter with the table for `key` until the factory's test creators
     *  are forgotten. */
    static void install(const char* key, const ChapterScript& script);
    /** The fixture pack's three acts under "Stage1Layer" to "Stage3Layer". */
    static void installFixtureActs();

    const ChapterScript& script() const override { return *_script; }

    /** Act 1: back 1_1 with "BGM_1.mp3"; 10 black-out to 2_1 and 20 after 1.25 s; 20 asks
     *  question 1; answer 1 leads to 1000, answer 2 to 2000; 1000 shows still 1_1 and 10000
     *  after 1.25 s; 2000 goes to 10000 at once; 10000 ends the act. */
    static const ChapterScript& fixtureAct1();
    /** Act 2: back 1_2; 10 then 20, which ends well. */
    static const ChapterScript& fixtureAct2();
    /** Act 3: back 1_1; 10 ends badly. */
    static const ChapterScript& fixtureAct3();

protected:
    explicit ScriptedTestStage(const ChapterScript& script) : _script(&script) {}

private:
    const ChapterScript* _script;
};

} // namespace e2d_test
