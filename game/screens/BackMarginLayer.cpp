/*
 * Fills the space left and right of the centred picture column with margin strips and their
 * decorations. The static helpers compute the column's edges from the window width and the width
 * of the common background frame, and init places every child from the same numbers. The frame is
 * made again on each call, so the edges follow the current window size.
 */
#include "screens/BackMarginLayer.h"

#include "foundation/base/StringFormat.h"
#include "director/Director.h"
#include "scene/Sprite.h"
#include "screens/CommonHelper.h"

const char* const BackMarginLayer::kColumnFrame = "main_back_common.png";
const char* const BackMarginLayer::kStripFrame = "main_margin_back.png";
const char* const BackMarginLayer::kLeftDecoration = "main_margin_left.png";
const char* const BackMarginLayer::kRightDecoration = "main_margin_right.png";

namespace {

float columnWidth()
{
    // Measured, never shown.
    e2d::Sprite* column = CommonHelper::createSpriteByName(BackMarginLayer::kColumnFrame);
    return column ? column->getContentSize().width : 0.0f;
}

} // namespace

float BackMarginLayer::marginWidth()
{
    // Example: a 1280-wide window and a 640-wide column give 320.
    return (e2d::Director::getInstance()->getWinSize().width - columnWidth()) * 0.5f;
}

float BackMarginLayer::columnRight()
{
    const float column = columnWidth();
    // With the same 1280 and 640: 320 + 640 = 960.
    return (e2d::Director::getInstance()->getWinSize().width - column) * 0.5f + column;
}

bool BackMarginLayer::init()
{
    if (!e2d::Layer::init())
        return false;
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    const float margin = marginWidth();

    // Each strip grows outwards from its edge of the column.
    if (e2d::Sprite* left = CommonHelper::createSpriteByName(kStripFrame))
    {
        left->setAnchorPoint(e2d::Vec2(1.0f, 0.0f));
        left->setPosition(margin, 0.0f);
        addChild(left, kTagStrip, kTagStrip);
    }
    if (e2d::Sprite* decoration = CommonHelper::createSpriteByName(kLeftDecoration))
    {
        // A decoration wider than the margin is dropped, not clipped. On a window narrower than
        // the column the margin is negative, so neither decoration is shown.
        if (decoration->getContentSize().width <= margin)
        {
            decoration->setPosition(margin * 0.5f, window.height * 0.5f);
            addChild(decoration, kTagDecoration, kTagDecoration);
        }
    }
    if (e2d::Sprite* right = CommonHelper::createSpriteByName(kStripFrame))
    {
        right->setAnchorPoint(e2d::Vec2(0.0f, 0.0f));
        // window.width - margin is the same number as columnRight(), the column's right edge, and
        // the anchor (0, 0) makes this strip extend rightwards from there.
        right->setPosition(window.width - margin, 0.0f);
        addChild(right, kTagStrip, kTagStrip);
    }
    if (e2d::Sprite* decoration = CommonHelper::createSpriteByName(kRightDecoration))
    {
        if (decoration->getContentSize().width <= margin)
        {
            decoration->setPosition(window.width - margin * 0.5f, window.height * 0.5f);
            addChild(decoration, kTagDecoration, kTagDecoration);
        }
    }
    return true;
}

std::string BackMarginLayer::getDescription() const
{
    return e2d::StringUtils::format("<BackMarginLayer | Tag = %d>", getTag());
}
