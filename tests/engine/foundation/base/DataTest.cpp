/*
 * Checks the Data byte buffer. copy takes its own copy of the bytes or leaves the buffer empty,
 * copies are deep, moves hand the block over and empty the source, and fastSet adopts a malloc
 * block. An empty buffer reports null bytes, a size of zero and isNull.
 */
#include "foundation/base/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

using e2d::Data;

namespace {

// The bytes hold a zero before the end, so content must be handled by size and not up to a
// terminator.
const unsigned char kBytes[] = {'a', 'b', 'c', 0, 0xFF};

std::string contentOf(const Data& d)
{
    return std::string(reinterpret_cast<const char*>(d.getBytes()),
                       static_cast<size_t>(d.getSize()));
}

// No terminating zero is copied, so the block is exactly strlen bytes, ready for fastSet to adopt.
unsigned char* mallocCopy(const char* text)
{
    const size_t n = std::strlen(text);
    auto* block = static_cast<unsigned char*>(std::malloc(n));
    std::memcpy(block, text, n);
    return block;
}

} // namespace

TEST(DataTest, CopyTakesItsOwnBytesOrStaysEmpty)
{
    const struct
    {
        const char* name;
        const unsigned char* bytes;
        int64_t size;
        bool empty;
    } cases[] = {
        {"five bytes", kBytes, 5, false},
        {"one byte", kBytes, 1, false},
        {"size zero", kBytes, 0, true},
        {"negative size", kBytes, -3, true},
        {"null bytes", nullptr, 5, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Data d;
        d.copy(reinterpret_cast<const unsigned char*>("old"), 3); // refilling frees the old block
        d.copy(c.bytes, c.size);
        EXPECT_EQ(d.isNull(), c.empty);
        if (c.empty)
        {
            EXPECT_EQ(d.getBytes(), nullptr);
            EXPECT_EQ(d.getSize(), 0);
        }
        else
        {
            ASSERT_NE(d.getBytes(), nullptr);
            // The buffer holds its own block, not the caller's.
            EXPECT_NE(d.getBytes(), c.bytes);
            EXPECT_EQ(d.getSize(), c.size);
            EXPECT_EQ(std::memcmp(d.getBytes(), c.bytes, static_cast<size_t>(c.size)), 0);
        }
    }
}

TEST(DataTest, CopyFromItsOwnBytesIsSafe)
{
    Data d;
    d.copy(kBytes, 5);
    // The source lies inside the block that copy replaces, so the result "bc" requires the bytes
    // to be taken before the old block goes.
    d.copy(d.getBytes() + 1, 2);
    EXPECT_EQ(contentOf(d), "bc");
}

TEST(DataTest, CopiesAreDeepAndEmptyCopiesStayEmpty)
{
    Data source;
    source.copy(kBytes, 5);

    Data constructed(source);
    Data assigned;
    assigned = source;
    for (const Data* copy : {&constructed, &assigned})
    {
        EXPECT_NE(copy->getBytes(), source.getBytes());
        EXPECT_EQ(contentOf(*copy), contentOf(source));
    }
    // Writing through one copy leaves the source unchanged, so the blocks are separate.
    constructed.getBytes()[0] = 'z';
    EXPECT_EQ(source.getBytes()[0], 'a');

    Data& alias = source;
    // Self-assignment through a reference must leave the content whole.
    source = alias;
    EXPECT_EQ(contentOf(source), std::string(reinterpret_cast<const char*>(kBytes), 5));

    Data empty;
    Data emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.isNull());
    EXPECT_EQ(emptyCopy.getBytes(), nullptr);
    // Copying the shared empty Data::Null gives another empty buffer.
    Data nullCopy(Data::Null);
    EXPECT_TRUE(nullCopy.isNull());
    EXPECT_TRUE(Data::Null.isNull());
}

TEST(DataTest, MovesHandTheBlockOverAndEmptyTheSource)
{
    Data source;
    source.copy(kBytes, 5);
    const unsigned char* block = source.getBytes();

    Data constructed(std::move(source));
    EXPECT_EQ(constructed.getBytes(), block);
    EXPECT_EQ(constructed.getSize(), 5);
    EXPECT_TRUE(source.isNull()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.getBytes(), nullptr);

    Data assigned;
    assigned.copy(kBytes, 2); // the block held before is freed
    assigned = std::move(constructed);
    EXPECT_EQ(assigned.getBytes(), block);
    EXPECT_TRUE(constructed.isNull()); // NOLINT(bugprone-use-after-move)

    Data byMethod;
    // move works like move assignment: the block changes owner and the argument is emptied.
    byMethod.move(assigned);
    EXPECT_EQ(byMethod.getBytes(), block);
    EXPECT_EQ(byMethod.getSize(), 5);
    EXPECT_TRUE(assigned.isNull());

    // Moving a buffer into itself keeps its block and size.
    byMethod.move(byMethod);
    EXPECT_EQ(byMethod.getBytes(), block);
    EXPECT_EQ(byMethod.getSize(), 5);
}

TEST(DataTest, FastSetAdoptsAMallocBlock)
{
    Data d;
    unsigned char* block = mallocCopy("xyz");
    d.fastSet(block, 3);
    EXPECT_EQ(d.getBytes(), block);
    EXPECT_EQ(contentOf(d), "xyz");

    // Replacing frees the adopted block; a zero size makes the buffer count as empty but it still
    // owns (and frees) the block.
    unsigned char* second = mallocCopy("q");
    d.fastSet(second, 0);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), second);

    // A null block gives an empty buffer whatever size is passed.
    d.fastSet(nullptr, 10);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getSize(), 0);
}
