/*
 * Checks the interval tweens MoveBy, MoveTo, ScaleTo, FadeTo, FadeIn, FadeOut and TintTo, and
 * their compositions. The string helpers turn a node's position, scales, opacity or colour into
 * short text. TweenTable runs each row's actions on one node and their clones on a second node
 * through director frames, compares both readings after every frame, and can change the node
 * between frames. The other tests check that a tween starts again from the node's current values,
 * that clones and reverses are fresh copies of the right kind, and that a reversed fade keeps the
 * fade it undoes alive through `TrackedFadeOut`.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/actions/ActionTestSupport.h"

using namespace e2d;
using Lines = std::vector<std::string>;

namespace {

std::string position(Node* n)
{
    // %g prints 25.0 as "25" and -0.0 as "-0", so the expected strings stay short. The floats are
    // promoted to double as varargs.
    return StringUtils::format("%g,%g", n->getPositionX(), n->getPositionY());
}
std::string scales(Node* n)
{
    return StringUtils::format("%g,%g,%g", n->getScaleX(), n->getScaleY(), n->getScaleZ());
}
std::string opacity(Node* n)
{
    return StringUtils::format("%d", n->getOpacity());
}
std::string color(Node* n)
{
    const Color3B& c = n->getColor();
    return StringUtils::format("%d,%d,%d", c.r, c.g, c.b);
}
// One reading of x position and opacity together, for rows where a move and a fade run side by
// side or one after another.
std::string xAndOpacity(Node* n)
{
    return StringUtils::format("%g,%d", n->getPositionX(), n->getOpacity());
}

class TweenActionTest : public e2d_test::ActionFixture
{
};

/** Each row runs its actions, and beside them their clones on a second node, through director
 *  frames of `dt`; the reading after every frame must match (the first frame applies progress 0).
 *  `meddle` plays the game changing the node between frames. */
TEST_F(TweenActionTest, TweenTable)
{
    const struct
    {
        const char* name;
        float dt;
        std::function<void(Node*)> setup;
        std::function<std::vector<Action*>()> make;
        std::function<void(int frame, Node*)> meddle;
        std::function<std::string(Node*)> read;
        Lines expected;
        Lines expectedClone;  // empty: as `expected`
    } rows[] = {
        {"MoveBy carries an outside move along", 0.25f, nullptr,
         [] { return std::vector<Action*>{MoveBy::create(1.0f, Vec2(100.0f, 0.0f))}; },
         [](int frame, Node* n) {
             // The meddle runs after frame 2's reading of 50. MoveBy adds only its delta since the
             // last update, so the outside 500 carries on: 525, then 550.
             if (frame == 2)
                 n->setPositionX(500.0f);
         },
         position, {"0,0", "25,0", "50,0", "525,0", "550,0"}, {}},
        {"two moves add up", 0.25f, [](Node* n) { n->setPosition(10.0f, 20.0f); },
         [] {
             return std::vector<Action*>{MoveBy::create(1.0f, Vec2(100.0f, 0.0f)),
                                         MoveBy::create(1.0f, Vec2(0.0f, 100.0f))};
         },
         nullptr, position, {"10,20", "35,45", "60,70", "85,95", "110,120"}, {}},
        {"MoveBy reversed", 0.25f, nullptr,
         [] { return std::vector<Action*>{MoveBy::create(1.0f, Vec2(100.0f, 0.0f))->reverse()}; },
         nullptr, position, {"0,0", "-25,0", "-50,0", "-75,0", "-100,0"}, {}},
        {"MoveTo takes its delta at the start", 0.25f,
         [](Node* n) { n->setPosition(40.0f, 10.0f); },
         [] { return std::vector<Action*>{MoveTo::create(1.0f, Vec2(0.0f, 50.0f))}; }, nullptr,
         position, {"40,10", "30,20", "20,30", "10,40", "0,50"}, {}},
        {"MoveTo ends shifted by an outside change", 0.25f, nullptr,
         [] { return std::vector<Action*>{MoveTo::create(1.0f, Vec2(100.0f, 0.0f))}; },
         [](int frame, Node* n) {
             // MoveTo fixes its delta of 100 at the start. The extra 30 after the reading of 50
             // stays, giving 105 and then 130 rather than 100.
             if (frame == 2)
                 n->setPositionX(n->getPositionX() + 30.0f);
         },
         position, {"0,0", "25,0", "50,0", "105,0", "130,0"}, {}},
        {"MoveTo reversed before any start stands still", 0.25f, nullptr,
         [] { return std::vector<Action*>{MoveTo::create(1.0f, Vec2(100.0f, 0.0f))->reverse()}; },
         nullptr, position, {"0,0", "0,0", "0,0", "0,0", "0,0"}, {}},
        {"MoveTo reversed after a start undoes that start's delta", 0.25f, nullptr,
         [] {
             // Starting at x = 20 gives a delta of 80, which the reverse, a MoveBy, undoes as -80
             // over the second.
             MoveTo* to = MoveTo::create(1.0f, Vec2(100.0f, 0.0f));
             Node* elsewhere = Node::create();
             elsewhere->setPosition(20.0f, 0.0f);
             to->startWithTarget(elsewhere);
             to->stop();
             return std::vector<Action*>{to->reverse()};
         },
         nullptr, position, {"0,0", "-20,0", "-40,0", "-60,0", "-80,0"}, {}},
        {"ScaleTo with one scale scales z too", 0.25f, nullptr,
         [] { return std::vector<Action*>{ScaleTo::create(1.0f, 3.0f)}; }, nullptr, scales,
         {"1,1,1", "1.5,1.5,1.5", "2,2,2", "2.5,2.5,2.5", "3,3,3"}, {}},
        {"ScaleTo with two scales takes z to 1", 0.25f, [](Node* n) { n->setScaleZ(5.0f); },
         [] { return std::vector<Action*>{ScaleTo::create(1.0f, 3.0f, 2.0f)}; }, nullptr, scales,
         {"1,1,5", "1.5,1.25,4", "2,1.5,3", "2.5,1.75,2", "3,2,1"}, {}},
        {"FadeTo truncates", 0.25f, [](Node* n) { n->setOpacity(0); },
         [] { return std::vector<Action*>{FadeTo::create(1.0f, 255)}; }, nullptr, opacity,
         {"0", "63", "127", "191", "255"}, {}},
        {"FadeIn from 50", 0.25f, [](Node* n) { n->setOpacity(50); },
         [] { return std::vector<Action*>{FadeIn::create(1.0f)}; }, nullptr, opacity,
         {"50", "101", "152", "203", "255"}, {}},
        {"FadeOut then its reverse returns to the start", 0.5f,
         [](Node* n) { n->setOpacity(200); },
         [] {
             // The reverse returns to the 200 the fade-out started from, not to 255.
             FadeOut* out = FadeOut::create(1.0f);
             return std::vector<Action*>{Sequence::create(out, out->reverse(), nullptr)};
         },
         nullptr, opacity, {"200", "100", "0", "100", "200"},
         // Copies of a fade carry no link: the copied reverse is a plain fade-in.
         {"200", "100", "0", "127", "255"}},
        {"TintTo truncates each channel", 0.25f, [](Node* n) { n->setColor(Color3B(0, 0, 0)); },
         [] { return std::vector<Action*>{TintTo::create(1.0f, 255, 128, 1)}; }, nullptr, color,
         {"0,0,0", "63,32,0", "127,64,0", "191,96,0", "255,128,1"}, {}},
        {"Spawn of 1 s and 2 s", 0.5f, [](Node* n) { n->setOpacity(255); },
         [] {
             // The move ends after 1 s while the fade runs 2 s: 255 * 0.75 = 191.25 truncates to
             // 191.
             return std::vector<Action*>{Spawn::create(MoveBy::create(1.0f, Vec2(100.0f, 0.0f)),
                                                       FadeTo::create(2.0f, 0), nullptr)};
         },
         nullptr, xAndOpacity, {"0,255", "50,191", "100,127", "100,63", "100,0"}, {}},
        {"Sequence of a move and a fade", 0.5f, [](Node* n) { n->setOpacity(255); },
         [] {
             // With frames of 0.5 s, the move ends at 1 s and the fade only then starts from 255:
             // 127.5 truncates to 127.
             return std::vector<Action*>{Sequence::create(
                 MoveBy::create(1.0f, Vec2(100.0f, 0.0f)), FadeTo::create(1.0f, 0), nullptr)};
         },
         nullptr, xAndOpacity, {"0,255", "50,255", "100,255", "100,127", "100,0"}, {}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Node* nodes[2] = {addNode(), addNode()};
        for (Node* node : nodes)
        {
            // Both nodes get the same setup, so the original and the clone start from equal
            // values.
            if (row.setup)
                row.setup(node);
        }
        for (Action* action : row.make())
        {
            ASSERT_NE(action, nullptr);
            nodes[0]->runAction(action);
            nodes[1]->runAction(action->clone());
        }
        const Lines& expectedClone = row.expectedClone.empty() ? row.expected : row.expectedClone;
        for (size_t frame = 0; frame < row.expected.size(); ++frame)
        {
            SCOPED_TRACE(frame);
            advance(row.dt);
            EXPECT_EQ(row.read(nodes[0]), row.expected[frame]);
            EXPECT_EQ(row.read(nodes[1]), expectedClone[frame]);
            // The meddling comes after the readings, so its effect appears in the next frame's
            // reading on both nodes.
            for (Node* node : nodes)
            {
                if (row.meddle)
                    row.meddle(static_cast<int>(frame), node);
            }
        }
        // One more frame after the last reading: every action must be gone and the final readings
        // must still hold.
        advance(row.dt);
        for (Node* node : nodes)
            EXPECT_EQ(actionCount(node), 0);
        EXPECT_EQ(row.read(nodes[0]), row.expected.back());
        EXPECT_EQ(row.read(nodes[1]), expectedClone.back());
    }
}

// Each `startWithTarget` reads the node again. The fade's second start goes from 200 to 100, so
// 0.5 gives 150. The move's second start adds another 10, ending at 20.
TEST_F(TweenActionTest, TweensRestartFromTheNodesValuesAtEachStart)
{
    Node* node = addNode();
    node->setOpacity(0);
    FadeTo* fade = FadeTo::create(1.0f, 100);
    fade->startWithTarget(node);
    fade->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 100);
    node->setOpacity(200);
    fade->startWithTarget(node);
    fade->update(0.5f);
    EXPECT_EQ(node->getOpacity(), 150);

    MoveBy* move = MoveBy::create(1.0f, Vec2(10.0f, 0.0f));
    move->startWithTarget(node);
    move->update(1.0f);
    move->startWithTarget(node);
    move->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(20.0f, 0.0f));
}

// The original is started before it is copied, yet each clone and reverse has no target, is a new
// object and keeps the duration. This includes the zero-duration rows. The clone is of the same
// dynamic type.
TEST_F(TweenActionTest, ClonesAreFreshAndKeepTheirSettings)
{
    const struct
    {
        const char* name;
        ActionInterval* action;
    } rows[] = {
        {"DelayTime of 0", DelayTime::create(0.0f)},
        {"DelayTime", DelayTime::create(1.5f)},
        {"MoveBy", MoveBy::create(0.0f, Vec2(1.0f, 2.0f))},
        {"MoveTo", MoveTo::create(2.0f, Vec2(1.0f, 2.0f))},
        {"ScaleTo", ScaleTo::create(0.75f, 2.0f)},
        {"FadeTo", FadeTo::create(0.5f, 9)},
        {"FadeIn", FadeIn::create(0.0f)},
        {"FadeOut", FadeOut::create(3.0f)},
        {"TintTo", TintTo::create(0.25f, 1, 2, 3)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.action->startWithTarget(addNode());
        Action* copies[] = {row.action->clone(), row.action->reverse()};
        ASSERT_NE(copies[0], nullptr);
        EXPECT_EQ(typeid(*copies[0]), typeid(*row.action));
        for (Action* copy : copies)
        {
            // ScaleTo, FadeTo and TintTo have no reverse, as the next test shows, so a null copy
            // is skipped.
            if (!copy)
                continue;  // no reverse
            auto* interval = dynamic_cast<ActionInterval*>(copy);
            ASSERT_NE(interval, nullptr);
            EXPECT_NE(copy, row.action);
            EXPECT_EQ(copy->getTarget(), nullptr);
            EXPECT_EQ(interval->getDuration(), row.action->getDuration());
        }
    }
}

// MoveTo reverses into a MoveBy. DelayTime and ExtraAction reverse into their own kind, and FadeIn
// and FadeOut swap.
TEST_F(TweenActionTest, ReversesOfTheKinds)
{
    EXPECT_EQ(ScaleTo::create(1.0f, 2.0f)->reverse(), nullptr);
    EXPECT_EQ(FadeTo::create(1.0f, 2)->reverse(), nullptr);
    EXPECT_EQ(TintTo::create(1.0f, 1, 2, 3)->reverse(), nullptr);
    EXPECT_NE(dynamic_cast<FadeOut*>(FadeIn::create(1.0f)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<FadeIn*>(FadeOut::create(1.0f)->reverse()), nullptr);
    EXPECT_EQ(typeid(*MoveTo::create(1.0f, Vec2::ZERO)->reverse()), typeid(MoveBy));
    EXPECT_EQ(typeid(*DelayTime::create(1.0f)->reverse()), typeid(DelayTime));
    EXPECT_EQ(typeid(*ExtraAction::create()->reverse()), typeid(ExtraAction));
}

/** A fade-out that notes its destruction. */
class TrackedFadeOut : public FadeOut
{
public:
    // The constructor is private, so a TrackedFadeOut can only be made here, initialised with the
    // duration and 0, and autoreleased like the library's factories.
    static TrackedFadeOut* create(float d, bool* destroyed)
    {
        auto* ret = new TrackedFadeOut(destroyed);
        ret->initWithDuration(d, 0);
        ret->autorelease();
        return ret;
    }
    // The flag lets a test see when the last owner lets go.
    ~TrackedFadeOut() override { *_destroyed = true; }

private:
    // The flag is reset at construction, so it reads false for as long as the object lives.
    explicit TrackedFadeOut(bool* destroyed) : _destroyed(destroyed) { *_destroyed = false; }
    bool* _destroyed;
};

/** The reversed fade holds the fade it undoes, so running it after every other owner let go
 *  reads a live object. */
TEST_F(TweenActionTest, AReversedFadeKeepsTheFadeItUndoes)
{
    // The manager holds the fade while it runs and drops it when it finishes. After that only the
    // reverse's link keeps it alive.
    Node* node = addNode();
    node->setOpacity(200);
    bool destroyed = false;
    TrackedFadeOut* out = TrackedFadeOut::create(1.0f, &destroyed);
    Action* back = out->reverse();
    back->retain();

    node->runAction(out);
    for (int i = 0; i < 6; ++i)
        advance(0.25f);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(actionCount(node), 0);
    EXPECT_FALSE(destroyed);  // only the link holds it now

    node->runAction(back);
    back->release();
    // After the start frame, two frames of 0.25 s give half of 0 to 200, which is 100. Two more
    // frames reach 200, the value the fade-out started from. The reverse then finishes and lets
    // go, and the tracked fade is destroyed.
    for (int i = 0; i < 3; ++i)
        advance(0.25f);
    EXPECT_EQ(node->getOpacity(), 100);
    advance(0.25f);
    advance(0.25f);
    EXPECT_EQ(node->getOpacity(), 200);
    EXPECT_TRUE(destroyed);
}

TEST_F(TweenActionTest, AReversedFadeWhoseLinkNeverStartedGoesToItsOwnEnd)
{
    const struct
    {
        const char* name;
        std::function<Action*()> make;
        int end;
    } rows[] = {
        {"reverse of a fade-out", [] { return FadeOut::create(1.0f)->reverse(); }, 255},
        {"reverse of a fade-in", [] { return FadeIn::create(1.0f)->reverse(); }, 0},
        {"reverse of a reverse",
         [] { return FadeOut::create(1.0f)->reverse()->reverse(); }, 0},
    };
    // The link never started, so each reverse runs to its own kind's end from 50: 255 for a
    // fade-in and 0 for a fade-out. Six frames cover the zero first frame and the whole second.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Node* node = addNode();
        node->setOpacity(50);
        node->runAction(row.make());
        for (int i = 0; i < 6; ++i)
            advance(0.25f);
        EXPECT_EQ(node->getOpacity(), row.end);
    }
}

} // namespace
