/*
 * Checks the container parsers against every sample from containerSamples and against every prefix
 * of each sample, from zero bytes up to the whole file. A parser must either refuse with a
 * non-empty reason or give a description that expectSound finds inside the buffer. Each accepted
 * description is then decoded level by level into a buffer sized by decodedLevelLength. The TGA
 * loader is also run on every prefix, whatever the parsers decide.
 */
#include "renderer/image/ImageContainer.h"

#include <gtest/gtest.h>

#include "renderer/image/TGALoader.h"
#include "support/ContainerWriters.h"

using e2d::ImageContainer;
using e2d::ImageContainerInfo;
using e2d_test::HeapCopy;

namespace {

// Pairs a trace label with a parser so that all five parsers can be tried in one loop.
struct NamedParser
{
    const char* name;
    bool (*parse)(const unsigned char*, size_t, ImageContainerInfo&, std::string&);
};

const NamedParser kParsers[] = {
    {"PVR", ImageContainer::parsePVR}, {"DDS", ImageContainer::parseDDS}, {"KTX", ImageContainer::parseKTX},
    {"PKM", ImageContainer::parsePKM}, {"TGA", ImageContainer::parseTGA},
};

/** What every accepted description promises about the buffer it came from. */
void expectSound(const ImageContainerInfo& info, size_t length)
{
    EXPECT_TRUE(ImageContainer::isSideInRange(info.width));
    EXPECT_TRUE(ImageContainer::isSideInRange(info.height));
    ASSERT_GE(info.numberOfMipmaps, 1);
    // This is asserted before the loop so that levels[i] is never read beyond kMaxLevels entries.
    ASSERT_LE(info.numberOfMipmaps, ImageContainer::kMaxLevels);
    ASSERT_LE(info.dataOffset, length);
    // It is written as a subtraction rather than offset plus length. The line above guarantees
    // dataOffset <= length, so the subtraction cannot wrap.
    ASSERT_LE(info.dataLength, length - info.dataOffset);
    for (int i = 0; i < info.numberOfMipmaps; ++i)
    {
        const auto& level = info.levels[i];
        EXPECT_GE(level.offset, info.dataOffset) << i;
        EXPECT_LE(level.offset + level.length, info.dataOffset + info.dataLength) << i;
        EXPECT_TRUE(ImageContainer::isSideInRange(level.width)) << i;
        EXPECT_TRUE(ImageContainer::isSideInRange(level.height)) << i;
    }
}

TEST(ContainerPrefix, EverySampleParsesWhole)
{
    for (const auto& sample : e2d_test::containerSamples())
    {
        SCOPED_TRACE(sample.name);
        HeapCopy bytes(sample.bytes);
        int accepted = 0;
        for (const NamedParser& parser : kParsers)
        {
            ImageContainerInfo info;
            std::string reason;
            if (parser.parse(bytes.data(), bytes.size(), info, reason))
            {
                ++accepted;
                expectSound(info, bytes.size());
            }
        }
        // A sample may be accepted by more than one parser but must be accepted by at least one.
        EXPECT_GE(accepted, 1);
    }
}

TEST(ContainerPrefix, EveryPrefixIsRefusedOrLiesInsideTheBuffer)
{
    for (const auto& sample : e2d_test::containerSamples())
    {
        SCOPED_TRACE(sample.name);
        // The range is inclusive, so both the empty buffer and the complete sample are tried.
        for (size_t length = 0; length <= sample.bytes.size(); ++length)
        {
            SCOPED_TRACE("length " + std::to_string(length));
            HeapCopy bytes(sample.bytes.data(), length);
            for (const NamedParser& parser : kParsers)
            {
                SCOPED_TRACE(parser.name);
                ImageContainerInfo info;
                std::string reason;
                if (!parser.parse(bytes.data(), bytes.size(), info, reason))
                {
                    EXPECT_FALSE(reason.empty());
                    continue;
                }
                expectSound(info, bytes.size());
                for (int level = 0; level < info.numberOfMipmaps; ++level)
                {
                    const uint64_t decoded = ImageContainer::decodedLevelLength(info, level);
                    HeapCopy out(e2d_test::Bytes(decoded, 0));
                    // The return value is ignored here, and only that the call completes on the
                    // given bytes is exercised.
                    ImageContainer::decodeLevel(bytes.data(), bytes.size(), info, level, out.mutableData());
                }
            }
            // The loader's result goes straight to tgaDestroy without being inspected, so both
            // must cope with whatever a prefix produces.
            e2d::tgaDestroy(e2d::tgaLoadBuffer(bytes.data(), bytes.size()));
        }
    }
}

} // namespace
