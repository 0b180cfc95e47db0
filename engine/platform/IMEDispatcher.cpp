/*
 * Keeps the registered text-input clients in a list, newest at the front, plus a pointer to the
 * one attached client. Text and backward deletes go only to that client. Keyboard notices walk a
 * copy of the list, so callbacks may add or remove clients during the walk. Attaching asks the
 * current client to consent to detach and the new one to consent to attach before switching.
 * Removal clears the attached pointer and blanks the removed client in every walk in progress.
 */
#include "platform/IMEDispatcher.h"

#include <algorithm>
#include <list>
#include <vector>

namespace e2d {

struct IMEDispatcher::Impl
{
    std::list<IMEDelegate*> delegates; // newest first
    IMEDelegate* attached = nullptr;
    // Snapshots of the notice walks in progress (innermost last); a removal clears its entries
    // so that a walk never calls a delegate deleted by an earlier callback.
    std::vector<std::vector<IMEDelegate*>*> walks;

    std::list<IMEDelegate*>::iterator find(const IMEDelegate* delegate)
    {
        return std::find(delegates.begin(), delegates.end(), delegate);
    }

    bool isListed(const IMEDelegate* delegate)
    {
        return delegate != nullptr && find(delegate) != delegates.end();
    }
};

IMEDispatcher::IMEDispatcher()
    : _impl(new Impl())
{
}

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    // Deliberately leaked: see the class comment.
    static IMEDispatcher* const instance = new IMEDispatcher();
    return instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    if (delegate == nullptr || _impl->isListed(delegate))
        return;
    _impl->delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    auto it = _impl->find(delegate);
    if (it == _impl->delegates.end())
        return;
    // Cleared before erasing, so text dispatched later never reaches a removed delegate.
    if (_impl->attached == delegate)
        _impl->attached = nullptr;
    _impl->delegates.erase(it);
    // Nested dispatchNotice calls each have their own snapshot, and all of them are blanked; the
    // walk skips a null entry.
    for (auto* walk : _impl->walks)
        std::replace(walk->begin(), walk->end(), delegate, static_cast<IMEDelegate*>(nullptr));
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    if (!_impl->isListed(delegate))
        return false;

    IMEDelegate* old = _impl->attached;
    if (old == nullptr)
    {
        if (!delegate->canAttachWithIME())
            return false;
        _impl->attached = delegate;
        delegate->didAttachWithIME();
        return true;
    }

    // Both consents are asked before anything changes, so a refusal leaves the old delegate
    // attached. When `delegate` is the attached one, it detaches and then re-attaches itself.
    if (!old->canDetachWithIME() || !delegate->canAttachWithIME())
        return false;
    // Cleared before didDetachWithIME, so during that callback the old delegate is no longer seen
    // as attached.
    _impl->attached = nullptr;
    old->didDetachWithIME();
    _impl->attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    if (delegate == nullptr || delegate != _impl->attached || !delegate->canDetachWithIME())
        return false;
    _impl->attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, std::size_t len)
{
    if (text == nullptr || len == 0 || _impl->attached == nullptr)
        return;
    _impl->attached->insertText(text, len);
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (_impl->attached != nullptr)
        _impl->attached->deleteBackward();
}

void IMEDispatcher::dispatchNotice(Notice notice, IMEKeyboardNotificationInfo& info)
{
    // Copied because a callback may add or remove delegates; a delegate added during the walk is
    // not told this notice.
    std::vector<IMEDelegate*> snapshot(_impl->delegates.begin(), _impl->delegates.end());
    _impl->walks.push_back(&snapshot);
    for (IMEDelegate* delegate : snapshot)
    {
        if (delegate != nullptr)
            (delegate->*notice)(info);
    }
    _impl->walks.pop_back();
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    dispatchNotice(&IMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    dispatchNotice(&IMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    dispatchNotice(&IMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    dispatchNotice(&IMEDelegate::keyboardDidHide, info);
}

} // namespace e2d
