#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "renderer/Texture2D.h"
#include "support/TextureTestSupport.h"
#include "text/FontAtlas.h"

namespace e2d_test {

/**
 * Atlas pages without GL: each page is a Texture2D without storage, and the store keeps what GL
 * would hold (the first upload, then every row update) so tests can compare it with the atlas's
 * buffer. Every update is recorded and checked to lie inside its page.
 */
class CpuPageStore : public e2d::FontAtlas::PageStore
{
public:
    struct Upload
    {
        e2d::Texture2D* page;
        int y;
        int height;
    };

    e2d::Texture2D* createPage(const unsigned char* data, ssize_t dataLen,
                               e2d::Texture2D::PixelFormat format) override;
    void updatePage(e2d::Texture2D* page, const unsigned char* rows, int y, int height) override;

    /** What the page holds, as GL would. */
    const std::vector<unsigned char>& contents(const e2d::Texture2D* page) const;
    const std::vector<Upload>& uploads() const { return _uploads; }
    void clearUploads() { _uploads.clear(); }
    /** Uploads that were not inside their page. */
    int badUploads() const { return _badUploads; }

private:
    std::map<const e2d::Texture2D*, std::vector<unsigned char>> _pages;
    std::vector<Upload> _uploads;
    int _badUploads = 0;
};

/** Installs a CpuPageStore for the life of the object. */
class ScopedCpuPages
{
public:
    ScopedCpuPages() { e2d::FontAtlas::setPageStore(&store); }
    ~ScopedCpuPages() { e2d::FontAtlas::setPageStore(nullptr); }
    ScopedCpuPages(const ScopedCpuPages&) = delete;
    ScopedCpuPages& operator=(const ScopedCpuPages&) = delete;

    CpuPageStore store;
};

/**
 * Text tests that need no GL: a director (for the content scale and the purge) and atlas pages
 * kept on the CPU. Autoreleased objects are drained and the director purged at the end.
 */
class TextFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void setContentScale(float scale);
    CpuPageStore& pages() { return _pages.store; }

private:
    ScopedCpuPages _pages;
};

/** GL text tests: pages are real textures and can be read back. */
class GlyphPageFixture : public TextureFixture
{
protected:
    /** A page's texels as GL holds them, read by drawing it: one byte a texel for A8 (alpha),
     *  two for AI88 (luminance, alpha). */
    std::vector<unsigned char> readGlyphPage(e2d::Texture2D* page);
};

/** Letters of a text as UTF-16. */
std::u16string utf16(const std::string& utf8);

/** Every valid letter with an image lies inside a page of the atlas and no two overlap. */
::testing::AssertionResult lettersInsidePagesAndApart(const e2d::FontAtlas& atlas, float scale);

/** Holds one use of an atlas from the cache and gives it back. */
struct CachedAtlas
{
    explicit CachedAtlas(e2d::FontAtlas* got) : atlas(got) {}
    ~CachedAtlas();
    CachedAtlas(const CachedAtlas&) = delete;
    CachedAtlas& operator=(const CachedAtlas&) = delete;
    e2d::FontAtlas* operator->() const { return atlas; }
    e2d::FontAtlas* atlas;
};

} // namespace e2d_test
