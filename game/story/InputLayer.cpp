/*
 * Turns engine touches into the game's touch reports: single touches go straight to the delegate,
 * while multi-touches are tracked by markers shared by every input layer, and the newest finger
 * still down stands for the current touch. Nothing is reported before a first touch has ended,
 * which starts the play, or while the scene is not playing or has ended. Each report also sets the
 * touch area (left or right half), and moves give the movement since the last position. A marker
 * is retained by the shared map and is a child of the layer that made it.
 */
#include "story/InputLayer.h"

#include <algorithm>
#include <map>

#include "foundation/base/StringFormat.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/Touch.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "story/GameScene.h"
#include "story/TouchDelegate.h"

namespace {

/** Every input layer of the process shares the fingers' markers and their order of arrival. */
struct Markers
{
    // Each marker here holds one retain from the map, given back when it leaves.
    std::map<int, TouchPoint*> byId;
    // Finger ids in order of arrival; the last one is the current touch.
    std::vector<int> order;

    void clear()
    {
        for (auto& entry : byId)
            entry.second->release();
        byId.clear();
        order.clear();
    }

    /** Where the newest finger still down stands; false when no finger is. */
    bool newestPosition(e2d::Vec2* position) const
    {
        if (order.empty())
            return false;
        // The newest id can be missing from the map, and then no position is given.
        auto newest = byId.find(order.back());
        if (newest == byId.end())
            return false;
        *position = newest->second->getTouchPos();
        return true;
    }
};

Markers& markers()
{
    static Markers shared;
    return shared;
}

} // namespace

// ---- TouchPoint ----

TouchPoint::TouchPoint() : _touchColor(e2d::Color3B::WHITE)
{
    // Draws with the position-texture-colour shader when the cache has it; otherwise the default
    // program stays.
    if (e2d::GLProgramCache* programs = e2d::GLProgramCache::getInstance())
    {
        if (e2d::GLProgram* program =
                programs->getGLProgram(e2d::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR))
            setGLProgram(program);
    }
}

TouchPoint* TouchPoint::touchPointWithParent(e2d::Node* parent)
{
    auto* point = new (std::nothrow) TouchPoint();
    if (!point || !point->init())
    {
        delete point;
        return nullptr;
    }
    // The marker covers the parent's content size and comes back autoreleased, so whoever keeps it
    // must retain it.
    if (parent)
        point->setContentSize(parent->getContentSize());
    point->autorelease();
    return point;
}

// ---- InputLayer ----

e2d::Color3B InputLayer::markerColour(int touchId)
{
    static const e2d::Color3B colours[] = {
        e2d::Color3B(255, 255, 0), e2d::Color3B(0, 0, 255), e2d::Color3B(0, 255, 0),
        e2d::Color3B(255, 0, 0),   e2d::Color3B(255, 0, 255),
    };
    // Ids 0 to 4 get one of five fixed colours; any other id, negative included, draws white.
    return touchId >= 0 && touchId < 5 ? colours[touchId] : e2d::Color3B::WHITE;
}

InputLayer::InputLayer()
{
    // A new layer starts with no markers: any left by an earlier layer are released and forgotten.
    markers().clear();
}

InputLayer::~InputLayer()
{
    // Markers of this layer do not outlive it in the shared map.
    Markers& shared = markers();
    for (auto it = shared.byId.begin(); it != shared.byId.end();)
    {
        // Markers of this layer or with no parent leave both the map and the order; markers of
        // another layer stay.
        if (it->second->getParent() == this || !it->second->getParent())
        {
            shared.order.erase(std::remove(shared.order.begin(), shared.order.end(), it->first),
                               shared.order.end());
            it->second->release();
            it = shared.byId.erase(it);
        }
        else
            ++it;
    }
}

bool InputLayer::init()
{
    if (!e2d::Layer::init())
        return false;
    _touchMode = TOUCH_MODE_ONE_BY_ONE;
    _swallowsTouches = false;
    setInputEnabled(true);
    _firstTouchSeen = false;
    _touchArea = kAreaNone;
    _lastPosition = e2d::Vec2::ZERO;
    _delegate = nullptr;
    return true;
}

std::string InputLayer::getDescription() const
{
    return e2d::StringUtils::format("<InputLayer | Tag = %d>", getTag());
}

void InputLayer::setInputEnabled(bool enabled)
{
    // The layer's own listener of its mode, bound to the handlers below; it never swallows.
    setTouchEnabled(enabled);
}

GameScene* InputLayer::getGameScene() const
{
    const e2d::Node* parent = getParent();
    // The game scene is looked for two levels up, at the parent's parent; null at any other depth.
    return parent ? dynamic_cast<GameScene*>(const_cast<e2d::Node*>(parent)->getParent()) : nullptr;
}

bool InputLayer::isInputAllowed() const
{
    if (!_firstTouchSeen)
        return false;
    GameScene* scene = getGameScene();
    return scene && scene->isPlaying() && !scene->isEnded();
}

void InputLayer::updateTouchArea(const e2d::Vec2& position, bool touching)
{
    int area = kAreaNone;
    // The left half includes the middle: on a 960-wide window x 480 is left and 481 right; a
    // lifted finger gives kAreaNone.
    if (touching)
        area = position.x <= 0.5f * e2d::Director::getInstance()->getWinSize().width ? kAreaLeft
                                                                                     : kAreaRight;
    if (_delegate)
        _delegate->touchAreaUpdated(area);
    if (area != _touchArea)
    {
        _touchArea = area;
        if (_delegate)
            _delegate->touchAreaChanged(area);
    }
}

void InputLayer::updateMove(const e2d::Vec2& position)
{
    // The last position survives from one touch to the next.
    const e2d::Vec2 movement =
        _lastPosition == e2d::Vec2::ZERO ? e2d::Vec2::ZERO : position - _lastPosition;
    _lastPosition = position;
    if (_delegate)
        _delegate->touchMovedBy(movement);
}

void InputLayer::firstTouchEnded()
{
    // Only the first ended touch counts, and only once the layer sits in a game scene.
    if (_firstTouchSeen)
        return;
    GameScene* scene = getGameScene();
    if (!scene)
        return;
    _firstTouchSeen = true;
    scene->startPlay();
}

void InputLayer::reportBegan(const e2d::Vec2& position)
{
    if (_delegate)
        _delegate->touchBegan(position);
    updateTouchArea(position, true);
}

void InputLayer::reportMoved(const e2d::Vec2& position)
{
    if (_delegate)
        _delegate->touchMoved(position);
    updateTouchArea(position, true);
    updateMove(position);
}

void InputLayer::reportEnded(const e2d::Vec2& position)
{
    if (_delegate)
        _delegate->touchEnded(position);
    updateTouchArea(position, false);
}

bool InputLayer::onTouchBegan(e2d::Touch* touch, e2d::Event*)
{
    if (isInputAllowed())
        reportBegan(touch->getLocation());
    // Returning true keeps the touch even while input is not allowed, so its end still reaches
    // onTouchEnded and can start the play.
    return true;
}

void InputLayer::onTouchMoved(e2d::Touch* touch, e2d::Event*)
{
    if (isInputAllowed())
        reportMoved(touch->getLocation());
}

void InputLayer::onTouchEnded(e2d::Touch* touch, e2d::Event*)
{
    // While input is not allowed an ended touch only tries to start the play and is never
    // reported.
    if (!isInputAllowed())
    {
        firstTouchEnded();
        return;
    }
    reportEnded(touch->getLocation());
}

void InputLayer::onTouchesBegan(const std::vector<e2d::Touch*>& touches, e2d::Event* event)
{
    if (!isInputAllowed())
        return;
    // The delegate gets the raw touches first; the game then sees only the newest finger still
    // down, as a single began touch.
    if (_delegate)
        _delegate->touchesBegan(touches, event);
    Markers& shared = markers();
    for (e2d::Touch* touch : touches)
    {
        TouchPoint* marker = TouchPoint::touchPointWithParent(this);
        if (!marker)
            continue;
        const int id = touch->getID();
        marker->setTouchPos(touch->getLocation());
        marker->setTouchColor(markerColour(id));
        addChild(marker, 1);
        // A marker already held for this id is taken off the layer and its map retain given back
        // before the new one replaces it.
        auto old = shared.byId.find(id);
        if (old != shared.byId.end())
        {
            old->second->removeFromParentAndCleanup(true);
            old->second->release();
        }
        // The map's retain keeps the marker past the autorelease of touchPointWithParent.
        marker->retain();
        shared.byId[id] = marker;
        shared.order.push_back(id);
    }
    e2d::Vec2 position;
    if (shared.newestPosition(&position))
        reportBegan(position);
}

void InputLayer::onTouchesMoved(const std::vector<e2d::Touch*>& touches, e2d::Event* event)
{
    if (!isInputAllowed())
        return;
    if (_delegate)
        _delegate->touchesMoved(touches, event);
    Markers& shared = markers();
    for (e2d::Touch* touch : touches)
    {
        // Touches without a marker, such as one that began before input was allowed, are skipped.
        auto found = shared.byId.find(touch->getID());
        if (found != shared.byId.end())
            found->second->setTouchPos(touch->getLocation());
    }
    e2d::Vec2 position;
    if (shared.newestPosition(&position))
        reportMoved(position);
}

void InputLayer::onTouchesEnded(const std::vector<e2d::Touch*>& touches, e2d::Event* event)
{
    if (!isInputAllowed())
    {
        firstTouchEnded();
        return;
    }
    if (_delegate)
        _delegate->touchesEnded(touches, event);
    Markers& shared = markers();
    // The newest id is taken before any removal, so its marker's last position can serve as the
    // end position.
    const int newestId = shared.order.empty() ? -1 : shared.order.back();
    e2d::Vec2 endPosition = e2d::Vec2::ZERO;
    for (e2d::Touch* touch : touches)
    {
        const int id = touch->getID();
        auto found = shared.byId.find(id);
        if (id == newestId && found != shared.byId.end())
            endPosition = found->second->getTouchPos();
        if (found != shared.byId.end())
        {
            found->second->removeFromParentAndCleanup(true);
            found->second->release();
            shared.byId.erase(found);
        }
        auto first = std::find(shared.order.begin(), shared.order.end(), id);
        if (first != shared.order.end())
            shared.order.erase(first);
    }
    // With no markers left, any ids still in the order are dropped too.
    if (shared.byId.empty())
        shared.order.clear();
    // The older finger is the current touch again, reported as a began touch.
    e2d::Vec2 position;
    // Fingers 0 then 1 down, 1 lifts: finger 0 is reported as a began touch at its marker's
    // position; when 0 lifts too, an end follows at its last position, or at zero when the newest
    // finger was not among those lifted.
    if (shared.newestPosition(&position))
        reportBegan(position);
    else
        reportEnded(endPosition);
}

// Cancelled touches are ignored: their markers stay until the same id begins again or a new layer
// clears the map.
void InputLayer::onTouchesCancelled(const std::vector<e2d::Touch*>&, e2d::Event*)
{
}
