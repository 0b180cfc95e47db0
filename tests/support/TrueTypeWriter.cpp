/*
 * Builds a whole TrueType font file in memory from a TrueTypeFont. An empty glyph 0 is put before
 * the font's glyphs, which are sorted by code. Each outline is encoded into the glyf bytes, and
 * its start offset goes into loca. The head, hhea, maxp, hmtx, cmap, post, name and, when there
 * are kernings, kern tables are each built as a byte vector. A table directory is then written,
 * followed by the table bodies in the same order, each padded to four bytes. All numbers go out
 * big-endian through be16 and be32.
 */
#include "support/TrueTypeWriter.h"

#include <algorithm>
#include <map>
#include <string>

namespace e2d_test {

namespace {

// Appends the low 16 bits of value, high byte first; the unsigned char casts drop every higher
// bit.
void be16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void be32(Bytes& out, uint32_t value)
{
    be16(out, value >> 16);
    be16(out, value & 0xFFFF);
}

/** searchRange, entrySelector and rangeShift of a binary-search header over `count` items. */
void searchHeader(Bytes& out, uint16_t count, uint16_t unit)
{
    // power becomes the largest power of two not above count. For count 6 and unit 2: power 4,
    // log2 2, so 8, 2 and 12 - 8 = 4 are written.
    uint16_t power = 1;
    uint16_t log2 = 0;
    while (power * 2 <= count)
    {
        power = static_cast<uint16_t>(power * 2);
        ++log2;
    }
    be16(out, power * unit);
    be16(out, log2);
    be16(out, static_cast<uint16_t>(count * unit - power * unit));
}

Bytes glyphData(const TrueTypeGlyph& glyph)
{
    Bytes out;
    // A glyph with no contours has no bytes at all, so its two loca offsets are equal.
    if (glyph.contours.empty())
        return out;
    int16_t xMin = INT16_MAX, yMin = INT16_MAX, xMax = INT16_MIN, yMax = INT16_MIN;
    for (const auto& contour : glyph.contours)
        for (const auto& point : contour)
        {
            xMin = std::min(xMin, point.first);
            xMax = std::max(xMax, point.first);
            yMin = std::min(yMin, point.second);
            yMax = std::max(yMax, point.second);
        }
    be16(out, static_cast<uint16_t>(glyph.contours.size()));
    be16(out, static_cast<uint16_t>(xMin));
    be16(out, static_cast<uint16_t>(yMin));
    be16(out, static_cast<uint16_t>(xMax));
    be16(out, static_cast<uint16_t>(yMax));
    // Each end point is the running point count minus one. Contours of 4 and 4 points give 3 and
    // 7.
    uint16_t end = 0;
    for (const auto& contour : glyph.contours)
    {
        end = static_cast<uint16_t>(end + contour.size());
        be16(out, end - 1);
    }
    be16(out, 0);  // no instructions
    // Flag 1 without the short-vector bits makes every coordinate a signed 16-bit delta. That is
    // why both coordinate loops below write be16 for each point.
    for (const auto& contour : glyph.contours)
        for (size_t i = 0; i < contour.size(); ++i)
            out.push_back(1);  // on curve, 16-bit deltas
    // The deltas run on across contour boundaries from a start of 0. All x values come first, then
    // all y values after last is reset.
    int16_t last = 0;
    for (const auto& contour : glyph.contours)
        for (const auto& point : contour)
        {
            be16(out, static_cast<uint16_t>(point.first - last));
            last = point.first;
        }
    last = 0;
    for (const auto& contour : glyph.contours)
        for (const auto& point : contour)
        {
            be16(out, static_cast<uint16_t>(point.second - last));
            last = point.second;
        }
    // The padding keeps every glyph's start offset a multiple of four.
    while (out.size() % 4 != 0)
        out.push_back(0);
    return out;
}

} // namespace

Bytes writeTrueType(const TrueTypeFont& font)
{
    // Glyph 0 is .notdef (empty); the font's glyphs follow in code order.
    std::vector<TrueTypeGlyph> glyphs = font.glyphs;
    std::sort(glyphs.begin(), glyphs.end(),
              [](const TrueTypeGlyph& a, const TrueTypeGlyph& b) { return a.code < b.code; });
    // Glyph 0 gets code 0, half an em of advance and no contours. indexOf starts at 1, so glyph 0
    // is never mapped from a code.
    glyphs.insert(glyphs.begin(), TrueTypeGlyph{0, static_cast<uint16_t>(font.unitsPerEm / 2), {}});
    const uint16_t count = static_cast<uint16_t>(glyphs.size());
    // std::map keeps codes ascending, as the cmap segments below need. A code given twice maps to
    // only one glyph index.
    std::map<uint16_t, uint16_t> indexOf;
    for (uint16_t i = 1; i < count; ++i)
        indexOf[glyphs[i].code] = i;

    Bytes glyf, loca;
    uint16_t maxPoints = 0, maxContours = 0, maxAdvance = 0;
    for (const TrueTypeGlyph& glyph : glyphs)
    {
        // loca gets count + 1 long offsets, one start per glyph plus the end written after the
        // loop. Glyph i therefore spans loca[i] to loca[i+1].
        be32(loca, static_cast<uint32_t>(glyf.size()));
        const Bytes data = glyphData(glyph);
        glyf.insert(glyf.end(), data.begin(), data.end());
        uint16_t points = 0;
        for (const auto& contour : glyph.contours)
            points = static_cast<uint16_t>(points + contour.size());
        maxPoints = std::max(maxPoints, points);
        maxContours = std::max(maxContours, static_cast<uint16_t>(glyph.contours.size()));
        maxAdvance = std::max(maxAdvance, glyph.advance);
    }
    be32(loca, static_cast<uint32_t>(glyf.size()));

    Bytes head;
    be32(head, 0x00010000);
    be32(head, 0x00010000);
    be32(head, 0);           // checksum adjustment
    be32(head, 0x5F0F3CF5);  // magic
    be16(head, 0x000B);
    be16(head, font.unitsPerEm);
    for (int i = 0; i < 4; ++i)
        be32(head, 0);  // created, modified
    // The bounding box is written as 0, descender, unitsPerEm, ascender, taken from the font's
    // metrics and not from the outlines.
    be16(head, 0);
    be16(head, static_cast<uint16_t>(font.descender));
    be16(head, font.unitsPerEm);
    be16(head, static_cast<uint16_t>(font.ascender));
    be16(head, 0);  // mac style
    be16(head, 8);  // lowest readable size
    be16(head, 2);
    // This 1 selects 32-bit loca entries, which must match the be32 offsets written above.
    be16(head, 1);  // long loca offsets
    be16(head, 0);

    Bytes hhea;
    be32(hhea, 0x00010000);
    be16(hhea, static_cast<uint16_t>(font.ascender));
    be16(hhea, static_cast<uint16_t>(font.descender));
    be16(hhea, 0);  // line gap
    be16(hhea, maxAdvance);
    for (int i = 0; i < 3; ++i)
        be16(hhea, 0);
    be16(hhea, 1);  // caret slope rise
    for (int i = 0; i < 6; ++i)
        be16(hhea, 0);
    be16(hhea, 0);  // metric data format
    // The number of long metrics equals the glyph count, so hmtx below needs one
    // advance-and-bearing pair per glyph.
    be16(hhea, count);

    Bytes maxp;
    be32(maxp, 0x00010000);
    be16(maxp, count);
    be16(maxp, maxPoints);
    be16(maxp, maxContours);
    be16(maxp, 0);
    be16(maxp, 0);
    be16(maxp, 2);  // zones
    // These are the eight remaining maxp fields, from twilight points to component depth, all zero
    // because there are no instructions or composites.
    for (int i = 0; i < 8; ++i)
        be16(maxp, 0);

    Bytes hmtx;
    for (const TrueTypeGlyph& glyph : glyphs)
    {
        be16(hmtx, glyph.advance);
        be16(hmtx, 0);
    }

    // Format 4: one segment per code, then the closing 0xFFFF segment.
    Bytes sub;
    const uint16_t segments = static_cast<uint16_t>(indexOf.size() + 1);
    be16(sub, 4);
    // The 14-byte header plus 2 bytes of padding make 16. The four arrays take 2 bytes a segment
    // each, so 8 bytes a segment.
    be16(sub, static_cast<uint16_t>(16 + segments * 8));
    be16(sub, 0);
    be16(sub, segments * 2);
    searchHeader(sub, segments, 2);
    for (const auto& entry : indexOf)
        be16(sub, entry.first);
    be16(sub, 0xFFFF);
    be16(sub, 0);
    for (const auto& entry : indexOf)
        be16(sub, entry.first);
    be16(sub, 0xFFFF);
    for (const auto& entry : indexOf)
        be16(sub, static_cast<uint16_t>(entry.second - entry.first));
    // The closing segment's delta of 1 maps 0xFFFF to glyph 0.
    be16(sub, 1);
    for (uint16_t i = 0; i < segments; ++i)
        be16(sub, 0);
    Bytes cmap;
    be16(cmap, 0);
    be16(cmap, 1);
    be16(cmap, 3);
    be16(cmap, 1);
    // The single encoding record (platform 3, encoding 1) points 12 bytes in: the 4-byte header
    // plus this 8-byte record.
    be32(cmap, 12);
    cmap.insert(cmap.end(), sub.begin(), sub.end());

    Bytes kern;
    if (!font.kernings.empty())
    {
        std::vector<std::pair<uint32_t, int16_t>> pairs;
        // A pair whose codes both have glyphs is kept; the others are dropped.
        for (const TrueTypeKerning& pair : font.kernings)
            if (indexOf.count(pair.left) != 0 && indexOf.count(pair.right) != 0)
                pairs.push_back({(static_cast<uint32_t>(indexOf[pair.left]) << 16) | indexOf[pair.right],
                                 pair.amount});
        std::sort(pairs.begin(), pairs.end());
        be16(kern, 0);
        be16(kern, 1);
        be16(kern, 0);
        // The 14 bytes are the 6-byte subtable header and the 8-byte pair header.
        be16(kern, static_cast<uint16_t>(14 + pairs.size() * 6));
        be16(kern, 0x0001);
        be16(kern, static_cast<uint16_t>(pairs.size()));
        searchHeader(kern, static_cast<uint16_t>(pairs.size()), 6);
        for (const auto& pair : pairs)
        {
            be32(kern, pair.first);
            be16(kern, static_cast<uint16_t>(pair.second));
        }
    }

    Bytes post;
    // Post version 3 carries no glyph names. The seven words are its fixed fields.
    be32(post, 0x00030000);
    for (int i = 0; i < 7; ++i)
        be32(post, 0);

    Bytes name;
    // The name table has no records; its string storage starts right after the 6-byte header.
    be16(name, 0);
    be16(name, 0);
    be16(name, 6);

    std::vector<std::pair<std::string, Bytes>> tables = {
        {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
        {"loca", loca}, {"maxp", maxp}, {"name", name}, {"post", post}};
    if (!kern.empty())
        tables.insert(tables.begin() + 6, {"kern", kern});

    Bytes out;
    be32(out, 0x00010000);
    be16(out, static_cast<uint16_t>(tables.size()));
    searchHeader(out, static_cast<uint16_t>(tables.size()), 16);
    // The first body starts after the 12-byte header and 16 bytes of each table record.
    uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
    for (const auto& table : tables)
    {
        out.insert(out.end(), table.first.begin(), table.first.end());
        be32(out, 0);  // checksum: FreeType does not check it
        be32(out, offset);
        be32(out, static_cast<uint32_t>(table.second.size()));
        // Advancing by the length rounded up to four matches the padding added after each body
        // below. The recorded length stays unpadded.
        offset += static_cast<uint32_t>((table.second.size() + 3) & ~size_t(3));
    }
    for (const auto& table : tables)
    {
        out.insert(out.end(), table.second.begin(), table.second.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    return out;
}

TrueTypeFont sampleTrueType()
{
    TrueTypeFont font;
    font.glyphs.push_back({u' ', 300, {}});
    font.glyphs.push_back({u'A', 700, {{{0, 0}, {350, 700}, {700, 0}, {560, 0}, {350, 420}, {140, 0}}}});
    font.glyphs.push_back({u'V', 700, {{{0, 700}, {140, 700}, {350, 280}, {560, 700}, {700, 700}, {350, 0}}}});
    // Two contours: an outer square and a bar through it.
    font.glyphs.push_back({u'\u4E2D', 1000,
                           {{{100, 100}, {100, 600}, {900, 600}, {900, 100}},
                            {{450, -150}, {450, 800}, {550, 800}, {550, -150}}}});
    // This bar spans from the descender to the ascender.
    font.glyphs.push_back({u'|', 300, {{{100, -200}, {100, 800}, {200, 800}, {200, -200}}}});
    font.kernings.push_back({u'A', u'V', -100});
    return font;
}

} // namespace e2d_test
