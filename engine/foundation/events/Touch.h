#pragma once

#include "foundation/base/Ref.h"
#include "foundation/math/Vec2.h"

namespace e2d {

/** One finger from its beginning to its end. Points are kept in view coordinates (design units,
 *  origin at the top left); the getters without "InView" give them in GL coordinates (origin at
 *  the bottom left). */
class Touch : public Ref
{
public:
    /** Turns a view point into a GL point. The director installs one once it can convert. */
    using LocationConverter = Vec2 (*)(const Vec2& viewPoint);

    Touch();
    virtual ~Touch();

    /** Moves the touch to (x, y): the old point becomes the previous one, and the first call also
     *  records the start point. The previous point is therefore (0, 0) after the first call. */
    void setTouchInfo(int id, float x, float y);

    int getID() const { return _id; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;

    /** Null removes the converter; the GL getters then return the view points unchanged. */
    static void setLocationConverter(LocationConverter converter);
    static LocationConverter getLocationConverter();

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace e2d
