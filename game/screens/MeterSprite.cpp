/*
 * Builds a gauge from two sprite frames. `init` uses the empty frame as the sprite itself and adds
 * a horizontal bar `ProgressTimer` of the full frame as a child. `setPercentage`, `getPercentage`
 * and `getBar` reach that bar only through its tag. A missing bar makes the setter do nothing and
 * the getter read 0.
 */
#include "screens/MeterSprite.h"

#include <algorithm>
#include <new>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "scene/ProgressTimer.h"
#include "scene/SpriteFrameCache.h"

MeterSprite* MeterSprite::create(const char* emptyFrame, const char* fullFrame)
{
    auto* meter = new (std::nothrow) MeterSprite();
    if (meter && meter->init(emptyFrame, fullFrame))
    {
        meter->autorelease();
        return meter;
    }
    delete meter;
    return nullptr;
}

bool MeterSprite::init(const char* emptyFrame, const char* fullFrame)
{
    if (!emptyFrame || !fullFrame)
    {
        e2d::log("MeterSprite: a gauge needs both frame names");
        return false;
    }
    // The full frame is looked up before the sprite takes the empty one, so a missing full frame
    // fails `init` before any setup.
    e2d::SpriteFrame* full = e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(fullFrame);
    if (!full)
    {
        e2d::log("MeterSprite: no sprite frame is named \"%s\"", fullFrame);
        return false;
    }
    if (!initWithSpriteFrameName(emptyFrame))
        return false;
    e2d::Sprite* fullSprite = e2d::Sprite::createWithSpriteFrame(full);
    // A failed sprite leaves `bar` null and `init` fails.
    e2d::ProgressTimer* bar = fullSprite ? e2d::ProgressTimer::create(fullSprite) : nullptr;
    if (!bar)
        return false;
    bar->setType(e2d::ProgressTimer::Type::BAR);
    // A midpoint of (0,0) with a change rate of (1,0) grows the bar from the left edge in width
    // only, so its height is always full.
    bar->setMidpoint(e2d::Vec2(0.0f, 0.0f));
    bar->setBarChangeRate(e2d::Vec2(1.0f, 0.0f));
    bar->setPercentage(100.0f);
    const e2d::Size size = getContentSize();
    // The bar is centred on the empty picture, so the two pictures line up when they have the same
    // size.
    bar->setPosition(size.width * 0.5f, size.height * 0.5f);
    // The bar's z-order and tag are both `kTagBar`, and `getBar` finds it by that tag.
    addChild(bar, kTagBar, kTagBar);
    return true;
}

std::string MeterSprite::getDescription() const
{
    return e2d::StringUtils::format("<MeterSprite | Tag = %d>", getTag());
}

e2d::ProgressTimer* MeterSprite::getBar() const
{
    // The cast gives null when no child has the tag or when that child is not a `ProgressTimer`.
    return dynamic_cast<e2d::ProgressTimer*>(getChildByTag(kTagBar));
}

void MeterSprite::setPercentage(float percentage)
{
    if (e2d::ProgressTimer* bar = getBar())
        bar->setPercentage(std::min(std::max(percentage, 0.0f), 100.0f));
}

float MeterSprite::getPercentage() const
{
    e2d::ProgressTimer* bar = getBar();
    return bar ? bar->getPercentage() : 0.0f;
}
