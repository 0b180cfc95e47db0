/*
 * Tests the sprite frame cache. Each test writes a sprite sheet (a picture plus a property list
 * naming its frames) through SheetWriter into the fixture's resource folder, loads it through the
 * process-wide SpriteFrameCache, and compares the frames it finds by name with what the writer
 * placed. The tests cover list formats 0 to 3, pixel-to-point scaling, which list or alias wins a
 * shared name, when a list counts as loaded, batch and decode-ahead loading, failure logging, and
 * reference counts of frames and textures. Log output is captured with LogLines and counted by the
 * substring "SpriteFrameCache".
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/Plist.h"
#include "renderer/ImageDecodeAhead.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

#include "SheetTestSupport.h"

using namespace e2d;
using e2d_test::LogLines;
using e2d_test::SheetPicture;
using e2d_test::SheetWriter;
using e2d_test::solidPicture;

namespace {

/** A picture with a transparent margin: opaque `inner` box at (left, top) inside
 *  `width` × `height`. */
SheetPicture marginPicture(const std::string& name, int width, int height, int left, int top,
                           int innerWidth, int innerHeight)
{
    // Starts fully transparent, then sets all four channels of each pixel in the inner box to 255.
    // Rows are width*4 bytes apart, so with width 10, left 1 and top 2 the first opaque byte is at
    // (2*10+1)*4 = 84. The box must lie inside the picture; the index is not checked.
    SheetPicture picture = solidPicture(name, width, height, e2d_test::kClear);
    for (int y = top; y < top + innerHeight; ++y)
        for (int x = left; x < left + innerWidth; ++x)
            for (int c = 0; c < 4; ++c)
                picture.rgba[static_cast<size_t>((y * width + x) * 4 + c)] = 255;
    return picture;
}

// Compares each component within a few float ulps rather than exactly, and reports each mismatch
// on its own without stopping the test.
void expectRectEq(const Rect& actual, const Rect& expected)
{
    EXPECT_FLOAT_EQ(actual.origin.x, expected.origin.x);
    EXPECT_FLOAT_EQ(actual.origin.y, expected.origin.y);
    EXPECT_FLOAT_EQ(actual.size.width, expected.size.width);
    EXPECT_FLOAT_EQ(actual.size.height, expected.size.height);
}

class SpriteFrameCacheTest : public e2d_test::SheetFixture
{
protected:
    // Uses getInstance rather than peekInstance, so after the purge test has destroyed the cache
    // this returns a fresh, empty one.
    SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }

    /** A sheet of one frame `name` of `width` × `height`, written as `list` (format 2). */
    void writeOneFrame(const std::string& list, const std::string& name, int width, int height,
                       const std::string& image)
    {
        SheetWriter writer;
        writer.add(solidPicture(name, width, height));
        // Writes only the bare image name into the list as its texture file name. Without a '/',
        // find_last_of gives npos, which wraps to 0 when 1 is added, so the whole string is kept;
        // "loading/x.png" becomes "x.png".
        writeSheet(writer, list, image, 2, image.substr(image.find_last_of('/') + 1));
    }
};

TEST_F(SpriteFrameCacheTest, EveryFormatGivesPixelAndPointValues)
{
    // A content scale of 2 means every point value checked below is half its pixel value.
    director()->setContentScaleFactor(2.0f);
    for (int format = 0; format <= 3; ++format)
    {
        SCOPED_TRACE("format " + std::to_string(format));
        SheetWriter writer;
        writer.add(solidPicture("plain", 6, 4));
        writer.add(marginPicture("trimmed", 10, 8, 1, 2, 4, 3));
        // Only formats 2 and 3 can mark a frame as rotated, so the turned picture is added only
        // for those.
        const bool canRotate = format >= 2;
        if (canRotate)
        {
            SheetPicture turned = marginPicture("turned", 9, 7, 3, 1, 5, 2);
            turned.rotated = true;
            writer.add(turned);
        }
        // Each format gets its own list and image, so each iteration has its own texture key.
        const std::string list = "f" + std::to_string(format) + ".plist";
        writeSheet(writer, list, "f" + std::to_string(format) + ".png", format);
        cache()->addSpriteFramesWithFile(list);

        for (const e2d_test::PlacedFrame& placed : writer.placed())
        {
            SCOPED_TRACE(placed.name);
            SpriteFrame* frame = cache()->getSpriteFrameByName(placed.name + "");
            ASSERT_NE(frame, nullptr);
            // Pixel values must match what the writer recorded exactly; the point values that
            // follow are the same numbers halved.
            expectRectEq(frame->getRectInPixels(), placed.rect);
            EXPECT_EQ(frame->isRotated(), placed.rotated);
            EXPECT_EQ(frame->getOffsetInPixels(), placed.offset);
            EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(placed.originalSize));
            expectRectEq(frame->getRect(),
                         Rect(placed.rect.origin.x / 2, placed.rect.origin.y / 2,
                              placed.rect.size.width / 2, placed.rect.size.height / 2));
            EXPECT_EQ(frame->getOffset(), placed.offset * 0.5f);
            EXPECT_TRUE(frame->getOriginalSize().equals(placed.originalSize * 0.5f));
            // The texture is stored under the full resource path of the image, not under the bare
            // name the list carries.
            EXPECT_EQ(frame->getTexture(), textureCache()->getTextureForKey(
                                               resources.file("f" + std::to_string(format) + ".png")));
        }
        // The trimmed frames really are trimmed, with an offset.
        SpriteFrame* trimmed = cache()->getSpriteFrameByName("trimmed");
        // Worked check: the 10×8 picture has a 4×3 opaque box at (1, 2). The frame keeps only the
        // box, and its x offset is box centre 3 minus picture centre 5, giving -2. Its y offset is
        // picture centre 4 minus box centre 3.5, giving 0.5, so y grows upward.
        EXPECT_TRUE(trimmed->getRectInPixels().size.equals(Size(4, 3)));
        EXPECT_EQ(trimmed->getOffsetInPixels(), Vec2(-2, 0.5f));
        // Removal matters here because a name already in the cache keeps its first frame, so
        // without it the next format's frames of the same names would be ignored.
        cache()->removeSpriteFrameByName("plain");
        cache()->removeSpriteFrameByName("trimmed");
        cache()->removeSpriteFrameByName("turned");
    }
}

TEST_F(SpriteFrameCacheTest, PixelsBecomePointsByTheContentScale)
{
    director()->setContentScaleFactor(2.0f);
    // Pixels given here: rect (150,60,100,50), offset (4,-6) and original size 120×70. At scale 2
    // they read back as (75,30,50,25), (2,-3) and 60×35.
    SpriteFrame* frame = SpriteFrame::createWithTexture(nullptr, Rect(150, 60, 100, 50), true,
                                                        Vec2(4, -6), Size(120, 70));
    expectRectEq(frame->getRect(), Rect(75, 30, 50, 25));
    EXPECT_EQ(frame->getOffset(), Vec2(2, -3));
    EXPECT_TRUE(frame->getOriginalSize().equals(Size(60, 35)));
    EXPECT_TRUE(frame->isRotated());

    // A frame made from points keeps them and derives its pixels.
    SpriteFrame* fromPoints = SpriteFrame::createWithTexture(nullptr, Rect(75, 30, 50, 25));
    expectRectEq(fromPoints->getRectInPixels(), Rect(150, 60, 100, 50));
    EXPECT_TRUE(fromPoints->getOriginalSizeInPixels().equals(Size(100, 50)));
}

TEST_F(SpriteFrameCacheTest, FormatZeroTakesNumbersAsTextAndNegativeSidesMadePositive)
{
    SheetWriter writer;
    writer.add(solidPicture("a", 4, 4));
    // Edits the writer's list map before writing it by hand, so the format 0 fields can be given
    // as text or left out.
    ValueMap list = writer.list(0);
    ValueMap& frame = list["frames"].asValueMap()["a"].asValueMap();
    frame["x"] = Value("150");
    frame["y"] = Value("60.5");
    frame["width"] = Value("100");
    // Text that is not a number reads as 0, hence a rect height of 0.
    frame["height"] = Value("not a number");
    frame["offsetX"] = Value("-3");
    // A missing offsetY reads as 0.
    frame.erase("offsetY");
    // Negative original sizes become positive whether given as an integer (-20) or as text
    // ("-30").
    frame["originalWidth"] = Value(-20);
    frame["originalHeight"] = Value("-30");
    ASSERT_TRUE(SheetWriter::writeList(resources.file("zero.plist"), list));
    ASSERT_TRUE(SheetWriter::writeBytes(resources.file("zero.png"), writer.png()));

    cache()->addSpriteFramesWithFile("zero.plist");
    SpriteFrame* a = cache()->getSpriteFrameByName("a");
    ASSERT_NE(a, nullptr);
    expectRectEq(a->getRectInPixels(), Rect(150, 60.5f, 100, 0));
    EXPECT_EQ(a->getOffsetInPixels(), Vec2(-3, 0));
    EXPECT_TRUE(a->getOriginalSizeInPixels().equals(Size(20, 30)));
}

TEST_F(SpriteFrameCacheTest, FormatThreeTakesTheOriginOfTextureRectWithSpriteSize)
{
    SheetWriter writer;
    SheetPicture turned = solidPicture("turned", 6, 2);
    turned.rotated = true;
    writer.add(solidPicture("spacer", 3, 3));
    writer.add(turned);
    writeSheet(writer, "three.plist", "three.png", 3);
    // For a rotated frame, format 3 stores textureRect with the sides as laid out in the picture,
    // {2,6}. The frame takes only the origin (4,0) from it and its size 6×2 from the sprite size.
    const ValueMap list = writer.list(3);
    ASSERT_EQ(list.at("frames").asValueMap().at("turned").asValueMap().at("textureRect").asString(),
              "{{4,0},{2,6}}");

    cache()->addSpriteFramesWithFile("three.plist");
    SpriteFrame* frame = cache()->getSpriteFrameByName("turned");
    ASSERT_NE(frame, nullptr);
    expectRectEq(frame->getRectInPixels(), Rect(4, 0, 6, 2));
    EXPECT_TRUE(frame->isRotated());
}

TEST_F(SpriteFrameCacheTest, AListIsReadOnceUntilARemovalForgetsTheLoadedLists)
{
    writeOneFrame("sheet.plist", "a", 2, 2, "sheet.png");
    cache()->addSpriteFramesWithFile("sheet.plist");
    SpriteFrame* a = cache()->getSpriteFrameByName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("sheet.plist"));

    // Changed on disk: not seen while the list counts as loaded.
    writeOneFrame("sheet.plist", "b", 3, 3, "sheet.png");
    cache()->addSpriteFramesWithFile("sheet.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("b"), nullptr);

    // An empty name changes nothing; any other name, even an unknown one, forgets the lists.
    cache()->removeSpriteFrameByName("");
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("sheet.plist"));
    // Any non-empty name, even one with no frame, clears the record of loaded lists, so the next
    // add rereads the file.
    cache()->removeSpriteFrameByName("unknown");
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("sheet.plist"));
    cache()->addSpriteFramesWithFile("sheet.plist");
    EXPECT_NE(cache()->getSpriteFrameByName("b"), nullptr);
    // Rereading adds "b" but leaves the existing "a" frame object in place.
    EXPECT_EQ(cache()->getSpriteFrameByName("a"), a) << "cached frames stay";
}

TEST_F(SpriteFrameCacheTest, TheListLoadedFirstWins)
{
    writeOneFrame("one.plist", "shared", 2, 2, "one.png");
    writeOneFrame("two.plist", "shared", 5, 5, "two.png");
    cache()->addSpriteFramesWithFile("one.plist");
    cache()->addSpriteFramesWithFile("two.plist");
    SpriteFrame* shared = cache()->getSpriteFrameByName("shared");
    ASSERT_NE(shared, nullptr);
    // Both lists name "shared". The frame from the first list stays: 2×2 on one.png, not 5×5 on
    // two.png.
    EXPECT_TRUE(shared->getRectInPixels().size.equals(Size(2, 2)));
    EXPECT_EQ(shared->getTexture(), textureCache()->getTextureForKey(resources.file("one.png")));
}

TEST_F(SpriteFrameCacheTest, ListsLoadedTogetherEndAsIfLoadedOneAfterTheOther)
{
    writeOneFrame("one.plist", "shared", 2, 2, "one.png");
    writeOneFrame("two.plist", "two", 3, 3, "two.png");
    writeOneFrame("three.plist", "shared", 5, 5, "three.png");
    writeOneFrame("late.plist", "late", 4, 4, "late.png");
    // std::remove returns 0 on success. Deleting the image leaves late.plist readable but without
    // its picture.
    ASSERT_EQ(std::remove(resources.file("late.png").c_str()), 0);

    LogLines lines;
    // The batch includes a missing list, a list without its image and a repeated list, to show
    // that order and failures match loading the lists one at a time.
    cache()->addSpriteFramesWithFiles(
        {"one.plist", "missing.plist", "two.plist", "late.plist", "three.plist", "one.plist"});

    SpriteFrame* shared = cache()->getSpriteFrameByName("shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->getRectInPixels().size.equals(Size(2, 2))) << "the earlier list wins";
    EXPECT_EQ(shared->getTexture(), textureCache()->getTextureForKey(resources.file("one.png")));
    SpriteFrame* two = cache()->getSpriteFrameByName("two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getTexture(), textureCache()->getTextureForKey(resources.file("two.png")));
    for (const char* loaded : {"one.plist", "two.plist", "three.plist"})
        EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded(loaded)) << loaded;
    // A missing list and a list without its image add nothing and say so once each.
    EXPECT_EQ(cache()->getSpriteFrameByName("late"), nullptr);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("late.plist"));
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("missing.plist"));
    // Exactly two lines, one each for missing.plist and late.plist; the repeated one.plist logs
    // nothing.
    EXPECT_EQ(lines.countContaining("SpriteFrameCache"), 2) << lines.joined();
    // The count is three: one, two and three. three.png is loaded even though its only frame lost
    // the name to one.plist, and late has no image to load.
    EXPECT_EQ(textureCache()->getTextureCount(), 3u);
}

TEST_F(SpriteFrameCacheTest, ListsDecodedAheadAreAddedFromTheirDecodedPicturesAndSayNothingEarly)
{
    writeOneFrame("one.plist", "one", 2, 2, "one.png");
    writeOneFrame("two.plist", "two", 3, 3, "two.png");
    writeOneFrame("late.plist", "late", 4, 4, "late.png");
    ASSERT_EQ(std::remove(resources.file("late.png").c_str()), 0);

    LogLines lines;
    // Decoding ahead reads the lists and decodes their images but logs no failure yet. Failures
    // are reported when the lists are added.
    SpriteFrameCache::decodeAhead({"one.plist", "missing.plist", "two.plist", "late.plist"});
    EXPECT_EQ(lines.countContaining("SpriteFrameCache"), 0) << "a list that cannot be read is "
                                                               "told of when it is added";
    EXPECT_TRUE(ImageDecodeAhead::holds(resources.file("one.png")));
    EXPECT_TRUE(ImageDecodeAhead::holds(resources.file("two.png")));

    cache()->addSpriteFramesWithFiles({"one.plist", "missing.plist", "two.plist", "late.plist"});
    for (const char* name : {"one", "two"})
    {
        SpriteFrame* frame = cache()->getSpriteFrameByName(name);
        ASSERT_NE(frame, nullptr) << name;
        EXPECT_EQ(frame->getTexture(),
                  textureCache()->getTextureForKey(resources.file(std::string(name) + ".png")));
    }
    // Adding the lists consumes the decoded pictures, so the decode-ahead store no longer holds
    // them.
    EXPECT_FALSE(ImageDecodeAhead::holds(resources.file("one.png"))) << "taken, not kept";
    EXPECT_FALSE(ImageDecodeAhead::holds(resources.file("two.png")));
    EXPECT_EQ(cache()->getSpriteFrameByName("late"), nullptr);
    // The two failures, missing.plist and late.plist, are logged only now, once each.
    EXPECT_EQ(lines.countContaining("SpriteFrameCache"), 2) << lines.joined();
    ImageDecodeAhead::discard();
}

TEST_F(SpriteFrameCacheTest, AliasesResolveAndTheLaterListsAliasWins)
{
    SheetWriter first;
    SheetPicture a = solidPicture("a", 2, 2);
    // "either" is claimed by both a and b; "first-only" is claimed here and again by c in the
    // second list.
    a.aliases = {"either", "first-only"};
    SheetPicture b = solidPicture("b", 3, 3);
    b.aliases = {"either"};
    first.add(a);
    first.add(b);
    writeSheet(first, "first.plist", "first.png", 3);

    SheetWriter second;
    SheetPicture c = solidPicture("c", 4, 4);
    c.aliases = {"first-only"};
    second.add(c);
    writeSheet(second, "second.plist", "second.png", 3);

    cache()->addSpriteFramesWithFile("first.plist");
    SpriteFrame* frameA = cache()->getSpriteFrameByName("a");
    SpriteFrame* frameB = cache()->getSpriteFrameByName("b");
    EXPECT_EQ(cache()->getSpriteFrameByName("first-only"), frameA);
    // Two aliases of one name in one list: frames go in byte order, so "b" is the later.
    EXPECT_EQ(cache()->getSpriteFrameByName("either"), frameB);

    cache()->addSpriteFramesWithFile("second.plist");
    SpriteFrame* frameC = cache()->getSpriteFrameByName("c");
    ASSERT_NE(frameC, nullptr);
    // For aliases the later list wins, the reverse of frame names, where the first loaded stays.
    EXPECT_EQ(cache()->getSpriteFrameByName("first-only"), frameC);

    // Removing through an alias removes the frame it names.
    cache()->removeSpriteFrameByName("either");
    EXPECT_EQ(cache()->getSpriteFrameByName("b"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("either"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("a"), frameA);
}

TEST_F(SpriteFrameCacheTest, TheImageIsFoundBesideTheList)
{
    struct Case
    {
        const char* list;
        const char* textureFileName;  // written into the list when not empty
        const char* image;            // where the image is written and looked for
    };
    // With no texture name, the image is the list's path with its extension replaced by .png, or
    // with .png appended when there is none. A dot in a folder name ("a.b/") is not taken as an
    // extension. A given texture name is looked up in the list's own folder.
    const Case cases[] = {
        {"loading/main_gameimage_loading.plist", "", "loading/main_gameimage_loading.png"},
        {"loading/other_loading.plist", "picture.png", "loading/picture.png"},
        {"a.b/sheet.plist", "", "a.b/sheet.png"},
        {"a.b/sheet", "", "a.b/sheet.png"},
        {"plain", "", "plain.png"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        const std::string frameName = "frame" + std::to_string(n++);
        SheetWriter writer;
        writer.add(solidPicture(frameName, 2, 2));
        writeSheet(writer, c.list, c.image, 2, c.textureFileName);
        cache()->addSpriteFramesWithFile(c.list);
        SpriteFrame* frame = cache()->getSpriteFrameByName(frameName);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getTexture(), textureCache()->getTextureForKey(resources.file(c.image)));
        EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded(c.list));
    }
}

TEST_F(SpriteFrameCacheTest, AnImageProvidedAfterAFailedLoadIsTakenNextTime)
{
    SheetWriter writer;
    writer.add(solidPicture("late", 2, 2));
    // Format 1 with no texture name written, and no image on disk yet, so the first add fails on
    // the missing picture.
    ASSERT_TRUE(SheetWriter::writeList(resources.file("late.plist"), writer.list(1)));
    {
        LogLines lines;
        cache()->addSpriteFramesWithFile("late.plist");
        EXPECT_EQ(lines.countContaining("SpriteFrameCache"), 1) << lines.joined();
    }
    EXPECT_EQ(cache()->getSpriteFrameByName("late"), nullptr);
    // A failed load is not recorded as loaded, which is what lets the second add below read the
    // list again.
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("late.plist"));

    ASSERT_TRUE(SheetWriter::writeBytes(resources.file("late.png"), writer.png()));
    cache()->addSpriteFramesWithFile("late.plist");
    EXPECT_NE(cache()->getSpriteFrameByName("late"), nullptr);
}

TEST_F(SpriteFrameCacheTest, BrokenListsAddNothingWithOneLogLine)
{
    SheetWriter writer;
    writer.add(solidPicture("x", 2, 2));
    ASSERT_TRUE(SheetWriter::writeBytes(resources.file("image.png"), writer.png()));

    struct Case
    {
        const char* name;
        std::string bytes;  // empty: no file
    };
    // Builds the XML of a valid format 2 list pointing at image.png, after applying one breaking
    // change.
    auto listText = [&](const std::function<void(ValueMap&)>& change) {
        ValueMap list = writer.list(2, "image.png");
        change(list);
        return plist::writeXml(Value(list));
    };
    // The failures covered are: no file, text that is not a plist, no frames key, frames that is
    // not a map, and a format outside 0..3.
    const std::vector<Case> cases = {
        {"missing.plist", ""},
        {"garbage.plist", "this is no property list"},
        {"noframes.plist", listText([](ValueMap& l) { l.erase("frames"); })},
        {"framesnotamap.plist", listText([](ValueMap& l) { l["frames"] = Value("x"); })},
        {"format4.plist",
         listText([](ValueMap& l) { l["metadata"].asValueMap()["format"] = Value(4); })},
        {"formatminus1.plist",
         listText([](ValueMap& l) { l["metadata"].asValueMap()["format"] = Value(-1); })},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty byte string means no file is written, giving the missing-file case.
        if (!c.bytes.empty())
        {
            ASSERT_TRUE(SheetWriter::writeBytes(resources.file(c.name),
                                                e2d_test::Bytes(c.bytes.begin(), c.bytes.end())));
        }
        LogLines lines;
        cache()->addSpriteFramesWithFile(c.name);
        EXPECT_EQ(lines.countContaining("SpriteFrameCache"), 1) << lines.joined();
        EXPECT_EQ(cache()->getSpriteFrameByName("x"), nullptr);
        // A refused list is not recorded as loaded, so a later add would try it again.
        EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(c.name));
    }

    // Handed over directly, a broken list is refused the same way.
    LogLines lines;
    // An empty map given with a valid texture is refused with one log line, like a broken file.
    cache()->addSpriteFramesWithDictionary(ValueMap(), textureCache()->addImage("image.png"));
    EXPECT_EQ(lines.countContaining("SpriteFrameCache"), 1);
}

TEST_F(SpriteFrameCacheTest, AFormatThreeEntryWithoutAliasesHasNone)
{
    SheetWriter writer;
    SheetPicture a = solidPicture("a", 2, 2);
    a.aliases = {"alias"};
    writer.add(a);
    ValueMap list = writer.list(3);
    // Dropping the aliases key of a format 3 entry leaves the frame loadable with no alias and no
    // log line.
    list["frames"].asValueMap()["a"].asValueMap().erase("aliases");
    ASSERT_TRUE(SheetWriter::writeList(resources.file("noalias.plist"), list));
    ASSERT_TRUE(SheetWriter::writeBytes(resources.file("noalias.png"), writer.png()));
    LogLines lines;
    cache()->addSpriteFramesWithFile("noalias.plist");
    EXPECT_NE(cache()->getSpriteFrameByName("a"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("alias"), nullptr);
    EXPECT_EQ(lines.countContaining("SpriteFrameCache"), 0);
}

TEST_F(SpriteFrameCacheTest, AddSpriteFrameReplacesAndLookupsOfUnknownNamesFindNothing)
{
    SpriteFrame* first = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1));
    SpriteFrame* second = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 2, 2));
    cache()->addSpriteFrame(first, "f");
    // Two references: one from creation and one taken by the cache.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    cache()->addSpriteFrame(second, "f");
    // Replacing the name releases the first frame, dropping it back to its creation reference
    // alone.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(cache()->getSpriteFrameByName("f"), second);
    EXPECT_EQ(cache()->getSpriteFrameByName("g"), nullptr);
    // Neither an unknown name nor an empty one finds a frame.
    EXPECT_EQ(cache()->getSpriteFrameByName(""), nullptr);
}

TEST_F(SpriteFrameCacheTest, ClonesShareTheTextureAndAFileNameFrameLooksItsTextureUpEachTime)
{
    SheetWriter writer;
    writer.add(solidPicture("x", 2, 2));
    ASSERT_TRUE(SheetWriter::writeBytes(resources.file("lazy.png"), writer.png()));

    Texture2D* texture = textureCache()->addImage("lazy.png");
    ASSERT_NE(texture, nullptr);
    // The texture's count while only the texture cache holds it; the later checks are relative to
    // this.
    const unsigned int cacheOnly = texture->getReferenceCount();
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(1, 0, 1, 2), true,
                                                        Vec2(0.5f, 0), Size(3, 2));
    SpriteFrame* copy = frame->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, frame);
    EXPECT_EQ(copy->getTexture(), texture);
    // The frame and its clone each hold one reference to the same texture, hence two above the
    // cache's.
    EXPECT_EQ(texture->getReferenceCount(), cacheOnly + 2);
    expectRectEq(copy->getRectInPixels(), frame->getRectInPixels());
    EXPECT_TRUE(copy->isRotated());
    EXPECT_EQ(copy->getOffsetInPixels(), frame->getOffsetInPixels());
    EXPECT_TRUE(copy->getOriginalSizeInPixels().equals(frame->getOriginalSizeInPixels()));

    // By file name: the cache's texture is answered but not held.
    SpriteFrame* lazy = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1));
    // A frame set up by file name finds its texture through the texture cache on each call and
    // holds no reference, so the count stays unchanged, and its clone likewise.
    lazy->initWithTextureFilename("lazy.png", Rect(0, 0, 1, 1), false, Vec2::ZERO, Size(1, 1));
    EXPECT_EQ(lazy->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), cacheOnly + 2);
    SpriteFrame* lazyCopy = lazy->clone();
    EXPECT_EQ(lazyCopy->getTextureFilename(), "lazy.png");
    EXPECT_EQ(lazyCopy->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), cacheOnly + 2);

    SpriteFrame* nothing = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1));
    // A frame with neither texture nor file name answers a null texture.
    EXPECT_EQ(nothing->getTexture(), nullptr);
}

TEST_F(SpriteFrameCacheTest, ThePurgeDestroysBothCachesAndTheNextOnesStartEmpty)
{
    writeOneFrame("sheet.plist", "a", 2, 2, "sheet.png");
    cache()->addSpriteFramesWithFile("sheet.plist");
    Vector<SpriteFrame*> frames;
    frames.pushBack(cache()->getSpriteFrameByName("a"));
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames, 0.1f),
                                                "walk");

    // Ending the director and running one main loop purges both caches, so peekInstance finds
    // neither.
    director()->end();
    director()->mainLoop();
    EXPECT_EQ(SpriteFrameCache::peekInstance(), nullptr);
    EXPECT_EQ(AnimationCache::peekInstance(), nullptr);

    // After the view is attached again, getInstance makes new caches with no frames, no loaded
    // lists and no animations.
    attachView();
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("a"), nullptr);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("sheet.plist"));
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);

    // Neither destroy makes an instance.
    SpriteFrameCache::destroyInstance();
    AnimationCache::destroyInstance();
    // Destroying again when no instance exists does nothing and does not create one.
    SpriteFrameCache::destroyInstance();
    AnimationCache::destroyInstance();
    EXPECT_EQ(SpriteFrameCache::peekInstance(), nullptr);
    EXPECT_EQ(AnimationCache::peekInstance(), nullptr);
}

} // namespace
