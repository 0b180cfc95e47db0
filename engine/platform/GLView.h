#pragma once

#include <string>

#include "foundation/base/Ref.h"
#include "foundation/math/Rect.h"
#include "platform/GLViewProtocol.h"

namespace e2d {

class E2DEAGLView;

/**
 * The process's GL view: the protocol first, the reference count second, so the director can
 * retain it. It wraps one E2DEAGLView, holding one reference to it from creation until `end` (or
 * its own destruction when `end` never ran).
 */
class GLView : public GLViewProtocol, public Ref
{
public:
    /** Autoreleased, around `eaglView`: frame and design size become the view's pixel size.
     *  Null for a null view. */
    static GLView* createWithEAGLView(E2DEAGLView* eaglView);
    /** Autoreleased, around a full-screen view (RGB565, depth and stencil) from the installed
     *  back end; the name is not kept. Null when no view can be made. */
    static GLView* create(const std::string& viewName);

    ~GLView() override;

    /** The pump stops, then the view leaves its window and is given up. */
    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    /** Open makes the view first responder (typed text reaches the text dispatcher); closed
     *  makes it resign. */
    void setIMEKeyboardState(bool open) override;

    float getContentScaleFactor() const;
    E2DEAGLView* getEAGLView() const { return _eaglView; }

protected:
    GLView() = default;

    bool initWithEAGLView(E2DEAGLView* eaglView);
    bool initWithFullScreen();
    bool initWithRect(const Rect& rect);

private:
    /** new, `init`, autorelease; null when `init` fails. */
    template <typename Init>
    static GLView* createWith(Init init);
    void releaseEAGLView();

    E2DEAGLView* _eaglView = nullptr;
};

} // namespace e2d
