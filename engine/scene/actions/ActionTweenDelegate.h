#pragma once

#include <string>

namespace e2d {

/** A receiver of tweened values: each step of a tween hands it the current value under the
 *  tween's key. */
class ActionTweenDelegate
{
public:
    virtual ~ActionTweenDelegate() {}
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

} // namespace e2d
