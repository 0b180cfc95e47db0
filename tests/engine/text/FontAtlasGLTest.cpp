/*
 * Checks glyph pages against real GL: after prepareLetterDefinitions, the page texture read back
 * from GL must equal the CPU buffer that mirrors it, byte for byte. A GLCallRecorder counts the
 * texture calls, so each test can state how many TexImage2D and TexSubImage2D calls a batch of
 * text costs. The cases are plain, outlined and distance-field atlases, a glyph taller than the
 * line, and text that overflows onto new pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "director/Director.h"
#include "support/GLCallRecorder.h"
#include "support/TestFonts.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/FontFreeType.h"

namespace {

using e2d::FontAtlas;
using e2d::FontAtlasCache;
using e2d::TTFConfig;
using e2d_test::CachedAtlas;
using e2d_test::TestFont;

class FontAtlasGLTest : public e2d_test::GlyphPageFixture
{
protected:
    /** The current page read back from GL equals the buffer that mirrors it. */
    ::testing::AssertionResult pageReadsBackAsTheBuffer(FontAtlas* atlas)
    {
        // Reads back the current page only, so earlier pages are not compared here.
        const std::vector<unsigned char> texels =
            readGlyphPage(atlas->getTexture(atlas->getCurrentPage()));
        const unsigned char* buffer = atlas->getCurrentPageData();
        // Compares sizes first so that the byte loop below never reads past the end of the atlas
        // buffer.
        if (static_cast<ssize_t>(texels.size()) != atlas->getCurrentPageDataSize())
            return ::testing::AssertionFailure() << "read " << texels.size() << " bytes";
        size_t inked = 0;
        for (size_t i = 0; i < texels.size(); ++i)
        {
            if (texels[i] != buffer[i])
                return ::testing::AssertionFailure()
                       << "byte " << i << " reads " << int(texels[i]) << ", buffer "
                       << int(buffer[i]);
            inked += buffer[i] != 0 ? 1 : 0;
        }
        // Two blank pages would also compare equal, so at least one non-zero byte is required
        // before the page counts as drawn.
        if (inked == 0)
            return ::testing::AssertionFailure() << "nothing was drawn";
        return ::testing::AssertionSuccess();
    }
};

const char* const kMixedText = "Velmor 1234 \xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C"
                               "\xE3\x80\x82 gjpqy";

TEST_F(FontAtlasGLTest, LatinAndCJKPagesReadBackEqualToTheBuffer)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::WenQuanYiMicroHei);
    director()->setContentScaleFactor(2.0f);
    const TTFConfig configs[] = {
        TTFConfig(path.c_str(), 16),
        TTFConfig(path.c_str(), 16, e2d::GlyphCollection::DYNAMIC, nullptr, false, 2),
        TTFConfig(path.c_str(), 16, e2d::GlyphCollection::DYNAMIC, nullptr, true, 0),
    };
    const e2d::Texture2D::PixelFormat formats[] = {e2d::Texture2D::PixelFormat::A8,
                                                   e2d::Texture2D::PixelFormat::AI88,
                                                   e2d::Texture2D::PixelFormat::A8};
    // Outline 2 gives AI88 pages with two bytes per pixel, while the plain and distance-field
    // atlases stay A8.
    for (int i = 0; i < 3; ++i)
    {
        CachedAtlas atlas(FontAtlasCache::getFontAtlasTTF(configs[i]));
        ASSERT_NE(atlas.atlas, nullptr);
        EXPECT_EQ(atlas->getPixelFormat(), formats[i]);
        e2d_test::GLCallRecorder recorder;
        // A batch of new letters must reach the texture in one TexSubImage2D covering the rows it
        // wrote, not one upload per glyph.
        ASSERT_TRUE(atlas->prepareLetterDefinitions(e2d_test::utf16(kMixedText)));
        EXPECT_EQ(recorder.calls().TexSubImage2D.count, 1) << "one strip for the call";
        EXPECT_TRUE(pageReadsBackAsTheBuffer(atlas.atlas)) << "configuration " << i;
        recorder.clearCounts();
        // Every letter of "Velmor" was already placed by the first call, so the recorder, once
        // cleared, must see no upload.
        ASSERT_TRUE(atlas->prepareLetterDefinitions(e2d_test::utf16("Velmor")));
        EXPECT_EQ(recorder.calls().TexSubImage2D.count, 0) << "every letter known";
    }
}

TEST_F(FontAtlasGLTest, TallImageIsInTheTextureRightAfterTheCall)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::DejaVuSans);
    director()->setContentScaleFactor(2.0f);
    // A full block (U+2588) spans the whole line; as a distance field (6 pixels more) or with an
    // outline (8 more) its image is taller than the line height.
    for (bool distanceField : {true, false})
    {
        CachedAtlas atlas(FontAtlasCache::getFontAtlasTTF(
            TTFConfig(path.c_str(), 25, e2d::GlyphCollection::DYNAMIC, nullptr, distanceField,
                      distanceField ? 0 : 2)));
        ASSERT_NE(atlas.atlas, nullptr);
        e2d_test::GLCallRecorder recorder;
        int lowest = 0;
        // Keeps the largest bottom row, y plus height, of any TexSubImage2D, so the check below
        // can see whether the upload reached the glyph's last row.
        recorder.calls().TexSubImage2D.onCall = [&](GLenum, GLint, GLint, GLint y, GLsizei,
                                                     GLsizei height, GLenum, GLenum, const void*) {
            lowest = std::max(lowest, y + height);
        };
        ASSERT_TRUE(atlas->prepareLetterDefinitions(u"\u2588"));
        e2d::FontLetterDefinition block;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'\u2588', block));
        // Definitions are divided by the content scale of 2, so height times 2 is the image height
        // in pixels; being over the line height means the strip must reach past one line's rows.
        ASSERT_GT(block.height * 2, atlas->getCommonLineHeight());
        // Every written row was uploaded with the call.
        EXPECT_GE(lowest, static_cast<int>(block.V * 2 + block.height * 2));
        EXPECT_TRUE(pageReadsBackAsTheBuffer(atlas.atlas));
    }
}

TEST_F(FontAtlasGLTest, NewPagesAreMadeAndThePreviousOneFinished)
{
    E2D_REQUIRE_TEST_FONT(path, TestFont::WenQuanYiMicroHei);
    CachedAtlas atlas(FontAtlasCache::getFontAtlasTTF(TTFConfig(path.c_str(), 40)));
    ASSERT_NE(atlas.atlas, nullptr);
    // 150 CJK code points 11 apart from U+4E00 at 40 points are more than one 512-pixel page
    // holds, so at least two pages are needed.
    std::u16string text;
    for (int i = 0; i < 150; ++i)
        text.push_back(static_cast<char16_t>(0x4E00 + 11 * i));
    e2d_test::GLCallRecorder recorder;
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    const int pages = atlas->getPageCount();
    ASSERT_GE(pages, 2);
    // The first page's texture was created before the recorder started, so only the pages added
    // since count here.
    EXPECT_EQ(recorder.calls().TexImage2D.count, pages - 1) << "one new texture a page";
    // Each page that fills gets one upload of the rows it had left, and the current page gets one
    // strip at the end, which gives one call per page.
    EXPECT_EQ(recorder.calls().TexSubImage2D.count, pages) << "the rest of each finished page, "
                                                              "then one strip";
    EXPECT_TRUE(pageReadsBackAsTheBuffer(atlas.atlas));
    EXPECT_TRUE(e2d_test::lettersInsidePagesAndApart(*atlas.atlas, 1.0f));
}

} // namespace
