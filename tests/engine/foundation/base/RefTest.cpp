/*
 * Tests Ref's reference counting, the autorelease pools and the script-engine hooks. PoolTest
 * clears the current pool in SetUp; a clear then releases each object once per autorelease call,
 * in insertion order. OnDestroy runs a callback from its destructor, so tests can autorelease
 * while a pool is being cleared or the pool manager destroyed. RecordingEngine logs removal
 * requests and events, letting tests check what ScriptEngineManager forwards when a Ref dies or a
 * node event is sent.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/Ref.h"
#include "foundation/base/ScriptEngineManager.h"
#include "support/TrackedRef.h"

using e2d::AutoreleasePool;
using e2d::PoolManager;
using e2d::Ref;
using e2d_test::TrackedRef;

namespace {

/** Runs a callback from its destructor, to act on the pool while it is being cleared. */
class OnDestroy : public Ref
{
public:
    explicit OnDestroy(std::function<void()> f) : _f(std::move(f)) {}
    ~OnDestroy() override { _f(); }

private:
    std::function<void()> _f;
};

class PoolTest : public ::testing::Test
{
protected:
    void SetUp() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    AutoreleasePool* pool() { return PoolManager::getInstance()->getCurrentPool(); }
    std::vector<std::string> log;
};

TEST_F(PoolTest, FirstPoolHasItsNameAndNewObjectsStartAtOne)
{
    EXPECT_EQ(pool()->getName(), "e2d autorelease pool");
    auto* a = new TrackedRef("a", &log);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    auto* b = new TrackedRef("b", &log);
    // Ids come from one counter that only counts up.
    EXPECT_EQ(b->getObjectId(), a->getObjectId() + 1);
    // With nothing attached from script, the script id is 0 and the script object is null.
    EXPECT_EQ(a->getScriptId(), 0);
    EXPECT_EQ(a->getScriptObject(), nullptr);
    a->release();
    b->release();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(PoolTest, AutoreleaseReturnsSelfAndKeepsCount)
{
    auto* a = new TrackedRef("a", &log);
    // autorelease adds a pool entry without changing the count, so the later clear is what does
    // the release.
    EXPECT_EQ(a->autorelease(), a);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_TRUE(pool()->contains(a));
    pool()->clear();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(PoolTest, ClearReleasesOncePerAutoreleaseInInsertionOrder)
{
    struct Case
    {
        int retains;
        int autoreleases;
        bool survives;
        unsigned int countAfter;
    };
    // survives means nothing is logged. countAfter is new's one plus the retains minus one release
    // per autorelease: for 2 retains and 2 autoreleases, 1 + 2 - 2 = 1.
    const Case cases[] = {
        {0, 1, false, 0}, // unowned: destroyed by the clear
        {1, 1, true, 1},  // retained by an owner: survives
        {1, 2, false, 0}, // autoreleased twice: released twice
        {2, 2, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.retains << " retains, " << c.autoreleases << " autoreleases");
        log.clear();
        auto* obj = new TrackedRef("x", &log);
        for (int i = 0; i < c.retains; ++i)
            obj->retain();
        for (int i = 0; i < c.autoreleases; ++i)
            obj->autorelease();
        pool()->clear();
        EXPECT_EQ(log.empty(), c.survives);
        if (c.survives)
        {
            EXPECT_EQ(obj->getReferenceCount(), c.countAfter);
            // Drops the remaining references so the object is destroyed before the next case
            // reuses log.
            while (obj->getReferenceCount() > 1)
                obj->release();
            obj->release();
        }
    }
    log.clear();
    for (const char* n : {"1", "2", "3"})
        (new TrackedRef(n, &log))->autorelease();
    log.clear();
    pool()->clear();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(PoolTest, ClearingAnEmptyPoolTwiceIsHarmless)
{
    pool()->clear();
    pool()->clear();
    EXPECT_EQ(pool()->getObjectCount(), 0u);
}

TEST_F(PoolTest, ObjectAutoreleasedFromADestructorDuringClearIsReleasedExactlyOnce)
{
    // Many entries so the list would reallocate if the clear walked it while it grows.
    auto* late = new TrackedRef("late", &log);
    late->retain(); // kept alive by us until we check
    // trigger is autoreleased before the 300 fillers, so its destructor runs early in the clear
    // and adds a new entry for late while the fillers are still listed.
    auto* trigger = new OnDestroy([late] { late->autorelease(); });
    trigger->autorelease();
    for (int i = 0; i < 300; ++i)
        (new TrackedRef("filler", &log))->autorelease();
    late->release(); // now the pool entry added during the clear is its only other owner

    pool()->clear();
    // The late entry waits for the next clear; it is released there, once.
    ASSERT_EQ(log.size(), 300u);
    EXPECT_EQ(late->getReferenceCount(), 1u);
    EXPECT_TRUE(pool()->contains(late));
    pool()->clear();
    ASSERT_EQ(log.size(), 301u);
    EXPECT_EQ(log.back(), "late");
    EXPECT_EQ(pool()->getObjectCount(), 0u);
}

TEST_F(PoolTest, NestedPoolBecomesCurrentUntilDestroyed)
{
    AutoreleasePool* outer = pool();
    auto* kept = new TrackedRef("outer-obj", &log);
    kept->autorelease();
    {
        // Constructing an AutoreleasePool makes it current. Leaving its scope releases its objects
        // and restores the outer pool, so inner-obj dies at the closing brace while outer-obj
        // waits.
        AutoreleasePool inner("inner");
        EXPECT_EQ(pool(), &inner);
        (new TrackedRef("inner-obj", &log))->autorelease();
        EXPECT_TRUE(outer->contains(kept));
        EXPECT_FALSE(inner.contains(kept));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"inner-obj"}));
    EXPECT_EQ(pool(), outer);
    outer->clear();
    EXPECT_EQ(log.back(), "outer-obj");
}

TEST_F(PoolTest, DestroyingTheManagerReleasesHeldObjectsAndGetInstanceMakesAFreshOne)
{
    auto* survivor = new TrackedRef("survivor", &log);
    survivor->retain();
    survivor->autorelease();
    (new TrackedRef("dies", &log))->autorelease();
    // A destructor that autoreleases during teardown must not leak or resurrect the manager.
    auto* late = new TrackedRef("late", &log);
    (new OnDestroy([late] { late->autorelease(); }))->autorelease();

    // Destroying the manager releases its pool entries: survivor keeps the extra retain, dies is
    // destroyed, and late, autoreleased by the OnDestroy destructor during teardown, is released
    // too.
    PoolManager::destroyInstance();
    EXPECT_EQ(log, (std::vector<std::string>{"dies", "late"}));
    EXPECT_EQ(survivor->getReferenceCount(), 1u);

    // getInstance after destroyInstance builds a new manager whose default pool has the same name
    // and is empty.
    PoolManager* fresh = PoolManager::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getCurrentPool()->getName(), "e2d autorelease pool");
    EXPECT_EQ(fresh->getCurrentPool()->getObjectCount(), 0u);
    survivor->release();
}

// A script engine that records what it is told.
class RecordingEngine : public e2d::ScriptEngineProtocol
{
public:
    RecordingEngine(e2d::ScriptType type, std::vector<std::string>* log) : _type(type), _log(log) {}
    e2d::ScriptType getScriptType() override { return _type; }
    void removeScriptObjectByObject(Ref*) override { _log->push_back("remove"); }
    int sendEvent(e2d::ScriptEvent* event) override
    {
        auto* data = static_cast<e2d::BasicScriptData*>(event->data);
        _log->push_back("event " + std::to_string(*static_cast<int*>(data->value)));
        // handled is returned as set, so a test can make events look unhandled by setting it to 0.
        return handled;
    }
    void setCalledFromScript(bool c) override { called = c; }
    bool isCalledFromScript() override { return called; }

    bool called = false;
    int handled = 1;

private:
    e2d::ScriptType _type;
    std::vector<std::string>* _log;
};

TEST(ScriptEngineManagerTest, EmptySlotSendsNothingAndRefsDieQuietly)
{
    using e2d::ScriptEngineManager;
    // Destroying first ensures no engine is installed, whatever earlier tests left behind.
    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(ScriptEngineManager::peekScriptEngine(), nullptr);
    // With no engine, the send functions return false, and a Ref below dies with nothing but its
    // own log entry.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScript(nullptr, e2d::kNodeOnEnter));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScriptIfNotFromScript(nullptr, e2d::kNodeOnExit));
    ScriptEngineManager::sendNodeEventToScriptAlways(nullptr, e2d::kNodeOnCleanup);
    std::vector<std::string> log;
    (new TrackedRef("r", &log))->release();
    EXPECT_EQ(log, (std::vector<std::string>{"r"}));
}

TEST(ScriptEngineManagerTest, InstalledEngineIsToldOfDestructionsAndNodeEvents)
{
    using e2d::ScriptEngineManager;
    std::vector<std::string> log;
    auto* engine = new RecordingEngine(e2d::kScriptTypeJavascript, &log);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    (new TrackedRef("r", &log))->release();
    // TrackedRef's destructor runs before Ref's, so the name is logged before the engine hears
    // remove.
    EXPECT_EQ(log, (std::vector<std::string>{"r", "remove"}));

    log.clear();
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToScript(nullptr, e2d::kNodeOnExit));
    engine->called = true;
    // When the engine reports a call from script, sendNodeEventToScript sends nothing, returns
    // false and clears the flag.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScript(nullptr, e2d::kNodeOnEnter));
    EXPECT_FALSE(engine->called); // the flag is consumed
    engine->called = true;
    // The IfNotFromScript variant also skips the event but leaves the flag set.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScriptIfNotFromScript(nullptr, e2d::kNodeOnEnter));
    EXPECT_TRUE(engine->called); // left as it was
    engine->handled = 0;
    // The Always variant sends even though handled is now 0, so of the four sends only the first
    // and this last one reach the engine.
    ScriptEngineManager::sendNodeEventToScriptAlways(nullptr, e2d::kNodeOnCleanup);
    EXPECT_EQ(log, (std::vector<std::string>{"event 1", "event 4"}));

    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(ScriptEngineManager::peekScriptEngine(), nullptr);
}

TEST(ScriptEngineManagerTest, ObjectWithScriptIdIsRemovedWhateverTheEngineType)
{
    using e2d::ScriptEngineManager;
    std::vector<std::string> log;
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingEngine(e2d::kScriptTypeLua, &log));
    auto* plain = new TrackedRef("plain", &log);
    auto* scripted = new TrackedRef("scripted", &log);
    // Under this engine type the plain object's death sends no remove, and only the one with a
    // nonzero script id does; the JavaScript engine above was told of a plain object's
    // destruction.
    scripted->setScriptId(7);
    plain->release();
    scripted->release();
    EXPECT_EQ(log, (std::vector<std::string>{"plain", "scripted", "remove"}));
    ScriptEngineManager::destroyInstance();
}

} // namespace
