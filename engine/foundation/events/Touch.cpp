/*
 * Records a finger's successive view points and converts them to GL when read, through one
 * converter shared by every touch. The start point is taken only once, at the first
 * `setTouchInfo`.
 */
#include "foundation/events/Touch.h"

namespace e2d {

namespace {

Touch::LocationConverter s_locationConverter = nullptr;

Vec2 toGL(const Vec2& viewPoint)
{
    return s_locationConverter ? s_locationConverter(viewPoint) : viewPoint;
}

} // namespace

Touch::Touch() {}

Touch::~Touch() {}

void Touch::setTouchInfo(int id, float x, float y)
{
    _id = id;
    // For example, after moves to (10, 20) and then (15, 25), the previous point is (10, 20) and
    // the start point stays (10, 20).
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured)
    {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const
{
    return toGL(_point);
}

Vec2 Touch::getPreviousLocation() const
{
    return toGL(_prevPoint);
}

Vec2 Touch::getStartLocation() const
{
    return toGL(_startPoint);
}

void Touch::setLocationConverter(LocationConverter converter)
{
    s_locationConverter = converter;
}

Touch::LocationConverter Touch::getLocationConverter()
{
    return s_locationConverter;
}

} // namespace e2d
