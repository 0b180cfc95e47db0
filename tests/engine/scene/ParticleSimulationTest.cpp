/*
 * Tests drive ParticleSystemQuad from property lists that the fixture writes, using fixed-step
 * updates. They check emission rate, duration, room limits, the order of random draws, gravity and
 * radius motion, position types, and how a system's lifetime ties to the scene tree. ProbeSystem
 * subclasses the quad system to report its own destruction through a flag the caller owns, and to
 * read back quad centres and widths. SetUp seeds rand so emitter draws repeat from run to run, and
 * tests that compare exact draws reseed around addParticle. probe writes a list and then loads it,
 * so each system comes from its own file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/AutoreleasePool.h"
#include "scene/Node.h"

#include "ParticleTestSupport.h"

using namespace e2d;
using e2d_test::gravityList;
using e2d_test::radiusList;

namespace {

/** The spread the emitter draws: one rand() per value. */
float nextR()
{
    // rand() times a fixed reciprocal, doubled and shifted down by one. A value r from here stands
    // for the emitter's base + variance × r in the expectations below.
    return static_cast<float>(2.0 * (static_cast<double>(std::rand()) * (1.0 / 2147483648.0)) -
                              1.0);
}

/** A system whose deaths are observable and whose quads can be written directly. */
class ProbeSystem : public ParticleSystemQuad
{
public:
    // The flag pointer is set before initWithFile, so a failed load, deleted at once, still
    // reports through it. On success the system is autoreleased, so the caller must parent or
    // retain it to keep it past the pool's next clear.
    static ProbeSystem* create(const std::string& list, bool* destroyed = nullptr)
    {
        auto* system = new ProbeSystem();
        system->_destroyed = destroyed;
        if (!system->initWithFile(list))
        {
            delete system;
            return nullptr;
        }
        system->autorelease();
        return system;
    }
    // Sets the caller's flag, which must outlive the system. Tests read it to see exactly when the
    // last reference went away.
    ~ProbeSystem() override
    {
        if (_destroyed)
            *_destroyed = true;
    }

    /** Quad i's centre. */
    Vec2 centre(int i) const
    {
        const V3F_C4B_T2F_Quad& q = getQuads()[i];
        // Midpoint of the bottom-left and top-right corners. i must be below the live particle
        // count for the quad to hold this frame's data.
        return Vec2((q.bl.vertices.x + q.tr.vertices.x) / 2,
                    (q.bl.vertices.y + q.tr.vertices.y) / 2);
    }
    // Width along x of quad i, compared against particle sizes in the tests.
    float side(int i) const { return getQuads()[i].tr.vertices.x - getQuads()[i].bl.vertices.x; }

private:
    // Null unless the caller asked to observe destruction.
    bool* _destroyed = nullptr;
};

class ParticleSimulationTest : public e2d_test::ParticleFixture
{
protected:
    void SetUp() override
    {
        ParticleFixture::SetUp();
        // Fixed seed so emissions repeat between runs; draw-order tests reseed with their own
        // value just before the call they check.
        std::srand(1234);
    }

    ProbeSystem* probe(const std::string& name, const ValueMap& list, bool* destroyed = nullptr)
    {
        // Writes the list under the resource folder and loads it by that name. The result may be
        // null, which tests assert before use.
        writeList(name, list);
        return ProbeSystem::create(name, destroyed);
    }
};

TEST_F(ParticleSimulationTest, EmitsTotalOverLifePerSecondAndNeverMore)
{
    // Total 100 over a 2 s life gives 100 / 2 = 50 a second, so 60 frames (1 s) leave about 50
    // alive. Once the first particles die at 2 s, births and deaths balance near the cap of 100.
    ProbeSystem* system = probe("steady.plist", gravityList(100, 2.0f, -1.0f));
    ASSERT_NE(system, nullptr);
    run(system, 60);
    EXPECT_NEAR(system->getParticleCount(), 50, 1) << "50 a second";
    int most = 0;
    for (int i = 0; i < 600; ++i)
    {
        system->update(1.0f / 60.0f);
        most = std::max(most, system->getParticleCount());
        // The room never grows past the total, even with a whole frame's emission pending.
        ASSERT_LE(system->getParticleCount(), 100);
    }
    EXPECT_GE(most, 98);
    EXPECT_TRUE(system->isActive()) << "duration −1 emits for ever";
    // Live particles fill the array from slot 0 with no gaps, so the next free index equals the
    // count.
    EXPECT_EQ(system->getParticleIndex(), system->getParticleCount());
}

TEST_F(ParticleSimulationTest, ADurationStopsEmittingAndTheLastDiesALifeLater)
{
    ProbeSystem* system = probe("burst.plist", gravityList(100, 2.0f, 0.5f));
    ASSERT_NE(system, nullptr);
    // 29 frames are 0.483 s, short of the 0.5 s duration. Three more pass it, emission stops, and
    // elapsed reads exactly 0.5 rather than 0.533.
    run(system, 29);
    EXPECT_TRUE(system->isActive());
    run(system, 3);
    EXPECT_FALSE(system->isActive());
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.5f);
    const int emitted = system->getParticleCount();
    // 0.5 s at 50 a second.
    EXPECT_NEAR(emitted, 25, 1);
    // Time is now about 1.53 s, under the 2 s life of even the first particle, so the count holds
    // still.
    run(system, 60);
    EXPECT_EQ(system->getParticleCount(), emitted) << "no new particle, none dead yet";
    // The last particle was born near 0.5 s with a 2 s life, so some survive at 2.43 s and none at
    // 2.53 s.
    run(system, 54); // 2.43 s
    EXPECT_GT(system->getParticleCount(), 0);
    run(system, 6); // 2.53 s
    EXPECT_EQ(system->getParticleCount(), 0);

    // Reset restarts emission and zeroes elapsed, so a finished system can run again.
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.0f);
    run(system, 30);
    EXPECT_GT(system->getParticleCount(), 0);
}

TEST_F(ParticleSimulationTest, AFullSystemSavesNoEmissionTimeForWhenRoomOpens)
{
    // Ten a second (100 over 10 s) into room for three: full after 0.3 s, then full for
    // seconds. When all three die at once, the room fills again at the rate, one at a time,
    // not with a burst of the time spent full.
    ProbeSystem* system = probe("full.plist", gravityList(100, 10.0f, -1.0f));
    ASSERT_NE(system, nullptr);
    // Room shrinks to three after loading; the rate stays 100 / 10 = 10 a second.
    system->setTotalParticles(3);
    run(system, 60);
    ASSERT_EQ(system->getParticleCount(), 3);
    run(system, 240);
    ASSERT_EQ(system->getParticleCount(), 3);

    // After reset, the next update removes all three live particles, and 1/60 s at ten a second is
    // too short for a birth.
    system->resetSystem();
    run(system, 1);
    ASSERT_EQ(system->getParticleCount(), 0) << "all died";
    // Seven frames after reset are 0.117 s, which at ten a second is one particle. A backlog saved
    // from the four seconds spent full would instead have filled all three slots.
    std::vector<int> counts;
    for (int i = 0; i < 6; ++i)
    {
        system->update(1.0f / 60.0f);
        counts.push_back(system->getParticleCount());
    }
    EXPECT_LE(counts.front(), 1);
    EXPECT_EQ(counts.back(), 1) << "one per tenth of a second";
}

TEST_F(ParticleSimulationTest, ARateOfZeroEmitsNothingAndKeepsTheElapsedTime)
{
    // Zero total over a 2 s life gives a rate of 0 / 2 = 0.
    ProbeSystem* system = probe("none.plist", gravityList(0, 2.0f, 1.0f));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getEmissionRate(), 0.0f);
    run(system, 120);
    EXPECT_EQ(system->getParticleCount(), 0);
    // With no emission the elapsed clock does not advance, so the 1 s duration never runs out and
    // the system stays active.
    EXPECT_EQ(system->getElapsed(), 0.0f);
    EXPECT_TRUE(system->isActive());
}

TEST_F(ParticleSimulationTest, EveryStartValueTakesOneRandomDrawInOrder)
{
    // Every variance is nonzero so every start value takes its draw. The indices below fix the
    // order: life 0, position x and y 1–2, start colour channels 3–6, end colour 7–10, start size
    // 11, end size 12, start spin 13, end spin 14, angle 15, speed 16, radial 17 and tangential
    // acceleration 18.
    ValueMap list = gravityList(1, 2.0f, -1.0f);
    list["particleLifespanVariance"] = Value(0.5);
    list["sourcePositionVariancex"] = Value(30.0);
    list["sourcePositionVariancey"] = Value(20.0);
    list["startColorRed"] = Value(0.5);
    list["startColorVarianceRed"] = Value(0.25);
    list["finishColorRed"] = Value(0.2);
    list["finishColorVarianceRed"] = Value(0.1);
    list["startParticleSizeVariance"] = Value(4.0);
    list["finishParticleSize"] = Value(20.0);
    list["finishParticleSizeVariance"] = Value(4.0);
    list["rotationStartVariance"] = Value(30.0);
    list["rotationEnd"] = Value(90.0);
    list["rotationEndVariance"] = Value(30.0);
    list["angleVariance"] = Value(10.0);
    list["speed"] = Value(100.0);
    list["speedVariance"] = Value(10.0);
    list["radialAcceleration"] = Value(5.0);
    list["radialAccelVariance"] = Value(1.0);
    list["tangentialAcceleration"] = Value(7.0);
    list["tangentialAccelVariance"] = Value(2.0);
    ProbeSystem* system = probe("drawn.plist", list);
    ASSERT_NE(system, nullptr);

    // Twenty values are recorded from seed 99, then the seed is reset. If addParticle takes
    // nineteen draws, the next draw after it equals the twentieth recorded value.
    std::srand(99);
    std::vector<float> r;
    for (int i = 0; i < 20; ++i)
        r.push_back(nextR());
    std::srand(99);
    ASSERT_TRUE(system->addParticle());
    EXPECT_FLOAT_EQ(nextR(), r[19]) << "nineteen draws, no more";

    const ParticleSystem::Particle& p = system->getParticles()[0];
    // Life is 2 plus 0.5 times the first draw; each delta below is the change spread over this
    // life.
    const float ttl = 2.0f + 0.5f * r[0];
    EXPECT_FLOAT_EQ(p.timeToLive, ttl);
    EXPECT_FLOAT_EQ(p.pos.x, 30.0f * r[1]);
    EXPECT_FLOAT_EQ(p.pos.y, 20.0f * r[2]);
    const float startRed = 0.5f + 0.25f * r[3];
    const float endRed = 0.2f + 0.1f * r[7];
    EXPECT_FLOAT_EQ(p.color.r, startRed);
    EXPECT_FLOAT_EQ(p.color.g, 1.0f) << "clamped to 1";
    EXPECT_FLOAT_EQ(p.deltaColor.r, (endRed - startRed) / ttl);
    const float startSize = 10.0f + 4.0f * r[11];
    EXPECT_FLOAT_EQ(p.size, startSize);
    EXPECT_FLOAT_EQ(p.deltaSize, ((20.0f + 4.0f * r[12]) - startSize) / ttl);
    const float startSpin = 30.0f * r[13];
    EXPECT_FLOAT_EQ(p.rotation, startSpin);
    EXPECT_FLOAT_EQ(p.deltaRotation, ((90.0f + 30.0f * r[14]) - startSpin) / ttl);
    // Degrees are turned to radians by pi/180; the base of 90 points the direction straight up.
    const float a = (90.0f + 10.0f * r[15]) * 0.017453292f;
    const float speed = 100.0f + 10.0f * r[16];
    // Gravity mode stores the start velocity as the angle's unit vector times the drawn speed.
    EXPECT_FLOAT_EQ(p.modeA.dir.x, std::cos(a) * speed);
    EXPECT_FLOAT_EQ(p.modeA.dir.y, std::sin(a) * speed);
    EXPECT_FLOAT_EQ(p.modeA.radialAccel, 5.0f + 1.0f * r[17]);
    EXPECT_FLOAT_EQ(p.modeA.tangentialAccel, 7.0f + 2.0f * r[18]);
}

TEST_F(ParticleSimulationTest, EndSizeMinusOneKeepsTheStartSizeAndDrawsNoValueForIt)
{
    ValueMap list = gravityList(1, 2.0f, -1.0f);
    list["startParticleSizeVariance"] = Value(4.0);
    list["finishParticleSize"] = Value(-1.0);
    list["finishParticleSizeVariance"] = Value(4.0);
    ProbeSystem* system = probe("keep.plist", list);
    ASSERT_NE(system, nullptr);
    // Nineteen values from seed 5. With the end size's draw skipped the particle takes eighteen,
    // so the next draw is the nineteenth recorded value.
    std::srand(5);
    std::vector<float> r;
    for (int i = 0; i < 19; ++i)
        r.push_back(nextR());
    std::srand(5);
    system->addParticle();
    EXPECT_FLOAT_EQ(nextR(), r[18]) << "one draw fewer";
    const float size = system->getParticles()[0].size;
    // The start size still uses index 11, since its draw comes before the skipped one.
    EXPECT_FLOAT_EQ(size, 10.0f + 4.0f * r[11]);
    // Half a second later the size is unchanged, because the size delta is zero.
    run(system, 30);
    EXPECT_FLOAT_EQ(system->getParticles()[0].size, size);
}

TEST_F(ParticleSimulationTest, RadiusModeCirclesAndMinusOneKeepsTheRadius)
{
    for (float endRadius : {20.0f, -1.0f})
    {
        SCOPED_TRACE(endRadius);
        ValueMap list = radiusList(1, 2.0f, -1.0f);
        // minRadius is the end radius. With 20 the radius grows from 10 over the 2 s life, so
        // after 1 s it is 15; with -1 it stays at 10.
        list["minRadius"] = Value(endRadius);
        list["angle"] = Value(0.0);
        ProbeSystem* system = probe("ring.plist", list);
        ASSERT_NE(system, nullptr);
        // Grouped keeps positions in the node's own frame, so pos can be compared directly.
        system->setPositionType(ParticleSystem::PositionType::GROUPED);
        system->addParticle();
        system->update(1.0f);
        const ParticleSystem::Particle& p = system->getParticles()[0];
        const float radius = endRadius < 0 ? 10.0f : 15.0f; // 10 → 20 over 2 s
        EXPECT_FLOAT_EQ(p.modeB.radius, radius);
        EXPECT_NEAR(p.modeB.angle, 1.5707963f, 1e-5) << "90 degrees a second";
        // Radius mode places the particle at minus cosine and minus sine of its angle times the
        // radius. At pi/2 that puts x near 0 and y at -radius.
        EXPECT_NEAR(p.pos.x, -std::cos(p.modeB.angle) * radius, 1e-4);
        EXPECT_NEAR(p.pos.y, -radius, 1e-4);
    }
}

TEST_F(ParticleSimulationTest, AFlippedListMirrorsGravityMovesAndRadiusPositions)
{
    for (int flip : {1, -1})
    {
        SCOPED_TRACE(flip);
        ValueMap gravity = gravityList(1, 5.0f, -1.0f);
        // At 45° and 100 a second, 0.5 s moves each axis 100 × 0.5 × cos 45° ≈ 35.36. With flip -1
        // both coordinates are expected negated.
        gravity["angle"] = Value(45.0);
        gravity["speed"] = Value(100.0);
        gravity["yCoordFlipped"] = Value(flip);
        ProbeSystem* falling = probe("fall.plist", gravity);
        falling->setPositionType(ParticleSystem::PositionType::GROUPED);
        falling->addParticle();
        falling->update(0.5f);
        const Vec2 pos = falling->getParticles()[0].pos;
        EXPECT_NEAR(pos.x, 35.355339f * static_cast<float>(flip), 1e-3);
        EXPECT_NEAR(pos.y, 35.355339f * static_cast<float>(flip), 1e-3);

        // No rotation and a kept radius of 10 at 45° put the particle at about -7.07 on each axis;
        // the flip negates only y.
        ValueMap ring = radiusList(1, 5.0f, -1.0f);
        ring["angle"] = Value(45.0);
        ring["rotatePerSecond"] = Value(0.0);
        ring["minRadius"] = Value(-1.0);
        ring["yCoordFlipped"] = Value(flip);
        ProbeSystem* circling = probe("circle.plist", ring);
        circling->setPositionType(ParticleSystem::PositionType::GROUPED);
        circling->addParticle();
        circling->update(0.5f);
        const Vec2 at = circling->getParticles()[0].pos;
        EXPECT_NEAR(at.x, -7.0710678f, 1e-4) << "x is never mirrored";
        EXPECT_NEAR(at.y, -7.0710678f * static_cast<float>(flip), 1e-4);
    }
}

TEST_F(ParticleSimulationTest, ADeadParticleIsReplacedByTheLastWhichMovesInTheSameFrame)
{
    ProbeSystem* system = probe("swap.plist", gravityList(3, 1.0f, -1.0f));
    ASSERT_NE(system, nullptr);
    // Rate zero so only the three hand-added particles exist. Each one takes the life and sizes
    // set just before its addParticle.
    system->setEmissionRate(0.0f);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    const float lives[] = {1.0f, 0.01f, 1.0f};
    const float sizes[] = {10.0f, 20.0f, 30.0f};
    for (int i = 0; i < 3; ++i)
    {
        system->setLife(lives[i]);
        system->setStartSize(sizes[i]);
        system->setEndSize(sizes[i]);
        system->addParticle();
    }
    // In 0.02 s the middle particle's 0.01 s life ends. The last particle moves into slot 1 and is
    // updated in the same pass, so its life reads 1 − 0.02 = 0.98.
    system->update(0.02f);
    EXPECT_EQ(system->getParticleCount(), 2);
    EXPECT_EQ(system->getParticleIndex(), 2);
    EXPECT_FLOAT_EQ(system->getParticles()[1].size, 30.0f) << "the last took the dead one's slot";
    EXPECT_FLOAT_EQ(system->getParticles()[1].timeToLive, 0.98f) << "and was updated once";
    EXPECT_FLOAT_EQ(system->side(1), 30.0f) << "its quad was written in the same frame";
    EXPECT_FLOAT_EQ(system->side(0), 10.0f);
}

// One position type, with the quad centres expected after the emitter moves and after its parent
// moves.
struct MoveCase
{
    ParticleSystem::PositionType type;
    const char* name;
    Vec2 afterNodeMove;   // the quad's centre, in the node's space
    Vec2 afterParentMove; // the same after the parent moved too
};

TEST_F(ParticleSimulationTest, FreeRelativeAndGroupedParticlesAnswerMovesDifferently)
{
    // The emitter starts at (100,100) under a parent at (10,10). Free leaves particles where they
    // were in the world, so moving the node 50 right shifts the centre to (-50,0), and moving the
    // parent 30 up shifts it to (-50,-30). Relative ignores the node's own move but follows the
    // parent, and grouped follows both.
    const MoveCase cases[] = {
        {ParticleSystem::PositionType::FREE, "free", Vec2(-50, 0), Vec2(-50, -30)},
        {ParticleSystem::PositionType::RELATIVE, "relative", Vec2(-50, 0), Vec2(-50, 0)},
        {ParticleSystem::PositionType::GROUPED, "grouped", Vec2(0, 0), Vec2(0, 0)},
    };
    for (const MoveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        parent->setPosition(10.0f, 10.0f);
        ProbeSystem* system = probe("still.plist", gravityList(1, 10.0f, -1.0f));
        ASSERT_NE(system, nullptr);
        system->setEmissionRate(0.0f);
        system->setPositionType(c.type);
        system->setPosition(100.0f, 100.0f);
        parent->addChild(system);
        system->addParticle();
        // A zero-length update writes quads without moving particles, so only the position-type
        // correction changes the centres.
        system->update(0.0f);
        EXPECT_EQ(system->centre(0), Vec2::ZERO);

        system->setPosition(150.0f, 100.0f);
        system->update(0.0f);
        EXPECT_EQ(system->centre(0), c.afterNodeMove) << "the emitter moved";

        parent->setPosition(10.0f, 40.0f);
        system->update(0.0f);
        EXPECT_EQ(system->centre(0), c.afterParentMove) << "its parent moved";
    }
}

TEST_F(ParticleSimulationTest, AFinishedSystemHeldOnlyByItsParentLeavesAndIsFreedAfterTheFrame)
{
    bool destroyed = false;
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    scene->addChild(parent);
    {
        // A 0.1 s duration and a 0.1 s life with auto-remove make the system leave its parent once
        // the last particle dies. After the block, the parent's child list is what holds it.
        ProbeSystem* system = probe("short.plist", gravityList(10, 0.1f, 0.1f), &destroyed);
        ASSERT_NE(system, nullptr);
        system->setAutoRemoveOnFinish(true);
        // Tag 406 is how the test finds the child again.
        parent->addChild(system, 406, 406);
    }
    show(scene);
    EXPECT_NE(parent->getChildByTag(406), nullptr) << "still emitting";
    EXPECT_FALSE(destroyed);
    stepFrames(30);
    EXPECT_EQ(parent->getChildByTag(406), nullptr) << "it removed itself";
    EXPECT_TRUE(destroyed) << "and was freed once the frame ended";
}

TEST_F(ParticleSimulationTest, ASystemThatRemovesItselfLivesThroughItsOwnUpdate)
{
    // Held by its parent alone: the update that takes it out of the tree must not free it
    // while the update is still running; the frame's end does.
    bool destroyed = false;
    Node* parent = Node::create();
    // The test holds the parent so the pool clears below cannot free it.
    parent->retain();
    ProbeSystem* system = probe("gone.plist", gravityList(10, 0.1f, 0.1f), &destroyed);
    ASSERT_NE(system, nullptr);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    // Drops the creation-time autorelease references, leaving the parent as the system's only
    // holder.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_FALSE(destroyed);

    // A hang guard: the system finishes within half a second.
    for (int i = 0; i < 600 && system->getParent(); ++i)
        system->update(1.0f / 60.0f);
    EXPECT_EQ(parent->getChildrenCount(), 0) << "it removed itself";
    EXPECT_FALSE(destroyed) << "not freed inside its update";
    EXPECT_EQ(system->getParticleCount(), 0);
    // The removal left the system's last reference in the pool, so clearing the pool now destroys
    // it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(destroyed) << "freed with the frame's autoreleased objects";
    parent->release();
}

TEST_F(ParticleSimulationTest, TheSystemUpdatesOnlyWhileRunning)
{
    ProbeSystem* system = probe("idle.plist", gravityList(100, 2.0f, -1.0f));
    Scene* scene = Scene::create();
    scene->addChild(system);
    show(scene);
    stepFrames(30);
    const int emitted = system->getParticleCount();
    EXPECT_GT(emitted, 10);
    // Retained so removal does not free it. The count must then stay fixed, because frames step
    // only the running scene's nodes.
    system->retain();
    system->removeFromParent();
    stepFrames(30);
    EXPECT_EQ(system->getParticleCount(), emitted) << "no update outside the running scene";
    system->release();
}

} // namespace
