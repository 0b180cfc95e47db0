/*
 * Interprets a ChapterScript on a StageOperations. Each entry point finds its row, runs the row's
 * steps in order through runSteps, then hands the terminal to runTerminal. The terminal may start
 * another conversation, show a question, end the act, or decide a route or branch. The runner
 * keeps no state: text skip and the points are read from the stage at the moment each step runs.
 */
#include "chapters/ChapterScriptRunner.h"

#include "chapters/ChapterDecisions.h"
#include "foundation/base/Log.h"

namespace {

const e2d::Color3B kBlack(0, 0, 0);
const e2d::Color3B kWhite(255, 255, 255);

// The length of each of the three phases of a FlashToBlank curtain, so the flash lasts 0.3 s in
// all.
constexpr float kFlashSeconds = 0.1f;

} // namespace

void ChapterScriptRunner::gameStart()
{
    runSteps(_script.start);
    startConversation(_script.firstId);
}

void ChapterScriptRunner::gameResume(int savedConversationId)
{
    if (savedConversationId < 1)
        return;
    const ResumeRow* row = _script.findResume(savedConversationId);
    // With no row the chapter's default is used; anything other than Play at this point, including
    // a chapter default that is itself Default, takes the stop branch.
    ResumeMusic music = row ? row->music : ResumeMusic{};
    if (music.choice == MusicChoice::Default)
        music = _script.resumeMusic;
    if (music.choice == MusicChoice::Play)
        _stage.playMusic(music.file);
    else
        _stage.stopMusic();
    if (row)
        runSteps(row->pictures);
}

void ChapterScriptRunner::alternativeAnswered(int subIndex, int answer)
{
    const AnswerRow* row = _script.findAnswer(subIndex, answer);
    if (!row)
    {
        e2d::log("%s: no conversation for answer %d of question %d; the act waits",
                 _script.className, answer, subIndex);
        return;
    }
    // The position is saved before the steps run, with line index 0, so during the wait it already
    // names the delayed conversation.
    if (row->terminal.kind == TerminalKind::NextAfter)
        _stage.saveConversationPosition(row->terminal.target, 0);
    runSteps(row->steps);
    runTerminal(row->terminal);
}

void ChapterScriptRunner::startConversation(int id)
{
    if (!_stage.playConversation(id))
        return;
    const StartExtraRow* row = _script.findStartExtras(id);
    if (row)
        runSteps(row->steps);
}

void ChapterScriptRunner::endConversation(int id)
{
    const EndRow* row = _script.findEnd(id);
    if (!row)
        return;
    runSteps(row->steps);
    runTerminal(row->terminal);
}

void ChapterScriptRunner::showCharacter(int conversationId, int lineIndex, int chara,
                                        e2d::Ref* entry)
{
    _stage.showCharacterPicture(conversationId, lineIndex, chara, entry);
    // Every matching rule applies, in table order, not just the first, so two matching rules give
    // two effects.
    for (const CharacterRule& rule : _script.characterRules)
    {
        if (rule.conversation != conversationId)
            continue;
        if (rule.line != CharacterRule::kAny && rule.line != lineIndex)
            continue;
        // With the truncating remainder, chara 203 matches speaker 3, while -203 gives -3 and
        // matches only a rule for -3.
        if (rule.speaker != CharacterRule::kAny && rule.speaker != chara % 100)
            continue;
        switch (rule.effect)
        {
        case LineEffect::FigureBehind:
            _stage.addFigureBehindCharacter(rule.file);
            break;
        case LineEffect::ShowAsCharacter:
            // Draws the base's picture a second time for the same line, with the rule's character
            // number in place of the speaker.
            _stage.showCharacterPicture(conversationId, lineIndex, rule.number, entry);
            break;
        case LineEffect::FlashToBlank:
            _stage.flashToBlank(kFlashSeconds, kFlashSeconds, kFlashSeconds, rule.colour);
            break;
        }
    }
}

void ChapterScriptRunner::runSteps(const StepList& steps)
{
    for (const ScriptStep& step : steps)
    {
        switch (step.kind)
        {
        case StepKind::Back:
            _stage.setBackImage(step.a, step.b);
            break;
        case StepKind::BlackOut:
            _stage.blackOutToBack(step.a, step.b);
            break;
        case StepKind::BlackOutTimed:
            _stage.blackOutToBack(step.a, step.b, step.x, step.y, step.z);
            break;
        case StepKind::BlackOutBlank:
            _stage.blackOutToBlank();
            break;
        case StepKind::Still:
            _stage.showStill(step.a, step.b, kBlack);
            break;
        case StepKind::WhiteStill:
            _stage.showStill(step.a, step.b, kWhite);
            break;
        case StepKind::StillAtOnce:
            _stage.setStillAtOnce(step.a, step.b);
            break;
        case StepKind::StillOff:
            _stage.hideStill();
            break;
        case StepKind::Music:
            _stage.playMusic(step.file);
            break;
        case StepKind::MusicStop:
            _stage.stopMusic();
            break;
        case StepKind::MusicFadeOut:
            _stage.fadeOutMusic();
            break;
        case StepKind::MusicFadeIn:
            _stage.fadeInMusic();
            break;
        case StepKind::Shake:
            // Dropped, not shortened, while text skip is on; nothing plays them later.
            if (!_stage.isTextSkipOn())
                _stage.shake(step.x, step.y, step.z);
            break;
        case StepKind::EffectSounds:
            if (!_stage.isTextSkipOn())
                _stage.playEffectSounds(step.file, step.x, step.y);
            break;
        case StepKind::Snow:
            _stage.showSnow(step.a);
            break;
        case StepKind::SnowOff:
            _stage.removeSnow();
            break;
        case StepKind::CrowdLoopOn:
            _stage.setCrowdLoop(step.file, true);
            break;
        case StepKind::CrowdLoopOff:
            _stage.setCrowdLoop(step.file, false);
            break;
        case StepKind::WhiteOut:
            _stage.whiteOut();
            break;
        case StepKind::WhiteStage:
            _stage.setWhiteStage();
            break;
        case StepKind::Spotlight:
            // Under text skip the spotlight still runs, with each of its three phases at
            // kSpotlightSkipSeconds, 0.03 s in all.
            if (_stage.isTextSkipOn())
                _stage.showSpotlight(step.file, kSpotlightSkipSeconds, kSpotlightSkipSeconds,
                                     kSpotlightSkipSeconds);
            else
                _stage.showSpotlight(step.file, step.x, step.y, step.z);
            break;
        }
    }
}

void ChapterScriptRunner::runTerminal(const Terminal& terminal)
{
    switch (terminal.kind)
    {
    // The row stops after its steps.
    case TerminalKind::None:
        break;
    case TerminalKind::Next:
        // Starts at once, inside this call, so the next conversation's start extras run before
        // runTerminal returns.
        startConversation(terminal.target);
        break;
    case TerminalKind::NextAfter:
        // The delay is chosen now, so turning text skip on during the wait does not shorten it.
        _stage.startConversationAfter(terminal.target, _stage.isTextSkipOn() ? terminal.skipDelay
                                                                             : terminal.delay);
        break;
    case TerminalKind::Question:
        // Act 0 means the act in slot 0 and uses the one-argument overload; a positive act picks
        // that act's choice list.
        if (terminal.act > 0)
            _stage.showAlternative(terminal.act, terminal.question);
        else
            _stage.showAlternative(terminal.question);
        break;
    case TerminalKind::ActEnd:
        _stage.actEnd();
        break;
    case TerminalKind::GoodEnd:
        _stage.goodEnd();
        break;
    case TerminalKind::BadEnd:
        _stage.badEnd();
        break;
    case TerminalKind::RouteDecision:
        decideRoute();
        break;
    case TerminalKind::BranchDecision:
        decideBranch();
        break;
    }
}

void ChapterScriptRunner::decideRoute()
{
    // Read in the order the thresholds are tried: Anubis, Medjed, Horus.
    const int anubis = _stage.alternativePoint(3);
    const int medjed = _stage.alternativePoint(2);
    const int horus = _stage.alternativePoint(1);
    // Example: Anubis 7 and Medjed 8 give 3, since Anubis is tried first; all three below their
    // minimums give 0.
    const int route = ::decideRoute(horus, medjed, anubis);
    if (route > 0)
    {
        // The route is recorded before the act ends; the no-route path below does neither unless
        // its own terminal does.
        _stage.setActBranch(route);
        _stage.actEnd();
        return;
    }
    runSteps(_script.noRouteSteps);
    runTerminal(_script.noRoute);
}

void ChapterScriptRunner::decideBranch()
{
    // The chapter's own route number picks both the points and the rule: Medjed with 200 points
    // gives "a", with 199 gives "b".
    const char* letter = branchLetter(_script.route, _stage.alternativePoint(_script.route));
    if (!letter)
    {
        // Only a table error gets here: a branch decision in a chapter outside the routes.
        e2d::log("%s: a branch decision outside the routes; the act waits", _script.className);
        return;
    }
    _stage.setActBranchRoute(letter);
    _stage.actEnd();
}
