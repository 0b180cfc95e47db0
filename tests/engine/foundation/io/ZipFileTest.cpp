/*
 * Checks ZipFile's two readers, one taking an archive path and one a memory buffer, against
 * archives written with minizip. writeArchive builds a fixed set of members. readMember feeds the
 * same bytes to both readers, requires them to agree, and turns a null result into nullopt. The
 * header helpers find ZIP local and central directory headers by signature and name, so the
 * damaged-archive cases can cut, flip or rewrite chosen bytes.
 */
#include "foundation/io/ZipFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <minizip/zip.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

using e2d::ZipFile;

namespace {

using Bytes = std::vector<unsigned char>;

// One archive entry: its name, its content and the compression method it is written with.
struct Member
{
    std::string name;
    std::string data;
    int method; // Z_DEFLATED, or 0 for stored
};

std::string sampleText(size_t length)
{
    std::string text;
    for (size_t i = 0; text.size() < length; ++i)
        text += "entry " + std::to_string(i % 41) + ";";
    text.resize(length);
    return text;
}

const std::vector<Member>& members()
{
    // Covers binary content, zero length and exact name lookup. The list holds a deflated entry, a
    // stored one whose content has NUL and 0xFF bytes, an empty entry and a mixed-case name inside
    // a folder.
    static const std::vector<Member> list = {
        {"hello.txt", sampleText(5000), Z_DEFLATED},
        {"stored.bin", std::string("stored\0bytes\xff", 13) + sampleText(300), 0},
        {"empty", "", Z_DEFLATED},
        {"Dir/Name.TXT", "in a folder", Z_DEFLATED},
    };
    return list;
}

bool writeArchive(const std::string& path)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // Once a step fails, the short-circuit skips every later minizip call for the remaining
    // members. zipClose still runs, so the handle is released. The result is true only if every
    // step and the close succeeded.
    bool ok = true;
    for (const Member& m : members())
    {
        zip_fileinfo info = {};
        // Stored members are written with level 0, deflated ones with the best compression.
        ok = ok && zipOpenNewFileInZip(zip, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, m.method,
                                       m.method ? Z_BEST_COMPRESSION : 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, m.data.data(), static_cast<unsigned>(m.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

// ZIP header fields are little-endian; these helpers read and write them at a byte offset with no
// bounds check, so callers must keep all four bytes inside the buffer.
uint32_t le32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t le16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

void putLe32(Bytes& b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

/** Offset of the header with the given signature whose name (length at lengthAt, text at nameAt)
 *  is the name. */
size_t findHeader(const Bytes& b, uint32_t signature, size_t lengthAt, size_t nameAt, const std::string& name)
{
    // Tries every byte offset. The loop bound keeps the name comparison inside the buffer, and the
    // length field lies before the name, so its reads stay in range too. With no match, the test
    // is marked failed and 0 is returned so the test can go on.
    for (size_t at = 0; at + nameAt + name.size() <= b.size(); ++at)
        if (le32(b, at) == signature && le16(b, at + lengthAt) == name.size() &&
            std::memcmp(&b[at + nameAt], name.data(), name.size()) == 0)
            return at;
    ADD_FAILURE() << "no header for " << name;
    return 0;
}

size_t localHeader(const Bytes& b, const std::string& name)
{
    // In the ZIP format a local header keeps the name length at offset 26 and the name at 30; a
    // central directory header keeps them at 28 and 46.
    return findHeader(b, 0x04034b50, 26, 30, name);
}

size_t centralHeader(const Bytes& b, const std::string& name)
{
    return findHeader(b, 0x02014b50, 28, 46, name);
}

size_t memberData(const Bytes& b, const std::string& name)
{
    const size_t at = localHeader(b, name);
    // Data follows the 30-byte fixed part, the name and the extra field, whose lengths sit at
    // offsets 26 and 28; a 9-byte name with no extra field puts the data 39 bytes after the
    // header.
    return at + 30 + le16(b, at + 26) + le16(b, at + 28);
}

/** Both readers on one archive: through a file and from memory. Each must agree. */
std::optional<std::string> readMember(const e2d_test::TempDir& dir, const Bytes& archive, const std::string& name)
{
    // The file reader gets the same bytes written under a fixed name, replacing the archive left
    // by any earlier call in this folder.
    const std::string path = dir.file("archive.zip");
    writeBytes(path, archive);

    ssize_t fileSize = -1;
    unsigned char* fromFile = ZipFile::getFileData(path, name, &fileSize);
    ssize_t memorySize = -1;
    unsigned char* fromMemory = ZipFile::getFileDataFromMemory(archive.data(), archive.size(), name, &memorySize);

    std::optional<std::string> result;
    // Both readers must fail or succeed together and report the same size; on failure the size,
    // preset to -1, must have been set to 0.
    EXPECT_EQ(fromFile == nullptr, fromMemory == nullptr);
    EXPECT_EQ(fileSize, memorySize);
    if (fromFile)
    {
        result = std::string(reinterpret_cast<char*>(fromFile), static_cast<size_t>(fileSize));
        if (fromMemory)
        {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(fromMemory), static_cast<size_t>(memorySize)), *result);
        }
    }
    else
    {
        EXPECT_EQ(fileSize, 0);
    }
    // Both buffers are released with free, null ones included, whatever the checks found.
    std::free(fromFile);
    std::free(fromMemory);
    return result;
}

} // namespace

TEST(ZipFile, ReadsEachMemberWhole)
{
    e2d_test::TempDir dir;
    ASSERT_TRUE(writeArchive(dir.file("source.zip")));
    const Bytes archive = readBytes(dir.file("source.zip"));
    for (const Member& m : members())
    {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(readMember(dir, archive, m.name), m.data);
    }
}

TEST(ZipFile, MissingMembersAndArchivesGiveNull)
{
    e2d_test::TempDir dir;
    ASSERT_TRUE(writeArchive(dir.file("source.zip")));
    const Bytes archive = readBytes(dir.file("source.zip"));
    // Lookup is exact: a different case, a lower-case folder name and the empty name all find
    // nothing.
    for (const char* name : {"missing.txt", "HELLO.TXT", "dir/name.txt", ""})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(readMember(dir, archive, name).has_value());
    }

    ASSERT_EQ(mkdir(dir.file("folder.zip").c_str(), 0755), 0);
    writeBytes(dir.file("text.zip"), Bytes{'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'});
    // An empty path, a missing file, a folder and a file that is not a ZIP each give null and size
    // 0.
    for (const std::string& path : {std::string(), dir.file("absent.zip"), dir.file("folder.zip"), dir.file("text.zip")})
    {
        SCOPED_TRACE(path);
        ssize_t size = -1;
        EXPECT_EQ(ZipFile::getFileData(path, "hello.txt", &size), nullptr);
        EXPECT_EQ(size, 0);
    }
    ssize_t size = -1;
    EXPECT_EQ(ZipFile::getFileDataFromMemory(nullptr, 100, "hello.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST(ZipFile, DamagedArchivesGiveNullAndSizeZero)
{
    e2d_test::TempDir dir;
    ASSERT_TRUE(writeArchive(dir.file("source.zip")));
    const Bytes archive = readBytes(dir.file("source.zip"));

    // truncated keeps a prefix of the archive; flipped toggles one bit of a member's content at an
    // offset into its data.
    auto truncated = [&](size_t length) { return Bytes(archive.begin(), archive.begin() + length); };
    auto flipped = [&](const std::string& name, size_t into) {
        Bytes b = archive;
        b[memberData(b, name) + into] ^= 0x20;
        return b;
    };
    // Both headers claim more than the stream holds, so the one read comes up short.
    auto longerDeclared = [&](const std::string& name) {
        Bytes b = archive;
        const size_t local = localHeader(b, name);
        const size_t central = centralHeader(b, name);
        // Offset 22 of the local header and 24 of the central header hold the uncompressed size,
        // so the two headers still agree with each other.
        putLe32(b, local + 22, le32(b, local + 22) + 10);
        putLe32(b, central + 24, le32(b, central + 24) + 10);
        return b;
    };
    // Both headers claim fewer bytes: the read stops early and the checksum of the part fails.
    auto shorterDeclared = [&](const std::string& name) {
        Bytes b = archive;
        const size_t local = localHeader(b, name);
        const size_t central = centralHeader(b, name);
        putLe32(b, local + 22, le32(b, local + 22) - 10);
        putLe32(b, central + 24, le32(b, central + 24) - 10);
        return b;
    };

    // Cutting 22 bytes drops the end-of-central-directory record, which is 22 bytes long when, as
    // here, the archive has no comment. A flip in the stored member has no inflate step to trip,
    // so only the checksum can catch it.
    const struct
    {
        const char* name;
        Bytes bytes;
        std::string member;
    } cases[] = {
        {"truncated to half", truncated(archive.size() / 2), "hello.txt"},
        {"truncated before the end record", truncated(archive.size() - 22), "hello.txt"},
        {"truncated inside the directory", truncated(centralHeader(archive, "hello.txt") + 10), "hello.txt"},
        {"truncated to the local header", truncated(30), "hello.txt"},
        {"empty", {}, "hello.txt"},
        {"flipped byte in a stored member", flipped("stored.bin", 3), "stored.bin"},
        {"flipped byte in a deflated member", flipped("hello.txt", 40), "hello.txt"},
        {"declared size longer than the stream", longerDeclared("hello.txt"), "hello.txt"},
        {"declared size shorter than the stream", shorterDeclared("hello.txt"), "hello.txt"},
        {"declared stored size longer", longerDeclared("stored.bin"), "stored.bin"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readMember(dir, c.bytes, c.member).has_value());
    }
}
