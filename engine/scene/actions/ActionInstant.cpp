/*
 * Instant actions that show, hide, remove or place their target, or call a function. Each factory
 * allocates with nothrow new, stores its setting when that succeeded and autoreleases through
 * finish, so a failed allocation gives null. The effect is applied in update, which
 * ActionInstant::step calls with progress 1.
 */
#include "scene/actions/ActionInstant.h"

#include <new>

#include "scene/actions/ActionFactory.h"
#include "scene/Node.h"

namespace e2d {

using actionfactory::finish;

// --- Show / Hide --------------------------------------------------------------------------------

Show* Show::create()
{
    // No init can fail, so finish is passed true and only a null allocation gives null.
    return finish(new (std::nothrow) Show(), true);
}

Show* Show::clone() const
{
    return create();
}

ActionInstant* Show::reverse() const
{
    // Show and Hide undo each other, so each reverses into the other.
    return Hide::create();
}

void Show::update(float)
{
    // After stop the target is null, and the update then does nothing.
    if (_target)
        _target->setVisible(true);
}

Hide* Hide::create()
{
    return finish(new (std::nothrow) Hide(), true);
}

Hide* Hide::clone() const
{
    return create();
}

ActionInstant* Hide::reverse() const
{
    return Show::create();
}

void Hide::update(float)
{
    if (_target)
        _target->setVisible(false);
}

// --- RemoveSelf ---------------------------------------------------------------------------------

RemoveSelf* RemoveSelf::create(bool cleanup)
{
    RemoveSelf* ret = new (std::nothrow) RemoveSelf();
    if (ret)
        ret->_cleanup = cleanup;
    return finish(ret, true);
}

RemoveSelf* RemoveSelf::clone() const
{
    return create(_cleanup);
}

RemoveSelf* RemoveSelf::reverse() const
{
    // A removal has no undo; its reverse is the same removal.
    return create(_cleanup);
}

void RemoveSelf::update(float)
{
    // With cleanup this also removes the action running us; the manager keeps it alive until
    // the step returns.
    if (_target)
        _target->removeFromParentAndCleanup(_cleanup);
}

// --- Place --------------------------------------------------------------------------------------

Place* Place::create(const Vec2& position)
{
    Place* ret = new (std::nothrow) Place();
    if (ret)
        ret->_position = position;
    return finish(ret, true);
}

Place* Place::clone() const
{
    return create(_position);
}

Place* Place::reverse() const
{
    // The reverse places at the same position, not back where the node was.
    return clone();
}

void Place::update(float)
{
    if (_target)
        _target->setPosition(_position);
}

// --- CallFunc / CallFuncN -----------------------------------------------------------------------

CallFunc* CallFunc::create(const std::function<void()>& func)
{
    CallFunc* ret = new (std::nothrow) CallFunc();
    if (ret)
        ret->_function = func;
    return finish(ret, true);
}

CallFunc* CallFunc::clone() const
{
    return create(_function);
}

CallFunc* CallFunc::reverse() const
{
    // A call cannot be undone, so the reverse calls the same function again.
    return clone();
}

void CallFunc::update(float)
{
    execute();
}

void CallFunc::execute()
{
    // An empty function makes the call do nothing.
    if (_function)
        _function();
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func)
{
    CallFuncN* ret = new (std::nothrow) CallFuncN();
    if (ret)
        ret->_functionN = func;
    return finish(ret, true);
}

CallFuncN* CallFuncN::clone() const
{
    return create(_functionN);
}

void CallFuncN::execute()
{
    // The function gets the target node; with no function or no target, nothing is called.
    if (_functionN && _target)
        _functionN(_target);
}

} // namespace e2d
