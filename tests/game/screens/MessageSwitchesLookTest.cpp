// The message window's auto and skip switches as a player sees them, read back from the drawn
// window: off reads like the buttons beside them (a light face, a caption that stands out), so it
// does not look disabled; a disabled switch is plainly grey, apart from off; on stands apart from
// both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "scene/MenuItemToggle.h"
#include "story/ConversationLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/ScriptedTestStage.h"

namespace {

using namespace e2d_test;

struct Look
{
    /** Luminance of the face beside the caption, and how far the caption stands from it. */
    int face = 0;
    int contrast = 0;
};

int luminance(const GameWorld::Rgba& c)
{
    return (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000;
}

class MessageSwitchesLookTest : public GameScreenFixture
{
protected:
    /** The button of the window's row at the tag, as drawn now. */
    Look look(int tag)
    {
        Look result;
        e2d::Node* button = find<e2d::Node>("1/3/13/" + std::to_string(tag));
        if (!button)
        {
            ADD_FAILURE() << "no button " << tag << "\n" << world().sceneGraph();
            return result;
        }
        const e2d::Rect box = GameWorld::worldBox(button);
        // Inside the edge, left of the caption and of anything drawn beside it.
        result.face = luminance(world().pixel(box.getMinX() + 4.0f, box.getMidY()));
        for (int i = 0; i <= 20; ++i)
        {
            for (int j = 0; j <= 10; ++j)
            {
                const float x = box.getMinX() + box.size.width * (0.45f + 0.5f * float(i) / 20.0f);
                const float y = box.getMinY() + box.size.height * (0.25f + 0.5f * float(j) / 10.0f);
                result.contrast = std::max(result.contrast, std::abs(luminance(world().pixel(x, y)) - result.face));
            }
        }
        return result;
    }

    e2d::MenuItemToggle* toggle(int tag) const
    {
        return find<e2d::MenuItemToggle>("1/3/13/" + std::to_string(tag));
    }
};

TEST_F(MessageSwitchesLookTest, OffReadsPressableDisabledReadsGreyAndOnStandsApart)
{
    ScriptedTestStage::installFixtureActs();
    SaveDataManager::writeNewGame("奈奈", "郁田");
    world().runScene(GameScene::create(0));
    ASSERT_NE(find<ConversationLayer>("1/3"), nullptr) << world().sceneGraph();
    const int kLog = ConversationLayer::kTagLogButton;
    const int kAuto = ConversationLayer::kTagAutoButton;
    const int kSkip = ConversationLayer::kTagSkipButton;

    world().drawFrame();
    ASSERT_TRUE(toggle(kAuto)->isEnabled());
    const Look log = look(kLog);
    const Look autoOff = look(kAuto);
    const Look skipOff = look(kSkip);
    ASSERT_GE(log.contrast, 100) << "the log button's caption reads";
    for (const Look& off : {autoOff, skipOff})
    {
        EXPECT_LE(std::abs(off.face - log.face), 10) << "off has the face of the buttons that can be pressed";
        EXPECT_GE(off.contrast, 100) << "off's caption reads like theirs";
    }

    tap("1/3/13/" + std::to_string(kAuto));
    world().drawFrame();
    ASSERT_EQ(toggle(kAuto)->getSelectedIndex(), 1u);
    const Look autoOn = look(kAuto);
    EXPECT_GE(std::abs(autoOn.face - autoOff.face), 80) << "on and off are told apart";
    EXPECT_GE(autoOn.contrast, 100);

    // Skip on turns auto off and disables it, in this window and in every window while skip is on.
    tap("1/3/13/" + std::to_string(kSkip));
    world().drawFrame();
    ASSERT_NE(toggle(kAuto), nullptr) << world().sceneGraph();
    ASSERT_FALSE(toggle(kAuto)->isEnabled());
    ASSERT_EQ(toggle(kAuto)->getSelectedIndex(), 0u);
    const Look autoDisabled = look(kAuto);
    const Look skipOn = look(kSkip);
    EXPECT_LE(autoDisabled.face, autoOff.face - 50) << "a disabled switch is plainly grey, unlike off";
    EXPECT_GE(std::abs(autoDisabled.face - autoOn.face), 40) << "disabled is not mistaken for on";
    EXPECT_GE(std::abs(skipOn.face - skipOff.face), 80);
    SaveDataManager::setSettingTextSkip(0);
}

} // namespace
