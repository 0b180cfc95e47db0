#pragma once

#include <string>

#include "scene/Sprite.h"

namespace e2d {
class ProgressTimer;
} // namespace e2d

/**
 * A gauge: the picture of the empty gauge with a bar of the full gauge over it that shows a
 * percentage, filling from the left edge. The bar is the gauge's only child (tag and z 1).
 */
class MeterSprite : public e2d::Sprite
{
public:
    enum
    {
        kTagBar = 1,
    };

    /** Null (one log line) when a name is null or a frame is not in the sprite-frame cache. The
     *  bar starts full (100). */
    static MeterSprite* create(const char* emptyFrame, const char* fullFrame);

    bool init(const char* emptyFrame, const char* fullFrame);
    std::string getDescription() const override;

    /** Clamped to 0..100 and given to the bar, which redraws only when the value changes. */
    void setPercentage(float percentage);
    float getPercentage() const;
    e2d::ProgressTimer* getBar() const;

protected:
    MeterSprite() = default;
    ~MeterSprite() override = default;

private:
    using e2d::Sprite::init;
};
