#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace e2d_test {

/**
 * The scene graph as the debug console prints it ("- <Menu | Tag = 9>", one node a line, a dash
 * per level of depth), read back into nodes. A label's control characters come escaped as the
 * log writes them ("\n", "\r", "\t", "\xNN"): its text is read back with them in place. A text
 * with raw line feeds is read too: the lines that follow belong to the same node until the next
 * node line.
 */
class SceneGraphText
{
public:
    struct Node
    {
        int depth = 0;
        /** "TitleMenuLayer", "MenuItem", "Label", ... */
        std::string kind;
        /** The tag, or 0 when the description names none. */
        int tag = 0;
        /** A label's text ("Label = '...'"); empty for other nodes. */
        std::string text;
        int parent = -1;
    };

    explicit SceneGraphText(const std::string& text);

    const std::vector<Node>& nodes() const { return _nodes; }
    bool empty() const { return _nodes.empty(); }
    /** The running scene's kind ("" without one). */
    std::string rootKind() const;
    /** The first node of the kind (in printing order), -1 when none stands. */
    int find(const std::string& kind, int from = 0) const;
    /** The last node of the kind: the one drawn on top among its kind. */
    int findLast(const std::string& kind) const;
    /** The direct children of a node. */
    std::vector<int> children(int index) const;
    /** The first direct child of that kind and tag (any tag for `anyTag`). */
    int child(int index, const std::string& kind, int tag, bool anyTag = false) const;
    /** The first label in the node's subtree with that tag (or any), its text; "" when none. */
    std::string labelText(int index, int tag, bool anyTag = false) const;
    /** Whether `node` lies inside the subtree of `ancestor`. */
    bool isInside(int node, int ancestor) const;

private:
    std::vector<Node> _nodes;
};

/** Where the brain taps, in design points (320 x 568, origin bottom left). */
struct TapPoint
{
    const char* name;
    float x;
    float y;
};

/** The points of every button the brain taps. */
namespace tapTable {
extern const TapPoint kTitle;       // the title picture: opens the title menu
extern const TapPoint kNewGame;     // the title menu's new game
extern const TapPoint kContinue;    // the title menu's continue
extern const TapPoint kSurnameBox;  // the name entry's surname box
extern const TapPoint kDecide;      // the name entry's decide
extern const TapPoint kDialogYes;   // a two-button dialog's first button
extern const TapPoint kDialogNo;    // a two-button dialog's second button
extern const TapPoint kDialogClose; // a one-button dialog's button
extern const TapPoint kNextStory;   // the chapter end's next story
extern const TapPoint kTitleBack;   // the chapter end's one button after a run
extern const TapPoint kAdvance;     // the message window, clear of its buttons
/** Answer k (1-based) of a question of n answers, n = 1 to 3; null outside. */
const TapPoint* answer(int k, int n);
/** Every point, for the table's own test. */
std::vector<const TapPoint*> all();
} // namespace tapTable

/**
 * The player of the tests: it reads the scene graph and gives the next step. It starts a new
 * game or continues the one in slot 0, types a surname when asked to, reads the line on, answers
 * the questions from its answer plan in the order they come, says yes to the next story and to
 * the save screen's questions, no to the review request, closes notices, and after the run's
 * chapter end goes back to the title, where it is done. A state that has not changed for
 * `stuckLimit` polls, a dialog it has no answer for, or an answer plan that runs out, fail with
 * the scene graph. The in-process plays and the driver of the executable share it.
 */
class PlayBrain
{
public:
    struct Options
    {
        /** Start with a new game; otherwise continue slot 0. */
        bool newGame = true;
        /** Typed into the surname box before decide; nothing typed when empty. */
        std::string surname;
        /** The answer to each question, in playing order. */
        std::vector<int> answers;
        /** The answer once the plan has run out; 0: running out fails the play. */
        int fallbackAnswer = 0;
        /** Polls without a change before the play counts as stuck (10 s of frames). */
        int stuckLimit = 600;
    };

    struct Step
    {
        enum class Kind
        {
            Tap,
            /** Tap the point, then type `text` into the field it opens and press Enter. */
            Type,
            Wait,
            Done,
            Fail,
        };
        Kind kind = Kind::Wait;
        TapPoint point{"", 0.0f, 0.0f};
        std::string text;
    };

    explicit PlayBrain(const Options& options);

    /** The step for the scene graph as it stands now. */
    Step next(const std::string& sceneGraph);

    /** Answers given so far. */
    std::size_t answersGiven() const { return _answerIndex; }
    /** Title notices closed, review requests declined, chapter ends passed. */
    int noticesClosed() const { return _noticesClosed; }
    int reviewsDeclined() const { return _reviewsDeclined; }
    int nextStories() const { return _nextStories; }
    bool runEnded() const { return _runEnded; }
    /** The last step's reason, for messages ("answer 2 of 3 to question ...", "wait: loading"). */
    const std::string& lastReason() const { return _reason; }

private:
    Step decide(const SceneGraphText& graph);
    Step tap(const TapPoint& point, const std::string& reason);
    Step wait(const std::string& reason);
    Step fail(const std::string& reason);
    Step answerDialog(const SceneGraphText& graph, int dialog);
    Step answerQuestion(const SceneGraphText& graph, int choice);
    /** What counts as a change: the scene, the layers that stand, the texts on show. */
    static std::string fingerprint(const SceneGraphText& graph);

    Options _options;
    std::size_t _answerIndex = 0;
    std::string _lastQuestion;
    bool _typed = false;
    bool _runEnded = false;
    int _noticesClosed = 0;
    int _reviewsDeclined = 0;
    int _nextStories = 0;
    std::string _lastFingerprint;
    int _unchangedPolls = 0;
    std::string _reason;
    std::string _graph;
};

} // namespace e2d_test
