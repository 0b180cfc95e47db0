/*
 * Tests CDBufferManager, which maps file paths to dense integer buffer ids in a CDSoundEngine, and
 * the engine's asynchronous buffer loading on a worker thread. The fixture supplies the engine, a
 * temporary directory and short generated effect files. CompletionCount listens for the
 * batch-completion notification, and ProgressEngine records the load progress at the start of each
 * worker load. The later tests check several things: completion is posted once per batch, progress
 * rises in equal steps to 1, destroying the engine joins its worker, and the buffer table can grow
 * while the frame thread reads it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "SoundEngineFixture.h"
#include "audio/CDBufferLoadRequest.h"
#include "audio/CDBufferManager.h"
#include "audio/CDSoundEngine.h"
#include "audio/NotificationCenter.h"

using namespace e2d::audio;
using namespace e2d_test;

namespace {

/** Counts the completions of asynchronous loads, on whatever thread they come. */
class CompletionCount
{
public:
    CompletionCount()
    {
        // The observer stays registered for the instance's whole lifetime and is removed in the
        // destructor. The count is atomic because the notification may arrive on the loader
        // thread.
        NotificationCenter::getInstance().addObserver(this, kCDN_AsynchLoadComplete,
                                                      [this](const std::string&, e2d::Ref* object) {
                                                          EXPECT_EQ(object, nullptr);
                                                          ++_count;
                                                      });
    }
    ~CompletionCount() { NotificationCenter::getInstance().removeObserver(this); }
    int count() const { return _count.load(); }

private:
    std::atomic<int> _count{0};
};

/** Notes the progress at the start of every load. */
class ProgressEngine : public CDSoundEngine
{
public:
    // Waits for the worker before mutex and progress are destroyed, because a running load calls
    // this class's loadBuffer, which locks one and appends to the other.
    ~ProgressEngine() override { waitForAsynchronousLoads(); }

    // Records the progress value before each load, then loads through the base engine. The lock is
    // there because the worker appends while the test thread reads the vector later.
    bool loadBuffer(int soundId, const std::string& filePath) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            progress.push_back(asynchLoadProgress());
        }
        return CDSoundEngine::loadBuffer(soundId, filePath);
    }

    std::mutex mutex;
    std::vector<float> progress;
};

class CDBufferManagerTest : public SoundEngineFixture
{
protected:
    // Every effect file in these tests lasts 0.05 seconds.
    std::string file(const std::string& name) { return effectFile(name, 0.05); }
};

TEST_F(CDBufferManagerTest, IdsAreDenseAndTheLastFreedIsReusedFirst)
{
    CDBufferManager manager(engine);
    EXPECT_EQ(manager.bufferForFile(file("A.wav"), true), 0);
    EXPECT_EQ(manager.bufferForFile(file("B.wav"), true), 1);
    EXPECT_EQ(manager.bufferForFile(file("C.wav"), true), 2);
    EXPECT_EQ(manager.bufferForFile(file("A.wav"), true), 0) << "a loaded path keeps its id";
    EXPECT_EQ(manager.bufferForFile(file("A.wav"), false), 0);

    // Freed ids are reused, the last freed first. After B (1) and then A (0) are released, the
    // next loads get 0, then 1, and only then a new id, 3, above the highest used, 2. Releasing A
    // twice or releasing a never-loaded path is harmless.
    manager.releaseBufferForFile(file("B.wav"));
    EXPECT_EQ(engine->bufferState(1), CD_BS_EMPTY);
    manager.releaseBufferForFile(file("A.wav"));
    manager.releaseBufferForFile(file("A.wav"));
    manager.releaseBufferForFile(dir.file("never.wav"));
    EXPECT_EQ(manager.bufferForFile(file("A.wav"), false), -1);
    EXPECT_EQ(manager.bufferForFile(file("D.wav"), true), 0);
    EXPECT_EQ(manager.bufferForFile(file("E.wav"), true), 1);
    EXPECT_EQ(manager.bufferForFile(file("F.wav"), true), 3);
    EXPECT_TRUE(engine->validateBufferId(0));
    EXPECT_TRUE(engine->validateBufferId(1));
}

TEST_F(CDBufferManagerTest, AFailedLoadKeepsNoIdAndCreateFalseChangesNothing)
{
    CDBufferManager manager(engine);
    EXPECT_EQ(manager.bufferForFile(file("A.wav"), false), -1);
    // With create false nothing is reserved, so the next id stays 0. A failed load with create
    // true advances nextBufferId to 1 but gives its id back, so A still gets 0.
    EXPECT_EQ(manager.nextBufferId(), 0);
    EXPECT_EQ(manager.bufferForFile(dir.file("missing.wav"), true), -1);
    EXPECT_EQ(manager.nextBufferId(), 1);
    EXPECT_EQ(manager.bufferForFile(dir.file("missing.wav"), false), -1);
    EXPECT_EQ(manager.bufferForFile(file("A.wav"), true), 0) << "the failed file's id is free";
    EXPECT_EQ(manager.bufferForFile(file("B.wav"), true), 1);
}

TEST_F(CDBufferManagerTest, PathsAreComparedAsExactStrings)
{
    CDBufferManager manager(engine);
    const std::string path = file("A.wav");
    // Names the same file through a different string; it gets a second id.
    const std::string sameFile = dir.path() + "/./A.wav";
    EXPECT_EQ(manager.bufferForFile(path, true), 0);
    EXPECT_EQ(manager.bufferForFile(sameFile, true), 1);
}

TEST_F(CDBufferManagerTest, AnAsynchronousLoadMovesProgressInEqualStepsAndCompletesOnce)
{
    // Swaps the fixture's engine for a ProgressEngine so that the rest of the test loads through
    // the override.
    engine->release();
    ProgressEngine* progressEngine = new ProgressEngine();
    engine = progressEngine;
    CompletionCount completions;

    std::vector<CDBufferLoadRequest*> requests;
    for (int i = 0; i < 4; ++i)
        requests.push_back(
            CDBufferLoadRequest::create(i, file("async" + std::to_string(i) + ".wav")));
    // Starting a batch replaces the 0.5 set here. Four requests give 0, 0.25, 0.5 and 0.75 at the
    // start of each load, and 1.0 once the batch ends.
    engine->setAsynchLoadProgress(0.5f);
    engine->loadBuffersAsynchronously(requests);
    // The pool is drained while the worker may still be loading; the loads must complete
    // regardless.
    drainAutoreleasePool();
    ASSERT_TRUE(waitFor([&completions] { return completions.count() > 0; }));
    // Joins the worker before the count is checked, so a second completion could not still be on
    // its way.
    engine->waitForAsynchronousLoads();

    EXPECT_EQ(completions.count(), 1);
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    const std::vector<float> expected = {0.0f, 0.25f, 0.5f, 0.75f};
    ASSERT_EQ(progressEngine->progress.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(progressEngine->progress[i], expected[i], 1e-6) << i;
        EXPECT_TRUE(engine->validateBufferId(static_cast<int>(i))) << i;
    }
}

TEST_F(CDBufferManagerTest, AnEmptyAsynchronousListEndsAtOneWithOneCompletion)
{
    CompletionCount completions;
    engine->setAsynchLoadProgress(0.5f);
    // An empty batch still posts its single completion and sets progress to 1.
    engine->loadBuffersAsynchronously({});
    engine->waitForAsynchronousLoads();
    EXPECT_EQ(completions.count(), 1);
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
}

TEST_F(CDBufferManagerTest, FailedAsynchronousLoadsShowInTheBufferStates)
{
    CompletionCount completions;
    engine->loadBuffersAsynchronously({CDBufferLoadRequest::create(0, dir.file("missing.wav")),
                                       CDBufferLoadRequest::create(1, file("A.wav"))});
    engine->waitForAsynchronousLoads();
    EXPECT_EQ(completions.count(), 1);
    // A missing file marks only its own record as failed; the other request in the same batch
    // still loads.
    EXPECT_EQ(engine->bufferState(0), CD_BS_FAILED);
    EXPECT_EQ(engine->bufferState(1), CD_BS_LOADED);
}

// Destroying the engine while a worker loads joins the worker first: the completion has been
// posted by the time the destruction returns, and nothing touches the engine afterwards.
TEST_F(CDBufferManagerTest, DestroyingTheEngineDuringALoadJoinsTheWorker)
{
    CompletionCount completions;
    std::vector<CDBufferLoadRequest*> requests;
    for (int i = 0; i < 4; ++i)
        requests.push_back(CDBufferLoadRequest::create(
            i, effectFile("slow" + std::to_string(i) + ".mp3", 2.0, ToneFile::Mp3)));
    engine->loadBuffersAsynchronously(requests);
    engine->release();
    engine = nullptr;
    EXPECT_EQ(completions.count(), 1);
}

// Workers may grow the table while the frame thread plays and queries it without a lock.
TEST_F(CDBufferManagerTest, PlaysAndQueriesRunWhileAWorkerGrowsTheTable)
{
    loadEffect(0, 0.05);
    std::vector<CDBufferLoadRequest*> requests;
    const std::string path = file("grow.wav");
    // Requests ids 64, 80, ..., 240, twelve of them, all past the 64 starting records, so the
    // table grows while the loop below plays and probes it. The last id, 240, needs a table of 256
    // = 64 + 16 * 12.
    for (int id = 64; id < 64 + 16 * 12; id += 16)
        requests.push_back(CDBufferLoadRequest::create(id, path));
    engine->loadBuffersAsynchronously(requests);
    drainAutoreleasePool();
    // Until progress reaches 1, each pass plays sound 0 and probes ids from 60 up in steps of 7
    // against the current total, with no synchronisation with the worker.
    while (engine->asynchLoadProgress() < 1.0f)
    {
        const unsigned int id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
        EXPECT_NE(id, CDResultMuted);
        for (int probe = 60; probe < engine->bufferTotal(); probe += 7)
            engine->validateBufferId(probe);
    }
    engine->waitForAsynchronousLoads();
    EXPECT_EQ(engine->bufferTotal(), 64 + 16 * 12);
    for (int id = 64; id < 64 + 16 * 12; id += 16)
        EXPECT_TRUE(engine->validateBufferId(id)) << id;
}

} // namespace
