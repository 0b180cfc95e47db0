/*
 * Tests a TextureAtlas, which holds a fixed-capacity array of quads on one texture. The tests
 * cover its edits, capacity changes, refused calls and drawing on both GL paths. Two readings tell
 * quads apart: `marks` reads each slot's top-left x back from memory, and `shows` reads one pixel
 * at the centre of each of six coloured squares in the framebuffer. The base fixture makes a 2 x 2
 * white texture for every atlas and releases it before the base fixture's teardown. The draw
 * subclass runs each test twice, once using vertex array objects and once forcing the plain path,
 * and skips the first run where VAOs are unsupported. Log lines and recorded GL calls show that a
 * refused edit logs exactly one line, draws nothing and leaves the atlas as it was.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "support/TextureTestSupport.h"
#include "platform/Configuration.h"
#include "director/Director.h"
#include "foundation/math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/BatchCommand.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "support/GLCallRecorder.h"

using namespace e2d;
using e2d_test::Bytes;
using e2d_test::GLCallRecorder;
using e2d_test::Held;
using e2d_test::LogLines;
using e2d_test::Rgba;

namespace {

/** A quad whose top-left x tells it apart (slots are checked by that mark). */
V3F_C4B_T2F_Quad marked(float mark)
{
    // The mark becomes the quad's x origin, which `marks` reads back from `tl.vertices.x`; a mark
    // of 0 looks the same as a zeroed slot.
    return e2d_test::rectQuad(mark, 0, 1, 1);
}

// Reads the first `count` slots straight from `getQuads()`, including slots past the quads in use,
// so zeroed or stale slots show up too; `count` must not exceed the capacity.
std::vector<float> marks(TextureAtlas* atlas, ssize_t count)
{
    std::vector<float> result;
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (ssize_t i = 0; i < count; ++i)
        result.push_back(quads[i].tl.vertices.x);
    return result;
}

// Every atlas made here is built on the same 2 x 2 white texture, so the `shows` checks see only
// the vertex colours.
class TextureAtlasTest : public e2d_test::TextureFixture
{
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        // If the base SetUp failed fatally, the fixture it should have prepared is not there, so
        // no texture is made.
        if (HasFatalFailure())
            return;
        // 16 bytes are 2 x 2 RGBA8888 pixels, all opaque white.
        const Bytes white(16, 255);
        _white.reset(new Texture2D());
        ASSERT_TRUE(_white->initWithData(white.data(), 16, Texture2D::PixelFormat::RGBA8888, 2, 2,
                                         Size()));
    }
    void TearDown() override
    {
        // The texture is let go before the base teardown runs, while what that fixture set up is
        // still in place.
        _white.reset();
        TextureFixture::TearDown();
    }

    // Uses EXPECT rather than ASSERT because ASSERT cannot return from a function that returns a
    // value; a failed init still hands back the atlas.
    Held<TextureAtlas> makeAtlas(ssize_t capacity)
    {
        Held<TextureAtlas> atlas(new TextureAtlas());
        EXPECT_TRUE(atlas->initWithTexture(_white.get(), capacity));
        return atlas;
    }

    /** Slot i is the 10 x 10 square at (10 + 20 i, 10) in colour i. */
    static V3F_C4B_T2F_Quad slot(int i)
    {
        // For example, slot 2 is the square from x 50 to 60 and y 10 to 20, whose centre (55, 15)
        // is the pixel `shows` samples.
        return e2d_test::rectQuad(10.0f + 20.0f * static_cast<float>(i), 10, 10, 10, colour(i));
    }
    static Color4B colour(int i)
    {
        // Six colours only, so `i` must be 0 to 5; callers with more quads use `i % 6`.
        static const Color4B colours[] = {{255, 0, 0, 255},   {0, 255, 0, 255}, {0, 0, 255, 255},
                                          {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
        return colours[i];
    }

    /** Which slots show their colour; every other slot must be clear. */
    ::testing::AssertionResult shows(const std::vector<int>& slots) const
    {
        // Checks all six slots, so a square that should be clear but was drawn also fails; it
        // reports the first mismatch it finds.
        for (int i = 0; i < 6; ++i)
        {
            const bool expected = std::find(slots.begin(), slots.end(), i) != slots.end();
            const Color4B c = colour(i);
            const Rgba want = expected ? Rgba{c.r, c.g, c.b, c.a} : Rgba{0, 0, 0, 0};
            const Rgba got = glPixel(15 + 20 * i, 15);
            if (got != want)
                return ::testing::AssertionFailure() << "slot " << i << " shows "
                                                     << e2d_test::describe(got) << ", expected "
                                                     << e2d_test::describe(want);
        }
        return ::testing::AssertionSuccess();
    }

    // Owned by the fixture and passed to every atlas that `makeAtlas` builds.
    Held<Texture2D> _white;
};

// Editing

TEST_F(TextureAtlasTest, EditsMoveQuadsAndCountThem)
{
    Held<TextureAtlas> atlas = makeAtlas(10);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_EQ(atlas->getCapacity(), 10);
    EXPECT_EQ(atlas->getTexture(), _white.get());

    // updateQuad at 5 of an empty atlas puts 6 quads in use.
    const V3F_C4B_T2F_Quad five = marked(5);
    // An update past the quads in use raises the total to index + 1 (here 5 + 1 = 6) and leaves
    // slots 0 to 4 zeroed.
    atlas->updateQuad(&five, 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    EXPECT_EQ(marks(atlas.get(), 6), (std::vector<float>{0, 0, 0, 0, 0, 5}));

    // insertQuad at 0 of 3 quads moves them to slots 1 to 3.
    atlas->removeAllQuads();
    for (int i = 0; i < 3; ++i)
    {
        const V3F_C4B_T2F_Quad quad = marked(static_cast<float>(i + 1));
        // Filling slots 0, 1 and 2 in order gives a total of 3 with marks 1, 2 and 3.
        atlas->updateQuad(&quad, i);
    }
    const V3F_C4B_T2F_Quad nine = marked(9);
    atlas->insertQuad(&nine, 0);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    // Slot 4 stays zero: the insert shifted only the three quads in use.
    EXPECT_EQ(marks(atlas.get(), 5), (std::vector<float>{9, 1, 2, 3, 0}));

    // Removing the last quad moves nothing.
    atlas->removeQuadAtIndex(3);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    // The removed quad's bytes stay in slot 3; only the count dropped.
    EXPECT_EQ(marks(atlas.get(), 4), (std::vector<float>{9, 1, 2, 3}));
    // Removing the first moves the rest down.
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_EQ(marks(atlas.get(), 2), (std::vector<float>{1, 2}));

    // Changes only the count, from 2 + 3 to 5; slots 2 to 4 keep whatever bytes they held.
    atlas->increaseTotalQuadsWith(3);
    EXPECT_EQ(atlas->getTotalQuads(), 5);
    char description[64];
    std::snprintf(description, sizeof description, "<TextureAtlas | totalQuads = 5>");
    EXPECT_EQ(atlas->getDescription(), description);
}

TEST_F(TextureAtlasTest, ResizingKeepsTheSurvivorsAndZeroesNewSlots)
{
    Held<TextureAtlas> atlas = makeAtlas(10);
    for (int i = 0; i < 7; ++i)
    {
        const V3F_C4B_T2F_Quad quad = marked(static_cast<float>(i + 1));
        atlas->updateQuad(&quad, i);
    }
    // Shrinking below the 7 quads in use drops marks 5 to 7 and clamps the total to the new
    // capacity of 4.
    ASSERT_TRUE(atlas->resizeCapacity(4));
    EXPECT_EQ(atlas->getCapacity(), 4);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(marks(atlas.get(), 4), (std::vector<float>{1, 2, 3, 4}));

    // Growing keeps the total at 4; the next loop checks that the six new slots are all-zero
    // bytes.
    ASSERT_TRUE(atlas->resizeCapacity(10));
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(marks(atlas.get(), 4), (std::vector<float>{1, 2, 3, 4}));
    const V3F_C4B_T2F_Quad zero{};
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(std::memcmp(&atlas->getQuads()[i], &zero, sizeof zero), 0) << "slot " << i;

    // A capacity of 0 is accepted and empties the atlas, and the atlas can still grow after it.
    ASSERT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(atlas->getCapacity(), 2);
}

TEST_F(TextureAtlasTest, EditsOutsideTheAtlasAreIgnoredWithALogLine)
{
    const V3F_C4B_T2F_Quad quad = marked(7);
    // Captureless lambdas convert to these function pointers, so one table can hold every refused
    // edit.
    struct Case
    {
        const char* name;
        void (*edit)(TextureAtlas*, const V3F_C4B_T2F_Quad*);
    };
    const Case cases[] = {
        {"updateQuad at -1", [](TextureAtlas* a, const V3F_C4B_T2F_Quad* q) { a->updateQuad(q, -1); }},
        {"updateQuad at the capacity",
         [](TextureAtlas* a, const V3F_C4B_T2F_Quad* q) { a->updateQuad(q, 4); }},
        {"updateQuad of null", [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->updateQuad(nullptr, 0); }},
        {"insertQuad past the quads in use",
         [](TextureAtlas* a, const V3F_C4B_T2F_Quad* q) { a->insertQuad(q, 3); }},
        {"insertQuad into a full atlas",
         [](TextureAtlas* a, const V3F_C4B_T2F_Quad* q) {
             // Raises the total from 2 to the capacity of 4 so that the insert meets a full atlas,
             // then lowers it back; the single log line expected below shows that these two count
             // changes log nothing.
             a->increaseTotalQuadsWith(2);
             a->insertQuad(q, 0);
             a->increaseTotalQuadsWith(-2);
         }},
        {"removeQuadAtIndex at the quads in use",
         [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->removeQuadAtIndex(2); }},
        {"removeQuadAtIndex at -1", [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->removeQuadAtIndex(-1); }},
        {"increaseTotalQuadsWith past the capacity",
         [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->increaseTotalQuadsWith(3); }},
        {"increaseTotalQuadsWith below 0",
         [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->increaseTotalQuadsWith(-3); }},
        {"drawNumberOfQuads past the capacity",
         [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->drawNumberOfQuads(2, 3); }},
        {"drawNumberOfQuads of -1", [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->drawNumberOfQuads(-1, 0); }},
        {"resizeCapacity to -1", [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->resizeCapacity(-1); }},
    };
    // Each case gets a fresh atlas of capacity 4 holding marks 1 and 2, so no case depends on an
    // earlier one.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Held<TextureAtlas> atlas = makeAtlas(4);
        const V3F_C4B_T2F_Quad one = marked(1);
        const V3F_C4B_T2F_Quad two = marked(2);
        atlas->updateQuad(&one, 0);
        atlas->updateQuad(&two, 1);
        LogLines log;
        GLCallRecorder recorder;
        c.edit(atlas.get(), &quad);
        // Exactly one line with this prefix per refusal, no glDrawElements, and count, capacity
        // and all four slots unchanged, including the zeroed slots 2 and 3.
        EXPECT_EQ(log.countContaining("TextureAtlas: "), 1) << log.joined();
        EXPECT_EQ(recorder.calls().DrawElements.count, 0);
        EXPECT_EQ(atlas->getTotalQuads(), 2);
        EXPECT_EQ(atlas->getCapacity(), 4);
        EXPECT_EQ(marks(atlas.get(), 4), (std::vector<float>{1, 2, 0, 0}));
    }
}

TEST_F(TextureAtlasTest, CapacityStopsWhereSixteenBitIndicesEnd)
{
    LogLines log;
    Held<TextureAtlas> tooLarge(new TextureAtlas());
    // One past the maximum fails, and the failed init leaves no texture set.
    EXPECT_FALSE(tooLarge->initWithTexture(_white.get(), TextureAtlas::MAX_CAPACITY + 1));
    EXPECT_EQ(tooLarge->getTexture(), nullptr);
    EXPECT_EQ(log.countContaining("capacity 16385 is outside 0 to 16384"), 1);

    Held<TextureAtlas> largest = makeAtlas(TextureAtlas::MAX_CAPACITY);
    // 16384 quads of 4 vertices each use vertex numbers 0 to 65535, the whole range of a 16-bit
    // index.
    EXPECT_EQ(largest->getCapacity(), 16384);
    // The last quad's last vertex is 65535.
    const V3F_C4B_T2F_Quad quad = marked(1);
    // Writing the last slot raises the total to the full 16384.
    largest->updateQuad(&quad, 16383);
    // Growing past the maximum is refused with the same message as the init, and the count and
    // capacity stay as they were.
    EXPECT_FALSE(largest->resizeCapacity(16385));
    EXPECT_EQ(largest->getCapacity(), 16384);
    EXPECT_EQ(largest->getTotalQuads(), 16384);
    EXPECT_EQ(log.countContaining("capacity 16385 is outside"), 2);
}

TEST_F(TextureAtlasTest, ASecondInitAndAResizeBeforeInitAreRefused)
{
    LogLines log;
    Held<TextureAtlas> fresh(new TextureAtlas());
    // Refused before any init: there is no quad storage, so the capacity stays 0 and `getQuads`
    // stays null.
    EXPECT_FALSE(fresh->resizeCapacity(8));
    EXPECT_EQ(fresh->getCapacity(), 0);
    EXPECT_EQ(fresh->getQuads(), nullptr);
    EXPECT_EQ(log.countContaining("resizeCapacity refused: the atlas is not initialised"), 1);

    Held<TextureAtlas> atlas = makeAtlas(4);
    const V3F_C4B_T2F_Quad quad = marked(1);
    atlas->updateQuad(&quad, 0);
    const Bytes black(16, 0);
    Held<Texture2D> other(new Texture2D());
    ASSERT_TRUE(other->initWithData(black.data(), 16, Texture2D::PixelFormat::RGBA8888, 2, 2, Size()));
    // A second init is refused even with another texture and a larger capacity.
    EXPECT_FALSE(atlas->initWithTexture(other.get(), 8));
    EXPECT_EQ(log.countContaining("initWithTexture refused: the atlas is already initialised"), 1);
    // Nothing of the first init was lost or replaced.
    EXPECT_EQ(atlas->getTexture(), _white.get());
    EXPECT_EQ(atlas->getCapacity(), 4);
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    EXPECT_EQ(marks(atlas.get(), 1), (std::vector<float>{1}));
}

TEST_F(TextureAtlasTest, NothingToDrawOrTheSameCapacityMakesNoGLCall)
{
    Held<TextureAtlas> atlas = makeAtlas(4);
    const V3F_C4B_T2F_Quad quad = marked(1);
    atlas->updateQuad(&quad, 0);
    // Leaves an initialised atlas with nothing in use.
    atlas->removeAllQuads();
    Renderer* renderer = director()->getRenderer();
    const ssize_t batches = renderer->getDrawnBatches();
    const ssize_t vertices = renderer->getDrawnVertices();

    GLCallRecorder recorder;
    atlas->drawQuads();
    atlas->drawNumberOfQuads(0, 2);
    EXPECT_TRUE(atlas->resizeCapacity(4));
    // An empty map means no GL function at all was called, not just no draw: an empty draw and a
    // resize to the same capacity do no work.
    EXPECT_EQ(e2d_test::callsMade(recorder.calls()), (std::map<std::string, int>{}));
    EXPECT_EQ(renderer->getDrawnBatches(), batches);
    EXPECT_EQ(renderer->getDrawnVertices(), vertices);
}

TEST_F(TextureAtlasTest, ABatchCommandBetweenTwoEqualMaterialsSplitsThemAndDrawsItsAtlas)
{
    const Bytes white(16, 255);
    Held<Texture2D> atlasTexture(new Texture2D());
    ASSERT_TRUE(atlasTexture->initWithData(white.data(), 16, Texture2D::PixelFormat::RGBA8888, 2, 2,
                                           Size()));
    Held<TextureAtlas> atlas(new TextureAtlas());
    ASSERT_TRUE(atlas->initWithTexture(atlasTexture.get(), 2));
    // Atlas indices 0 and 1 hold the squares of slots 1 and 2, which sit between the two quad
    // commands on screen.
    for (int i : {1, 2})
    {
        const V3F_C4B_T2F_Quad quad = slot(i);
        atlas->updateQuad(&quad, i - 1);
    }

    // The quad commands use the program without an MVP matrix; the batch command is given the
    // program that has one.
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(state, nullptr);
    V3F_C4B_T2F_Quad first = slot(0);
    V3F_C4B_T2F_Quad last = slot(3);
    QuadCommand before;
    QuadCommand after;
    BatchCommand batch;
    before.init(0.0f, _white->getName(), state, BlendFunc::DISABLE, &first, 1, Mat4::IDENTITY);
    batch.init(0.0f,
               GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR),
               BlendFunc::DISABLE, atlas.get(), Mat4::IDENTITY);
    after.init(0.0f, _white->getName(), state, BlendFunc::DISABLE, &last, 1, Mat4::IDENTITY);
    // Equal material IDs are the precondition here: only then could the two quad commands have
    // been merged into one draw if the batch did not split them.
    ASSERT_EQ(before.getMaterialID(), after.getMaterialID());
    EXPECT_EQ(batch.getTextureID(), atlasTexture->getName());

    Renderer* renderer = director()->getRenderer();
    renderer->addCommand(&before);
    renderer->addCommand(&batch);
    renderer->addCommand(&after);
    GLCallRecorder recorder;
    renderer->render();
    // The two quads in two draws, the atlas in one of its own.
    EXPECT_EQ(recorder.calls().DrawElements.count, 3);
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    // 4 quads at 6 indices each make 24, the same 6 per quad that 1000 quads give as 6000 below.
    EXPECT_EQ(renderer->getDrawnVertices(), 24);
    EXPECT_TRUE(shows({0, 1, 2, 3}));
}

// Drawing, on both GL paths

class TextureAtlasDrawTest : public TextureAtlasTest, public ::testing::WithParamInterface<bool>
{
protected:
    // A true parameter runs the VAO path and skips where the GL cannot share VAOs; a false one
    // forces the plain path for the whole test through `_noVAO`.
    void SetUp() override
    {
        TextureAtlasTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!GetParam())
            _noVAO = std::make_unique<e2d_test::ScopedNoVAOSupport>();
        else if (!Configuration::getInstance()->supportsShareableVAO())
            GTEST_SKIP() << "this GL has no vertex array objects";
    }
    void TearDown() override
    {
        // Ends the forced plain path before the base teardown.
        _noVAO.reset();
        TextureAtlasTest::TearDown();
    }


    /** Clears, then draws with the textured-colour program (count < 0: drawQuads). */
    void draw(TextureAtlas* atlas, ssize_t count = -1, ssize_t start = 0)
    {
        // Clears first, so the pixels show only this draw.
        clearScreen();
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        ASSERT_NE(program, nullptr);
        program->use();
        // An identity matrix keeps quad vertex coordinates as they are.
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        // GL_ONE, GL_ZERO writes each drawn colour in place of the cleared pixel, so `shows` sees
        // exact slot colours.
        GLStateCache::blendFunc(GL_ONE, GL_ZERO);
        if (count < 0)
            atlas->drawQuads();
        else
            atlas->drawNumberOfQuads(count, start);
        // Also makes the test fail if drawing left a GL error.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    std::unique_ptr<e2d_test::ScopedNoVAOSupport> _noVAO;
};

TEST_P(TextureAtlasDrawTest, TheAtlasTakesTheConfiguredPath)
{
    Held<TextureAtlas> atlas = makeAtlas(2);
    // The path is chosen when the atlas is made: true only when the fixture did not force the
    // plain path.
    EXPECT_EQ(atlas->usesVAO(), GetParam());
}

TEST_P(TextureAtlasDrawTest, PixelsFollowEveryEdit)
{
    Held<TextureAtlas> atlas = makeAtlas(4);
    for (int i : {0, 1, 2})
    {
        const V3F_C4B_T2F_Quad quad = slot(i);
        atlas->updateQuad(&quad, i);
    }
    draw(atlas.get());
    EXPECT_TRUE(shows({0, 1, 2}));

    // Quad 3 goes first: drawing one quad shows it alone.
    const V3F_C4B_T2F_Quad three = slot(3);
    // The quads become slot 3, 0, 1, 2; drawing just the first quad shows slot 3 alone.
    atlas->insertQuad(&three, 0);
    draw(atlas.get(), 1);
    EXPECT_TRUE(shows({3}));
    draw(atlas.get());
    EXPECT_TRUE(shows({0, 1, 2, 3}));

    atlas->removeQuadAtIndex(1); // slot 0's quad
    draw(atlas.get());
    // The quads in use are now slot 3, 1, 2.
    EXPECT_TRUE(shows({1, 2, 3}));

    ASSERT_TRUE(atlas->resizeCapacity(8));
    draw(atlas.get());
    // Growing keeps the quads already uploaded drawable.
    EXPECT_TRUE(shows({1, 2, 3}));
    const V3F_C4B_T2F_Quad five = slot(5);
    atlas->updateQuad(&five, 6); // slots 3 to 5 stay zero and cover nothing
    draw(atlas.get());
    // The total is now 7, and the zeroed quads at indices 3 to 5 draw nothing.
    EXPECT_TRUE(shows({1, 2, 3, 5}));

    // Writes through the returned pointer with no atlas call, replacing slot 3's quad at index 0;
    // the next draw shows slot 4 there.
    atlas->getQuads()[0] = slot(4);
    draw(atlas.get());
    EXPECT_TRUE(shows({1, 2, 4, 5}));

    ASSERT_TRUE(atlas->resizeCapacity(2));
    draw(atlas.get());
    // Shrinking to 2 keeps index 0 (slot 4) and index 1 (slot 1).
    EXPECT_TRUE(shows({4, 1}));

    atlas->removeAllQuads();
    draw(atlas.get());
    EXPECT_TRUE(shows({}));
    // `removeAllQuads` only reset the count, so raising it again brings back the two quads still
    // stored.
    atlas->increaseTotalQuadsWith(2);
    draw(atlas.get());
    EXPECT_TRUE(shows({4, 1}));
}

TEST_P(TextureAtlasDrawTest, ADrawNeedingMoreQuadsThanTheLastUploadsThem)
{
    Held<TextureAtlas> atlas = makeAtlas(4);
    for (int i = 0; i < 4; ++i)
    {
        const V3F_C4B_T2F_Quad quad = slot(i);
        atlas->updateQuad(&quad, i);
    }
    draw(atlas.get(), 2, 0);
    EXPECT_TRUE(shows({0, 1}));
    // Needs quads 2 and 3, which the first draw did not use, so they must be uploaded before
    // drawing.
    draw(atlas.get(), 4, 0);
    EXPECT_TRUE(shows({0, 1, 2, 3}));
    draw(atlas.get(), 2, 2);
    EXPECT_TRUE(shows({2, 3}));

    // The same from a fresh atlas that first draws from quad 2.
    Held<TextureAtlas> fresh = makeAtlas(4);
    for (int i = 0; i < 4; ++i)
    {
        const V3F_C4B_T2F_Quad quad = slot(i);
        fresh->updateQuad(&quad, i);
    }
    // The first draw of this atlas starts past quad 0.
    draw(fresh.get(), 2, 2);
    EXPECT_TRUE(shows({2, 3}));
    // A full draw after a draw that started at quad 2 must still show quads 0 and 1.
    draw(fresh.get());
    EXPECT_TRUE(shows({0, 1, 2, 3}));
}

TEST_P(TextureAtlasDrawTest, OneDrawCallWhetherDirtyOrClean)
{
    Held<TextureAtlas> atlas = makeAtlas(1000);
    for (int i = 0; i < 1000; ++i)
    {
        // Slots repeat every six quads, so 1000 quads paint only the six squares.
        const V3F_C4B_T2F_Quad quad = slot(i % 6);
        atlas->updateQuad(&quad, i);
    }
    Renderer* renderer = director()->getRenderer();
    for (bool dirty : {true, false})
    {
        SCOPED_TRACE(dirty ? "dirty" : "clean");
        const ssize_t batches = renderer->getDrawnBatches();
        const ssize_t vertices = renderer->getDrawnVertices();
        GLCallRecorder recorder;
        draw(atlas.get());
        EXPECT_EQ(recorder.calls().DrawElements.count, 1);
        // The two paths upload in different ways, so either call counts as one upload: exactly one
        // on the dirty first pass and none on the clean second.
        const int uploads = recorder.calls().BufferSubData.count + recorder.calls().MapBufferOES.count;
        EXPECT_EQ(uploads, dirty ? 1 : 0);
        EXPECT_EQ(renderer->getDrawnBatches(), batches + 1);
        // 1000 quads at 6 each: the renderer's counter grows by 6000 per draw.
        EXPECT_EQ(renderer->getDrawnVertices(), vertices + 6000);
        EXPECT_EQ(atlas->getUploadedQuads(), 1000);
    }
    EXPECT_TRUE(shows({0, 1, 2, 3, 4, 5}));
}

// Runs every draw test as "VAO" (true) and as "Plain" (false).
INSTANTIATE_TEST_SUITE_P(BothPaths, TextureAtlasDrawTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("VAO") : std::string("Plain");
                         });

} // namespace
