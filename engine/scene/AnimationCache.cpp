/*
 * Holds one lazily made, process-wide cache of animations filed by name. getInstance creates it,
 * peekInstance only looks, and destroyInstance releases it.
 */
#include "scene/AnimationCache.h"

#include <new>

#include "foundation/base/Log.h"

namespace e2d {

namespace {

AnimationCache* s_sharedAnimationCache = nullptr;

} // namespace

AnimationCache* AnimationCache::getInstance()
{
    if (!s_sharedAnimationCache)
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    return s_sharedAnimationCache;
}

AnimationCache* AnimationCache::peekInstance()
{
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance()
{
    AnimationCache* cache = s_sharedAnimationCache;
    // The pointer is cleared before release, so any call made during teardown finds no instance.
    s_sharedAnimationCache = nullptr;
    if (cache)
        cache->release();
}

AnimationCache::~AnimationCache() = default;

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    if (!animation)
    {
        log("AnimationCache: a null animation for %s is refused", name.c_str());
        return;
    }
    _animations.insert(name, animation);
}

Animation* AnimationCache::getAnimation(const std::string& name) const
{
    return _animations.at(name);
}

} // namespace e2d
