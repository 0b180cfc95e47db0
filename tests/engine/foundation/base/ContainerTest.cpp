/*
 * Checks that Vector and Map of reference-counted objects retain an object when it goes in and
 * release it when it comes out, including through copies, moves, assignment, replacement and
 * destruction. Each TrackedRef starts with one reference, owned by the test, and writes its name
 * into log when it is freed. The log therefore shows which objects were destroyed and in what
 * order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/base/Map.h"
#include "foundation/base/Vector.h"
#include "support/TrackedRef.h"

using e2d::Map;
using e2d::Vector;
using e2d_test::TrackedRef;

namespace {

class ContainerTest : public ::testing::Test
{
protected:
    // The caller owns the new object's first reference and must release it.
    TrackedRef* make(const char* name) { return new TrackedRef(name, &log); }
    std::vector<std::string> log;
};

TEST_F(ContainerTest, VectorRetainsOnEveryWayInAndReleasesOnEveryWayOut)
{
    auto* a = make("a");
    auto* b = make("b");
    auto* c = make("c");
    {
        Vector<TrackedRef*> v;
        v.pushBack(a);
        v.pushBack(b);
        // Inserting at 0 puts c first, so the order is c, a, b.
        v.insert(0, c);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        EXPECT_EQ(v.at(0), c);
        EXPECT_EQ(v.getIndex(b), 2);
        auto* stranger = make("stranger");
        EXPECT_EQ(v.getIndex(stranger), -1);
        EXPECT_FALSE(v.contains(stranger));
        // The stranger was never stored, so this release frees it.
        stranger->release();
        EXPECT_EQ(c->getReferenceCount(), 2u);

        v.erase(0); // c
        EXPECT_EQ(c->getReferenceCount(), 1u);
        v.eraseObject(a);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(v.size(), 1);

        v.pushBack(a);
        v.pushBack(a);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // true removes every copy of a, dropping both extra references.
        v.eraseObject(a, true);
        EXPECT_EQ(a->getReferenceCount(), 1u);

        v.replace(0, c); // b out, c in
        EXPECT_EQ(b->getReferenceCount(), 1u);
        EXPECT_EQ(c->getReferenceCount(), 2u);
        v.pushBack(a);
        // popBack releases what it removes.
        v.popBack();
        EXPECT_EQ(a->getReferenceCount(), 1u);
    }
    // Destruction released c; our own references are still there.
    EXPECT_EQ(c->getReferenceCount(), 1u);
    // So far only the stranger has been freed.
    EXPECT_EQ(log, (std::vector<std::string>{"stranger"}));
    a->release();
    b->release();
    c->release();
    // Releasing the test's own references frees each object, in that order.
    EXPECT_EQ(log, (std::vector<std::string>{"stranger", "a", "b", "c"}));
}

TEST_F(ContainerTest, VectorCopyRetainsEveryElementAndMoveTransfers)
{
    auto* a = make("a");
    Vector<TrackedRef*> v;
    v.pushBack(a);
    a->release(); // v is now the only owner
    {
        Vector<TrackedRef*> copy(v);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        Vector<TrackedRef*> assigned;
        assigned.pushBack(make("old"));
        assigned.at(0)->release();
        // Assignment retains each copied element and releases the old one, whose only owner was
        // assigned, so "old" is freed.
        assigned = v;
        EXPECT_EQ(log, (std::vector<std::string>{"old"})); // assignment released the old element
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // Self-assignment must not release a before retaining it again.
        assigned = assigned; // self-assignment keeps the counts
        EXPECT_EQ(a->getReferenceCount(), 3u);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    // A move takes the references over without retaining them again.
    Vector<TrackedRef*> moved(std::move(v));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_TRUE(v.empty());
    moved.clear();
    EXPECT_EQ(log.back(), "a");
}

TEST_F(ContainerTest, VectorPushBackOfItselfDoublesTheContents)
{
    Vector<TrackedRef*> v;
    for (const char* n : {"a", "b", "c"})
    {
        auto* r = make(n);
        v.pushBack(r);
        r->release();
    }
    // Pushing the vector onto itself appends a, b and c again, each retained once more.
    v.pushBack(v);
    ASSERT_EQ(v.size(), 6);
    EXPECT_EQ(v.at(3), v.at(0));
    EXPECT_EQ(v.at(0)->getReferenceCount(), 2u);
    v.clear();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ContainerTest, MapInsertOverAKeyReleasesTheOldValue)
{
    Map<std::string, TrackedRef*> m;
    auto* first = make("first");
    auto* second = make("second");
    // insert retains the value, so after this release the map is the value's only owner.
    m.insert("k", first);
    first->release();
    // Replacing a key's value releases the old value, whose only owner was the map, so "first" is
    // freed.
    m.insert("k", second);
    second->release();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    EXPECT_EQ(m.at("k"), second);
    EXPECT_EQ(m.at("missing"), nullptr);
    m.insert("k", second); // same value again: count unchanged
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(m.size(), 1);
}

TEST_F(ContainerTest, MapEraseClearCopyAndDestructionRelease)
{
    auto* a = make("a");
    auto* b = make("b");
    {
        Map<int, TrackedRef*> m;
        m.insert(1, a);
        m.insert(2, b);
        m.insert(3, b);
        auto keysOfB = m.keys(b);
        // keys gives no set order, so the result is sorted before comparing.
        std::sort(keysOfB.begin(), keysOfB.end());
        EXPECT_EQ(keysOfB, (std::vector<int>{2, 3}));
        // erase returns how many entries it removed, which is 0 for an absent key.
        EXPECT_EQ(m.erase(3), 1u);
        EXPECT_EQ(m.erase(3), 0u);
        EXPECT_EQ(b->getReferenceCount(), 2u);
        {
            // The copy retains each value, and its destruction releases them again.
            Map<int, TrackedRef*> copy(m);
            EXPECT_EQ(a->getReferenceCount(), 3u);
        }
        EXPECT_EQ(a->getReferenceCount(), 2u);
        m.erase(std::vector<int>{1});
        EXPECT_EQ(a->getReferenceCount(), 1u);
    }
    // Destroying m released b's remaining entry.
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

} // namespace
