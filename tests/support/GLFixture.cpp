/*
 * Sets up each GL test around one headless view kept for the whole program: SetUp installs the
 * virtual clock, attachView wraps the shared view in a fresh director's GL view, and TearDown
 * cancels fingers, resets text input, ends the director and drops the clock. Frames advance by
 * moving the clock to the pump's next tick and pumping. Pixel reads and all input go through the
 * shared view, and do nothing or return empty when it could not be made.
 */
#include "support/GLFixture.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/Log.h"
#include "director/Director.h"
#include "platform/E2DDirectorCaller.h"
#include "platform/GLView.h"
#include "platform/linux/HeadlessView.h"

namespace e2d_test {

namespace {

// Kept for the whole test program: a GL context is made once.
e2d::HeadlessView* s_view = nullptr;

// About 1/60 s in microseconds, used when no pump reports a next tick.
const std::int64_t kTickMicroseconds = 16667;

enum Phase
{
    // Passed to touch as an int; any value besides the first three is handled as a cancel.
    kBegan,
    kMoved,
    kEnded,
    kCancelled,
};

} // namespace

std::string describe(const Rgba& colour)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", colour[0], colour[1], colour[2],
                  colour[3]);
    return text;
}

void GLFixture::SetUp()
{
    // peekInstance creates no director, so this fails only when one is left from an earlier test.
    ASSERT_EQ(e2d::Director::peekInstance(), nullptr) << "a director outlived its test";
    // Before the director: its init already reads the time.
    e2d::Clock::install(&_clock);
    attachView();
    ASSERT_NE(glView(), nullptr) << "no headless view: see the log lines above";
}

void GLFixture::TearDown()
{
    // Fingers and text input are cleared while the director and GL view still exist; end followed
    // by one mainLoop pass is expected to leave no director, as checked below.
    cancelFingers();
    resetTextInput();
    if (e2d::Director* director = e2d::Director::peekInstance())
    {
        director->end();
        director->mainLoop();
    }
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(e2d::Director::peekInstance(), nullptr);
    e2d::Clock::install(nullptr);
}

void GLFixture::attachView()
{
    e2d::Director* director = e2d::Director::getInstance();
    e2d::GLView* current = director->getOpenGLView();
    // The same director still holds the shared view: only the context needs to be current again.
    if (s_view && current && current->getEAGLView() == s_view)
    {
        s_view->makeCurrent();
        return;
    }
    // The purge that ends every test gives the view up (a headless view keeps its context and
    // framebuffer), so it serves the fresh director's GL view.
    if (!s_view)
    {
        s_view = e2d::HeadlessView::create(kWidth, kHeight, e2d::E2DEAGLView::kEAGLColorFormatRGBA8,
                                           GL_DEPTH24_STENCIL8_OES);
        if (!s_view)
            return;
        // Retained so the view survives the director's purge and serves later tests.
        s_view->retain();
    }
    s_view->setContentScaleFactor(1.0f);
    // Before the GL view is made around it: its frame size is the view's size at that moment.
    if (!s_view->resize(kWidth, kHeight))
        ADD_FAILURE() << "the headless view cannot be laid out at " << kWidth << "x" << kHeight;
    director->setOpenGLView(e2d::GLView::createWithEAGLView(s_view));
}

void GLFixture::resetTextInput()
{
    if (!s_view)
        return;
    // The view outlives the test: a field left in the slot or a keyboard left open would decide
    // where the next test's typing and touches go.
    s_view->setTextField(nullptr);
    s_view->resignFirstResponder();
    s_view->canBecomeFirstResponder(); // drops marked text
    s_view->setKeyboardShowNotification(nullptr);
    s_view->setOrientation(e2d::E2DEAGLView::kOrientationPortrait);
    s_view->doAnimationWhenKeyboardMoveWithDuration(0.0f, 0.0f);
}

e2d::Director* GLFixture::director() const
{
    return e2d::Director::getInstance();
}

e2d::GLView* GLFixture::glView() const
{
    e2d::Director* director = e2d::Director::peekInstance();
    return director ? director->getOpenGLView() : nullptr;
}

e2d::HeadlessView* GLFixture::view() const
{
    return s_view;
}

bool GLFixture::resize(int width, int height)
{
    return s_view && s_view->resize(width, height);
}

void GLFixture::stepFrames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        e2d::E2DDirectorCaller* caller = e2d::E2DDirectorCaller::peekDirectorCaller();
        // A negative wait, or no caller, means the pump is stopped and the clock moves a fixed
        // 16667 µs; with a wait of 4000 µs the clock moves 4000 µs, so the pump finds the tick
        // due.
        const std::int64_t wait = caller ? caller->microsecondsUntilNextTick() : -1;
        _clock.advance(wait >= 0 ? wait : kTickMicroseconds);
        if (caller)
            caller->pump();
    }
}

std::vector<std::uint8_t> GLFixture::readPixels(int x, int y, int width, int height) const
{
    if (!s_view)
        return {};
    s_view->makeCurrent();
    return s_view->readPixels(x, y, width, height);
}

Rgba GLFixture::pixelAt(int x, int y) const
{
    const std::vector<std::uint8_t> bytes = readPixels(x, y, 1, 1);
    // Out of range reads as all zero, the same as kClear; pixelIs tells the two apart.
    Rgba colour{};
    if (bytes.size() == 4)
        colour = {bytes[0], bytes[1], bytes[2], bytes[3]};
    return colour;
}

bool GLFixture::near(const Rgba& actual, const Rgba& expected, int tolerance)
{
    for (int i = 0; i < 4; ++i)
    {
        // Widened to int so the difference cannot wrap: actual 250 against 255 with tolerance 4
        // differs by 5 and fails.
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
            return false;
    }
    return true;
}

::testing::AssertionResult GLFixture::pixelIs(int x, int y, const Rgba& expected,
                                              int tolerance) const
{
    const std::vector<std::uint8_t> bytes = readPixels(x, y, 1, 1);
    if (bytes.size() != 4)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is outside";
    const Rgba actual{bytes[0], bytes[1], bytes[2], bytes[3]};
    if (near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << describe(actual) << ", expected "
           << describe(expected) << " ±" << tolerance;
}

void GLFixture::touch(int phase, std::intptr_t id, float x, float y)
{
    if (!s_view)
        return;
    const std::intptr_t ids[] = {id};
    const float xs[] = {x};
    const float ys[] = {y};
    switch (phase)
    {
    case kBegan:
        s_view->touchesBegan(1, ids, xs, ys);
        // Only a began adds a finger; a move updates a known finger, so a stray move leaves none
        // for teardown.
        _fingers[id] = {x, y};
        break;
    case kMoved:
        s_view->touchesMoved(1, ids, xs, ys);
        if (_fingers.count(id))
            _fingers[id] = {x, y};
        break;
    case kEnded:
        s_view->touchesEnded(1, ids, xs, ys);
        _fingers.erase(id);
        break;
    default:
        s_view->touchesCancelled(1, ids, xs, ys);
        _fingers.erase(id);
        break;
    }
}

void GLFixture::touchDown(std::intptr_t id, float x, float y) { touch(kBegan, id, x, y); }
void GLFixture::touchMove(std::intptr_t id, float x, float y) { touch(kMoved, id, x, y); }
void GLFixture::touchUp(std::intptr_t id, float x, float y) { touch(kEnded, id, x, y); }
void GLFixture::touchCancel(std::intptr_t id, float x, float y) { touch(kCancelled, id, x, y); }

void GLFixture::cancelFingers()
{
    while (!_fingers.empty())
    {
        // Copied because touchCancel erases the entry; each pass removes one, so the loop ends.
        const auto finger = *_fingers.begin();
        touchCancel(finger.first, finger.second[0], finger.second[1]);
    }
}

void GLFixture::type(const std::string& utf8)
{
    if (!s_view)
        return;
    // Code points from well-formed UTF-8; the view itself drops what is not a character.
    for (std::size_t i = 0; i < utf8.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // Length from the lead byte, then six bits from each following byte: "é" as 0xC3 0xA9
        // gives length 2, lead bits 0x03, and (0x03 << 6) | 0x29 = 0xE9. A sequence cut short at
        // the end uses the bytes present and ends the loop.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t codepoint = length == 1 ? lead
                                  : length == 2 ? (lead & 0x1Fu)
                                  : length == 3 ? (lead & 0x0Fu)
                                                : (lead & 0x07u);
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            codepoint = (codepoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        s_view->onCharacter(codepoint);
        i += static_cast<std::size_t>(length);
    }
}

void GLFixture::key(e2d::ViewKey key)
{
    if (s_view)
        s_view->onKey(key);
}

void GLFixture::paste(const std::string& utf8)
{
    if (s_view)
        s_view->onPaste(utf8);
}

} // namespace e2d_test
