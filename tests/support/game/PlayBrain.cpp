/*
 * Reads the debug console's printed scene graph back into a flat list of nodes, each with its
 * depth, kind, tag, label text and parent index, and turns each reading into the player's next
 * step. On every poll, `PlayBrain::next` keeps the raw text, parses it into a `SceneGraphText` and
 * compares a fingerprint with the last poll's to count polls without change. It then calls
 * `decide`, which picks a step by the root scene's kind and hands dialogs to `answerDialog` and
 * questions to `answerQuestion`. The `tap`, `wait` and `fail` helpers build each `Step` and record
 * the reason that a later stuck failure quotes. `PlayBrain` keeps state across calls, so one
 * instance must see the polls of one play, in order.
 */
#include "support/game/PlayBrain.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "screens/AlertLayerEx.h"
#include "screens/ChapterEndLayer.h"
#include "screens/SaveLoadLayer.h"
#include "screens/TitleLayer.h"
#include "screens/TitleMenuLayer.h"
#include "story/ConversationLayer.h"
#include "story/GameLayer.h"

namespace e2d_test {

// ---- SceneGraphText ----

namespace {

/** The dashes of a node line ("-- <Menu | ..."), or -1 for a line that continues a text. */
int nodeDepth(const std::string& line)
{
    // Counts the leading dashes; the line is a node line only when " <" follows them, so "-- <Menu
    // | Tag = 9>" gives depth 2 and a line with no dashes must start with " <".
    size_t dashes = 0;
    while (dashes < line.size() && line[dashes] == '-')
        ++dashes;
    // The `dashes + 1 < size` test keeps both reads in range; a line of dashes alone, or one that
    // is too short, is taken as continued text.
    if (dashes + 1 < line.size() && line[dashes] == ' ' && line[dashes + 1] == '<')
        return int(dashes);
    return -1;
}

/** The number after "Tag = " or "tag = ". */
bool readTag(const std::string& description, int* tag)
{
    // Both keys are six characters long, which is why the number starts at `at + 6`. `atoi` stops
    // at the first non-digit, so "Tag = 9>" gives 9. When neither key is found, `*tag` is left
    // alone and the node keeps its default 0.
    for (const char* key : {"Tag = ", "tag = "})
    {
        const size_t at = description.find(key);
        if (at != std::string::npos)
        {
            *tag = std::atoi(description.c_str() + at + 6);
            return true;
        }
    }
    return false;
}

/** The text with the log's escapes ("\n", "\r", "\t", "\xNN") turned back into the characters;
 *  any other backslash stays. */
std::string unescapeControls(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // At the last character `next` is '\0', so a trailing backslash falls into the copy branch
        // and stays as it is.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] != '\\' || (next != 'n' && next != 'r' && next != 't' && next != 'x'))
        {
            out.push_back(text[i]);
            continue;
        }
        if (next == 'x')
        {
            // "\x" needs two hex digits after it, as in "\x09" for a tab; with fewer, only the
            // backslash is copied here, and the 'x' and what follows are copied on the next
            // passes.
            if (i + 3 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 3])))
            {
                out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
                // Moves `i` onto the second digit; the loop's `++i` then steps past it.
                i += 3;
            }
            else
            {
                out.push_back(text[i]);
            }
            continue;
        }
        // Only 'n', 'r' or 't' can reach this line; `++i` skips the escape letter.
        out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : '\t');
        ++i;
    }
    return out;
}

} // namespace

// Works in two passes: the first splits the text into node lines and their descriptions, and the
// second parses each description and links each node to its parent.
SceneGraphText::SceneGraphText(const std::string& text)
{
    std::vector<std::string> descriptions;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // Steps past the '\n'. On a last line without one, `start` becomes `size + 1` and the loop
        // ends.
        start = end + 1;
        const int depth = nodeDepth(line);
        // A non-node line that comes before any node is dropped, and so is the "Total Nodes:"
        // footer; any other non-node line joins the previous description after a line feed.
        if (depth >= 0)
        {
            Node node;
            node.depth = depth;
            _nodes.push_back(node);
            // Drops the dashes and the space, so each description starts at '<'.
            descriptions.push_back(line.substr(size_t(depth) + 1));
        }
        else if (!descriptions.empty() && line.rfind("Total Nodes:", 0) != 0)
        {
            // A label's text went on over a line feed.
            descriptions.back() += "\n" + line;
        }
    }
    std::vector<int> open;
    for (size_t i = 0; i < _nodes.size(); ++i)
    {
        Node& node = _nodes[i];
        const std::string& description = descriptions[i];
        // The kind runs from just after '<' to the first space, '|' or '>', so "<Menu | Tag = 9>"
        // gives "Menu". The search starts at 1 to skip the '<'.
        const size_t end = description.find_first_of(" |>", 1);
        node.kind = description.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        readTag(description, &node.tag);
        // The text lies between "Label = '" (nine characters) and the last "'>", so a quote inside
        // the label's text is kept.
        const size_t label = description.find("Label = '");
        if (label != std::string::npos)
        {
            const size_t from = label + 9;
            const size_t to = description.rfind("'>");
            if (to != std::string::npos && to >= from)
                node.text = unescapeControls(description.substr(from, to - from));
        }
        // `open` holds the path from the root to the last node, one entry per depth. Popping down
        // to this node's depth leaves the nearest shallower node on top as its parent; depths 0,
        // 1, 2, 1 give parents -1, 0, 1, 0.
        while (int(open.size()) > node.depth)
            open.pop_back();
        node.parent = open.empty() ? -1 : open.back();
        open.push_back(int(i));
    }
}

std::string SceneGraphText::rootKind() const
{
    return _nodes.empty() ? std::string() : _nodes[0].kind;
}

int SceneGraphText::find(const std::string& kind, int from) const
{
    // A negative `from` is clamped to 0.
    for (size_t i = size_t(std::max(0, from)); i < _nodes.size(); ++i)
    {
        if (_nodes[i].kind == kind)
            return int(i);
    }
    return -1;
}

int SceneGraphText::findLast(const std::string& kind) const
{
    // Scans backwards, so the match is the last one printed.
    for (size_t i = _nodes.size(); i-- > 0;)
    {
        if (_nodes[i].kind == kind)
            return int(i);
    }
    return -1;
}

std::vector<int> SceneGraphText::children(int index) const
{
    std::vector<int> result;
    // `index` must name a node. Only the contiguous run of deeper nodes that follows it is
    // scanned, and of those only the ones whose parent is `index` are kept, so grandchildren are
    // skipped.
    for (size_t i = size_t(index) + 1; i < _nodes.size() && _nodes[i].depth > _nodes[index].depth; ++i)
    {
        if (_nodes[i].parent == index)
            result.push_back(int(i));
    }
    return result;
}

int SceneGraphText::child(int index, const std::string& kind, int tag, bool anyTag) const
{
    for (int i : children(index))
    {
        if (_nodes[i].kind == kind && (anyTag || _nodes[i].tag == tag))
            return i;
    }
    return -1;
}

std::string SceneGraphText::labelText(int index, int tag, bool anyTag) const
{
    // Nodes are printed depth-first, so this returns the first matching label in printing order
    // anywhere in the subtree, not only among the direct children.
    for (size_t i = size_t(index) + 1; i < _nodes.size() && _nodes[i].depth > _nodes[index].depth; ++i)
    {
        if (_nodes[i].kind == "Label" && (anyTag || _nodes[i].tag == tag))
            return _nodes[i].text;
    }
    return std::string();
}

bool SceneGraphText::isInside(int node, int ancestor) const
{
    // Walks up the parent chain to the root, so a node counts as inside itself.
    for (int at = node; at >= 0; at = _nodes[at].parent)
    {
        if (at == ancestor)
            return true;
    }
    return false;
}

// ---- The tap table ----

namespace tapTable {

const TapPoint kTitle{"title", 160.0f, 284.0f};
const TapPoint kNewGame{"new game", 160.0f, 384.0f};
const TapPoint kContinue{"continue", 160.0f, 334.0f};
const TapPoint kSurnameBox{"surname box", 160.0f, 219.0f};
const TapPoint kDecide{"decide", 225.0f, 96.0f};
const TapPoint kDialogYes{"dialog yes", 160.0f, 272.0f};
const TapPoint kDialogNo{"dialog no", 160.0f, 227.0f};
const TapPoint kDialogClose{"dialog close", 160.0f, 232.0f};
const TapPoint kNextStory{"next story", 160.0f, 151.0f};
const TapPoint kTitleBack{"title back", 160.0f, 121.0f};
const TapPoint kAdvance{"advance", 160.0f, 150.0f};

namespace {
// Row n - 1 holds the n answers from top to bottom and leaves the rest of the row unfilled. Within
// a row the answers are 65 points apart (434, 369, 304), and the single answer sits at the middle
// of three.
const TapPoint kAnswers[3][3] = {
    {{"answer 1 of 1", 160.0f, 369.0f}},
    {{"answer 1 of 2", 160.0f, 401.0f}, {"answer 2 of 2", 160.0f, 336.0f}},
    {{"answer 1 of 3", 160.0f, 434.0f}, {"answer 2 of 3", 160.0f, 369.0f},
     {"answer 3 of 3", 160.0f, 304.0f}},
};
} // namespace

const TapPoint* answer(int k, int n)
{
    // Keeps both indices inside the filled part of `kAnswers`.
    if (n < 1 || n > 3 || k < 1 || k > n)
        return nullptr;
    return &kAnswers[n - 1][k - 1];
}

std::vector<const TapPoint*> all()
{
    // Eleven named points plus 1 + 2 + 3 answer points make 17.
    std::vector<const TapPoint*> points = {&kTitle,     &kNewGame,    &kContinue,  &kSurnameBox,
                                           &kDecide,    &kDialogYes,  &kDialogNo,  &kDialogClose,
                                           &kNextStory, &kTitleBack,  &kAdvance};
    for (int n = 1; n <= 3; ++n)
    {
        for (int k = 1; k <= n; ++k)
            points.push_back(answer(k, n));
    }
    return points;
}

} // namespace tapTable

// ---- PlayBrain ----

namespace {

/** Polls after an answer during which the same question on screen is the one answered. */
constexpr int kAnswerEchoPolls = 30;

} // namespace

PlayBrain::PlayBrain(const Options& options) : _options(options) {}

PlayBrain::Step PlayBrain::tap(const TapPoint& point, const std::string& reason)
{
    Step step;
    step.kind = Step::Kind::Tap;
    step.point = point;
    // An empty reason falls back to the point's own name.
    _reason = reason.empty() ? std::string(point.name) : reason;
    return step;
}

PlayBrain::Step PlayBrain::wait(const std::string& reason)
{
    _reason = "wait: " + reason;
    // A default `Step` has the kind `Wait`.
    return Step();
}

PlayBrain::Step PlayBrain::fail(const std::string& reason)
{
    Step step;
    step.kind = Step::Kind::Fail;
    // Appends the raw graph that `next` saved, so the failure shows the screen it met.
    step.text = reason + "\nscene graph:\n" + _graph;
    _reason = "fail: " + reason;
    return step;
}

std::string PlayBrain::fingerprint(const SceneGraphText& graph)
{
    // The hearts panel's clock and count move on their own: they are no progress.
    std::string print;
    const std::vector<SceneGraphText::Node>& nodes = graph.nodes();
    // Once an `EnergyLayer` is met, every deeper node after it is skipped until a node at its
    // depth or shallower comes; the layer itself is left out too.
    int skipDepth = -1;
    for (const SceneGraphText::Node& node : nodes)
    {
        if (skipDepth >= 0 && node.depth > skipDepth)
            continue;
        skipDepth = -1;
        if (node.kind == "EnergyLayer")
        {
            skipDepth = node.depth;
            continue;
        }
        // Each kept node adds its depth, kind, tag and text on a line of its own.
        print += std::to_string(node.depth) + node.kind + std::to_string(node.tag) + node.text + "\n";
    }
    return print;
}

PlayBrain::Step PlayBrain::next(const std::string& sceneGraph)
{
    // Kept for the text of `fail`.
    _graph = sceneGraph;
    const SceneGraphText graph(sceneGraph);
    const std::string print = fingerprint(graph);
    // An identical fingerprint adds one, and any change resets the count. The first poll compares
    // against an empty fingerprint.
    if (print == _lastFingerprint)
        ++_unchangedPolls;
    else
        _unchangedPolls = 0;
    _lastFingerprint = print;
    // With the default `stuckLimit` of 600, the 600th identical poll in a row after a change fails
    // the play.
    if (_unchangedPolls >= _options.stuckLimit)
        return fail("nothing changed for " + std::to_string(_unchangedPolls) + " polls (" + _reason + ")");
    return decide(graph);
}

PlayBrain::Step PlayBrain::decide(const SceneGraphText& graph)
{
    if (graph.empty())
        return wait("no running scene");
    const std::string root = graph.rootKind();

    // A dialog stands over everything else.
    const int dialog = graph.findLast("AlertLayerEx");
    if (dialog >= 0)
        return answerDialog(graph, dialog);
    if (graph.find("LoadingLayer") >= 0 || graph.find("DoubleScreen") >= 0)
        return wait("loading");

    if (root == "TitleLayer")
    {
        // `_runEnded` is set when the chapter end offers only one button, so coming back to the
        // title after that ends the play.
        if (_runEnded)
        {
            Step done;
            done.kind = Step::Kind::Done;
            _reason = "done";
            return done;
        }
        // Without the title menu, a tap on the title picture opens it.
        if (graph.find("TitleMenuLayer") < 0)
            return tap(tapTable::kTitle, "");
        if (graph.find("NewGameLayer") >= 0)
        {
            // `_typed` makes sure the surname is typed once. After that, each poll on which the
            // name entry still stands taps decide.
            if (!_options.surname.empty() && !_typed)
            {
                _typed = true;
                Step type = tap(tapTable::kSurnameBox, "type the surname");
                type.kind = Step::Kind::Type;
                type.text = _options.surname;
                return type;
            }
            return tap(tapTable::kDecide, "");
        }
        // Any of these screens open over the title menu means the play has left its route, so it
        // fails.
        for (const char* screen : {"SaveLoadLayer", "ProfileLayer", "AlbumLayer", "GameSettingLayer",
                                   "HelpLayer", "ItemLayer", "StoreLayer"})
        {
            if (graph.find(screen) >= 0)
                return fail(std::string("the title menu has the ") + screen + " open");
        }
        return tap(_options.newGame ? tapTable::kNewGame : tapTable::kContinue, "");
    }

    if (root == "GameScene")
    {
        if (graph.find("GameMenuLayer") >= 0)
            return fail("the in-game menu stands");
        // A question on screen is answered before any line is advanced.
        const int choice = graph.find("AlternativeLayer");
        if (choice >= 0)
            return answerQuestion(graph, choice);
        const int gameLayer = graph.find("GameLayer");
        // The message window is tapped only while a `ConversationLayer` with its tag is a direct
        // child of `GameLayer`.
        if (gameLayer >= 0 && graph.child(gameLayer, "ConversationLayer", GameLayer::kTagConversation) >= 0)
            return tap(tapTable::kAdvance, "");
        return wait("no line on show");
    }

    if (root == "Scene")
    {
        const int chapterEnd = graph.find("ChapterEndLayer");
        if (chapterEnd < 0)
            return wait("a scene changes");
        const int menu = graph.child(chapterEnd, "Menu", ChapterEndLayer::kTagMenu);
        // A chapter end is told apart by its menu's button count: one button ends the run and
        // leads back to the title; two buttons offer the next story. Any other count waits.
        const size_t buttons = menu >= 0 ? graph.children(menu).size() : 0;
        if (buttons == 1)
        {
            _runEnded = true;
            return tap(tapTable::kTitleBack, "");
        }
        if (buttons == 2)
            return tap(tapTable::kNextStory, "");
        return wait("the chapter end's buttons");
    }
    return wait("the scene " + root);
}

PlayBrain::Step PlayBrain::answerDialog(const SceneGraphText& graph, int dialog)
{
    // The message label is found by its tag anywhere in the dialog's subtree.
    const std::string text = graph.labelText(dialog, AlertLayerEx::kTagMessage);
    // A label made this frame is laid out when it is first drawn.
    if (text.empty())
        return wait("the dialog's text");
    const int menu = graph.child(dialog, "Menu", AlertLayerEx::kTagMenu);
    const size_t buttons = menu >= 0 ? graph.children(menu).size() : 0;
    // A question is answered yes only when the dialog has exactly two buttons; otherwise the play
    // fails.
    auto yes = [&](const std::string& reason) {
        return buttons == 2 ? tap(tapTable::kDialogYes, reason)
                            : fail("the question \"" + text + "\" has no two buttons");
    };
    // The text must match the game's constant exactly.
    if (text == ChapterEndLayer::kNextStoryQuestion)
    {
        // The counter rises before the button check, so it also counts a dialog that then fails.
        ++_nextStories;
        return yes("yes to the next story");
    }
    if (text == SaveLoadLayer::kCreateQuestion || text == SaveLoadLayer::kOverwriteQuestion ||
        text == SaveLoadLayer::kLoadQuestion)
        return yes("yes to \"" + text + "\"");
    if (text == ChapterEndLayer::kReviewRequest)
    {
        ++_reviewsDeclined;
        return buttons == 2 ? tap(tapTable::kDialogNo, "no to the review") : fail("review without no");
    }
    // These three notices are closed with their single button; only the title notice is counted.
    if (text == TitleLayer::kNoticeText || text == ChapterEndLayer::kThanks ||
        text == ChapterEndLayer::kHeartGiven)
    {
        if (text == TitleLayer::kNoticeText)
            ++_noticesClosed;
        return buttons == 1 ? tap(tapTable::kDialogClose, "close \"" + text + "\"")
                            : fail("the notice \"" + text + "\" has no single button");
    }
    // Any text not matched above fails the play.
    return fail("a dialog the player has no answer for: \"" + text + "\"");
}

PlayBrain::Step PlayBrain::answerQuestion(const SceneGraphText& graph, int choice)
{
    // Takes the first `Menu` child of any tag, and counts only its `MenuItem` children as answers.
    const int menu = graph.child(choice, "Menu", 0, true);
    std::vector<int> items;
    std::string question;
    if (menu >= 0)
    {
        for (int item : graph.children(menu))
        {
            if (graph.nodes()[item].kind == "MenuItem")
                items.push_back(item);
        }
    }
    const int n = int(items.size());
    if (n == 0)
        return wait("the answers");
    // The first answer's text tells one question from the next.
    question = graph.labelText(items[0], -1, true) + "|" + std::to_string(n);
    // The same key as the last one answered counts as that answer's echo until 30 unchanged polls
    // have passed; after that it is taken as a new question and answered.
    if (!_lastQuestion.empty() && question == _lastQuestion && _unchangedPolls < kAnswerEchoPolls)
        return wait("the answer to take effect");
    // The plan is read by `_answerIndex`. Past its end `fallbackAnswer` is used, and a fallback of
    // 0 fails.
    int k = _options.fallbackAnswer;
    if (_answerIndex < _options.answers.size())
        k = _options.answers[_answerIndex];
    else if (k == 0)
        return fail("the answer plan has no answer " + std::to_string(_answerIndex + 1) +
                    " (a question of " + std::to_string(n) + " answers)");
    // An answer outside 1..n fails, as answer 3 does on a question of 2.
    const TapPoint* point = tapTable::answer(k, n);
    if (!point)
        return fail("answer " + std::to_string(k) + " of a question of " + std::to_string(n) +
                    " answers");
    // The index advances only when an answer is tapped, so a wait or a failure does not use up a
    // planned answer.
    ++_answerIndex;
    _lastQuestion = question;
    return tap(*point, std::string(point->name) + " (answer " + std::to_string(_answerIndex) + ")");
}

} // namespace e2d_test
