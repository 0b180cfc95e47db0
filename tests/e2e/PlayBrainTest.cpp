// The play brain on scene graphs written as the console prints them: what it reads (escaped
// texts, texts over several lines, nested layers), the step it takes on each screen, its answer
// plan, the dialogs it knows and the ones it does not, and a play that stops changing.
#include <gtest/gtest.h>

#include <string>

#include "foundation/base/Log.h"
#include "screens/ChapterEndLayer.h"
#include "screens/SaveLoadLayer.h"
#include "screens/TitleLayer.h"
#include "support/game/PlayBrain.h"

namespace {

using namespace e2d_test;
using Kind = PlayBrain::Step::Kind;

// The title screen as the console prints it: the root line starts with a space, and each deeper
// line starts with one more dash before its "<Kind | Tag = n>". Without the menu layer, the brain
// reads this screen as the one to tap "title".
const std::string kTitle = " <TitleLayer | Tag = -1>\n"
                           "- <BackMarginLayer | Tag = 11>\n"
                           "- <Menu | Tag = 2>\n"
                           "-- <MenuItem | tag = 1>\n";

// The title plus its menu layer (tag 9), the menu's item and the hearts panel. From this screen
// the brain picks "new game" or "continue", as its options say.
const std::string kTitleMenu = kTitle + "- <TitleMenuLayer | Tag = 9>\n"
                                        "-- <Menu | Tag = 9>\n"
                                        "--- <MenuItem | tag = 10>\n"
                                        "-- <EnergyLayer | Tag = 19>\n"
                                        "--- <Label | Tag = 6, Label = '5/5'>\n";

// Builds an AlertLayerEx (tag 27) at `depth`, with a label (tag 4) holding `text` and a menu (tag
// 7) of `buttons` items. For example, depth 1 with two buttons gives items "--- <MenuItem | tag =
// 5>" and "tag = 6". The text is pasted in as it is, not escaped.
std::string dialog(const std::string& text, int buttons, int depth = 1)
{
    const std::string d(size_t(depth), '-');
    std::string out = d + " <AlertLayerEx | Tag = 27>\n" + d + "- <Label | Tag = 4, Label = '" +
                      text + "'>\n" + d + "- <Menu | Tag = 7>\n";
    // Button tags count up from 5, matching the menu items of a real dialog.
    for (int i = 0; i < buttons; ++i)
        out += d + "-- <MenuItem | tag = " + std::to_string(5 + i) + ">\n";
    return out;
}

// Wraps `layers` in a GameScene → GameLayer (tag 1) stack. The callers' lines start at depth 2, so
// they become children of the GameLayer, and the back margin layer comes after them at depth 1.
std::string game(const std::string& layers)
{
    return " <GameScene | Tag = -1>\n"
           "- <GameLayer | Tag = 1>\n"
           "-- <Act_Stage6Layer | Tag = 1>\n" +
           layers + "- <BackMarginLayer | Tag = 203>\n";
}

// The message window (tag 3) and its label (tag 5) with one line of text. The brain taps "advance"
// on this.
const std::string kWindow = "-- <ConversationLayer | Tag = 3>\n"
                            "--- <Label | Tag = 5, Label = 'line'>\n";

// An AlternativeLayer (tag 4) whose menu (tag 2) holds `answers` items tagged 1..answers, each
// with a sprite and a label. Only the first item's label takes `first`, so two questions built
// here differ only in that text.
std::string question(const std::string& first, int answers)
{
    std::string out = "-- <AlternativeLayer | Tag = 4>\n"
                      "--- <ConversationLayer | Tag = 3>\n"
                      "--- <Menu | Tag = 2>\n";
    for (int k = 1; k <= answers; ++k)
    {
        out += "---- <MenuItem | tag = " + std::to_string(k) + ">\n"
               "----- <Sprite | Tag = -1, TextureID = 3>\n"
               "------ <Label | Tag = -1, Label = '" +
               (k == 1 ? first : "other") + "'>\n";
    }
    return out;
}

// The chapter end's menu (tag 3) with untagged items. The number of items is what the brain goes
// by: two give "next story", one gives "title back".
std::string chapterEnd(int buttons)
{
    std::string out = " <Scene | Tag = -1>\n"
                      "- <ChapterEndLayer | Tag = 1>\n"
                      "-- <Menu | Tag = 3>\n";
    for (int i = 0; i < buttons; ++i)
        out += "--- <MenuItem | tag = -1>\n";
    return out;
}

// A label whose text runs over several lines, one of them starting with "- " like a node line,
// must stay one node. The blank line and the "Total Nodes" footer are not nodes. The indexes are 0
// Scene, 1 AlertLayerEx, 2 Label, 3 Menu.
TEST(SceneGraphText, ReadsDepthKindTagAndTextsOverSeveralLines)
{
    const SceneGraphText graph(" <Scene | Tag = -1>\n"
                               "- <AlertLayerEx | Tag = 27>\n"
                               "-- <Label | Tag = 4, Label = 'one\n"
                               "- two\n"
                               "three'>\n"
                               "-- <Menu | Tag = 7>\n"
                               "\n"
                               "Total Nodes: 4\n");
    ASSERT_EQ(graph.nodes().size(), 4u);
    EXPECT_EQ(graph.rootKind(), "Scene");
    EXPECT_EQ(graph.nodes()[2].text, "one\n- two\nthree");
    EXPECT_EQ(graph.nodes()[3].kind, "Menu");
    // The Menu's parent is the AlertLayerEx at index 1, not the label printed just before it.
    EXPECT_EQ(graph.nodes()[3].parent, 1);
    EXPECT_EQ(graph.labelText(1, 4), "one\n- two\nthree");
    EXPECT_EQ(graph.child(1, "Menu", 7), 3);
    // isInside goes one way only: the Menu (3) is inside the dialog (1), and the dialog is not
    // inside the Menu.
    EXPECT_TRUE(graph.isInside(3, 1));
    EXPECT_FALSE(graph.isInside(1, 3));
    EXPECT_TRUE(SceneGraphText("").empty());
}

// The text holds a newline followed by what looks like a Menu node line, a CR, a tab, a control
// byte and a backslash. Escaped, the whole label sits on one line, and the parser must turn it
// back into exactly this text.
TEST(SceneGraphText, ReadsALabelsEscapedTextBackWhole)
{
    // As the console prints it: the label's controls escaped, its line on its own.
    const std::string text = "one\n-- <Menu | Tag = 7>\r\n\tthree\x01 \\ stays";
    const std::string label = "-- <Label | Tag = 4, Label = '" + text + "'>";
    const SceneGraphText graph(" <Scene | Tag = -1>\n- <AlertLayerEx | Tag = 27>\n" +
                               e2d::escapeControlCharacters(label) + "\n\nTotal Nodes: 3\n");
    // Scene, AlertLayerEx and Label: the escaped Menu line stays part of the label.
    ASSERT_EQ(graph.nodes().size(), 3u);
    EXPECT_EQ(graph.labelText(1, 4), text);
    EXPECT_EQ(graph.find("Menu"), -1) << "the text names no node";
}

// The same NewGameLayer dump gets two different steps, first typing and then "decide". The brain
// keeps track of what it has already done on a screen, not only of what the screen shows.
TEST(PlayBrain, NewGameFromTheTitleToTheNameEntry)
{
    PlayBrain::Options options;
    // Markup characters, which the Type step must hand on verbatim.
    options.surname = "<&>";
    PlayBrain brain(options);
    EXPECT_EQ(brain.next(kTitle).point.name, std::string("title"));
    EXPECT_EQ(brain.next(kTitleMenu).point.name, std::string("new game"));
    const std::string entry = kTitleMenu + "-- <NewGameLayer | Tag = 20>\n";
    const PlayBrain::Step type = brain.next(entry);
    EXPECT_EQ(type.kind, Kind::Type);
    EXPECT_EQ(type.text, "<&>");
    EXPECT_EQ(type.point.name, std::string("surname box"));
    EXPECT_EQ(brain.next(entry).point.name, std::string("decide"));
    // Once loading shows, the brain only waits.
    EXPECT_EQ(brain.next(entry + "-- <LoadingLayer | Tag = -1>\n").kind, Kind::Wait);
}

// On one brain, one dialog after another: questions with two buttons get "yes", the review request
// gets "no", and one-button notices get "close". Each dump differs from the one before, so the
// brain does not count the run as stuck.
TEST(PlayBrain, ContinueAndTheDialogsItKnows)
{
    PlayBrain::Options options;
    options.newGame = false;
    PlayBrain brain(options);
    EXPECT_EQ(brain.next(kTitleMenu).point.name, std::string("continue"));
    struct Case
    {
        std::string text;
        int buttons;
        const char* tap;
    };
    const Case cases[] = {
        {ChapterEndLayer::kNextStoryQuestion, 2, "dialog yes"},
        {SaveLoadLayer::kLoadQuestion, 2, "dialog yes"},
        {SaveLoadLayer::kCreateQuestion, 2, "dialog yes"},
        {ChapterEndLayer::kReviewRequest, 2, "dialog no"},
        {TitleLayer::kNoticeText, 1, "dialog close"},
        {ChapterEndLayer::kHeartGiven, 1, "dialog close"},
    };
    for (const Case& c : cases)
    {
        const PlayBrain::Step step = brain.next(kTitleMenu + dialog(c.text, c.buttons));
        EXPECT_EQ(step.kind, Kind::Tap) << c.text;
        EXPECT_EQ(step.point.name, std::string(c.tap)) << c.text;
    }
    // Each counter counts only its own text: the heart notice is closed but not counted with
    // noticesClosed, and the load and create questions add to none of the three.
    EXPECT_EQ(brain.nextStories(), 1);
    EXPECT_EQ(brain.reviewsDeclined(), 1);
    EXPECT_EQ(brain.noticesClosed(), 1);
}

// For a dialog text with no known answer, the brain gives a Fail step. Its text carries the
// dialog's text and the whole dump, which the TitleMenuLayer line shows. Each text gets a fresh
// brain.
TEST(PlayBrain, DialogsWithoutAnAnswerFailWithTheSceneGraph)
{
    for (const std::string& text : {std::string("体力不足。"), std::string("请输入姓。")})
    {
        PlayBrain brain(PlayBrain::Options{});
        const PlayBrain::Step step = brain.next(kTitleMenu + dialog(text, 1));
        EXPECT_EQ(step.kind, Kind::Fail) << text;
        EXPECT_NE(step.text.find(text), std::string::npos);
        EXPECT_NE(step.text.find("<TitleMenuLayer | Tag = 9>"), std::string::npos);
    }
    PlayBrain brain(PlayBrain::Options{});
    // A known question shown with one button still fails, because it needs both yes and no.
    EXPECT_EQ(brain.next(kTitleMenu + dialog(ChapterEndLayer::kNextStoryQuestion, 1)).kind,
              Kind::Fail)
        << "a question needs two buttons";
    // A label not laid out yet has no text: the next poll reads it.
    PlayBrain early(PlayBrain::Options{});
    EXPECT_EQ(early.next(kTitleMenu + dialog("", 2)).kind, Kind::Wait);
}

// The plan gives the answer for each question in turn, and the point is named "answer k of n". The
// plan moves on only when a new question shows up.
TEST(PlayBrain, LinesAreReadOnAndQuestionsAnsweredInPlanOrder)
{
    PlayBrain::Options options;
    options.answers = {2, 3};
    PlayBrain brain(options);
    EXPECT_EQ(brain.next(game(kWindow)).point.name, std::string("advance"));
    EXPECT_EQ(brain.next(game("")).kind, Kind::Wait) << "no line on show";
    EXPECT_EQ(brain.next(game(kWindow + question("q1", 2))).point.name, std::string("answer 2 of 2"));
    // The same question still on show: the answer has not taken effect yet.
    EXPECT_EQ(brain.next(game(kWindow + question("q1", 2))).kind, Kind::Wait);
    EXPECT_EQ(brain.next(game(kWindow + question("q2", 3))).point.name, std::string("answer 3 of 3"));
    // Only the two questions that were answered count. The repeated q1 does not.
    EXPECT_EQ(brain.answersGiven(), 2u);
    // With the plan used up, the third question fails, and the failure text holds "no answer 3".
    const PlayBrain::Step over = brain.next(game(kWindow + question("q3", 2)));
    EXPECT_EQ(over.kind, Kind::Fail);
    EXPECT_NE(over.text.find("no answer 3"), std::string::npos) << over.text;

    PlayBrain::Options wrong;
    wrong.answers = {3};
    // An answer higher than the question's number of answers (3 of 2) fails rather than tapping.
    PlayBrain tooHigh(wrong);
    EXPECT_EQ(tooHigh.next(game(kWindow + question("q", 2))).kind, Kind::Fail);

    // With no plan, the fallback answer is given to every question.
    PlayBrain::Options fallback;
    fallback.fallbackAnswer = 1;
    PlayBrain anyAnswer(fallback);
    EXPECT_EQ(anyAnswer.next(game(kWindow + question("q", 3))).point.name,
              std::string("answer 1 of 3"));
}

// A bare Scene is a transition and gets a wait. A chapter end with only the way back marks the run
// as ended. After that, the title that used to get "title" ends the play with Done.
TEST(PlayBrain, TheChapterEndLeadsOnOrBackAndTheTitleEndsThePlay)
{
    PlayBrain brain(PlayBrain::Options{});
    EXPECT_EQ(brain.next(" <Scene | Tag = -1>\n").kind, Kind::Wait) << "a transition";
    EXPECT_EQ(brain.next(chapterEnd(2)).point.name, std::string("next story"));
    EXPECT_FALSE(brain.runEnded());
    // One button means only the way back is on offer, so runEnded turns true from here.
    EXPECT_EQ(brain.next(chapterEnd(1)).point.name, std::string("title back"));
    EXPECT_TRUE(brain.runEnded());
    EXPECT_EQ(brain.next(kTitle + dialog(TitleLayer::kNoticeText, 1)).point.name,
              std::string("dialog close"));
    EXPECT_EQ(brain.next(kTitle).kind, Kind::Done);
}

// With a limit of 5, five identical dumps wait and the sixth fails. The failure text carries the
// reason and the dump that stopped changing.
TEST(PlayBrain, APlayThatStopsChangingFailsAfterTheLimit)
{
    PlayBrain::Options options;
    options.stuckLimit = 5;
    PlayBrain brain(options);
    const std::string loading = kTitleMenu + "-- <LoadingLayer | Tag = -1>\n";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(brain.next(loading).kind, Kind::Wait) << i;
    const PlayBrain::Step stuck = brain.next(loading);
    EXPECT_EQ(stuck.kind, Kind::Fail);
    EXPECT_NE(stuck.text.find("nothing changed"), std::string::npos);
    EXPECT_NE(stuck.text.find("LoadingLayer"), std::string::npos) << "the dump";

    // The hearts panel's clock is no progress; a line that changes is.
    PlayBrain clock(options);
    // Only the hearts panel's clock label changes across these five dumps, so they count as
    // unchanged. The plain loading screen then makes the sixth unchanged poll and fails.
    for (int i = 0; i < 5; ++i)
        clock.next(kTitleMenu + "-- <LoadingLayer | Tag = -1>\n--- <EnergyLayer | Tag = 19>\n"
                                "---- <Label | Tag = 8, Label = '00:0" +
                   std::to_string(i) + "'>\n");
    EXPECT_EQ(clock.next(loading).kind, Kind::Fail);
    PlayBrain lines(options);
    // The message line changes on every dump, so twenty polls, far past the limit of 5, each tap
    // and none fails.
    for (int i = 0; i < 20; ++i)
    {
        const std::string text = game("-- <ConversationLayer | Tag = 3>\n--- <Label | Tag = 5, Label = 'l" +
                                      std::to_string(i) + "'>\n");
        EXPECT_EQ(lines.next(text).kind, Kind::Tap) << i;
    }
}

} // namespace
