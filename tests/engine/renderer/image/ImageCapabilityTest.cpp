#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "platform/Configuration.h"
#include "platform/linux/EglContext.h"

using e2d::Configuration;
using image_test::Decoded;
using PixelFormat = e2d::Texture2D::PixelFormat;

namespace {

/** Mesa lists S3TC, which textures have no row for: the configuration answers no while its info
 *  key records what the driver said, and a DDS is expanded to RGBA8888. */
TEST(ImageCapability, S3tcListedByTheDriverStillDecodesDdsInSoftware)
{
    const Configuration::GLExtensionSupport listed =
        Configuration::parseGLExtensions("GL_EXT_texture_compression_s3tc GL_AMD_compressed_ATC_texture");
    EXPECT_TRUE(listed.s3tc);
    EXPECT_TRUE(listed.atitc);

    Configuration::destroyInstance();
    e2d::EglContext context;
    ASSERT_TRUE(context.create()) << "no EGL context: the GL test environment is missing";
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    ASSERT_TRUE(configuration->checkForGLExtension("GL_EXT_texture_compression_s3tc"))
        << "this driver does not list S3TC, so the case cannot be shown";
    EXPECT_TRUE(configuration->getValue("gl.supports_S3TC").asBool());
    EXPECT_FALSE(configuration->supportsS3TC());
    EXPECT_FALSE(configuration->supportsATITC());

    Decoded image(e2d_test::ddsFile(4, 4, "DXT1", 1, e2d_test::colourBlock(0xF800, 0x001F, 0)));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(image->isCompressed());
    EXPECT_EQ(image->getDataLen(), 4 * 4 * 4);

    context.destroy();
    Configuration::destroyInstance();
}

} // namespace
