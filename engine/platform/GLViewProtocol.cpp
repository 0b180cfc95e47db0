/*
 * Maps the window's pixel frame onto a design resolution and turns raw touch reports into touch
 * events for the director. updateDesignResolutionSize derives the two scales and the centred
 * viewport from the frame size, the design size and the policy. Viewport, scissor and touch
 * coordinates are then converted with those same values. Touches share process-wide state: a slot
 * array, a used-slot bitmask, a filtered-slot bitmask and a map from platform ids to slots. A
 * begin claims a slot, and an end or a cancel frees it.
 */
#include "platform/linux/GL.h"

#include "platform/GLViewProtocol.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/events/Touch.h"
#include "platform/PlatformDirector.h"
#include "foundation/math/MathUtil.h"

namespace e2d {

namespace {

constexpr int kTouchSlots = EventTouch::MAX_TOUCHES;

// One set of fingers for the process: every view shares it.
Touch* g_touches[kTouchSlots] = {};
// Bit i set means slot i of g_touches holds a live touch. getUnusedIndex sets bits, and the
// end/cancel path clears them.
unsigned int g_indexBitsUsed = 0;
// Slots whose finger a touch filter claimed when it went down.
unsigned int g_indexBitsFiltered = 0;

std::map<std::intptr_t, int>& touchIdMap()
{
    static std::map<std::intptr_t, int> map;
    return map;
}

int getUnusedIndex()
{
    // Scans upward from slot 0 and claims the lowest free slot; for example, used bits 0b1011 give
    // index 2. -1 means every slot is taken.
    unsigned int bits = g_indexBitsUsed;
    for (int i = 0; i < kTouchSlots; ++i, bits >>= 1)
    {
        if ((bits & 1u) == 0)
        {
            g_indexBitsUsed |= 1u << i;
            return i;
        }
    }
    return -1;
}

/** The touch update: frame pixels to design points, without flipping y. */
void setTouchInfo(Touch* touch, int index, float x, float y, const Rect& viewPort, float scaleX,
                  float scaleY)
{
    // For example, with viewport origin x = 40 and scale 2, x = 140 gives 50 design points.
    touch->setTouchInfo(index, (x - viewPort.origin.x) / scaleX, (y - viewPort.origin.y) / scaleY);
}

void dispatchTouches(EventTouch* event)
{
    // With no director yet, the event is dropped.
    PlatformDirector* director = PlatformDirector::peekInstance();
    if (director != nullptr)
        director->dispatchEvent(event);
}

} // namespace

TouchFilter::~TouchFilter() {}

GLViewProtocol::GLViewProtocol() {}

GLViewProtocol::~GLViewProtocol() {}

void GLViewProtocol::pollInputEvents() {}

const Size& GLViewProtocol::getFrameSize() const
{
    return _screenSize;
}

void GLViewProtocol::setFrameSize(float width, float height)
{
    // The design size is reset to the frame size; scales and viewport are not recomputed here.
    _designResolutionSize = _screenSize = Size(width, height);
}

Size GLViewProtocol::getVisibleSize() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLViewProtocol::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
    {
        // Centres the visible part inside the design area; in the example above the origin is
        // about (0, 49.6).
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) * 0.5f,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) * 0.5f);
    }
    return Vec2::ZERO;
}

Rect GLViewProtocol::getVisibleRect() const
{
    const Size size = getVisibleSize();
    const Vec2 origin = getVisibleOrigin();
    return Rect(origin, size);
}

void GLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    // A zero side would make the scales divide by zero, so the call is ignored and the old design
    // size and policy stay.
    if (width == 0.0f || height == 0.0f)
        return;
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

const Size& GLViewProtocol::getDesignResolutionSize() const
{
    return _designResolutionSize;
}

void GLViewProtocol::updateDesignResolutionSize()
{
    // Leaves the scales untouched while either size still has a zero side, for example before the
    // frame size is known.
    if (!(_screenSize.width > 0.0f && _screenSize.height > 0.0f
          && _designResolutionSize.width > 0.0f && _designResolutionSize.height > 0.0f))
        return;

    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy)
    {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        // FIXED_HEIGHT keeps the height scale and resizes the design width to fill the frame,
        // rounding up. For example, a 1136x640 frame with a 960x640 design gives scale 1 and
        // design width 1136.
        _scaleX = _scaleY;
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        break;
    }

    // The viewport is the scaled design centred in the frame: its origin is negative under
    // NO_BORDER, and it leaves letterbox margins under SHOW_ALL. For example, SHOW_ALL with a
    // 1136x640 frame over 960x640 gives scale 1 and viewport (88, 0, 960, 640).
    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewPortW) * 0.5f,
                          (_screenSize.height - viewPortH) * 0.5f, viewPortW, viewPortH);

    // Reached only when the scales were recomputed, so the director hears of a new design size
    // only then.
    updateDirectorForDesignResolution();
}

void GLViewProtocol::updateDirectorForDesignResolution()
{
    PlatformDirector* director = PlatformDirector::peekInstance();
    if (director == nullptr)
        return;
    director->designResolutionChanged(getDesignResolutionSize());
}

// Sizes come from outside (a window, a console line): a float beyond the GL integer range
// saturates instead of reaching an undefined conversion.
void GLViewProtocol::setViewPortInPoints(float x, float y, float w, float h)
{
    // Converts design points to frame pixels with the current scale plus the viewport offset;
    // getScissorRect applies the inverse.
    glViewport(saturatedInt(x * _scaleX + _viewPortRect.origin.x),
               saturatedInt(y * _scaleY + _viewPortRect.origin.y), saturatedInt(w * _scaleX),
               saturatedInt(h * _scaleY));
}

void GLViewProtocol::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(saturatedInt(x * _scaleX + _viewPortRect.origin.x),
              saturatedInt(y * _scaleY + _viewPortRect.origin.y), saturatedInt(w * _scaleX),
              saturatedInt(h * _scaleY));
}

bool GLViewProtocol::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

Rect GLViewProtocol::getScissorRect()
{
    GLfloat box[4] = {};
    glGetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - _viewPortRect.origin.x) / _scaleX,
                (box[1] - _viewPortRect.origin.y) / _scaleY, box[2] / _scaleX, box[3] / _scaleY);
}

void GLViewProtocol::setViewName(const std::string& viewname)
{
    _viewName = viewname;
}

void GLViewProtocol::handleTouchesBegin(int num, const std::intptr_t ids[], const float xs[],
                                        const float ys[])
{
    if (num <= 0)
        return;
    std::map<std::intptr_t, int>& idMap = touchIdMap();
    EventTouch touchEvent;

    for (int i = 0; i < num; ++i)
    {
        // An id already mapped is a finger already down, so a repeated begin is ignored instead of
        // taking a second slot.
        if (idMap.count(ids[i]) != 0)
            continue;
        const int unusedIndex = getUnusedIndex();
        // Five fingers are down already: this one is never heard of.
        if (unusedIndex == -1)
            continue;

        // The new touch's creation reference belongs to the slot until the finger ends or is
        // cancelled.
        Touch* touch = g_touches[unusedIndex] = new Touch();
        setTouchInfo(touch, unusedIndex, xs[i], ys[i], _viewPortRect, _scaleX, _scaleY);
        idMap.emplace(ids[i], unusedIndex);
        // A filter that claims the touch gets it alone. Its slot is marked filtered and it is kept
        // out of this event, so later moves and ends go to the filter instead of the director.
        if (_touchFilter != nullptr && _touchFilter->touchBegan(touch))
        {
            g_indexBitsFiltered |= 1u << unusedIndex;
            continue;
        }
        touchEvent.addTouch(touch);
    }

    // No event is sent when every finger was a duplicate, found no free slot, or was filtered.
    if (touchEvent.getTouches().empty())
        return;
    touchEvent.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouches(&touchEvent);
}

void GLViewProtocol::handleTouchesMove(int num, const std::intptr_t ids[], const float xs[],
                                       const float ys[])
{
    handleTouchesOfKnownIds(EventTouch::EventCode::MOVED, num, ids, xs, ys);
}

void GLViewProtocol::handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num,
                                                const std::intptr_t ids[], const float xs[],
                                                const float ys[])
{
    handleTouchesOfKnownIds(eventCode, num, ids, xs, ys);
}

void GLViewProtocol::handleTouchesOfKnownIds(EventTouch::EventCode eventCode, int num,
                                             const std::intptr_t ids[], const float xs[],
                                             const float ys[])
{
    if (num <= 0)
        return;
    // An end or a cancel gives the finger's slot up; a move keeps it.
    const bool ending = eventCode != EventTouch::EventCode::MOVED;
    std::map<std::intptr_t, int>& idMap = touchIdMap();
    EventTouch touchEvent;

    for (int i = 0; i < num; ++i)
    {
        const auto found = idMap.find(ids[i]);
        // Ids that never began, or were dropped at begin, are skipped.
        if (found == idMap.end())
            continue;
        const int index = found->second;
        Touch* touch = g_touches[index];
        if (touch == nullptr)
            return;
        setTouchInfo(touch, index, xs[i], ys[i], _viewPortRect, _scaleX, _scaleY);
        const bool filtered = index < kTouchSlots && (g_indexBitsFiltered & (1u << index)) != 0;
        if (!filtered)
            touchEvent.addTouch(touch);
        // The slot, its bits and the id mapping are freed here, before dispatch, so the same
        // platform id can later begin again as a new finger.
        if (ending)
        {
            g_touches[index] = nullptr;
            if (index < kTouchSlots)
            {
                g_indexBitsUsed &= ~(1u << index);
                g_indexBitsFiltered &= ~(1u << index);
            }
            idMap.erase(found);
        }
        if (filtered)
        {
            if (_touchFilter != nullptr)
            {
                if (eventCode == EventTouch::EventCode::MOVED)
                    _touchFilter->touchMoved(touch);
                else if (eventCode == EventTouch::EventCode::ENDED)
                    _touchFilter->touchEnded(touch);
                else
                    _touchFilter->touchCancelled(touch);
            }
            // The slot held the only reference of a finger that is now gone.
            if (ending)
                touch->release();
        }
    }

    if (touchEvent.getTouches().empty())
        return;
    touchEvent.setEventCode(eventCode);
    dispatchTouches(&touchEvent);

    // The slots gave their touches up above; listeners that keep one have retained it.
    if (ending)
    {
        // Done only after dispatch, so listeners see the touches while they are still alive.
        for (Touch* touch : touchEvent.getTouches())
            touch->release();
    }
}

void GLViewProtocol::handleTouchesEnd(int num, const std::intptr_t ids[], const float xs[],
                                      const float ys[])
{
    // End and cancel share one path; the event code decides which filter callback runs and which
    // code the event carries.
    handleTouchesOfEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLViewProtocol::handleTouchesCancel(int num, const std::intptr_t ids[], const float xs[],
                                         const float ys[])
{
    handleTouchesOfEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

} // namespace e2d
