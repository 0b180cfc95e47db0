/*
 * Tests the base action types (interval, instant, ease and ExtraAction) by calling
 * startWithTarget, step, update and stop directly, with no scheduler involved. LoggedInterval and
 * LoggedInstant write each call into a string vector, so a test can check the order and the
 * progress values that reached update. SquareEase reshapes progress before passing it to its inner
 * action. Every created action is autoreleased, and the fixture drains the current pool after each
 * test so destructors still write into a live log.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scene/actions/Action.h"
#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/StringFormat.h"

using namespace e2d;

namespace {

// Actions only store their target; they never look inside it, so an address suffices here.
alignas(16) unsigned char gTargetStorage[16];
alignas(16) unsigned char gOtherStorage[16];
// Two distinct addresses let a test tell a restart on another target apart from the first start.
Node* const kTarget = reinterpret_cast<Node*>(gTargetStorage);
Node* const kOther = reinterpret_cast<Node*>(gOtherStorage);

/** Writes every call into a shared log. */
class LoggedInterval : public ActionInterval
{
public:
    // Duration is set before autorelease; the pool then holds the only reference, so callers must
    // not release the result.
    static LoggedInterval* create(float d, const std::string& name, std::vector<std::string>* log)
    {
        auto* ret = new LoggedInterval(name, log);
        ret->initWithDuration(d);
        ret->autorelease();
        return ret;
    }
    // The destructor's entry shows exactly when the last reference is dropped, which the ease test
    // relies on.
    ~LoggedInterval() override { _log->push_back(_name + " ~"); }

    // The copy gets the already stored duration, so a clone of a zero-duration action keeps
    // FLT_EPSILON.
    LoggedInterval* clone() const override { return create(_duration, _name, _log); }
    LoggedInterval* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override
    {
        _log->push_back(_name + " start");
        ActionInterval::startWithTarget(target);
    }
    void stop() override
    {
        _log->push_back(_name + " stop");
        ActionInterval::stop();
    }
    // %g prints 0.25 as "0.25" and 1.0 as "1", which the expected strings in the tests depend on.
    void update(float t) override { _log->push_back(StringUtils::format("%s %g", _name.c_str(), t)); }

private:
    LoggedInterval(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}

    std::string _name;
    std::vector<std::string>* _log;
};

// Never calls initWithDuration, yet the tests see a duration of 0 and isDone true even before a
// start.
class LoggedInstant : public ActionInstant
{
public:
    static LoggedInstant* create(std::vector<std::string>* log)
    {
        auto* ret = new LoggedInstant(log);
        ret->autorelease();
        return ret;
    }
    LoggedInstant* clone() const override { return create(_log); }
    LoggedInstant* reverse() const override { return nullptr; }
    void update(float t) override { _log->push_back(StringUtils::format("instant %g", t)); }

private:
    explicit LoggedInstant(std::vector<std::string>* log) : _log(log) {}
    std::vector<std::string>* _log;
};

/** An ease that squares the progress, to show that the reshaped value reaches the inner action. */
class SquareEase : public ActionEase
{
public:
    static SquareEase* create(ActionInterval* inner)
    {
        auto* ret = new SquareEase();
        // A null inner action makes init fail; the object is deleted rather than autoreleased
        // because the pool does not hold it yet.
        if (!ret->initWithAction(inner))
        {
            delete ret;
            return nullptr;
        }
        ret->autorelease();
        return ret;
    }
    // The inner action is cloned as well, so the copy never shares its inner action with the
    // original.
    SquareEase* clone() const override { return create(_inner->clone()); }
    SquareEase* reverse() const override { return nullptr; }
    // For a duration of 2 stepped by 1 after the first tick, t is 0.5 and the inner action
    // receives 0.25.
    void update(float t) override { ActionEase::update(t * t); }
};

class ActionTest : public ::testing::Test
{
protected:
    // TearDown runs before the fixture's members are destroyed, so "~" entries are still written
    // into a live log.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    std::vector<std::string> log;
};

TEST_F(ActionTest, FreshActionHasNoTagNorTarget)
{
    LoggedInterval* a = LoggedInterval::create(1.0f, "a", &log);
    EXPECT_EQ(a->getTag(), Action::INVALID_TAG);
    EXPECT_EQ(a->getTag(), -1);
    EXPECT_EQ(a->getTarget(), nullptr);
    EXPECT_EQ(a->getOriginalTarget(), nullptr);
    EXPECT_EQ(a->description(), "<Action | Tag = -1>");
    a->setTag(42);
    EXPECT_EQ(a->description(), "<Action | Tag = 42>");
}

TEST_F(ActionTest, StopClearsTheTargetButKeepsTheOriginal)
{
    LoggedInterval* a = LoggedInterval::create(1.0f, "a", &log);
    a->startWithTarget(kTarget);
    EXPECT_EQ(a->getTarget(), kTarget);
    EXPECT_EQ(a->getOriginalTarget(), kTarget);
    a->stop();
    EXPECT_EQ(a->getTarget(), nullptr);
    EXPECT_EQ(a->getOriginalTarget(), kTarget);
    a->startWithTarget(kOther);
    EXPECT_EQ(a->getTarget(), kOther);
    EXPECT_EQ(a->getOriginalTarget(), kOther);
}

// Only an exact zero of either sign is replaced; half of FLT_EPSILON and negative durations are
// stored as given.
TEST_F(ActionTest, ZeroDurationIsStoredAsEpsilon)
{
    const struct
    {
        float given;
        float stored;
    } cases[] = {
        {0.0f, FLT_EPSILON},
        {-0.0f, FLT_EPSILON},
        {1.5f, 1.5f},
        {FLT_EPSILON / 2, FLT_EPSILON / 2},
        {-1.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        LoggedInterval* a = LoggedInterval::create(c.given, "a", &log);
        EXPECT_EQ(a->getDuration(), c.stored);
        EXPECT_EQ(a->getElapsed(), 0.0f);
    }
    // Confirms the substitute is 2^-23, the float spacing just above 1.0.
    EXPECT_EQ(FLT_EPSILON, std::ldexp(1.0f, -23));
}

// The first step's dt is ignored and progress is 0; later steps use elapsed divided by duration,
// clamped to [0, 1]. A NaN ratio reports 1 but isDone stays false, and 100 divided by infinity
// gives 0.
TEST_F(ActionTest, IntervalStepTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float duration;
        std::vector<float> dts;
        std::vector<float> progress;  // applied at each step
        std::vector<bool> done;       // isDone after each step
    } cases[] = {
        {"quarters", 1.0f, {9.0f, 0.25f, 0.25f, 0.25f, 0.25f},
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {false, false, false, false, true}},
        {"zero duration", 0.0f, {0.5f, FLT_EPSILON}, {0.0f, 1.0f}, {false, true}},
        {"overshoot clamps to 1", 0.5f, {0.1f, 0.25f, 0.5f}, {0.0f, 0.5f, 1.0f},
         {false, false, true}},
        {"negative time clamps to 0", 1.0f, {0.0f, -0.5f, 0.75f}, {0.0f, 0.0f, 0.25f},
         {false, false, false}},
        {"NaN progress becomes 1", 1.0f, {0.0f, nan}, {0.0f, 1.0f}, {false, false}},
        {"infinite duration stays at 0", inf, {0.0f, 100.0f}, {0.0f, 0.0f}, {false, false}},
        {"step past the end keeps 1", 0.25f, {0.0f, 0.25f, 0.25f}, {0.0f, 1.0f, 1.0f},
         {false, true, true}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> trace;
        LoggedInterval* a = LoggedInterval::create(c.duration, "a", &trace);
        a->startWithTarget(kTarget);
        for (size_t i = 0; i < c.dts.size(); ++i)
        {
            SCOPED_TRACE(i);
            trace.clear();
            a->step(c.dts[i]);
            // Each step must produce exactly one update, including steps taken after the action is
            // done.
            ASSERT_EQ(trace.size(), 1u);
            EXPECT_EQ(trace[0], StringUtils::format("a %g", c.progress[i]));
            EXPECT_EQ(a->isDone(), c.done[i]);
        }
        // The action notes its end in `trace`, which goes with this pass.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// A new start must reset both the elapsed time and the first-tick flag, even after the action
// finished.
TEST_F(ActionTest, StartResetsAnIntervalAction)
{
    LoggedInterval* a = LoggedInterval::create(1.0f, "a", &log);
    a->startWithTarget(kTarget);
    a->step(0.0f);
    a->step(2.0f);
    ASSERT_TRUE(a->isDone());
    a->stop();

    log.clear();
    a->startWithTarget(kTarget);
    EXPECT_EQ(a->getElapsed(), 0.0f);
    EXPECT_FALSE(a->isDone());
    a->step(0.75f);  // the first tick again: its dt is dropped
    a->step(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "a 0", "a 0.5"}));
    EXPECT_EQ(a->getElapsed(), 0.5f);
}

TEST_F(ActionTest, InstantAppliesEverythingInOneStep)
{
    LoggedInstant* a = LoggedInstant::create(&log);
    EXPECT_EQ(a->getDuration(), 0.0f);
    EXPECT_TRUE(a->isDone());
    a->startWithTarget(kTarget);
    a->step(0.0f);
    a->step(123.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"instant 1", "instant 1"}));
}

// The ease advances its own elapsed time and forwards only reshaped progress through the inner
// action's update: dt 0 gives 0, then 1 gives 0.5 squared, which is 0.25, then 1 gives 1.
TEST_F(ActionTest, EaseDrivesItsInnerActionByUpdateOnly)
{
    LoggedInterval* inner = LoggedInterval::create(2.0f, "inner", &log);
    const unsigned int innerRefs = inner->getReferenceCount();
    SquareEase* ease = SquareEase::create(inner);
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->getDuration(), 2.0f);
    EXPECT_EQ(ease->getInnerAction(), inner);
    // The ease adds its own reference to the inner action.
    EXPECT_EQ(inner->getReferenceCount(), innerRefs + 1);

    ease->startWithTarget(kTarget);
    EXPECT_EQ(inner->getTarget(), kTarget);
    ease->step(0.0f);
    ease->step(1.0f);
    ease->step(1.0f);
    EXPECT_TRUE(ease->isDone());
    EXPECT_EQ(inner->getElapsed(), 0.0f);  // never stepped
    ease->stop();
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(ease->getTarget(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"inner start", "inner 0", "inner 0.25", "inner 1",
                                             "inner stop"}));

    // The ease's reference goes with it.
    inner->retain();
    // Clearing the pool destroys the ease, which drops its reference and the pool's; only the
    // retain above keeps the inner action alive at a count of 1.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(inner->getReferenceCount(), 1u);
    // Dropping the last reference runs the destructor, whose entry is the final one in the log.
    inner->release();
    EXPECT_EQ(log.back(), "inner ~");
}

TEST_F(ActionTest, EaseRefusesANullInnerAction)
{
    EXPECT_EQ(SquareEase::create(nullptr), nullptr);
}

// ExtraAction has a duration of 0 and is done from the start; step and update change nothing
// visible except the target that was set at start.
TEST_F(ActionTest, ExtraActionTakesNoTimeAndCopiesAreNew)
{
    ExtraAction* extra = ExtraAction::create();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->getDuration(), 0.0f);
    EXPECT_TRUE(extra->isDone());
    extra->startWithTarget(kTarget);
    extra->step(1.0f);
    extra->update(0.5f);
    EXPECT_TRUE(extra->isDone());
    EXPECT_EQ(extra->getTarget(), kTarget);

    // Both clone and reverse must hand back a new autoreleased object rather than the original.
    ExtraAction* copies[] = {extra->clone(), extra->reverse()};
    for (ExtraAction* copy : copies)
    {
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, extra);
        EXPECT_EQ(copy->getTarget(), nullptr);  // not started
        EXPECT_EQ(copy->getReferenceCount(), 1u);
        EXPECT_TRUE(PoolManager::getInstance()->getCurrentPool()->contains(copy));
    }
}

TEST_F(ActionTest, CloneGoesThroughTheCopyInterface)
{
    LoggedInterval* a = LoggedInterval::create(0.0f, "a", &log);
    Clonable* asClonable = a;
    // Calling clone through the Clonable base must still produce the derived type, which
    // dynamic_cast checks.
    auto* copy = dynamic_cast<LoggedInterval*>(asClonable->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->getDuration(), FLT_EPSILON);
}

} // namespace
