// The content pack checked against its index: the generated pack is whole, and each kind of
// damage to a file (or to the index) is named.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <xxhash.h>

#include "base/PackCheck.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"

namespace {

using namespace e2d_test;

/** The index line contentgen writes for the bytes. */
std::string indexLine(const std::string& name, const std::string& bytes)
{
    char tail[64];
    std::snprintf(tail, sizeof tail, " %zu %016" PRIx64 "\n", bytes.size(),
                  std::uint64_t(XXH64(bytes.data(), bytes.size(), 0)));
    return name + tail;
}

/** A small pack: two files (one in a folder, one name with a space) and a link, with their
 *  index. */
class PackCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(pack.file("images").c_str(), 0755), 0);
        writeFile(pack.file("act1.plist"), std::string(300, 'a'));
        writeFile(pack.file("images/title sheet.png"), picture);
        ASSERT_EQ(::symlink("title sheet.png", pack.file("images/alias.png").c_str()), 0);
        index = indexLine("act1.plist", std::string(300, 'a')) +
                indexLine("images/alias.png", picture) +
                indexLine("images/title sheet.png", picture);
        writeFile(pack.file("pack-index.txt"), index);
    }

    const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(120, 'p');
    std::string index;
    TempDir pack;
};

TEST_F(PackCheckTest, AWholePackPasses)
{
    EXPECT_EQ(PackCheck::verify(pack.path()), "");
#ifdef VELMOR_PACK_DIR
    EXPECT_EQ(PackCheck::verify(VELMOR_PACK_DIR), "") << "the pack the build made";
#endif
}

TEST_F(PackCheckTest, EachDamageIsNamed)
{
    const std::string target = "images/title sheet.png";
    const struct
    {
        const char* name;
        std::function<void(const std::string& path)> damage;
        std::string said;
    } cases[] = {
        {"missing", [](const std::string& p) { ::unlink(p.c_str()); }, target + " is missing"},
        {"truncated", [this](const std::string& p) { writeFile(p, picture.substr(0, 50)); },
         target + " has 50 bytes instead of 128"},
        {"garbled, same size",
         [this](const std::string& p) {
             std::string garbled = picture;
             garbled[60] ^= 0x20;
             writeFile(p, garbled);
         },
         target + " is damaged (its bytes differ from the pack's index)"},
        {"a folder",
         [](const std::string& p) {
             ::unlink(p.c_str());
             ::mkdir(p.c_str(), 0755);
         },
         target + " is not a regular file"},
        {"a FIFO",
         [](const std::string& p) {
             ::unlink(p.c_str());
             ::mkfifo(p.c_str(), 0644);
         },
         target + " is not a regular file"},
        {"a link to itself",
         [](const std::string& p) {
             ::unlink(p.c_str());
             ::symlink("title sheet.png", p.c_str());
         },
         target + " cannot be read (Too many levels of symbolic links)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = pack.file(target);
        c.damage(path);
        // The link before it in the index reaches the same file: it is named first.
        std::string said = c.said;
        said.replace(0, target.size(), "images/alias.png");
        EXPECT_EQ(PackCheck::verify(pack.path()), said);
        ::rmdir(path.c_str());
        ::unlink(path.c_str());
        writeFile(path, picture);
        ASSERT_EQ(PackCheck::verify(pack.path()), "");
    }
}

TEST_F(PackCheckTest, AnIndexThatCannotBeTrustedIsNamed)
{
    const struct
    {
        const char* name;
        std::string index; // empty: no index at all
        std::string said;
    } cases[] = {
        {"no index", "", "pack-index.txt cannot be read (No such file or directory)"},
        {"empty", "\n", "pack-index.txt is damaged at line 1"},
        {"a short hash", "act1.plist 300 abc\n", "pack-index.txt is damaged at line 1"},
        {"no size", index.substr(0, index.find('\n') + 1) + "images/alias.png " +
                        std::string(16, '0') + "\n",
         "pack-index.txt is damaged at line 2"},
        {"a size that is no number", "act1.plist 3x0 " + std::string(16, '0') + "\n",
         "pack-index.txt is damaged at line 1"},
        {"a name outside the pack", indexLine("../outside", "x"), "pack-index.txt is damaged at line 1"},
        {"an absolute name", indexLine("/etc/hostname", "x"), "pack-index.txt is damaged at line 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::unlink(pack.file("pack-index.txt").c_str());
        if (!c.index.empty())
            writeFile(pack.file("pack-index.txt"), c.index);
        EXPECT_EQ(PackCheck::verify(pack.path()), c.said);
    }
    // An empty file is no index either.
    writeFile(pack.file("pack-index.txt"), "");
    EXPECT_EQ(PackCheck::verify(pack.path()), "pack-index.txt is empty");
}

// An index far larger than any pack's is refused by its size, before a byte of it is read.
TEST_F(PackCheckTest, AGibibyteIndexIsRefusedWithoutReadingIt)
{
    writeSparseFile(pack.file("pack-index.txt"), 1LL << 30);
    ReadMeter meter;
    if (!meter.available())
        GTEST_SKIP() << ReadMeter::kNoReadCount;
    EXPECT_EQ(PackCheck::verify(pack.path()),
              std::string("pack-index.txt cannot be read (") + std::strerror(EFBIG) + ")");
    EXPECT_LT(meter.bytes(), kUnreadBytes);
}

} // namespace
