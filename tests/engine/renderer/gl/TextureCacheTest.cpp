/*
 * Tests TextureCache, which turns image files or in-memory Images into shared textures under one
 * key each. Loading by file name resolves the name through the search paths, so several names of
 * one file give one entry. Removal, failed decodes and failed uploads leave nothing cached.
 * Asynchronous loading is handled by a loader thread that decodes; callbacks then run on director
 * frames through a scheduled `addImageAsyncCallBack`, and `waitForQuit` lets a test wait for the
 * loader to finish before stepping frames. The fixture writes PNG files into a temporary folder
 * put on the search path, starts the frame pump and gives each test its own cache, which teardown
 * waits on before releasing it. The report tests check the text summary of sizes, including 64-bit
 * sums and the cap on line length.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "support/TextureTestSupport.h"
#include "foundation/base/AutoreleasePool.h"
#include "platform/Configuration.h"
#include "director/Director.h"
#include "foundation/time/Scheduler.h"
#include "foundation/io/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/FileHelpers.h"
#include "support/GLCallRecorder.h"
#include "support/ProcessMemory.h"
#include "support/TempDir.h"

using namespace e2d;
using e2d_test::Bytes;
using e2d_test::GLCallRecorder;
using e2d_test::Held;
using e2d_test::LogLines;

namespace {

/** Texture-cache tests: image files in a temporary folder on the search path, the frame pump
 *  running, and a cache of the test's own unless the director's is asked for. */
class TextureCacheTest : public e2d_test::TextureFixture
{
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The folder and its `images` subfolder are both searched, so a file written at
        // `images/a.png` is found as plain `a.png`.
        FileUtils::getInstance()->setSearchPaths({_dir.path(), _dir.file("images")});
        // Frames must run for `stepFrames` to deliver the asynchronous callbacks.
        director()->startAnimation();
        _cache.reset(new TextureCache());
    }
    void TearDown() override
    {
        // Waits for the loader before letting the cache go; the cache is null where a test has
        // already released it.
        if (_cache)
            _cache->waitForQuit();
        _cache.reset();
        TextureFixture::TearDown();
    }

    /** A 64 x 32 RGBA PNG at `name` below the folder; its full path. */
    std::string writeImage(const std::string& name, int width = 64, int height = 32)
    {
        // A gradient gives each pixel a distinct value, so a read-back can be compared exactly.
        const Bytes png = e2d_test::writePng(width, height, 4, e2d_test::gradientPixels(width, height, 4));
        const std::string path = _dir.file(name);
        e2d_test::writeFile(path, std::string(png.begin(), png.end()));
        return path;
    }

    // The selector the cache schedules while asynchronous requests are pending; tests check it is
    // unscheduled once they end.
    SEL_SCHEDULE handler() const { return E2D_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack); }

    e2d_test::TempDir _dir;
    Held<TextureCache> _cache;
};

// Synchronous loading

TEST_F(TextureCacheTest, TwoNamesOfOneFileShareOneEntry)
{
    ::mkdir(_dir.file("images").c_str(), 0700);
    // Written below `images`, so it can be reached by plain name, by folder-relative name and by
    // full path.
    const std::string fullPath = writeImage("images/a.png");
    Texture2D* byName = _cache->addImage("a.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(_cache->addImage("images/a.png"), byName);
    EXPECT_EQ(_cache->addImage(fullPath), byName);
    EXPECT_EQ(_cache->getTextureCount(), 1u);
    // The entry is keyed by the full path, and lookups by short name resolve to it.
    EXPECT_EQ(_cache->getTextureForKey(fullPath), byName);
    EXPECT_EQ(_cache->getTextureForKey("a.png"), byName);
    // A file loaded this way is not autoreleased: its reference count is 1.
    EXPECT_EQ(byName->getReferenceCount(), 1u) << "the map holds the only reference";
    EXPECT_EQ(byName->getPixelsWide(), 64);
    // The texture takes the default alpha format, or RGBA8888 when that default is AUTO.
    EXPECT_EQ(byName->getPixelFormat(), Texture2D::getDefaultAlphaPixelFormat() == Texture2D::PixelFormat::AUTO
                                            ? Texture2D::PixelFormat::RGBA8888
                                            : Texture2D::getDefaultAlphaPixelFormat());
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, NamesThatDoNotDecodeGiveNullAndCacheNothing)
{
    e2d_test::writeFile(_dir.file("junk.png"), "not an image");
    // An empty name, a missing file and a file that is not an image all give null and add no key.
    for (const char* name : {"", "missing.png", "junk.png"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(_cache->addImage(name), nullptr);
        EXPECT_EQ(_cache->getTextureForKey(name), nullptr);
    }
    EXPECT_EQ(_cache->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, UnusedTexturesGoAndHeldOnesStay)
{
    writeImage("held.png");
    writeImage("loose.png");
    Texture2D* held = _cache->addImage("held.png");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(_cache->addImage("loose.png"), nullptr);
    // Raises the count to 2, so the texture is no longer held by the map alone.
    held->retain(); // as a sprite would
    // Drops only textures whose count is 1, so `loose.png` goes and `held.png` stays.
    _cache->removeUnusedTextures();
    EXPECT_EQ(_cache->getTextureCount(), 1u);
    EXPECT_EQ(_cache->getTextureForKey("held.png"), held);
    EXPECT_EQ(_cache->getTextureForKey("loose.png"), nullptr);
    EXPECT_EQ(held->getReferenceCount(), 2u);
    held->release();
    _cache->removeUnusedTextures();
    EXPECT_EQ(_cache->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, RemovalByShortNameFindsTheFullPath)
{
    writeImage("a.png");
    writeImage("b.png");
    Texture2D* a = _cache->addImage("a.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(_cache->addImage("b.png"), nullptr);
    a->retain();
    // The short name resolves to the full-path key used when the texture was added.
    _cache->removeTextureForKey("a.png");
    EXPECT_EQ(_cache->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u) << "the cache let its reference go";
    a->release();
    // A key no longer in the map is ignored: `b.png` remains.
    _cache->removeTextureForKey("a.png"); // nothing left to remove
    EXPECT_EQ(_cache->getTextureCount(), 1u);
    ASSERT_NE(_cache->addImage("a.png"), nullptr);
    _cache->removeAllTextures();
    EXPECT_EQ(_cache->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, AnExistingKeyIgnoresTheImage)
{
    // 4 x 2 pixels at 4 bytes each make the 32 bytes; the second Image differs in size and
    // content.
    const Held<Image> first = e2d_test::rawImage(4, 2, Bytes(32, 10));
    const Held<Image> second = e2d_test::rawImage(8, 8, Bytes(256, 20));
    Texture2D* texture = _cache->addImage(first.get(), "/memory/key");
    ASSERT_NE(texture, nullptr);
    // Unlike loading from a file, a texture made from an Image is also autoreleased, so its count
    // is 2 until the pool is cleared.
    EXPECT_EQ(texture->getReferenceCount(), 2u) << "retained and autoreleased for the frame";
    // The existing key wins: the second Image is not used, as the unchanged width of 4 shows.
    EXPECT_EQ(_cache->addImage(second.get(), "/memory/key"), texture);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(_cache->getTextureForKey("/memory/key"), texture);
}

TEST_F(TextureCacheTest, ALargePictureDecodedOnAWorkerIsGoneOnceUploaded)
{
    // As at launch: decoded on a worker thread, uploaded and let go on this one.
    const int width = 1024;
    const int height = 600;
    const Bytes pixels = e2d_test::gradientPixels(width, height, 4);
    const Bytes png = e2d_test::writePng(width, height, 4, pixels);
    Image* image = nullptr;
    // The decode runs on another thread; join makes its result visible here before use.
    std::thread worker([&] {
        image = new Image();
        if (!image->initWithImageData(png.data(), ssize_t(png.size())))
        {
            image->release();
            image = nullptr;
        }
    });
    worker.join();
    ASSERT_NE(image, nullptr);
    // 1024 x 600 x 4 = 2457600 bytes of decoded pixels.
    const std::size_t length = std::size_t(image->getDataLen());

    Texture2D* texture = _cache->addImage(image, "/memory/large");
    ASSERT_NE(texture, nullptr);
    // Measured after the upload, while the Image still holds its pixels.
    const std::size_t uploaded = e2d_test::allocatedBytes();
    image->release();
    // The texture keeps no hold on the picture: its pixels go with the last reference.
    EXPECT_LE(e2d_test::allocatedBytes() + length, uploaded + 64 * 1024)
        << "the uploaded picture's pixels were kept";
    // The pixels reached the texture before the Image went.
    EXPECT_EQ(readTexture(texture), pixels);
}

TEST_F(TextureCacheTest, ATextureThatCannotBeMadeIsNeitherReturnedNorKept)
{
    writeImage("a.png");
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    const Held<Image> tooWide =
        e2d_test::rawImage(maxSize + 1, 1, Bytes(static_cast<std::size_t>(maxSize + 1) * 4, 1));
    ASSERT_NE(tooWide, nullptr);
    EXPECT_EQ(_cache->addImage(tooWide.get(), "wide"), nullptr);

    // The driver fails every upload.
    GLCallRecorder recorder;
    bool uploaded = false;
    // Each glTexImage2D call sets the flag, so the next glGetError reports out of memory once and
    // then clears it.
    recorder.calls().TexImage2D.onCall = [&](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum,
                                             GLenum, const void*) { uploaded = true; };
    recorder.calls().GetError.replacement = [&]() -> GLenum {
        const bool failed = uploaded;
        uploaded = false;
        return failed ? GL_OUT_OF_MEMORY : GL_NO_ERROR;
    };
    const Held<Image> image = e2d_test::rawImage(2, 2, Bytes(16, 1));
    EXPECT_EQ(_cache->addImage(image.get(), "memory"), nullptr);
    EXPECT_EQ(_cache->addImage("a.png"), nullptr);
    // Both the in-memory and the file request attempted an upload, and neither failure was cached.
    EXPECT_EQ(recorder.calls().TexImage2D.count, 2);
    EXPECT_EQ(_cache->getTextureCount(), 0u);
    EXPECT_EQ(_cache->getTextureForKey("memory"), nullptr);
}

TEST_F(TextureCacheTest, FilesLoadedTogetherGiveWhatLoadingOneAtATimeGives)
{
    // Of different sizes, so that the decodings end in another order than they start.
    writeImage("big.png", 512, 256);
    writeImage("small.png", 8, 4);
    writeImage("mid.png", 64, 64);
    e2d_test::writeFile(_dir.file("junk.png"), "not an image");
    Texture2D* cached = _cache->addImage("mid.png");
    ASSERT_NE(cached, nullptr);

    // Index 1 is missing, 3 is junk and 6 is empty; index 5 is the full path of index 0's file,
    // and index 4 is already cached.
    const std::vector<Texture2D*> textures = _cache->addImages(
        {"small.png", "missing.png", "big.png", "junk.png", "mid.png", _dir.file("small.png"), ""});
    ASSERT_EQ(textures.size(), 7u);
    for (size_t failed : {1u, 3u, 6u})
        EXPECT_EQ(textures[failed], nullptr) << failed;
    EXPECT_EQ(textures[4], cached) << "a cached file is not made again";
    EXPECT_EQ(textures[0], textures[5]) << "two names of one file are one texture";
    ASSERT_NE(textures[0], nullptr);
    ASSERT_NE(textures[2], nullptr);
    // Entries are `mid`, `small` and `big`: a failure adds nothing and a second name of a file
    // adds no entry.
    EXPECT_EQ(_cache->getTextureCount(), 3u);

    // The same textures, held by the map alone, as one file at a time makes them.
    Held<TextureCache> plain(new TextureCache());
    for (const char* name : {"small.png", "big.png"})
    {
        SCOPED_TRACE(name);
        expectSameTexture(_cache->getTextureForKey(name), plain->addImage(name));
    }
    // Waits for `plain`'s loader before `plain` is released.
    plain->waitForQuit();
}

// The report

TEST_F(TextureCacheTest, TheReportGivesEachTextureItsSize)
{
    writeImage("a.png");
    Texture2D* texture = _cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    char expected[1024];
    std::snprintf(expected, sizeof expected,
                  "\"%s\" rc=1 id=%u 64 x 32 @ 32 bpp => 8 KB\n"
                  "TextureCache dumpDebugInfo: 1 textures, for 8 KB (0.01 MB)\n",
                  _dir.file("a.png").c_str(), texture->getName());
    EXPECT_EQ(_cache->getCachedTextureInfo(), expected);
}

TEST(TextureCacheReportTest, SizesUse64BitArithmetic)
{
    std::vector<TextureCache::TextureInfoRow> rows(2);
    rows[0].key = "huge";
    rows[0].referenceCount = 3;
    rows[0].name = 7;
    rows[0].width = 16384;
    rows[0].height = 16384;
    rows[0].bitsPerPixel = 32;
    rows[1].key = "small";
    rows[1].referenceCount = 1;
    rows[1].name = 8;
    rows[1].width = 3;
    rows[1].height = 1;
    rows[1].bitsPerPixel = 24;
    // 16384 x 16384 x 32 bits is 2^33, too large for 32 bits; as bytes that is 1073741824, or
    // 1048576 KB = 1024.00 MB. The small row's 9 bytes round down to 0 KB.
    EXPECT_EQ(TextureCache::formatCachedTextureInfo(rows),
              "\"huge\" rc=3 id=7 16384 x 16384 @ 32 bpp => 1048576 KB\n"
              "\"small\" rc=1 id=8 3 x 1 @ 24 bpp => 0 KB\n"
              "TextureCache dumpDebugInfo: 2 textures, for 1048576 KB (1024.00 MB)\n");
    // An empty list still gives the summary line, with zeros.
    EXPECT_EQ(TextureCache::formatCachedTextureInfo({}),
              "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n");

    // A key longer than a report line is cut to the line's 4095 characters.
    std::vector<TextureCache::TextureInfoRow> longKey(1);
    longKey[0].key = std::string(5000, 'k');
    const std::string report = TextureCache::formatCachedTextureInfo(longKey);
    EXPECT_EQ(report.substr(0, 4095), "\"" + std::string(4094, 'k'));
    // The cut line also loses its newline, so the summary begins right at offset 4095.
    EXPECT_EQ(report.find("TextureCache dumpDebugInfo: 1 textures"), 4095u);
}

// Asynchronous loading

TEST_F(TextureCacheTest, OneFileAskedTwiceDecodesOnceAndCallsBackOnConsecutiveFrames)
{
    writeImage("a.png");
    std::vector<std::pair<Texture2D*, unsigned>> calls;
    const auto callback = [&](Texture2D* texture) {
        calls.emplace_back(texture, director()->getTotalFrames());
    };
    _cache->addImageAsync("a.png", callback);
    _cache->addImageAsync("a.png", callback);
    // Both requests are counted and the frame handler is scheduled before any frame runs.
    EXPECT_EQ(_cache->getAsyncRefCount(), 2);
    EXPECT_TRUE(director()->getScheduler()->isScheduled(handler(), _cache.get()));
    // The loader works through both requests, then stops.
    _cache->waitForQuit();
    EXPECT_TRUE(calls.empty()) << "callbacks run on frames only";

    stepFrames(5);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].first, nullptr);
    EXPECT_EQ(calls[1].first, calls[0].first);
    // Callbacks are handed out one per frame, in the order they were asked for.
    EXPECT_EQ(calls[1].second, calls[0].second + 1);
    // The two requests for one file led to a single decode.
    EXPECT_EQ(_cache->getDecodedImageCount(), 1);
    EXPECT_EQ(_cache->getTextureCount(), 1u);
    EXPECT_EQ(_cache->getTextureForKey("a.png"), calls[0].first);
    EXPECT_EQ(_cache->getAsyncRefCount(), 0);
    // Once every request has been handed out, the count is 0 and the handler is unscheduled.
    EXPECT_FALSE(director()->getScheduler()->isScheduled(handler(), _cache.get()));
}

TEST_F(TextureCacheTest, AFileDroppedFromTheMapBeforeItsCallbackIsLoadedAgain)
{
    writeImage("a.png");
    std::vector<Texture2D*> received;
    // The second request finds the first one's result and is not decoded; the first callback
    // empties the map before the second result is handed over.
    _cache->addImageAsync("a.png", [&](Texture2D* texture) {
        received.push_back(texture);
        // Empties the map between the two hand-overs.
        _cache->removeAllTextures();
    });
    _cache->addImageAsync("a.png", [&](Texture2D* texture) { received.push_back(texture); });
    _cache->waitForQuit();
    stepFrames(5);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_NE(received[0], nullptr);
    ASSERT_NE(received[1], nullptr);
    EXPECT_EQ(received[1]->getPixelsWide(), 64);
    // The decode count stays 1, so the second texture was made from the first decode rather than a
    // second one.
    EXPECT_EQ(_cache->getDecodedImageCount(), 1);
    // The re-made texture is put back in the map.
    EXPECT_EQ(_cache->getTextureForKey("a.png"), received[1]);
}

TEST_F(TextureCacheTest, ACachedFileCallsBackAtOnce)
{
    writeImage("a.png");
    Texture2D* texture = _cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    Texture2D* received = nullptr;
    _cache->addImageAsync("a.png", [&](Texture2D* t) { received = t; });
    // A cached key calls back before `addImageAsync` returns, with nothing queued or scheduled.
    EXPECT_EQ(received, texture);
    EXPECT_EQ(_cache->getAsyncRefCount(), 0);
    EXPECT_FALSE(director()->getScheduler()->isScheduled(handler(), _cache.get()));
}

TEST_F(TextureCacheTest, AFileThatFailsCallsBackWithNull)
{
    e2d_test::writeFile(_dir.file("junk.png"), "not an image");
    for (const char* name : {"junk.png", "missing.png"})
    {
        SCOPED_TRACE(name);
        int calls = 0;
        // A non-null sentinel, so a callback with null can be told apart from no callback.
        Texture2D* received = reinterpret_cast<Texture2D*>(1);
        _cache->addImageAsync(name, [&](Texture2D* texture) {
            ++calls;
            received = texture;
        });
        _cache->waitForQuit();
        stepFrames(3);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(received, nullptr);
        EXPECT_EQ(_cache->getAsyncRefCount(), 0);
        EXPECT_FALSE(director()->getScheduler()->isScheduled(handler(), _cache.get()));
    }
    EXPECT_EQ(_cache->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, ATextureThatCannotBeMadeCallsBackWithNull)
{
    writeImage("a.png");
    int calls = 0;
    Texture2D* received = reinterpret_cast<Texture2D*>(1);
    _cache->addImageAsync("a.png", [&](Texture2D* texture) {
        ++calls;
        received = texture;
    });
    _cache->waitForQuit();
    GLCallRecorder recorder;
    bool uploaded = false;
    recorder.calls().TexImage2D.onCall = [&](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum,
                                             GLenum, const void*) { uploaded = true; };
    recorder.calls().GetError.replacement = [&]() -> GLenum {
        // Unlike the earlier test, the flag is never cleared: every glGetError after an upload
        // reports out of memory.
        return uploaded ? GL_OUT_OF_MEMORY : GL_NO_ERROR;
    };
    stepFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, nullptr);
    EXPECT_EQ(_cache->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, UnboundCallbacksAreNotCalledButTheirRequestsEnd)
{
    writeImage("a.png");
    writeImage("b.png");
    writeImage("c.png");
    std::vector<std::string> called;
    for (const char* name : {"a.png", "b.png", "c.png"})
        _cache->addImageAsync(name, [&called, name](Texture2D*) { called.emplace_back(name); });
    _cache->waitForQuit();
    // Unbinding after the decode still ends the request and caches `b.png`; only its callback is
    // dropped.
    _cache->unbindImageAsync("b.png");
    stepFrames(5);
    EXPECT_EQ(called, (std::vector<std::string>{"a.png", "c.png"}));
    EXPECT_EQ(_cache->getTextureCount(), 3u);

    for (const char* name : {"d.png", "e.png"})
    {
        writeImage(name);
        _cache->addImageAsync(name, [&called, name](Texture2D*) { called.emplace_back(name); });
    }
    _cache->waitForQuit();
    // Drops every pending callback, but both textures are still made and cached, giving 5.
    _cache->unbindAllImageAsync();
    stepFrames(5);
    EXPECT_EQ(called.size(), 2u);
    EXPECT_EQ(_cache->getAsyncRefCount(), 0);
    EXPECT_EQ(_cache->getTextureCount(), 5u);
}

TEST_F(TextureCacheTest, WaitForQuitWithoutALoaderReturnsAtOnceAndLoadingStartsAgainAfter)
{
    _cache->waitForQuit();
    // Called again while no loader runs: it must return at once.
    _cache->waitForQuit();
    writeImage("a.png");
    Texture2D* received = nullptr;
    // A request after `waitForQuit` starts a loader again.
    _cache->addImageAsync("a.png", [&](Texture2D* texture) { received = texture; });
    _cache->waitForQuit();
    stepFrames(3);
    EXPECT_NE(received, nullptr);
}

TEST_F(TextureCacheTest, DestroyingTheCacheJoinsItsLoader)
{
    for (int i = 0; i < 8; ++i)
    {
        const std::string name = "f" + std::to_string(i) + ".png";
        writeImage(name);
        _cache->addImageAsync(name, [](Texture2D*) { ADD_FAILURE() << "no callback after destruction"; });
    }
    // Taken from the holder so that teardown does not wait on or release it a second time.
    TextureCache* cache = _cache.release();
    // The last reference goes while requests may still be pending; the destructor joins the
    // loader, and the frames that follow must run no callback.
    cache->release();
    stepFrames(3);
}

// The director's cache

TEST_F(TextureCacheTest, TheDirectorMakesACacheAndThePurgeLetsItGo)
{
    TextureCache* cache = director()->getTextureCache();
    ASSERT_NE(cache, nullptr);
    writeImage("a.png");
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    // The extra reference keeps the texture alive past the purge.
    texture->retain();
    // Requests still queued when the engine ends are worked through before the file layer goes.
    for (int i = 0; i < 16; ++i)
    {
        const std::string name = "f" + std::to_string(i) + ".png";
        writeImage(name, 256, 256);
        cache->addImageAsync(name, [](Texture2D*) { ADD_FAILURE() << "no callback after the purge"; });
    }
    // Ends the engine with 16 large requests still queued; no callback may run after the purge.
    director()->end();
    director()->mainLoop();
    // Nothing is left after the purge: the director is gone.
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // The count is 1 from the test's own retain, so the cache let its reference go.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();
    // Runs after the purge, which left no director instance, and before the fixture's teardown.
    attachView();
}

} // namespace
