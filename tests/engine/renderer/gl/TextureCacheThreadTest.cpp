/*
 * Exercises TextureCache's background loading and ImageDecodeAhead's decode-ahead from the test's
 * frame thread. In each test the frame thread queues work and alters the texture map between
 * frames with stepFrames. It then calls waitForQuit and keeps stepping frames so that finished
 * results reach their callbacks or the map. The first two tests check that every addImageAsync
 * request gets exactly one callback, with null for files that fail, and that the async ref count
 * returns to zero. The third checks that decoded-ahead pictures are consumed once by addImages or
 * addImage, that they give the texture a plain load gives, and that discard drops the rest.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/TextureTestSupport.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "renderer/ImageDecodeAhead.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"

using namespace e2d;
using e2d_test::Bytes;
using e2d_test::Held;

namespace {

// Also run under ThreadSanitizer: the frame thread changes the map and takes results while the
// loader looks at both and decodes.
class TextureCacheThreadTest : public e2d_test::TextureFixture
{
};

TEST_F(TextureCacheThreadTest, ManyRequestsWhileTheMapChangesEachGetOneCallback)
{
    e2d_test::TempDir dir;
    FileUtils::getInstance()->setSearchPaths({dir.path()});
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i)
    {
        // Eight readable PNGs, t0 to t7, each of a different width from 16 to 23 pixels, so they
        // sit at indices 0 to 7 of names.
        names.push_back("t" + std::to_string(i) + ".png");
        const Bytes png = e2d_test::writePng(16 + i, 8, 4, e2d_test::gradientPixels(16 + i, 8, 4));
        e2d_test::writeFile(dir.file(names.back()), std::string(png.begin(), png.end()));
    }
    // missing.png is listed but never written, and junk.png holds text, so indices 8 and 9 are the
    // two files expected to give a null texture.
    names.push_back("missing.png");
    e2d_test::writeFile(dir.file("junk.png"), "not an image");
    names.push_back("junk.png");
    director()->startAnimation();

    Held<TextureCache> cache(new TextureCache());
    std::map<int, int> callbacks;
    std::map<int, Texture2D*> received;
    int requests = 0;
    for (int round = 0; round < 12; ++round)
    {
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            // Each round queues all ten names in order, so id % names.size() recovers the file: id
            // 23 is round 2, file 3, t3.png.
            const int id = requests++;
            // The maps are captured by reference and are read only after waitForQuit and the frame
            // loop below have let every callback run.
            cache->addImageAsync(names[i], [&, id](Texture2D* texture) {
                ++callbacks[id];
                received[id] = texture;
            });
        }
        // The frame thread changes the map while the loader looks at it.
        switch (round % 4)
        {
        case 0:
            // This runs on rounds 0, 4 and 8, and round % 8 keeps the index among the readable
            // files, giving t0, t4 and t0.
            cache->addImage(names[static_cast<std::size_t>(round) % 8]);
            break;
        case 1:
            cache->removeUnusedTextures();
            break;
        case 2:
            cache->removeTextureForKey(names[1]);
            break;
        default:
            cache->removeAllTextures();
            break;
        }
        stepFrames(3);
    }
    // After waitForQuit, results that are already made can still be waiting for a frame. Stepping
    // until the ref count reaches zero delivers them, and the bound of 4 x requests frames (480
    // here) turns a stuck count into a failure instead of a hang.
    cache->waitForQuit();
    for (int frame = 0; frame < 4 * requests && cache->getAsyncRefCount() > 0; ++frame)
        stepFrames(1);

    EXPECT_EQ(cache->getAsyncRefCount(), 0);
    // One map entry per id shows that every request was answered, and the loop below checks that
    // none was answered twice.
    ASSERT_EQ(callbacks.size(), static_cast<std::size_t>(requests));
    for (const auto& [id, count] : callbacks)
    {
        EXPECT_EQ(count, 1) << "request " << id;
        const std::size_t file = static_cast<std::size_t>(id) % names.size();
        EXPECT_EQ(received[id] == nullptr, file >= 8) << "request " << id << " for " << names[file];
    }
}

TEST_F(TextureCacheThreadTest, WaitForQuitWhileTheLoaderSleepsOrWorks)
{
    e2d_test::TempDir dir;
    FileUtils::getInstance()->setSearchPaths({dir.path()});
    const Bytes png = e2d_test::writePng(32, 32, 4, e2d_test::gradientPixels(32, 32, 4));
    e2d_test::writeFile(dir.file("a.png"), std::string(png.begin(), png.end()));
    director()->startAnimation();
    for (int i = 0; i < 20; ++i)
    {
        Held<TextureCache> cache(new TextureCache());
        int calls = 0;
        // Sometimes the loader is still decoding, sometimes already asleep.
        for (int j = 0; j < i % 3; ++j)
            cache->addImageAsync("a.png", [&](Texture2D*) { ++calls; });
        // With i % 3 queued requests (0, 1 or 2), waitForQuit is reached with the loader idle or
        // mid-decode, and the four frames after it must still deliver each callback.
        cache->waitForQuit();
        stepFrames(4);
        EXPECT_EQ(calls, i % 3);
        EXPECT_EQ(cache->getAsyncRefCount(), 0);
    }
}

// Pictures decoded ahead by worker threads, then taken by the frame thread (also run under
// ThreadSanitizer).
TEST_F(TextureCacheThreadTest, PicturesDecodedAheadAreTakenOnceAndGiveWhatADecodeHereGives)
{
    e2d_test::TempDir dir;
    FileUtils::getInstance()->setSearchPaths({dir.path()});
    const auto writeImage = [&dir](const std::string& name, int width, int height) {
        const Bytes png = e2d_test::writePng(width, height, 4, e2d_test::gradientPixels(width, height, 4));
        e2d_test::writeFile(dir.file(name), std::string(png.begin(), png.end()));
    };
    // Of different sizes, so that the decodings end in another order than they start.
    writeImage("big.png", 512, 256);
    writeImage("small.png", 8, 4);
    writeImage("mid.png", 64, 64);
    writeImage("later.png", 16, 16);
    writeImage("alone.png", 16, 8);
    e2d_test::writeFile(dir.file("junk.png"), "not an image");
    director()->startAnimation();

    // The second start call adds later.png while the first batch may still be running. small.png
    // is listed twice, and junk.png and missing.png cannot decode.
    ImageDecodeAhead::start({dir.file("big.png"), dir.file("small.png"), dir.file("junk.png"),
                             dir.file("missing.png"), dir.file("mid.png"), dir.file("small.png")});
    ImageDecodeAhead::start({dir.file("later.png")});
    for (const char* name : {"big.png", "small.png", "junk.png", "missing.png", "mid.png", "later.png"})
        EXPECT_TRUE(ImageDecodeAhead::holds(dir.file(name))) << name;
    // holds is read right after start, so it is true for queued, failing and unreadable paths
    // alike, and false for a path that was never started.
    EXPECT_FALSE(ImageDecodeAhead::holds(dir.file("alone.png")));

    Held<TextureCache> cache(new TextureCache());
    const std::vector<Texture2D*> textures = cache->addImages(
        {"big.png", "small.png", "junk.png", "missing.png", "alone.png", "later.png", "big.png"});
    ASSERT_EQ(textures.size(), 7u);
    EXPECT_EQ(textures[2], nullptr) << "a picture that does not decode ahead gives no texture";
    EXPECT_EQ(textures[3], nullptr);
    // Both big.png entries resolve to a single texture pointer.
    EXPECT_EQ(textures[0], textures[6]);
    // One texture a file, made once, held by the map alone.
    EXPECT_EQ(cache->getTextureCount(), 4u);
    // junk.png is no longer held either, so a failed decode is consumed by the lookup just as a
    // good one is.
    for (const char* name : {"big.png", "small.png", "junk.png", "later.png"})
        EXPECT_FALSE(ImageDecodeAhead::holds(dir.file(name))) << name << " is taken once";
    // The single-file load takes its picture too.
    Texture2D* mid = cache->addImage("mid.png");
    EXPECT_FALSE(ImageDecodeAhead::holds(dir.file("mid.png")));

    Held<TextureCache> plain(new TextureCache());
    for (const char* name : {"big.png", "small.png", "later.png", "alone.png", "mid.png"})
    {
        SCOPED_TRACE(name);
        // Each texture built from a decoded-ahead picture is compared with one that a separate
        // cache decodes itself. alone.png, which was never started, is included as well.
        expectSameTexture(cache->getTextureForKey(name), plain->addImage(name));
    }
    EXPECT_EQ(cache->getTextureForKey("mid.png"), mid);

    // What is never taken is dropped, whether it was decoded or not.
    ImageDecodeAhead::start({dir.file("big.png"), dir.file("mid.png")});
    // discard runs straight after start, so either picture may still be undecoded when it is
    // dropped.
    ImageDecodeAhead::discard();
    EXPECT_FALSE(ImageDecodeAhead::holds(dir.file("big.png")));
    EXPECT_FALSE(ImageDecodeAhead::holds(dir.file("mid.png")));
    plain->waitForQuit();
    cache->waitForQuit();
}

} // namespace
