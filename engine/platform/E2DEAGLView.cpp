/*
 * Shared base of every view back end: it creates views through an installed factory, sets up the
 * surface through the subclass's setupSurface and layerPixelSize, and turns the back end's input
 * into engine calls. Touches go to the director's GL view, after a touch off an open text field
 * has closed that field. Typed text, keys and pastes go to whichever of the view or the text field
 * is first responder, through sendText and onKey. Each change of responder to or from None posts a
 * synthetic will/did keyboard notice pair, which convertKeyboardFrames puts into design
 * coordinates before it reaches the IMEDispatcher and updates the caret and the keyboard-shown
 * state.
 */
#include "platform/E2DEAGLView.h"

#include "foundation/base/ConvertUTF.h"
#include "foundation/base/Log.h"
#include "platform/PlatformDirector.h"
#include "platform/GLView.h"
#include "platform/IMEDispatcher.h"
#include "platform/linux/E2DES2Renderer.h"

namespace e2d {

namespace {

// The platform's small system font size in points: the caret sits that far above the keyboard.
constexpr float kSmallSystemFontSize = 12.0f;

// A function-local static, built on first call; it stays empty until setFactory fills it, so
// viewWithFrame answers null before then.
E2DEAGLView::Factory& factory()
{
    static E2DEAGLView::Factory s_factory;
    return s_factory;
}

Size& screenSizeInPoints()
{
    // The portrait default; setScreenSizeInPoints only replaces it with a size whose sides are
    // both positive, so the divisions in contentScaleFor never use a zero screen side.
    static Size s_size(320.0f, 568.0f);
    return s_size;
}

/** UTF-8 of one scalar value into `out` (room for 4); the number of bytes, 0 for a surrogate or
 *  a value past U+10FFFF. */
std::size_t encodeUTF8(std::uint32_t codepoint, char* out)
{
    // A zero length makes onCharacter send nothing. For example, U+00E9 gives 0xC3 0xA9 and U+20AC
    // gives 0xE2 0x82 0xAC.
    if ((codepoint >= 0xD800 && codepoint <= 0xDFFF) || codepoint > 0x10FFFF)
        return 0;
    if (codepoint < 0x80)
    {
        out[0] = static_cast<char>(codepoint);
        return 1;
    }
    if (codepoint < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (codepoint >> 6));
        out[1] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 2;
    }
    if (codepoint < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (codepoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 3;
    }
    // Only U+10000 to U+10FFFF reach this point and take four bytes.
    out[0] = static_cast<char>(0xF0 | (codepoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codepoint & 0x3F));
    return 4;
}

// Origin and size are scaled alike, so a rectangle keeps its place relative to the scaled axes.
Rect scaled(const Rect& rect, float sx, float sy)
{
    return Rect(rect.origin.x * sx, rect.origin.y * sy, rect.size.width * sx,
                rect.size.height * sy);
}

// Null when there is no director or the director has no GL view; callers then skip the GL view's
// part.
GLView* directorGLView()
{
    PlatformDirector* director = PlatformDirector::peekInstance();
    return director != nullptr ? director->getOpenGLView() : nullptr;
}

} // namespace

// convertPixelFormat compares these by string content, so an equal string from elsewhere matches
// as well.
const char* const E2DEAGLView::kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const E2DEAGLView::kEAGLColorFormat565 = "EAGLColorFormat565";

TextFieldClient::~TextFieldClient() {}

// Creation

void E2DEAGLView::setFactory(Factory viewFactory)
{
    factory() = std::move(viewFactory);
}

bool E2DEAGLView::hasFactory()
{
    return static_cast<bool>(factory());
}

void E2DEAGLView::setScreenSizeInPoints(const Size& size)
{
    if (size.width > 0.0f && size.height > 0.0f)
        screenSizeInPoints() = size;
}

const Size& E2DEAGLView::getScreenSizeInPoints()
{
    return screenSizeInPoints();
}

float E2DEAGLView::contentScaleFor(const Size& pixels)
{
    // The screen's points fill the pixels' height, unless the pixels are narrower than the
    // screen's shape: then its width, so that the screen is seen whole there too, as the game
    // shows its canvas (a point stays one unit of that canvas).
    const Size& screen = screenSizeInPoints();
    // For a 320×568 screen, pixels of 640×1136 fail the test (363520 is not less than 363520) and
    // get 1136 / 568 = 2, while pixels of 600×1136 pass it (340800 < 363520) and get 600 / 320 =
    // 1.875.
    if (pixels.width > 0.0f && pixels.width * screen.height < screen.width * pixels.height)
        return pixels.width / screen.width;
    // Pixels without a height get 1, so initWithFrame never divides by zero.
    return pixels.height > 0.0f ? pixels.height / screen.height : 1.0f;
}

E2DEAGLView* E2DEAGLView::viewWithFrame(const Rect& frame)
{
    return viewWithFrame(frame, kEAGLColorFormat565, 0, false, false, 0);
}

E2DEAGLView* E2DEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat)
{
    return viewWithFrame(frame, pixelFormat, 0, false, false, 0);
}

E2DEAGLView* E2DEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                        unsigned depthFormat)
{
    return viewWithFrame(frame, pixelFormat, depthFormat, false, false, 0);
}

E2DEAGLView* E2DEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                        unsigned depthFormat, bool preserveBackbuffer,
                                        bool multiSampling, unsigned numberOfSamples)
{
    // An empty factory would throw std::bad_function_call if called, so it is tested first.
    if (!factory())
    {
        log("E2DEAGLView: no view back end is installed");
        return nullptr;
    }
    return factory()(frame, pixelFormat, depthFormat, preserveBackbuffer, multiSampling,
                     numberOfSamples);
}

unsigned E2DEAGLView::convertPixelFormat(const std::string& pixelFormat)
{
    // The empty string or any unknown name falls through to RGBA8.
    return pixelFormat == kEAGLColorFormat565 ? GL_RGB565 : GL_RGBA8_OES;
}

E2DEAGLView::E2DEAGLView() {}

E2DEAGLView::~E2DEAGLView() {}

bool E2DEAGLView::initWithFrame(const Rect& frame, const std::string& pixelFormat,
                                unsigned depthFormat, bool preserveBackbuffer, bool multiSampling,
                                unsigned numberOfSamples)
{
    // The view does not take the keyboard until becomeFirstResponder clears this flag.
    isUseUITextField_ = true;
    pixelformat_ = pixelFormat;
    depthFormat_ = depthFormat;
    preserveBackbuffer_ = preserveBackbuffer;
    requestedSamples_ = numberOfSamples;
    // Forced off whatever was asked; the requested sample count is still kept in
    // requestedSamples_.
    multiSampling_ = false;
    // Mesa's ES 2.0 has no multisample renderbuffers, and nothing needs them.
    if (multiSampling)
        log("E2DEAGLView: multisampling is not supported; drawing without it");
    dropMarkedText();

    // setupSurface must also have handed over a renderer through setRenderer: a true answer
    // without one still fails.
    if (!setupSurface() || !renderer_)
    {
        log("OpenGL ES 2.O is required.");
        return false;
    }
    logPendingGLError("setupSurface", __LINE__);

    const Size pixels = layerPixelSize();
    // The frame is the pixel size in points; for example, 640×1136 pixels at a scale of 2 give
    // 320×568. originalRect_ keeps this frame as the base for keyboard moves.
    contentScaleFactor_ = contentScaleFor(pixels);
    frame_ = originalRect_ =
        Rect(frame.origin, Size(pixels.width / contentScaleFactor_,
                                pixels.height / contentScaleFactor_));
    hasKeyboardShowNotification_ = false;
    return true;
}

void E2DEAGLView::setRenderer(std::unique_ptr<E2DESRenderer> renderer)
{
    renderer_ = std::move(renderer);
}

// Surface

bool E2DEAGLView::makeCurrent()
{
    // False without a renderer, so doCaller's call is harmless before set-up.
    return renderer_ != nullptr && renderer_->makeCurrent();
}

void E2DEAGLView::swapBuffers()
{
    if (renderer_ != nullptr)
        renderer_->presentRenderbuffer();
}

std::vector<std::uint8_t> E2DEAGLView::readPixels(int x, int y, int w, int h) const
{
    if (renderer_ == nullptr)
        return {};
    return renderer_->readPixels(x, y, w, h);
}

int E2DEAGLView::getWidth() const
{
    // The float pixel size is truncated toward zero.
    return static_cast<int>(layerPixelSize().width);
}

int E2DEAGLView::getHeight() const
{
    return static_cast<int>(layerPixelSize().height);
}

void E2DEAGLView::setContentScaleFactor(float scale)
{
    if (scale > 0.0f)
        contentScaleFactor_ = scale;
}

void E2DEAGLView::layout()
{
    // Without a renderer size_ keeps its old value and nothing is drawn.
    if (renderer_ == nullptr)
        return;
    // The context is made current first so that the resize's GL calls act on this view's
    // framebuffers.
    makeCurrent();
    const Size pixels = layerPixelSize();
    renderer_->resizeFromLayer(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
    size_ = renderer_->backingSize();
    // Drawing at once shows the new size without waiting for the next tick of the pump.
    if (PlatformDirector* director = PlatformDirector::peekInstance())
        director->drawScene();
}

// Touches

void E2DEAGLView::touchesBegan(int num, const std::intptr_t ids[], const float xs[],
                               const float ys[])
{
    handleTouches(TouchPhase::Began, num, ids, xs, ys);
}

void E2DEAGLView::touchesMoved(int num, const std::intptr_t ids[], const float xs[],
                               const float ys[])
{
    handleTouches(TouchPhase::Moved, num, ids, xs, ys);
}

void E2DEAGLView::touchesEnded(int num, const std::intptr_t ids[], const float xs[],
                               const float ys[])
{
    handleTouches(TouchPhase::Ended, num, ids, xs, ys);
}

void E2DEAGLView::touchesCancelled(int num, const std::intptr_t ids[], const float xs[],
                                   const float ys[])
{
    handleTouches(TouchPhase::Cancelled, num, ids, xs, ys);
}

void E2DEAGLView::handleTouches(TouchPhase phase, int num, const std::intptr_t ids[],
                                const float xs[], const float ys[])
{
    // A non-positive count or a missing array drops the whole event.
    if (num <= 0 || ids == nullptr || xs == nullptr || ys == nullptr)
        return;
    // The touch arrays of one event hold ten entries; touches past them are not handed on.
    if (num > kMaxTouchesPerEvent)
        num = kMaxTouchesPerEvent;

    // A tap on the game closes an open text field before the game hears of it.
    if (phase == TouchPhase::Began && isKeyboardShown_)
        handleTouchesAfterKeyboardShow(num, xs, ys);

    // A field closed above stays closed even when there is no GL view to take the touches.
    GLView* glView = directorGLView();
    if (glView == nullptr)
        return;
    switch (phase)
    {
    case TouchPhase::Began:
        glView->handleTouchesBegin(num, ids, xs, ys);
        break;
    case TouchPhase::Moved:
        glView->handleTouchesMove(num, ids, xs, ys);
        break;
    case TouchPhase::Ended:
        glView->handleTouchesEnd(num, ids, xs, ys);
        break;
    case TouchPhase::Cancelled:
        glView->handleTouchesCancel(num, ids, xs, ys);
        break;
    }
}

void E2DEAGLView::handleTouchesAfterKeyboardShow(int num, const float xs[], const float ys[])
{
    // Only an open field in the slot can be closed this way; a view that is first responder keeps
    // the keyboard.
    if (firstResponder_ != Responder::Field || textField_ == nullptr)
        return;
    // The field is drawn by the engine, so touches on it reach this view too: only one that
    // lands elsewhere closes it.
    for (int i = 0; i < num; ++i)
    {
        // The first touch that misses the field closes it. With one touch on the field and one
        // elsewhere, the field still resigns.
        if (!textField_->hitTest(xs[i], ys[i]))
        {
            textFieldResignFirstResponder();
            return;
        }
    }
}

// Keyboard input

void E2DEAGLView::onCharacter(std::uint32_t codepoint)
{
    // encodeUTF8 writes at most four bytes.
    char utf8[4];
    const std::size_t length = encodeUTF8(codepoint, utf8);
    if (length > 0)
        sendText(utf8, length);
}

void E2DEAGLView::onKey(ViewKey key)
{
    // The key goes to the first responder; with none, it is dropped.
    switch (firstResponder_)
    {
    case Responder::View:
        // The view takes no Escape: only Backspace and Enter do anything here.
        if (key == ViewKey::Backspace)
            deleteBackward();
        else if (key == ViewKey::Enter)
            insertText("\n", 1);
        break;
    case Responder::Field:
        // For the field, any key other than Backspace or Enter, which here means Escape, calls
        // escapePressed.
        if (key == ViewKey::Backspace)
            textField_->deleteBackward();
        else if (key == ViewKey::Enter)
            textField_->returnPressed();
        else
            textField_->escapePressed();
        break;
    case Responder::None:
        break;
    }
}

void E2DEAGLView::onPaste(const std::string& utf8)
{
    // A paste that leaves nothing after cleaning sends nothing.
    const std::string clean = wellFormedUTF8(utf8);
    if (!clean.empty())
        sendText(clean.data(), clean.size());
}

void E2DEAGLView::sendText(const char* text, std::size_t len)
{
    // With no first responder the text is dropped.
    if (firstResponder_ == Responder::View)
        insertText(text, len);
    else if (firstResponder_ == Responder::Field)
        textField_->insertText(text, len);
}

// Responders

bool E2DEAGLView::canBecomeFirstResponder()
{
    // Asking drops any marked text as a side effect; the answer depends only on isUseUITextField_.
    dropMarkedText();
    return !isUseUITextField_;
}

bool E2DEAGLView::becomeFirstResponder()
{
    // The flag is cleared first, so the check that follows passes and the view becomes first
    // responder.
    isUseUITextField_ = false;
    if (!canBecomeFirstResponder())
        return false;
    changeResponder(Responder::View);
    return true;
}

bool E2DEAGLView::resignFirstResponder()
{
    // Always true; a text field that is first responder keeps its place, and only the view gives
    // up its own.
    isUseUITextField_ = true;
    if (firstResponder_ == Responder::View)
        changeResponder(Responder::None);
    return true;
}

void E2DEAGLView::setTextField(TextFieldClient* field)
{
    // Setting the same field again changes nothing, so it stays first responder.
    if (field == textField_)
        return;
    // The old field is resigned while it is still in the slot, so its resign() is the one that
    // runs.
    if (firstResponder_ == Responder::Field)
        changeResponder(Responder::None);
    textField_ = field;
}

bool E2DEAGLView::textFieldBecomeFirstResponder()
{
    if (textField_ == nullptr)
        return false;
    // Taking over from the view hides no keyboard, since changeResponder posts notices only to or
    // from None.
    changeResponder(Responder::Field);
    return true;
}

bool E2DEAGLView::textFieldResignFirstResponder()
{
    if (firstResponder_ != Responder::Field)
        return false;
    changeResponder(Responder::None);
    return true;
}

void E2DEAGLView::changeResponder(Responder responder)
{
    const Responder previous = firstResponder_;
    // A repeated request posts no notices and resigns nothing.
    if (previous == responder)
        return;
    // Set first: the resigning field's handler may ask the view again.
    firstResponder_ = responder;
    // A view that gives up the keyboard returns to field mode, so canBecomeFirstResponder answers
    // false again.
    if (previous == Responder::View)
        isUseUITextField_ = true;
    else if (previous == Responder::Field && textField_ != nullptr)
        textField_->resign();

    // The keyboard stays up while the responder only changes hands.
    if (previous == Responder::None)
        postKeyboardNotices(true);
    else if (responder == Responder::None)
        postKeyboardNotices(false);
}

// Text input protocol

void E2DEAGLView::insertText(const char* text, std::size_t len)
{
    // Marked text is dropped, not committed, before the new text goes out.
    dropMarkedText();
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text, len);
}

void E2DEAGLView::deleteBackward()
{
    dropMarkedText();
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void E2DEAGLView::setMarkedText(const std::string& text)
{
    // Setting the same marked text again leaves the state as it is.
    if (hasMarkedText_ && markedText_ == text)
        return;
    markedText_ = text;
    hasMarkedText_ = true;
}

void E2DEAGLView::unmarkText()
{
    if (!hasMarkedText_)
        return;
    // Commits the marked text to the dispatcher as inserted text, then clears it.
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(markedText_.data(), markedText_.size());
    dropMarkedText();
}

void E2DEAGLView::dropMarkedText()
{
    markedText_.clear();
    hasMarkedText_ = false;
}

// Keyboard notices

void E2DEAGLView::postKeyboardNotices(bool show)
{
    // No soft keyboard: a keyboard of no height at the bottom edge, appearing at once.
    KeyboardNotification notification;
    // For a 320×568 frame the keyboard is (0, 568, 320, 0): zero height at the bottom edge.
    notification.begin = notification.end =
        Rect(0.0f, frame_.size.height, frame_.size.width, 0.0f);
    notification.duration = 0.0;

    // Will and did are posted back to back, synchronously, which matches the duration of 0.
    notification.name = show ? KeyboardNotice::WillShow : KeyboardNotice::WillHide;
    onUIKeyboardNotification(notification);
    notification.name = show ? KeyboardNotice::DidShow : KeyboardNotice::DidHide;
    onUIKeyboardNotification(notification);
}

void E2DEAGLView::convertKeyboardFrames(const KeyboardNotification& notification,
                                        int orientation, const Size& viewSize,
                                        float contentScale, float scaleX, float scaleY,
                                        float viewportY, Rect* begin, Rect* end,
                                        Size* viewSizeUsed)
{
    const float w = viewSize.width;
    const float h = viewSize.height;
    // The begin and end frames go through the same conversion.
    Rect frames[2] = {notification.begin, notification.end};
    Size used = viewSize;

    for (Rect& rect : frames)
    {
        const Rect r = rect;
        switch (orientation)
        {
        case kOrientationPortrait:
            // Portrait measures y from the other edge: (0, 568, 320, 0) in a 568-high view becomes
            // y = 568 − 568 − 0 = 0.
            rect.origin.y = h - r.origin.y - r.size.height;
            break;
        case kOrientationPortraitUpsideDown:
            // Upside down mirrors x across the view's width.
            rect.origin.x = w - (r.origin.x + r.size.width);
            break;
        case kOrientationLandscapeRight:
            // Landscape swaps the axes of both the rectangle and the reported view size.
            rect = Rect(r.origin.y, r.origin.x, r.size.height, r.size.width);
            used = Size(h, w);
            break;
        case kOrientationLandscapeLeft:
            rect = Rect(r.origin.y, w - r.origin.x - r.size.width, r.size.height, r.size.width);
            used = Size(h, w);
            break;
        default:
            break;
        }
        // Only a 2× screen's points become pixels here: that is how the phone behaves.
        if (contentScale == 2.0f)
            rect = scaled(rect, 2.0f, 2.0f);
    }

    // A viewport that starts above the view (negative y) lowers the begin frame's y and makes both
    // frames taller by −viewportY; for example, −20 adds 20 to each height.
    if (viewportY < 0.0f)
    {
        frames[0].origin.y += viewportY;
        frames[0].size.height -= viewportY;
        frames[1].size.height -= viewportY;
    }

    // The result is in design units: at GL view scales of 2, a frame of (0, 0, 640, 0) becomes (0,
    // 0, 320, 0).
    const float inverseX = 1.0f / scaleX;
    const float inverseY = 1.0f / scaleY;
    if (begin != nullptr)
        *begin = scaled(frames[0], inverseX, inverseY);
    if (end != nullptr)
        *end = scaled(frames[1], inverseX, inverseY);
    if (viewSizeUsed != nullptr)
        *viewSizeUsed = used;
}

void E2DEAGLView::onUIKeyboardNotification(const KeyboardNotification& notification)
{
    // Without a GL view the scales are 1 and there is no viewport offset.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float viewportY = 0.0f;
    if (GLView* glView = directorGLView())
    {
        scaleX = glView->getScaleX();
        scaleY = glView->getScaleY();
        viewportY = glView->getViewPortRect().origin.y;
    }

    IMEKeyboardNotificationInfo info;
    Size viewSize;
    convertKeyboardFrames(notification, orientation_, frame_.size, contentScaleFactor_, scaleX,
                          scaleY, viewportY, &info.begin, &info.end, &viewSize);
    info.duration = static_cast<float>(notification.duration);

    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    switch (notification.name)
    {
    case KeyboardNotice::WillShow:
        // Stored so that doAnimationWhenAnotherEditBeClicked can post it again.
        setKeyboardShowNotification(&notification);
        dispatcher->dispatchKeyboardWillShow(info);
        break;
    case KeyboardNotice::DidShow:
        dispatcher->dispatchKeyboardDidShow(info);
        // The caret sits a small font's height above the keyboard's top: with end (0, 0, 320, 0)
        // in a 568-high view it is at y = 568 − 12 = 556, 320 wide and zero high.
        caretRect_ = Rect(info.end.origin.x,
                          viewSize.height
                              - (info.end.origin.y + info.end.size.height + kSmallSystemFontSize),
                          info.end.size.width, 0.0f);
        isKeyboardShown_ = true;
        break;
    case KeyboardNotice::WillHide:
        dispatcher->dispatchKeyboardWillHide(info);
        break;
    case KeyboardNotice::DidHide:
        // The caret is cleared before the dispatch, so did-hide handlers already see it empty.
        caretRect_ = Rect::ZERO;
        dispatcher->dispatchKeyboardDidHide(info);
        isKeyboardShown_ = false;
        break;
    }
}

const E2DEAGLView::KeyboardNotification* E2DEAGLView::keyboardShowNotification() const
{
    // Points into this view; the next will-show overwrites what it shows.
    return hasKeyboardShowNotification_ ? &keyboardShowNotification_ : nullptr;
}

void E2DEAGLView::setKeyboardShowNotification(const KeyboardNotification* notification)
{
    // Null forgets the stored notice, and doAnimationWhenAnotherEditBeClicked then does nothing.
    hasKeyboardShowNotification_ = notification != nullptr;
    if (notification != nullptr)
        keyboardShowNotification_ = *notification;
}

void E2DEAGLView::doAnimationWhenAnotherEditBeClicked()
{
    if (!hasKeyboardShowNotification_)
        return;
    // A copy: posting it stores it again.
    const KeyboardNotification notification = keyboardShowNotification_;
    onUIKeyboardNotification(notification);
}

void E2DEAGLView::doAnimationWhenKeyboardMoveWithDuration(float /*duration*/, float distance)
{
    GLView* glView = directorGLView();
    // A negative distance counts as 0, which puts the frame back at originalRect_. For example,
    // 100 points at a GL scaleY of 0.5 and a content scale of 2 move the frame 100 × 0.5 / 2 = 25
    // points.
    float moved = (distance < 0.0f ? 0.0f : distance)
                  * (glView != nullptr ? glView->getScaleY() : 1.0f);
    if (contentScaleFactor_ == 2.0f)
        moved /= 2.0f;

    // Each move starts from the original frame, so successive moves do not add up.
    Rect frame = originalRect_;
    switch (orientation_)
    {
    case kOrientationPortrait:
        // Portrait moves the frame up by lowering its y; the other orientations move it along
        // their own axis.
        frame.origin.y -= moved;
        break;
    case kOrientationPortraitUpsideDown:
        frame.origin.y += moved;
        break;
    case kOrientationLandscapeRight:
        frame.origin.x += moved;
        break;
    case kOrientationLandscapeLeft:
        frame.origin.x -= moved;
        break;
    default:
        // An unknown orientation leaves the frame where it is.
        return;
    }
    // Only the recorded frame changes; nothing is redrawn here.
    frame_ = frame;
}

} // namespace e2d
