/*
 * Builds a sprite that walks sideways on its own and moves it once per `update`. `create` and
 * `init` set the frame, the mode, and the turning limits taken from the picture column. `update`
 * moves x by speed × 25 points per second × delta, then turns the sprite or wraps it by mode.
 */
#include "screens/MedjedSprite.h"

#include <new>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "director/Director.h"
#include "screens/BackMarginLayer.h"

MedjedSprite* MedjedSprite::create(const char* frameName, int mode)
{
    // Nothrow new gives null when allocation fails, so the `if` covers that case, and deleting
    // null at the end does nothing.
    auto* sprite = new (std::nothrow) MedjedSprite();
    if (sprite && sprite->init(frameName, mode))
    {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

bool MedjedSprite::init(const char* frameName, int mode)
{
    if (!frameName)
    {
        e2d::log("MedjedSprite: no frame name");
        return false;
    }
    if (!initWithSpriteFrameName(frameName))
        return false;
    // The bounds are read once here, so a later change of the column reaches the sprite only
    // through the bound setters.
    _leftBound = BackMarginLayer::columnLeft();
    _rightBound = BackMarginLayer::columnRight();
    _mode = mode;
    return true;
}

std::string MedjedSprite::getDescription() const
{
    return e2d::StringUtils::format("<MedjedSprite | Tag = %d>", getTag());
}

void MedjedSprite::update(float delta)
{
    // For example, speed 1 and delta 0.02 give 1 × 25 × 0.02 = 0.5 points per frame.
    const float step = _speed * kPointsPerSecond * delta;
    const float width = getBoundingBox().size.width;
    const e2d::Vec2 position = getPosition();
    switch (_mode)
    {
    case kModeToAndFro:
    case kModeToAndFroToo:
        if (isFlippedX())
        {
            setPosition(position + e2d::Vec2(step, 0.0f));
            // The turn comes only once the sprite is a full width past the bound: with a right
            // bound of 300 and a width of 40, it turns after x passes 340.
            if (getPositionX() > _rightBound + width)
                setFlippedX(false);
        }
        else
        {
            setPosition(position - e2d::Vec2(step, 0.0f));
            if (getPositionX() < _leftBound - width)
                setFlippedX(true);
        }
        break;
    case kModeWrap:
        setPosition(position - e2d::Vec2(step, 0.0f));
        if (getPositionX() < -width)
            setPosition(e2d::Director::getInstance()->getWinSize().width + width, position.y);
        break;
    default:
        break;
    }
}
