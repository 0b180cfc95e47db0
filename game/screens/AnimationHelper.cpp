/*
 * Builds frame-by-frame animations by filling a printf-style name format with each number of a
 * range and looking each name up in the sprite-frame cache. createAnimate only wraps
 * createAnimation's result in an Animate.
 */
#include "screens/AnimationHelper.h"

#include "scene/actions/Animate.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "foundation/base/Vector.h"
#include "scene/Animation.h"
#include "scene/SpriteFrameCache.h"

e2d::Animation* AnimationHelper::createAnimation(const char* format, int from, int to,
                                                 float delay)
{
    if (!format)
        return nullptr;
    e2d::SpriteFrameCache* cache = e2d::SpriteFrameCache::getInstance();
    e2d::Vector<e2d::SpriteFrame*> frames;
    // The sign of the step picks the direction: from 8 to 1 walks 8, 7, … 1, and from 3 to 3 makes
    // a single name.
    const int step = from > to ? -1 : 1;
    // Stops at `to` itself, so an end at the limit of int never steps past it.
    for (int i = from;; i += step)
    {
        const std::string name = e2d::StringUtils::format(format, i);
        if (e2d::SpriteFrame* frame = cache->getSpriteFrameByName(name))
            frames.pushBack(frame);
        else
            e2d::log("AnimationHelper: no sprite frame is named \"%s\"; left out", name.c_str());
        if (i == to)
            break;
    }
    // A range whose every name is missing gives null rather than an empty animation.
    if (frames.empty())
        return nullptr;
    e2d::Animation* animation = e2d::Animation::createWithSpriteFrames(frames, delay, 1);
    if (animation)
        animation->setRestoreOriginalFrame(false);
    return animation;
}

e2d::Animate* AnimationHelper::createAnimate(const char* format, int from, int to, float delay)
{
    e2d::Animation* animation = createAnimation(format, from, to, delay);
    return animation ? e2d::Animate::create(animation) : nullptr;
}
