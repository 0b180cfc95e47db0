/*
 * Default bodies for a text-input client. Construction and destruction register and unregister it
 * with the shared dispatcher, and attach and detach requests go through that dispatcher. Every
 * callback does nothing, and both consent checks answer false, so the dispatcher refuses a client
 * that does not override them.
 */
#include "platform/IMEDelegate.h"

#include "platform/IMEDispatcher.h"

namespace e2d {

IMEDelegate::IMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

IMEDelegate::~IMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

// Goes through the dispatcher so the consent checks and the did-callbacks run; true only when this
// call attached it.
bool IMEDelegate::attachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

// False makes attachDelegateWithIME refuse before any state changes.
bool IMEDelegate::canAttachWithIME()
{
    return false;
}

void IMEDelegate::didAttachWithIME() {}

bool IMEDelegate::canDetachWithIME()
{
    return false;
}

void IMEDelegate::didDetachWithIME() {}

void IMEDelegate::insertText(const char*, std::size_t) {}

void IMEDelegate::deleteBackward() {}

const std::string& IMEDelegate::getContentText()
{
    // Never destroyed, like the dispatcher, so late callers at exit still get a valid string.
    static const std::string* const empty = new std::string();
    return *empty;
}

void IMEDelegate::keyboardWillShow(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardDidShow(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardWillHide(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardDidHide(IMEKeyboardNotificationInfo&) {}

} // namespace e2d
