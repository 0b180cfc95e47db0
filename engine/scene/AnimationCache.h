#pragma once

#include <string>

#include "foundation/base/Map.h"
#include "foundation/base/Ref.h"
#include "scene/Animation.h"

namespace e2d {

/** Named animations, for sprites that show a frame of one by name. A singleton from its first
 *  use until the director's purge. */
class AnimationCache : public Ref
{
public:
    static AnimationCache* getInstance();
    /** The instance, or null when none exists; never makes one. */
    static AnimationCache* peekInstance();
    /** Releases the instance, when there is one, and forgets it. */
    static void destroyInstance();

    ~AnimationCache() override;

    /** Files the animation under the name (retained), replacing one filed there before. */
    void addAnimation(Animation* animation, const std::string& name);
    /** The animation filed under the name, or null. */
    Animation* getAnimation(const std::string& name) const;

protected:
    AnimationCache() = default;

private:
    AnimationCache(const AnimationCache&) = delete;
    AnimationCache& operator=(const AnimationCache&) = delete;

    Map<std::string, Animation*> _animations;
};

} // namespace e2d
