// The watch that screen tests keep over the real pack: what the launch asks for is all there,
// and a missing name or a file that will not load is caught.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cstdlib>
#include <fstream>

#include "ContentTestSupport.h"
#include "PackLayout.h"
#include "audio/AudioFileLoader.h"
#include "foundation/io/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/Image.h"
#include "support/ResourceWatch.h"
#include "support/TempDir.h"

namespace content_test {

namespace {

// Points the FileUtils singleton at a pack root and the layout's search paths. This is shared
// global state, so the second test restores the real pack at its end.
void usePack(const std::string& root)
{
    e2d::FileUtilsLinux::setResourceRoot(root);
    e2d::FileUtils::getInstance()->setSearchPaths(content::layout::searchPaths());
}

} // namespace

TEST(ResourceWatch, WhatTheLaunchAsksForIsAllInThePack)
{
    usePack(packRoot());
    // The watch is created after the search paths are set; its misses and loadFailures are read at
    // the end of each test.
    e2d_test::ResourceWatch watch;
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    // The launch's music, effects and sheets, the common fonts and the character table.
    for (const char* name :
         {"BGM_1.mp3", "BGM_2.mp3", "BGM_3.mp3", "BGM_4.mp3", "SE_Matsuri.mp3", "SE_Enter.mp3", "SE_Bell.mp3",
          "SE_Camera.mp3", "SE_Chime.mp3", "SE_ChurchBell.mp3", "SE_Door.mp3", "SE_Dustbox.mp3", "SE_F1.mp3",
          "SE_Fall_Money.mp3", "SE_Fireworks.mp3", "SE_Foot.mp3", "SE_FootStep_a.mp3", "SE_FootStep_b.mp3",
          "SE_Lazer_Loop.mp3", "SE_People.mp3", "SE_Run_Loop.mp3", "SE_SchoolChime.mp3", "SE_Underwater_Loop.mp3",
          "SE_Water_Splash.mp3", "SE_crash.mp3", "SE_handclap.mp3", "SE_Enter2.mp3", "main_gameimage1.plist",
          "main_gameimage2.plist", "title_gameimage.plist", "help_gameimage.plist",
          "loading/main_gameimage_loading.plist", "Velmor_Basic.ttf", "time_font_white.fnt", "font.fnt",
          "dfleigasostdw9.ttf", "M+1P+IPAG.ttf", "dflgs9.ttf", "INFO.plist", "alternative.plist",
          "act_Medjed/act19_b.plist", "particle_snow_3.plist", "particle_heart_4.plist", "no_image.png",
          "share_image.jpg", "main_still_4_5.png", "main_chara_2_1.png"})
        EXPECT_TRUE(files->isFileExist(name)) << name;
    e2d::Image* image = new e2d::Image();
    // One picture is decoded, so a real load, not only a lookup, runs while the watch is active.
    EXPECT_TRUE(image->initWithImageFile("main_back_26_1.png"));
    image->release();
    // Clean here means neither a miss nor a load failure was recorded.
    EXPECT_TRUE(watch.clean()) << watch.describe();
}

TEST(ResourceWatch, CatchesMissingNamesAndFilesThatWillNotLoad)
{
    e2d_test::TempDir dir;
    const std::string root = dir.file("pack");
    copyPack(packRoot(), root);
    // The file still exists, so lookup succeeds, but its contents cannot be decoded.
    std::ofstream(root + "/images/main_back/main_back_7_1.png", std::ios::trunc) << "not a picture";
    std::ofstream(root + "/sounds/SE_Bell.mp3", std::ios::trunc) << "not a sound";
    usePack(root);
    e2d_test::ResourceWatch watch;
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    // For a name it cannot find, fullPathForFilename returns the bare name unchanged.
    EXPECT_EQ(files->fullPathForFilename("main_back_99_1.png"), "main_back_99_1.png");
    EXPECT_FALSE(files->isFileExist("BGM_9.mp3"));
    e2d::Image* image = new e2d::Image();
    EXPECT_FALSE(image->initWithImageFile("main_back_7_1.png"));
    image->release();
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    // The path resolves, since the file exists; only the decoding should fail and return null.
    void* data = e2d::audio::CDLoadAudioData(files->fullPathForFilename("SE_Bell.mp3"), &size, &format, &rate);
    EXPECT_EQ(data, nullptr);
    std::free(data);

    const std::vector<std::string> misses = watch.misses();
    // Exactly these two misses, in the order the lookups ran.
    EXPECT_EQ(misses, (std::vector<std::string>{"main_back_99_1.png", "BGM_9.mp3"}));
    const std::vector<std::string> failures = watch.loadFailures();
    // The failures are checked by index, picture first, then sound, in the order the loads ran.
    ASSERT_EQ(failures.size(), 2u) << watch.describe();
    EXPECT_NE(failures[0].find("main_back_7_1.png"), std::string::npos);
    EXPECT_NE(failures[1].find("SE_Bell.mp3"), std::string::npos);
    // Restores the real pack for later tests; this line is skipped if the ASSERT above ends the
    // test early.
    usePack(packRoot());
}

} // namespace content_test
