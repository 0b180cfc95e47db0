#pragma once

#include <string>

#include "scene/Sprite.h"

/**
 * The small walking figure of the loading and chapter-end screens: a sprite that walks sideways
 * by itself while its owner schedules its update. Modes 1 and 3 walk to and fro, turning only
 * once the figure has left the centred picture column by more than its own width (flipped means
 * walking right); mode 2 walks left off the window and comes back beyond its right edge; any
 * other mode stands still. The y position never changes.
 */
class MedjedSprite : public e2d::Sprite
{
public:
    enum Mode
    {
        kModeToAndFro = 1,
        kModeWrap = 2,
        kModeToAndFroToo = 3,
    };
    /** Points per second at speed 1. */
    static constexpr float kPointsPerSecond = 25.0f;

    /** Null (one log line) for a null name or a frame no loaded sheet has. */
    static MedjedSprite* create(const char* frameName, int mode);

    bool init(const char* frameName, int mode);
    std::string getDescription() const override;

    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual int getMode() const { return _mode; }
    virtual void setMode(int mode) { _mode = mode; }
    virtual float getLeftBound() const { return _leftBound; }
    virtual void setLeftBound(float bound) { _leftBound = bound; }
    virtual float getRightBound() const { return _rightBound; }
    virtual void setRightBound(float bound) { _rightBound = bound; }

    /** One step of walking. */
    void update(float delta) override;

protected:
    MedjedSprite() = default;
    ~MedjedSprite() override = default;

private:
    using e2d::Sprite::init;

    float _speed = 1.0f;
    int _mode = 0;
    float _leftBound = 0.0f;
    float _rightBound = 0.0f;
};
