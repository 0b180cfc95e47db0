// The help page tells a new player how the game plays, with the game's own numbers and names,
// and the help picture carries it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ContentTestSupport.h"
#include "Palette.h"
#include "screens/ItemLayer.h"
#include "story/ConversationLayer.h"
#include "story/TimersManager.h"
#include "support/game/GameDataHome.h"
#include "support/game/GameSeams.h"

namespace content_test {

namespace {

/** The help manifest's words, one text. */
std::string helpText()
{
    std::string all;
    for (const content::HelpLine& line : manifests().help)
        all += line.text + "\n";
    return all;
}

std::string captionOf(const std::string& frame)
{
    const content::FrameSpec* f = manifests().frame(frame);
    return f ? f->caption : "(no frame " + frame + ")";
}

/** How the page writes a small count. */
std::string numeral(int n)
{
    static const char* const words[] = {"零", "一", "两", "三", "四", "五", "六", "七", "八", "九"};
    return n >= 0 && n < 10 ? words[n] : std::to_string(n);
}

} // namespace

TEST(HelpPage, SaysWhatTheGameDoes)
{
    e2d_test::GameDataHome home;
    e2d_test::VirtualWallClock clock(1700000000);
    TimersManager* timers = TimersManager::getInstance();
    const int heartsMax = timers->getMaxSlots(TimersManager::kHearts);
    timers->useSlot(TimersManager::kHearts);
    const long long refill = timers->getSecondsToNextSlot(TimersManager::kHearts);
    ASSERT_EQ(refill % 3600, 0) << "the page speaks of hours";
    char autoDelay[16];
    std::snprintf(autoDelay, sizeof autoDelay, "%g秒", double(ConversationLayer::kAutoDelay));

    int endings = 0;
    std::string decidingAct;
    for (const content::Conversation& c : manifests().story)
    {
        endings += c.end.kind == content::ConversationEnd::Kind::GoodEnd ||
                   c.end.kind == content::ConversationEnd::Kind::BadEnd;
        if (c.end.kind == content::ConversationEnd::Kind::Decide)
            decidingAct = c.file.substr(3, c.file.find('.') - 3);
    }
    const std::string said = helpText();
    const std::string expected[] = {
        // The message window's buttons by the captions the player sees, and the in-game menu's.
        captionOf("main_btn_auto_on"), captionOf("main_btn_skip_on"), captionOf("main_btn_log"),
        captionOf("main_btn_menu"), captionOf("main_menu_btn_save"), captionOf("main_menu_btn_load"),
        captionOf("title_menu_btn_continue"), captionOf("main_btn_energy"),
        // Auto play's pause, the downward drag.
        autoDelay, "向下滑动",
        // Hearts: one per act, the hourly refill up to the maximum, the share, items and videos.
        "每开始一章需要一颗心", "每" + numeral(int(refill / 3600)) + "小时恢复一颗",
        "最多" + numeral(heartsMax) + "颗", "分享" + numeral(timers->getMaxSlots(TimersManager::kRewardTweet)) + "次",
        "回复" + numeral(ItemLayer::kHeartsPerItem) + "颗心",
        "每天" + numeral(timers->getMaxSlots(TimersManager::kRewardMovie)) + "次",
        // Routes and endings.
        "荷鲁斯", "梅杰德", "阿努比斯", "第" + decidingAct + "章", "结局共有" + std::to_string(endings) + "种",
    };
    for (const std::string& words : expected)
        EXPECT_NE(said.find(words), std::string::npos) << "the help page does not say " << words;
}

TEST(HelpPage, ThePictureCarriesTheText)
{
    const content::FrameSpec* page = manifests().frame("help_help");
    ASSERT_NE(page, nullptr);
    Picture p;
    ASSERT_TRUE(loadFrame(*page, &p));
    // Every line below the heading holds ink: the page is full of text, top to bottom.
    const int rows = 10;
    for (int band = 1; band < rows - 1; ++band)
    {
        const int y = p.height * band / rows;
        EXPECT_GT(share(p, 0, y, p.width, p.height / rows, content::palette::kInk, 60), 0.02) << "band " << band;
    }
}

} // namespace content_test
