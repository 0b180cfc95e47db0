#pragma once

#include "foundation/math/Rect.h"

#include <cstddef>
#include <string>

namespace e2d {

/** The soft keyboard's frames around one show or hide, in design coordinates. */
struct IMEKeyboardNotificationInfo
{
    Rect begin;         // before the animation
    Rect end;           // after the animation
    float duration = 0; // seconds
};

/**
 * A text-input client. Every delegate is registered with the shared dispatcher from the end of
 * its construction to the start of its destruction; only the attached one receives typed text.
 * The base refuses both attaching and detaching, so a client must opt in.
 */
class IMEDelegate
{
public:
    virtual ~IMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

    virtual bool canAttachWithIME();
    virtual void didAttachWithIME();
    virtual bool canDetachWithIME();
    virtual void didDetachWithIME();

    /** `text` holds `len` bytes of UTF-8, not necessarily terminated. */
    virtual void insertText(const char* text, std::size_t len);
    virtual void deleteBackward();
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info);

protected:
    IMEDelegate();

private:
    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;
};

} // namespace e2d
