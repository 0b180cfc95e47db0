#pragma once

#include "core/math/Size.h"
#include "core/math/Vec2.h"

namespace e2d {

/** How the design canvas is fitted to the frame. */
enum class ResolutionPolicy
{
    EXACT_FIT = 0,
    NO_BORDER = 1,
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

/**
 * The platform-neutral side of the GL view: the operations the director relies on. The platform
 * view supplies all of them; the resolution policy, scissor and touch handling join this class
 * with the view itself.
 */
class GLViewProtocol
{
public:
    virtual ~GLViewProtocol();

    /** Closes the platform side of the view; the director calls it when it purges itself and
     *  then drops its own reference, so the view must not release itself here. */
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    /** Presents the frame just drawn. */
    virtual void swapBuffers() = 0;
    /** Once per drawn frame, before the scheduler runs. */
    virtual void pollInputEvents() = 0;

    /** The logical canvas in design points: the director's window size. */
    virtual const Size& getDesignResolutionSize() const = 0;
    virtual Size getVisibleSize() const = 0;
    virtual Vec2 getVisibleOrigin() const = 0;

    /** Sets the GL viewport from a rectangle in design points. */
    virtual void setViewPortInPoints(float x, float y, float w, float h) = 0;

protected:
    GLViewProtocol() = default;

    /** Tells the director that the design resolution changed: window size, statistics labels and
     *  GL defaults follow. For the resolution update of the complete view. */
    void updateDirectorForDesignResolution();

private:
    GLViewProtocol(const GLViewProtocol&) = delete;
    GLViewProtocol& operator=(const GLViewProtocol&) = delete;
};

} // namespace e2d
