#pragma once

#include "scene/actions/Action.h"

namespace e2d {

/** t·t·(2.70158·t − 1.70158): dips to about −0.1 before it rises to 1. */
float backEaseIn(float t);
/** With u = t − 1: u·u·(2.70158·u + 1.70158) + 1: overshoots to about 1.1, then settles at 1. */
float backEaseOut(float t);

/** Hands its inner action the back-eased-in progress, so a move first backs off. */
class EaseBackIn : public ActionEase
{
public:
    /** Null, with a log line, for a null action. */
    static EaseBackIn* create(ActionInterval* action);

    EaseBackIn* clone() const override;
    /** An `EaseBackOut` around the inner action's reverse; null when it has none. */
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseBackIn() = default;
};

/** Hands its inner action the back-eased-out progress, so a move overshoots and comes back. */
class EaseBackOut : public ActionEase
{
public:
    /** Null, with a log line, for a null action. */
    static EaseBackOut* create(ActionInterval* action);

    EaseBackOut* clone() const override;
    /** An `EaseBackIn` around the inner action's reverse; null when it has none. */
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseBackOut() = default;
};

} // namespace e2d
