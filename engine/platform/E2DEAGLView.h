#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <memory>

#include "foundation/base/Ref.h"
#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"
#include "platform/E2DESRenderer.h"

namespace e2d {

/** The keys the view takes besides typed characters. */
enum class ViewKey
{
    Backspace,
    Enter,
    Escape,
};

/**
 * The text field the edit box puts in the view's field slot (the engine draws it, so it is no
 * window of its own). While it is first responder the keyboard goes to it instead of the text
 * dispatcher.
 */
class TextFieldClient
{
public:
    virtual ~TextFieldClient();

    /** `text` holds `len` bytes of valid UTF-8. */
    virtual void insertText(const char* text, std::size_t len) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnPressed() = 0;
    virtual void escapePressed() = 0;
    /** Whether a point of the view (pixels, origin top left) lies on the field. */
    virtual bool hitTest(float x, float y) const = 0;
    /** The field has stopped being first responder (a touch elsewhere, another responder, or
     *  the field was taken out of the slot). */
    virtual void resign() = 0;

protected:
    TextFieldClient() = default;
};

/**
 * The view the engine draws into, shared by every back end (a window, an off-screen framebuffer).
 * The back end supplies the surface (context, framebuffers, present); this class turns the
 * back end's input into what the engine expects: touches in pixels to the director's GL view,
 * typed text to the text dispatcher or the text field in the slot, and keyboard notices.
 *
 * Sizes: the drawable is measured in pixels; the view's frame is in the phone's points, the
 * pixel size divided by the content scale. The content scale is the pixel height over the
 * phone's screen height in points (568 in portrait), so point-based layout matches the phone at
 * any window size. Main thread only.
 */
class E2DEAGLView : public Ref
{
public:
    /** Colour format names; any other name counts as RGBA8. */
    static const char* const kEAGLColorFormatRGBA8;
    static const char* const kEAGLColorFormat565;

    /** Keyboard notice names, in the order the keyboard posts them. */
    enum class KeyboardNotice
    {
        WillShow,
        DidShow,
        WillHide,
        DidHide,
    };

    /** A keyboard notice as the platform posts it: frames in screen points. */
    struct KeyboardNotification
    {
        KeyboardNotice name = KeyboardNotice::WillShow;
        Rect begin;
        Rect end;
        double duration = 0.0;
    };

    /** Status-bar orientations; the keyboard conversion takes one as input. */
    enum Orientation
    {
        kOrientationPortrait = 1,
        kOrientationPortraitUpsideDown = 2,
        kOrientationLandscapeRight = 3,
        kOrientationLandscapeLeft = 4,
    };

    /** Builds a back end view: an autoreleased, initialised view, or null when the surface cannot
     *  be set up. The launcher installs the factory of the back end it chose. */
    using Factory = std::function<E2DEAGLView*(const Rect& frame, const std::string& pixelFormat,
                                               unsigned depthFormat, bool preserveBackbuffer,
                                               bool multiSampling, unsigned numberOfSamples)>;
    static void setFactory(Factory factory);
    static bool hasFactory();

    /** The phone's screen in points: 320×568 in portrait (the default), 568×320 in landscape.
     *  The content scale fits it whole into the pixels (by their height, or by their width
     *  where they are narrower than its shape); GLView::create uses it as the full screen. */
    static void setScreenSizeInPoints(const Size& size);
    static const Size& getScreenSizeInPoints();
    /** The content scale a view of `pixels` gets when it is set up: the screen's points fitted
     *  whole into the pixels, by their height, or by their width where the pixels are narrower
     *  than the screen's shape; 1 for pixels without a height. */
    static float contentScaleFor(const Size& pixels);

    /** Autoreleased views from the installed factory; null without one or when set-up fails.
     *  The shorter forms use RGB565 (first form only), depth 0 and no multisampling. */
    static E2DEAGLView* viewWithFrame(const Rect& frame);
    static E2DEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat);
    static E2DEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                      unsigned depthFormat);
    static E2DEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                      unsigned depthFormat, bool preserveBackbuffer,
                                      bool multiSampling, unsigned numberOfSamples);

    /** GL_RGB565 for kEAGLColorFormat565, GL_RGBA8_OES for any other name. */
    static unsigned convertPixelFormat(const std::string& pixelFormat);

    ~E2DEAGLView() override;

    // Surface. The back end owns the drawable; the renderer owns context and framebuffers.

    /** Makes the renderer's context current and its default framebuffer bound. */
    virtual bool makeCurrent();
    /** Presents the frame just drawn (the renderer's present; its failure is ignored). */
    virtual void swapBuffers();
    /** Top-down RGBA rows of a rectangle of the drawable (pixels, (x, y) its top-left corner);
     *  empty for a rectangle not wholly inside. */
    std::vector<std::uint8_t> readPixels(int x, int y, int w, int h) const;
    /** Detaches the view from its window; the GL view's end calls it once. */
    virtual void removeFromSuperview() {}

    E2DESRenderer* getRenderer() const { return renderer_.get(); }

    /** The drawable's size in pixels. */
    int getWidth() const;
    int getHeight() const;
    /** Pixel height over the screen height in points, set when the view is made; the launcher
     *  or a test may fix another. */
    float getContentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(float scale);

    /** Resizes the framebuffers to the drawable, stores their size and draws one frame at once.
     *  The launcher runs it after the application starts and whenever the drawable's size
     *  changes. */
    void layout();
    /** The backing size after the last layout. */
    const Size& surfaceSize() const { return size_; }

    const std::string& pixelFormat() const { return pixelformat_; }
    unsigned depthFormat() const { return depthFormat_; }
    bool multiSampling() const { return multiSampling_; }
    bool preserveBackbuffer() const { return preserveBackbuffer_; }
    /** The frame in points: as created, then wherever the last keyboard move put it. */
    const Rect& getFrame() const { return frame_; }
    const Rect& getOriginalRect() const { return originalRect_; }

    // Touches: positions in pixels, origin top left. Beyond ten touches of one event are
    // ignored; a count of zero or less does nothing.

    static const int kMaxTouchesPerEvent = 10;
    void touchesBegan(int num, const std::intptr_t ids[], const float xs[], const float ys[]);
    void touchesMoved(int num, const std::intptr_t ids[], const float xs[], const float ys[]);
    void touchesEnded(int num, const std::intptr_t ids[], const float xs[], const float ys[]);
    void touchesCancelled(int num, const std::intptr_t ids[], const float xs[],
                          const float ys[]);

    // Keyboard input from the back end (or a test). Surrogate and out-of-range codepoints are
    // ignored; invalid UTF-8 sequences of a paste are dropped.

    void onCharacter(std::uint32_t codepoint);
    void onKey(ViewKey key);
    void onPaste(const std::string& utf8);

    // Responders. The view is first responder after becomeFirstResponder (the GL view's keyboard
    // opened); the text field after textFieldBecomeFirstResponder. At most one of them is.

    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return firstResponder_ == Responder::View; }
    /** True while no view of ours but a text field is to take the keyboard. */
    bool isUseUITextField() const { return isUseUITextField_; }

    /** Fills the text-field slot; null empties it. A field that was first responder resigns
     *  first. The field is not owned and must leave the slot before it is destroyed. */
    void setTextField(TextFieldClient* field);
    TextFieldClient* getTextField() const { return textField_; }
    /** False when the slot is empty. */
    bool textFieldBecomeFirstResponder();
    bool textFieldResignFirstResponder();
    bool isTextFieldFirstResponder() const { return firstResponder_ == Responder::Field; }

    // The text-input protocol's parts that have callers.

    bool hasText() const { return false; }
    /** Drops marked text, then hands the text to the text dispatcher. */
    void insertText(const char* text, std::size_t len);
    void deleteBackward();
    void setMarkedText(const std::string& text);
    void unmarkText();
    bool hasMarkedText() const { return hasMarkedText_; }
    const std::string& markedText() const { return markedText_; }
    const Rect& caretRectForPosition() const { return caretRect_; }

    // Keyboard notices. Without a soft keyboard: the first responder becoming active posts
    // will-show and did-show of a zero-height keyboard at the bottom edge, the last one resigning
    // posts will-hide and did-hide, duration 0.

    bool isKeyboardShown() const { return isKeyboardShown_; }
    /** Converts the notice to design coordinates and hands it to the text dispatcher. */
    void onUIKeyboardNotification(const KeyboardNotification& notification);
    /** The last will-show, or null. */
    const KeyboardNotification* keyboardShowNotification() const;
    void setKeyboardShowNotification(const KeyboardNotification* notification);
    /** Posts the stored will-show again (a newly focused field moves the view as well). */
    void doAnimationWhenAnotherEditBeClicked();
    /** Moves the frame out of the keyboard's way by `distance` points; 0 moves it back. Only
     *  the frame is recorded: the window does not move. */
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);

    /** Portrait here; an input of the keyboard conversion. */
    int getOrientation() const { return orientation_; }
    void setOrientation(int orientation) { orientation_ = orientation; }

    /**
     * The keyboard frames of a notice (screen points) in design coordinates, for a view of
     * `viewSize` points at `contentScale`, a GL view of scales (scaleX, scaleY) whose viewport
     * starts at `viewportY`. `viewSizeUsed` receives the view size in the orientation's axes.
     */
    static void convertKeyboardFrames(const KeyboardNotification& notification, int orientation,
                                      const Size& viewSize, float contentScale, float scaleX,
                                      float scaleY, float viewportY, Rect* begin, Rect* end,
                                      Size* viewSizeUsed);

protected:
    E2DEAGLView();

    /**
     * Stores the formats, sets the surface up (the back end's setupSurface) and the frame. A
     * multisampling request is logged and dropped. False, after one log line, when the surface
     * cannot be set up.
     */
    bool initWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                       bool preserveBackbuffer, bool multiSampling, unsigned numberOfSamples);

    /** Creates the renderer for the stored formats and hands it over with setRenderer; false
     *  when no GL ES 2.0 context can be had. */
    virtual bool setupSurface() = 0;
    /** The drawable's current size in pixels (the layer's size): the window's framebuffer, the
     *  size asked of a headless view. */
    virtual Size layerPixelSize() const = 0;

    void setRenderer(std::unique_ptr<E2DESRenderer> renderer);

    std::string pixelformat_;
    unsigned depthFormat_ = 0;
    bool multiSampling_ = false;
    unsigned requestedSamples_ = 0;
    bool preserveBackbuffer_ = false;

private:
    enum class Responder
    {
        None,
        View,
        Field,
    };

    enum class TouchPhase
    {
        Began,
        Moved,
        Ended,
        Cancelled,
    };

    void handleTouches(TouchPhase phase, int num, const std::intptr_t ids[], const float xs[],
                       const float ys[]);
    void handleTouchesAfterKeyboardShow(int num, const float xs[], const float ys[]);
    void sendText(const char* text, std::size_t len);
    /** Makes `responder` the first responder, resigning the other one and posting the
     *  keyboard notices the change needs. */
    void changeResponder(Responder responder);
    void postKeyboardNotices(bool show);
    void dropMarkedText();

    bool isUseUITextField_ = true;
    Responder firstResponder_ = Responder::None;
    TextFieldClient* textField_ = nullptr;

    std::unique_ptr<E2DESRenderer> renderer_;
    float contentScaleFactor_ = 1.0f;

    std::string markedText_;
    bool hasMarkedText_ = false;

    Rect originalRect_;
    Rect frame_;
    Size size_;
    int orientation_ = kOrientationPortrait;

    bool isKeyboardShown_ = false;
    Rect caretRect_;
    KeyboardNotification keyboardShowNotification_;
    bool hasKeyboardShowNotification_ = false;
};

} // namespace e2d
