// Every ending of the story can be reached through the choice list as the pack writes it, and
// every plan of the manifest reaches its own. The walk follows the story manifest (what each
// conversation leads to) with the game's route rules.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <tuple>

#include "ContentTestSupport.h"
#include "PackLayout.h"
#include "foundation/base/Value.h"
#include "foundation/io/FileUtils.h"

namespace content_test {

namespace {

using content::ConversationEnd;
using Kind = ConversationEnd::Kind;

// Points per route, added up from answers: h for Horus, m for Medjed, a for Anubis. The ordering
// lets State serve as a std::set key.
struct Points
{
    int h = 0, m = 0, a = 0;
    bool operator<(const Points& o) const { return std::tie(h, m, a) < std::tie(o.h, o.m, o.a); }
};

// A place in the story (scenario file relative to the plist folder, conversation id) plus the
// points so far. Since points are part of the key, the same conversation reached with other points
// counts as another state. Each chapter starts at id 10.
struct State
{
    std::string file;
    int id = 10;
    Points points;
    bool operator<(const State& o) const
    {
        return std::tie(file, id, points) < std::tie(o.file, o.id, o.points);
    }
};

/** An answer's route (1 Horus, 2 Medjed, 3 Anubis, 0 nobody) and points, as the pack holds them. */
struct Answer
{
    int route = 0;
    int point = 0;
};

class Story
{
public:
    Story()
    {
        // The map holds pointers into manifests().story, so that vector must outlive the Story and
        // must not be resized.
        for (const content::Conversation& c : manifests().story)
            _conversations[{c.file, c.id}] = &c;
        // The plist nests act key, then question key, then an array of answer dicts; the loops
        // below walk it in that order.
        const e2d::ValueMap root = e2d::FileUtils::getInstance()->getValueMapFromFile(
            packRoot() + "/" + content::layout::plist("alternative.plist"));
        for (const auto& act : root)
        {
            for (const auto& question : act.second.asValueMap())
            {
                for (const e2d::Value& answer : question.second.asValueVector())
                {
                    const e2d::ValueMap& map = answer.asValueMap();
                    const std::string who = map.count("CHARACTER") ? map.at("CHARACTER").asString() : "";
                    Answer a;
                    // An unknown CHARACTER, or none at all, gives route 0.
                    a.route = who == "荷鲁斯" ? 1 : who == "梅杰德" ? 2 : who == "阿努比斯" ? 3 : 0;
                    // A missing POINT becomes -1.
                    a.point = map.count("POINT") ? map.at("POINT").asInt() : -1;
                    _answers[{act.first, question.first}].push_back(a);
                }
            }
        }
    }

    // Null for a (file, id) the manifest lacks; both walks assert on that.
    const content::Conversation* at(const State& s) const
    {
        const auto found = _conversations.find({s.file, s.id});
        return found == _conversations.end() ? nullptr : found->second;
    }

    // The question number is turned into a string to match the plist's key. An unknown key gives a
    // shared empty vector instead of throwing.
    const std::vector<Answer>& answers(const ConversationEnd& end) const
    {
        static const std::vector<Answer> none;
        const auto found = _answers.find({end.key, std::to_string(end.question)});
        return found == _answers.end() ? none : found->second;
    }

    /** The state after answering `index` (from 0). */
    State answered(const State& s, const ConversationEnd& end, size_t index) const
    {
        State next = s;
        // The index is not checked here; the plan test checks it against answers() and the full
        // walk first requires the plist and manifest counts to match.
        const Answer& a = answers(end)[index];
        (a.route == 1 ? next.points.h : a.route == 2 ? next.points.m : next.points.a) += a.route ? a.point : 0;
        // The next id comes from the manifest's answer list; the plist supplies only route and
        // points.
        next.id = end.answers[index];
        return next;
    }

    /** Where an act's end leads: the next act, the route's next chapter. */
    static State nextChapter(const State& s)
    {
        State next = s;
        next.id = 10;
        int act = 0;
        char letter = 0;
        const size_t slash = s.file.find('/');
        const std::string name = slash == std::string::npos ? s.file : s.file.substr(slash + 1);
        // Worked through: "act_Horus/act19_b.plist" scans act 19 and letter b, giving
        // "act_Horus/act20_b.plist". For "act5.plist" the scan stops at '.', giving "act6.plist"
        // with the letter unused.
        std::sscanf(name.c_str(), "act%d_%c", &act, &letter);
        if (slash == std::string::npos)
            next.file = "act" + std::to_string(act + 1) + ".plist";
        else
            next.file = s.file.substr(0, slash + 1) + "act" + std::to_string(act + 1) + "_" + letter + ".plist";
        return next;
    }

    /** The route decision at the end of the last common act. */
    static State decide(const State& s)
    {
        State next = s;
        next.id = 10;
        // Anubis is tested first, then Medjed, then Horus. For example, a=7 and m=9 leads to
        // Anubis. If no threshold is met, the walk moves to id 20000 of the same file.
        if (s.points.a >= 7)
            next.file = "act_Anubis/act18.plist";
        else if (s.points.m >= 7)
            next.file = "act_Medjed/act18.plist";
        else if (s.points.h >= 6)
            next.file = "act_Horus/act18.plist";
        else
            next.id = 20000;
        return next;
    }

    /** The branch letter of a route's first chapter. */
    static State branch(const State& s)
    {
        State next = s;
        next.id = 10;
        // The prefix keeps its slash, e.g. "act_Medjed/", and is compared against the route names
        // below.
        const std::string route = s.file.substr(0, s.file.find('/') + 1);
        char letter = 'a';
        // The rules differ by route: Horus takes b above 99, Medjed takes a above 199, Anubis
        // takes a above 99. For example, m=150 on Medjed gives act19_b.
        if (route == "act_Horus/")
            letter = s.points.h > 99 ? 'b' : 'a';
        else if (route == "act_Medjed/")
            letter = s.points.m > 199 ? 'a' : 'b';
        else
            letter = s.points.a > 99 ? 'a' : 'b';
        next.file = route + "act19_" + letter + ".plist";
        return next;
    }

private:
    std::map<std::pair<std::string, int>, const content::Conversation*> _conversations;
    // Keyed by act name and question key exactly as the plist spells them.
    std::map<std::pair<std::string, std::string>, std::vector<Answer>> _answers;
};

/** The state after a conversation that needs no answer; false at an ending or a question. */
bool step(const Story& story, const content::Conversation& c, State& s)
{
    // Next stays in the file; ActEnd, Decide and Branch replace the state. Ask, the endings and
    // any other kind return false with s untouched.
    switch (c.end.kind)
    {
    case Kind::Next:
        s.id = c.end.next;
        return true;
    case Kind::ActEnd:
        s = Story::nextChapter(s);
        return true;
    case Kind::Decide:
        s = Story::decide(s);
        return true;
    case Kind::Branch:
        s = Story::branch(s);
        return true;
    default:
        (void)story;
        return false;
    }
}

} // namespace

TEST(Reachability, EveryPlanReachesItsEnding)
{
    const Story story;
    for (const content::Plan& plan : manifests().plans)
    {
        SCOPED_TRACE(plan.ending);
        // Every walk starts at act1, conversation 10, with no points.
        State s{"act1.plist", 10, {}};
        size_t used = 0;
        const content::Conversation* c = nullptr;
        // The guard bounds a loop in the manifest; running out of steps leaves c at a non-ending,
        // and the kind check below fails.
        for (int guard = 0; guard < 10000; ++guard)
        {
            c = story.at(s);
            ASSERT_NE(c, nullptr) << s.file << " " << s.id;
            if (c->end.kind == Kind::Ask)
            {
                ASSERT_LT(used, plan.answers.size()) << "the plan runs out of answers at " << s.file << " " << s.id;
                // Plan answers count from 1, while answered() counts from 0.
                const int answer = plan.answers[used++];
                ASSERT_GE(answer, 1);
                ASSERT_LE(size_t(answer), story.answers(c->end).size());
                s = story.answered(s, c->end, size_t(answer - 1));
            }
            else if (!step(story, *c, s))
                break;
        }
        // The loop stopped at a conversation step() cannot pass, which must be one of the two
        // endings.
        ASSERT_TRUE(c->end.kind == Kind::GoodEnd || c->end.kind == Kind::BadEnd);
        EXPECT_EQ(used, plan.answers.size()) << "answers left over";
        EXPECT_EQ(s.file, plan.file);
        EXPECT_EQ(s.id, plan.id);
        EXPECT_EQ(c->end.kind == Kind::GoodEnd ? "good-end" : "bad-end", plan.end);
    }
}

TEST(Reachability, EveryAnswerPathReachesEveryConversationAndEnding)
{
    const Story story;
    std::set<State> seen;
    std::deque<State> open{State{"act1.plist", 10, {}}};
    std::set<std::pair<std::string, int>> reached;
    std::map<std::string, std::set<std::tuple<int, int, int>>> decisions;
    while (!open.empty())
    {
        State s = open.front();
        open.pop_front();
        // States already expanded are skipped; points in the key keep distinct totals apart.
        if (!seen.insert(s).second)
            continue;
        const content::Conversation* c = story.at(s);
        ASSERT_NE(c, nullptr) << "a path leads to " << s.file << " " << s.id << ", which the story lacks";
        reached.insert({s.file, s.id});
        if (c->end.kind == Kind::Ask)
        {
            // The plist and manifest must agree on the number of answers, or answered() could
            // index past the plist's answers.
            ASSERT_EQ(story.answers(c->end).size(), c->end.answers.size()) << c->end.key;
            for (size_t i = 0; i < c->end.answers.size(); ++i)
                open.push_back(story.answered(s, c->end, i));
            continue;
        }
        if (c->end.kind == Kind::Decide)
        {
            const State next = Story::decide(s);
            // Records the point triple at the decision under its destination, with id 20000 filed
            // as "none".
            decisions[next.id == 20000 ? "none" : next.file].insert({s.points.h, s.points.m, s.points.a});
        }
        State next = s;
        // For a Decide, step() applies decide() again to produce the successor.
        if (step(story, *c, next))
            open.push_back(next);
    }
    // Every conversation in the manifest must be visited by some path.
    for (const content::Conversation& c : manifests().story)
        EXPECT_TRUE(reached.count({c.file, c.id})) << c.file << " " << c.id << " is never reached";
    // The point triples at the route decision, by where they lead: the choice list as written.
    EXPECT_EQ(decisions["act_Horus/act18.plist"].size(), 169u);
    // Like the Horus count, this depends on the choice list and its points as written.
    EXPECT_EQ(decisions["act_Medjed/act18.plist"].size(), 190u);
    EXPECT_EQ(decisions["act_Anubis/act18.plist"].size(), 220u);
    EXPECT_EQ(decisions["none"].size(), 35u);
}

TEST(Reachability, ThePlansCoverTheTwelveEndings)
{
    std::set<std::pair<std::string, int>> endings;
    for (const content::Conversation& c : manifests().story)
    {
        if (c.end.kind == Kind::GoodEnd || c.end.kind == Kind::BadEnd)
            endings.insert({c.file, c.id});
    }
    std::set<std::pair<std::string, int>> planned;
    for (const content::Plan& plan : manifests().plans)
        planned.insert({plan.file, plan.id});
    EXPECT_EQ(endings.size(), 12u);
    // Set equality: every ending has a plan, and no plan aims at anything other than an ending.
    EXPECT_EQ(planned, endings);
}

} // namespace content_test
