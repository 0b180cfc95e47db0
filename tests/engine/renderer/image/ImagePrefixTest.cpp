#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageTestSupport.h"

using e2d_test::Bytes;
using e2d_test::NamedFile;
using image_test::Decoded;

namespace {

std::vector<NamedFile> everyFixture()
{
    std::vector<NamedFile> files = e2d_test::librarySamples();
    for (NamedFile& file : e2d_test::containerSamples())
        files.push_back(std::move(file));
    return files;
}

/** Each fixture decodes whole; every shorter prefix of it either fails or gives an image that
 *  keeps the invariants (Decoded checks them). Each prefix sits in a heap block of exactly its
 *  length, so AddressSanitizer reports any read past it. */
TEST(ImagePrefixes, EveryPrefixOfEveryFixtureFailsOrKeepsTheInvariants)
{
    const std::vector<NamedFile> files = everyFixture();
    ASSERT_FALSE(files.empty());
    for (const NamedFile& file : files)
    {
        SCOPED_TRACE(file.name);
        ASSERT_FALSE(file.bytes.empty());
        {
            Decoded whole(file.bytes);
            EXPECT_TRUE(whole.ok);
        }
        for (size_t length = 0; length < file.bytes.size(); ++length)
        {
            SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
            Decoded prefix(Bytes(file.bytes.begin(), file.bytes.begin() + long(length)));
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace
