#pragma once

#include <functional>

#include "scene/actions/Action.h"
#include "foundation/math/Vec2.h"

namespace e2d {

// The instant actions apply one change in a single step. Run without a target (before a start
// or after `stop`) they change nothing, except `CallFunc`, whose function needs no node.

/** Makes the target visible. */
class Show : public ActionInstant
{
public:
    static Show* create();

    Show* clone() const override;
    /** A `Hide`. */
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Show() = default;
};

/** Makes the target invisible. */
class Hide : public ActionInstant
{
public:
    static Hide* create();

    Hide* clone() const override;
    /** A `Show`. */
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Hide() = default;
};

/** Takes the target out of its parent; with `cleanup` its actions and timers go too. */
class RemoveSelf : public ActionInstant
{
public:
    static RemoveSelf* create(bool cleanup);

    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;
    void update(float t) override;

protected:
    RemoveSelf() = default;

    bool _cleanup = true;
};

/** Puts the target at a position. */
class Place : public ActionInstant
{
public:
    static Place* create(const Vec2& position);

    Place* clone() const override;
    /** Its own clone: placing again changes nothing. */
    Place* reverse() const override;
    void update(float t) override;

protected:
    Place() = default;

    Vec2 _position;
};

/** Calls a function; an empty function does nothing. */
class CallFunc : public ActionInstant
{
public:
    static CallFunc* create(const std::function<void()>& func);

    CallFunc* clone() const override;
    /** Its own clone: the call happens again. */
    CallFunc* reverse() const override;
    void update(float t) override;
    /** What `update` does. */
    virtual void execute();

protected:
    CallFunc() = default;

    std::function<void()> _function;
};

/** Calls a function with the node the action runs on. The plain function of `CallFunc` stays
 *  empty. */
class CallFuncN : public CallFunc
{
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);

    CallFuncN* clone() const override;
    void execute() override;

protected:
    CallFuncN() = default;

    std::function<void(Node*)> _functionN;
};

} // namespace e2d
