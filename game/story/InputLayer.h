#pragma once

#include <new>
#include <string>
#include <vector>

#include "foundation/base/Macros.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vec2.h"
#include "scene/Layer.h"

class GameScene;
class TouchDelegate;

/** A marker of one finger in all-touches mode: where it touches and its colour. It draws
 *  nothing of its own. */
class TouchPoint : public e2d::Node
{
public:
    /** A marker the size of the parent; null when it cannot be made. */
    static TouchPoint* touchPointWithParent(e2d::Node* parent);

    virtual const e2d::Vec2& getTouchPos() const { return _touchPos; }
    virtual void setTouchPos(const e2d::Vec2& position) { _touchPos = position; }
    virtual const e2d::Color3B& getTouchColor() const { return _touchColor; }
    virtual void setTouchColor(const e2d::Color3B& colour) { _touchColor = colour; }

protected:
    TouchPoint();

private:
    e2d::Vec2 _touchPos;
    e2d::Color3B _touchColor;
};

/**
 * The game layer's touch receiver. It passes nothing on until a finger has been lifted once
 * after it was built; that first finished touch starts play (the game scene has normally done
 * so already). Afterwards, while the scene plays and has not ended, it reports to its delegate
 * which half of the window is touched and where touches begin, move and end. It never swallows
 * a touch: the message window under it advances by its own touch handling.
 */
class InputLayer : public e2d::Layer
{
public:
    /** The touch areas reported. */
    enum
    {
        kAreaNone = 1,
        kAreaLeft = 2,
        kAreaRight = 4,
    };

    E2D_CREATE_FUNC(InputLayer)

    /** One touch at a time, input on, waiting for the first touch. */
    bool init() override;
    std::string getDescription() const override;

    virtual TouchDelegate* getDelegate() const { return _delegate; }
    virtual void setDelegate(TouchDelegate* delegate) { _delegate = delegate; }
    /** Registers or removes the touch listener of the mode; nothing when unchanged. */
    virtual void setInputEnabled(bool enabled);
    bool isInputEnabled() const { return _touchEnabled; }
    /** The parent's parent as the game scene, or null. */
    GameScene* getGameScene() const;

    bool isFirstTouchSeen() const { return _firstTouchSeen; }
    int getTouchArea() const { return _touchArea; }

    bool onTouchBegan(e2d::Touch* touch, e2d::Event* event) override;
    void onTouchMoved(e2d::Touch* touch, e2d::Event* event) override;
    void onTouchEnded(e2d::Touch* touch, e2d::Event* event) override;
    void onTouchesBegan(const std::vector<e2d::Touch*>& touches, e2d::Event* event) override;
    void onTouchesMoved(const std::vector<e2d::Touch*>& touches, e2d::Event* event) override;
    void onTouchesEnded(const std::vector<e2d::Touch*>& touches, e2d::Event* event) override;
    void onTouchesCancelled(const std::vector<e2d::Touch*>& touches, e2d::Event* event) override;

    /** The colour of a finger's marker by its id (0 to 4), white for other ids. */
    static e2d::Color3B markerColour(int touchId);

protected:
    /** Forgets every marker of earlier input layers. */
    InputLayer();
    ~InputLayer() override;

private:
    bool isInputAllowed() const;
    void updateTouchArea(const e2d::Vec2& position, bool touching);
    void updateMove(const e2d::Vec2& position);
    /** What a touch's start, move and end tell the delegate and do to the touch area (a move
     *  also reports how far it went). */
    void reportBegan(const e2d::Vec2& position);
    void reportMoved(const e2d::Vec2& position);
    void reportEnded(const e2d::Vec2& position);
    /** The first finished touch: nothing passes before it; it starts play. */
    void firstTouchEnded();

    bool _firstTouchSeen = false;
    int _touchArea = kAreaNone;
    e2d::Vec2 _lastPosition;
    TouchDelegate* _delegate = nullptr;
};
