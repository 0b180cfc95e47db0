#pragma once

#include "platform/IMEDelegate.h"

#include <cstddef>

namespace e2d {

/**
 * Routes typed text to the one attached delegate and keyboard notices to every registered one,
 * newest registration first. Main thread only.
 *
 * The instance is never destroyed: delegates may be released by static objects' destructors at
 * exit, and they must still find a live dispatcher to leave.
 */
class IMEDispatcher
{
public:
    static IMEDispatcher* sharedDispatcher();

    /** Null and already listed delegates are ignored. */
    void addDelegate(IMEDelegate* delegate);
    /** Null and unlisted delegates are ignored; the attached delegate is detached silently. */
    void removeDelegate(IMEDelegate* delegate);

    /** True when this call attached the delegate; needs its consent and, when another delegate
     *  (or the same one) is attached, that one's consent to detach. */
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);

    /** Null text or a length of 0 goes nowhere. */
    void dispatchInsertText(const char* text, std::size_t len);
    void dispatchDeleteBackward();

    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

private:
    struct Impl;

    IMEDispatcher();
    ~IMEDispatcher() = delete;
    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

    using Notice = void (IMEDelegate::*)(IMEKeyboardNotificationInfo&);
    void dispatchNotice(Notice notice, IMEKeyboardNotificationInfo& info);

    Impl* _impl;
};

} // namespace e2d
