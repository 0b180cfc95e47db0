/*
 * Builds the profile screen and turns its pages. init lays out the shared page frame, the title,
 * the first picture and a menu of left, right and back buttons. The arrow handlers move _page
 * within 1 to kPages and then call refreshPage, which finds the menu by tag to set which arrows
 * show and swaps the picture's frame. Closing reports the common scene id before close.
 */
#include "screens/ProfileLayer.h"

#include <algorithm>
#include <new>

#include "foundation/base/StringFormat.h"
#include "director/Director.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "screens/BackMarginLayer.h"
#include "screens/CommonHelper.h"
#include "screens/ScreenMetrics.h"
#include "screens/VisibleRect.h"
#include "story/NativeBridge.h"
#include "story/SoundManager.h"

namespace {

/** The arrows stand at this fraction of the frame's height. */
constexpr float kArrowHeight = 0.4245283f;

// Page 2 gives "main_profile_2.png"; the page number is not checked against kPages here.
std::string pictureName(int page)
{
    return e2d::StringUtils::format("main_profile_%d.png", page);
}

} // namespace

bool ProfileLayer::init()
{
    if (!ModalLayer::init())
        return false;
    _page = 1;
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    const e2d::Vec2 centre = VisibleRect::center();
    const CommonHelper::PageFrame page =
        CommonHelper::addPageFrame(this, kTagBackground, kTagFrame, kTagTitle);
    const e2d::Rect& frameBox = page.frame;
    const float titleY = page.plate.getMinY() + 0.5f * page.plate.size.height;
    if (e2d::Sprite* title =
            CommonHelper::createCentredSprite("main_profile_title.png", centre.x, titleY))
        addChild(title, kTagTitle, kTagTitle);
    if (e2d::Sprite* picture =
            CommonHelper::createCentredSprite(pictureName(1), centre.x, centre.y))
        addChild(picture, kTagPicture, kTagPicture);

    e2d::Menu* menu = e2d::Menu::create(nullptr);
    // Without a menu the screen still opens, with title and picture but no buttons, and init still
    // reports success.
    if (!menu)
        return true;
    menu->setPosition(e2d::Vec2::ZERO);
    // The arrows' y: for a frame from y 100 with height 530, 100 + 0.4245283 × 530 ≈ 325.
    const float arrowY = frameBox.getMinY() + kArrowHeight * frameBox.size.height;
    // The arrows stand at the edges of the picture column, within the window: on a wider
    // window the side margins, drawn above every screen of the title, cover the window's edges.
    // Without a column to measure, the window's edges.
    float leftEdge = std::max(0.0f, BackMarginLayer::columnLeft());
    float rightEdge = std::min(window.width, BackMarginLayer::columnRight());
    // An empty or inverted span falls back to the window's full width, so both arrows stay on
    // screen.
    if (rightEdge <= leftEdge)
    {
        leftEdge = 0.0f;
        rightEdge = window.width;
    }
    struct Button
    {
        const char* picture;
        void (ProfileLayer::*action)(e2d::Ref*);
        int tag;
    };
    const Button buttons[] = {
        {"main_profile_btn_left.png", &ProfileLayer::previousTouched, kTagLeft},
        {"main_profile_btn_right.png", &ProfileLayer::nextTouched, kTagRight},
        {"main_btn_back.png", &ProfileLayer::closeTouched, kTagBack},
    };
    for (const Button& button : buttons)
    {
        e2d::MenuItemSprite* item = CommonHelper::createGreyPressButton(
            button.picture,
            [this, action = button.action](e2d::Ref* sender) { (this->*action)(sender); });
        if (!item)
            continue;
        const float width = item->getContentSize().width;
        switch (button.tag)
        {
        case kTagLeft:
            item->setPosition(leftEdge + width * 0.5f, arrowY);
            // The left arrow starts hidden because init sets page 1, where there is no previous
            // page.
            item->setVisible(false);
            break;
        case kTagRight:
            // Right edge minus half the width puts the button's right side on the edge: 640 − 40 =
            // 600 for an 80-wide button.
            item->setPosition(rightEdge - width * 0.5f, arrowY);
            break;
        default:
            // Halfway between the banner's top and the frame's bottom.
            item->setPosition(centre.x,
                              (frameBox.getMinY() + ScreenMetrics::getBannerHeight()) * 0.5f);
            break;
        }
        menu->addChild(item, 0, button.tag);
    }
    addChild(menu, kTagMenu, kTagMenu);
    return true;
}

std::string ProfileLayer::getDescription() const
{
    return e2d::StringUtils::format("<ProfileLayer | Tag = %d>", getTag());
}

void ProfileLayer::previousTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // At page 1 the click still sounds but nothing else changes.
    if (_page <= 1)
        return;
    --_page;
    refreshPage();
}

void ProfileLayer::nextTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // The same at kPages: there is no wrap to page 1.
    if (_page >= kPages)
        return;
    ++_page;
    refreshPage();
}

void ProfileLayer::closeTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    close();
}

void ProfileLayer::refreshPage()
{
    // Without the menu neither arrows nor picture change, while _page keeps its new value.
    auto* menu = dynamic_cast<e2d::Menu*>(getChildByTag(kTagMenu));
    if (!menu)
        return;
    CommonHelper::showPageArrows(menu, kTagLeft, kTagRight, _page, kPages);
    CommonHelper::runSingleFrameAnimation(getChildByTag(kTagPicture), pictureName(_page).c_str());
}
