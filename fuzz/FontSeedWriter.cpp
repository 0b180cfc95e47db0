// Writes the seeds of the font fuzz targets into a folder: "fnt" bitmap-font files in both forms
// (and broken ones) from the tests' BMFontWriter, "font" small TrueType files from the
// TrueTypeWriter. No binary seed is kept in the tree.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/BMFontWriter.h"
#include "support/TrueTypeWriter.h"

namespace {

// Writes the whole buffer and replaces any file of that name. It returns false when the file
// cannot be opened or the write fails, since the stream's state covers both. The folder must
// already exist, because nothing here creates it.
bool save(const std::string& folder, const std::string& name, const e2d_test::Bytes& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return static_cast<bool>(out);
}

// Copies the text byte for byte with no terminator added, so a text seed holds exactly what the
// writer returned.
e2d_test::Bytes bytesOf(const std::string& text)
{
    return e2d_test::Bytes(text.begin(), text.end());
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 marks a usage error (a wrong argument count or an unknown kind), and 1 marks a
    // failed write.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s fnt|font <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const std::string folder = argv[2];
    // Each save is chained with &&, so the first failed save skips every later save of that kind.
    bool ok = true;
    if (kind == "fnt")
    {
        e2d_test::BMFontDescription font;
        font.lineHeight = 20;
        font.padding = {{1, 2, 3, 4}};
        font.glyphs = {{65, 10, 20, 8, 12, -1, 3, 9}, {86, 20, 20, 9, 12, 0, 3, 10},
                       {0x4E2D, 0, 40, 16, 16, 1, 2, 17}, {65601, 1, 1, 1, 1, 0, 0, 1}};
        font.kernings = {{65, 86, -2}, {86, 65, -1}};
        ok = ok && save(folder, "text.fnt", bytesOf(e2d_test::writeTextFnt(font)));
        // The same font again, written with CRLF line endings and the writer's third argument set
        // to false.
        ok = ok && save(folder, "text-crlf.fnt",
                        bytesOf(e2d_test::writeTextFnt(font, e2d_test::LineEnding::CRLF, false)));
        ok = ok && save(folder, "binary.fnt", e2d_test::writeBinaryFnt(font));
        // Layout overrides give broken binary files: this one sets cutBlock[1] to 8 and writes the
        // page name without its terminating NUL.
        e2d_test::BinaryFntLayout cut;
        cut.cutBlock[1] = 8;
        cut.pageNameNul = false;
        ok = ok && save(folder, "binary-cut.fnt", e2d_test::writeBinaryFnt(font, cut));
        // This layout puts the largest 32-bit value into sizeField[5].
        e2d_test::BinaryFntLayout huge;
        huge.sizeField[5] = 0xFFFFFFFFu;
        ok = ok && save(folder, "binary-huge.fnt", e2d_test::writeBinaryFnt(font, huge));
    }
    else if (kind == "font")
    {
        e2d_test::TrueTypeFont font = e2d_test::sampleTrueType();
        ok = ok && save(folder, "sample.ttf", e2d_test::writeTrueType(font));
        // The second seed is the sample font with its kernings dropped and unitsPerEm set to 64.
        font.kernings.clear();
        font.unitsPerEm = 64;
        ok = ok && save(folder, "large-glyphs.ttf", e2d_test::writeTrueType(font));
    }
    else
    {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    // Seeds saved before the failure stay in the folder.
    if (!ok)
    {
        std::fprintf(stderr, "cannot write the seeds into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
