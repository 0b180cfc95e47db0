/*
 * Wraps an E2DEAGLView behind the GL view protocol, built around a supplied view or a new
 * full-screen one, and forwards buffer swaps, keyboard focus and content scale to it. Each
 * operation checks the wrapped view for null, because end and the destructor both give it up
 * through releaseEAGLView and either may run first.
 */
#include "platform/GLView.h"

#include "platform/E2DDirectorCaller.h"
#include "platform/E2DEAGLView.h"

namespace e2d {

namespace {

constexpr unsigned kDepth24Stencil8 = 0x88F0;

} // namespace

template <typename Init>
GLView* GLView::createWith(Init init)
{
    GLView* view = new GLView();
    if (!init(view))
    {
        // On a failed init the new view is released at once instead of going to the pool, and the
        // caller gets null.
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

GLView* GLView::createWithEAGLView(E2DEAGLView* eaglView)
{
    return createWith([eaglView](GLView* view) { return view->initWithEAGLView(eaglView); });
}

GLView* GLView::create(const std::string& /*viewName*/)
{
    return createWith([](GLView* view) { return view->initWithFullScreen(); });
}

GLView::~GLView()
{
    releaseEAGLView();
}

bool GLView::initWithEAGLView(E2DEAGLView* eaglView)
{
    if (eaglView == nullptr)
        return false;
    // This retain is the one reference releaseEAGLView later gives back. setFrameSize then sets
    // both frame size and design size from the view's pixel size.
    eaglView->retain();
    _eaglView = eaglView;
    setFrameSize(static_cast<float>(eaglView->getWidth()),
                 static_cast<float>(eaglView->getHeight()));
    return true;
}

bool GLView::initWithFullScreen()
{
    const Size& screen = E2DEAGLView::getScreenSizeInPoints();
    return initWithRect(Rect(0.0f, 0.0f, screen.width, screen.height));
}

bool GLView::initWithRect(const Rect& rect)
{
    E2DEAGLView* eaglView = E2DEAGLView::viewWithFrame(
        rect, E2DEAGLView::kEAGLColorFormat565, kDepth24Stencil8, false, false, 0);
    return initWithEAGLView(eaglView);
}

void GLView::end()
{
    E2DDirectorCaller::destroy();
    if (_eaglView != nullptr)
        _eaglView->removeFromSuperview();
    releaseEAGLView();
}

bool GLView::isOpenGLReady()
{
    return _eaglView != nullptr;
}

void GLView::swapBuffers()
{
    if (_eaglView != nullptr)
        _eaglView->swapBuffers();
}

void GLView::setIMEKeyboardState(bool open)
{
    if (_eaglView == nullptr)
        return;
    if (open)
        _eaglView->becomeFirstResponder();
    else
        _eaglView->resignFirstResponder();
}

float GLView::getContentScaleFactor() const
{
    // With no view, a scale of 1 keeps points and pixels equal.
    return _eaglView != nullptr ? _eaglView->getContentScaleFactor() : 1.0f;
}

void GLView::releaseEAGLView()
{
    // Cleared first: releasing the view may run code that asks this GL view for it.
    E2DEAGLView* eaglView = _eaglView;
    _eaglView = nullptr;
    if (eaglView != nullptr)
        eaglView->release();
}

} // namespace e2d
