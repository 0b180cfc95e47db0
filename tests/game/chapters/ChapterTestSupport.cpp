/*
 * Implements the recording stage that the runner tests drive. Each StageOperations override
 * appends one text line to calls through record. Calls that change the screen or the sound also
 * update state, so picture() and visible() report what settles last. Flow calls fill played,
 * delayed, the saved position, the question, the branch and the ending, which tests read after the
 * runner returns. The formatting helpers give every line a fixed text form, and the manifest
 * helpers turn content_test::manifests() into id maps, ending sets and answer counts for the
 * chapter checks.
 */
#include "ChapterTestSupport.h"

#include <cctype>
#include <cstdio>

#include "ContentTestSupport.h"

namespace chapters_test {

// The still wins over the back. With neither, the white flag picks between "white stage" and
// "black stage"; after whiteOut this gives "white stage" unless a still is up.
std::string StageState::picture() const
{
    if (!still.empty())
        return still;
    if (!back.empty())
        return back;
    return white ? "white stage" : "black stage";
}

// With back 3_1, snow 3 and BGM_1 this gives "main_back_3_1.png, snow 3, music BGM_1.mp3". A snow
// of 0 is left out, and empty music prints "none".
std::string StageState::visible() const
{
    return picture() + (snow ? ", snow " + std::to_string(snow) : std::string()) + ", music " +
           (music.empty() ? "none" : music);
}

// %g keeps six significant digits and drops trailing zeros. So 0.1f, stored slightly above 0.1,
// still prints "0.1", and 5.0f prints "5".
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string backName(int group, int number)
{
    return "main_back_" + std::to_string(group) + "_" + std::to_string(number) + ".png";
}

std::string stillName(int group, int number)
{
    return "main_still_" + std::to_string(group) + "_" + std::to_string(number) + ".png";
}

namespace {

// The short "3_1" form used in recorded lines, unlike the file names built by backName and
// stillName.
std::string pair(int a, int b)
{
    return std::to_string(a) + "_" + std::to_string(b);
}

std::string times(float a, float b, float c)
{
    return number(a) + "/" + number(b) + "/" + number(c);
}

} // namespace

// Without a delegate, nothing is recorded or queued and false is returned; tests read that as the
// conversation never being handed over.
bool ScriptStage::playConversation(int id)
{
    if (!hasDelegate)
        return false;
    record("play " + std::to_string(id));
    played.push_back(id);
    return true;
}

// Only books the start; the stage never runs it, so a test that wants it must call
// startConversation with the queued id itself.
void ScriptStage::startConversationAfter(int id, float seconds)
{
    record("after " + std::to_string(id) + " " + number(seconds));
    delayed.push_back({id, seconds});
}

// Each save overwrites the last, so only the most recent position is kept.
void ScriptStage::saveConversationPosition(int id, int lineIndex)
{
    record("save " + std::to_string(id) + " " + std::to_string(lineIndex));
    savedId = id;
    savedLine = lineIndex;
}

// The read is recorded even for a route with no entry, which returns 0.
int ScriptStage::alternativePoint(int route)
{
    record("points " + std::to_string(route));
    const auto found = points.find(route);
    return found == points.end() ? 0 : found->second;
}

void ScriptStage::setActBranch(int route)
{
    record("ActBranch " + std::to_string(route));
    actBranch = route;
}

void ScriptStage::setActBranchRoute(const char* letter)
{
    record(std::string("ActBranchRoute ") + letter);
    actBranchRoute = letter;
}

void ScriptStage::setBackImage(int group, int number)
{
    record("back " + pair(group, number));
    state.back = backName(group, number);
}

// Both blackout forms leave the same back behind and differ only in their recorded timings.
void ScriptStage::blackOutToBack(int group, int number)
{
    record("blackout " + pair(group, number));
    state.back = backName(group, number);
}

void ScriptStage::blackOutToBack(int group, int number, float fadeIn, float hold, float fadeOut)
{
    record("blackout " + pair(group, number) + " " + times(fadeIn, hold, fadeOut));
    state.back = backName(group, number);
}

// With the back cleared, picture() falls to the still or to the black or white stage.
void ScriptStage::blackOutToBlank()
{
    record("blackout blank");
    state.back.clear();
}

// The colour is recorded as r,g,b and the back cleared, so a red flash reads "flash 255,0,0 ...".
void ScriptStage::flashToBlank(float fadeIn, float hold, float fadeOut, const e2d::Color3B& colour)
{
    record("flash " + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," +
           std::to_string(colour.b) + " " + times(fadeIn, hold, fadeOut));
    state.back.clear();
}

void ScriptStage::showStill(int group, int number, const e2d::Color3B& curtain)
{
    // Only an exact white curtain adds " white" to the line; every other colour records the plain
    // still.
    const bool white = curtain == e2d::Color3B(255, 255, 255);
    record("still " + pair(group, number) + (white ? " white" : ""));
    state.still = stillName(group, number);
}

void ScriptStage::setStillAtOnce(int group, int number)
{
    record("still at once " + pair(group, number));
    state.still = stillName(group, number);
}

void ScriptStage::hideStill()
{
    record("still off");
    state.still.clear();
}

void ScriptStage::showSnow(int number)
{
    record("snow " + std::to_string(number));
    state.snow = number;
}

void ScriptStage::removeSnow()
{
    record("snow off");
    state.snow = 0;
}

// Unlike setWhiteStage, this also clears the back, so picture() shows white unless a still is up.
void ScriptStage::whiteOut()
{
    record("white-out");
    state.white = true;
    state.back.clear();
}

void ScriptStage::setWhiteStage()
{
    record("white stage");
    state.white = true;
}

// Recorded only; the spotlight leaves the settled state alone.
void ScriptStage::showSpotlight(const char* frame, float grow, float hold, float finish)
{
    record(std::string("spotlight ") + frame + " " + times(grow, hold, finish));
}

// The entry pointer is ignored, which lets tests pass nullptr.
void ScriptStage::showCharacterPicture(int conversationId, int lineIndex, int chara, e2d::Ref*)
{
    record("character " + std::to_string(conversationId) + " " + std::to_string(lineIndex) + " " +
           std::to_string(chara));
}

void ScriptStage::addFigureBehindCharacter(const char* frame)
{
    record(std::string("figure ") + frame);
}

void ScriptStage::playMusic(const char* file)
{
    record(std::string("music ") + file);
    state.music = file;
}

void ScriptStage::stopMusic()
{
    record("music stop");
    state.music.clear();
}

void ScriptStage::fadeOutMusic()
{
    // The fade ends by stopping the music.
    record("music fade out");
    state.music.clear();
}

void ScriptStage::fadeInMusic()
{
    // Raises the volume only; it starts nothing.
    record("music fade in");
}

void ScriptStage::shake(float duration, float strengthX, float strengthY)
{
    record("shake " + times(duration, strengthX, strengthY));
}

void ScriptStage::playEffectSounds(const char* file, float firstGap, float secondGap)
{
    record(std::string("effects ") + file + " " + number(firstGap) + "/" + number(secondGap));
}

void ScriptStage::setCrowdLoop(const char* file, bool on)
{
    record(std::string(on ? "crowd on " : "crowd off ") + file);
}

// The one-argument form records act 0, so a walker can tell it from a question that names its act.
void ScriptStage::showAlternative(int subIndex)
{
    record("question " + std::to_string(subIndex));
    questionAct = 0;
    questionSub = subIndex;
}

void ScriptStage::showAlternative(int act, int subIndex)
{
    record("question " + std::to_string(act) + " " + std::to_string(subIndex));
    questionAct = act;
    questionSub = subIndex;
}

void ScriptStage::actEnd()
{
    record("act end");
    ending = "act end";
}

void ScriptStage::goodEnd()
{
    record("good end");
    ending = "good end";
}

void ScriptStage::badEnd()
{
    record("bad end");
    ending = "bad end";
}

// Ids are map keys, so a later conversation with the same id replaces an earlier one.
std::map<int, const content::Conversation*> conversationsOf(const std::string& file)
{
    std::map<int, const content::Conversation*> byId;
    for (const content::Conversation* conversation : content_test::manifests().conversationsOf(file))
        byId[conversation->id] = conversation;
    return byId;
}

// Branch and Decide are counted as "act end". Kinds not listed, such as a next or a question, give
// an empty string, which manifestEndings skips.
std::string endingOf(content::ConversationEnd::Kind kind)
{
    switch (kind)
    {
    case content::ConversationEnd::Kind::ActEnd:
    case content::ConversationEnd::Kind::Branch:
    case content::ConversationEnd::Kind::Decide:
        return "act end";
    case content::ConversationEnd::Kind::GoodEnd:
        return "good end";
    case content::ConversationEnd::Kind::BadEnd:
        return "bad end";
    default:
        return std::string();
    }
}

std::set<int> manifestIds(const ChapterScript& script)
{
    std::set<int> ids;
    for (const auto& entry : conversationsOf(script.scenario))
        ids.insert(entry.first);
    return ids;
}

std::set<std::string> manifestEndings(const ChapterScript& script)
{
    std::set<std::string> endings;
    for (const auto& entry : conversationsOf(script.scenario))
    {
        const std::string ending = endingOf(entry.second->end.kind);
        if (!ending.empty())
            endings.insert(ending);
    }
    return endings;
}

// Each choice adds its comparison result, 1 or 0, so the count is the number of choices keyed
// "act<act>" with that question.
int answerCount(int act, int question)
{
    const std::string key = "act" + std::to_string(act);
    int count = 0;
    for (const content::Choice& choice : content_test::manifests().choices)
        count += choice.key == key && choice.question == question;
    return count;
}

int questionAct(const ChapterScript& script, const Terminal& terminal)
{
    // Only a positive act in the terminal counts; 0 or below falls back to the chapter's act.
    return terminal.act > 0 ? terminal.act : script.act;
}

std::string chapterTestName(const ChapterScript* script)
{
    std::string name;
    for (const char* c = script->className; *c; ++c)
    {
        // The cast to unsigned char keeps isalnum defined for characters with the high bit set.
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    }
    return name;
}

} // namespace chapters_test

void PrintTo(const ChapterScript* script, std::ostream* os)
{
    *os << script->className;
}
