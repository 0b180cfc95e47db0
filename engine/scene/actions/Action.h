#pragma once

#include <string>

#include "foundation/base/Ref.h"

namespace e2d {

class Node;

/** A change applied to one node, its target, over zero or more frames. The action manager
 *  starts it on the target, steps it once per frame and stops it when it is done. */
class Action : public Ref, public Clonable
{
public:
    /** The tag of an action that was never given one. */
    static constexpr int INVALID_TAG = -1;

    ~Action() override;

    /** "<Action | Tag = n>". */
    virtual std::string description() const;
    /** A new, unstarted, autoreleased copy with the same settings. */
    Action* clone() const override = 0;
    /** A new autoreleased action that undoes this one, or null when there is none. */
    virtual Action* reverse() const = 0;
    virtual bool isDone() const;
    /** Both the target and the original target become `target`. */
    virtual void startWithTarget(Node* target);
    /** Clears the target; the original target stays, so the manager still finds the action. */
    virtual void stop();
    /** Called once per frame with the seconds since the previous one. */
    virtual void step(float dt);
    /** Applies progress `t`: 0 at the start, 1 at the end, possibly outside when eased. */
    virtual void update(float t);

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    Node* getTarget() const { return _target; }
    /** The node the manager files this action under. */
    Node* getOriginalTarget() const { return _originalTarget; }

protected:
    Action();

    Node* _originalTarget;
    Node* _target;
    int _tag;
};

/** An action that lasts a given number of seconds. */
class FiniteTimeAction : public Action
{
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

protected:
    FiniteTimeAction();

    float _duration;
};

/** Takes no time: its first step applies the whole effect and it is done. */
class ActionInstant : public FiniteTimeAction
{
public:
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;
    bool isDone() const override;
    /** Applies progress 1, whatever `dt` is. */
    void step(float dt) override;

protected:
    ActionInstant() = default;
};

/** Spreads its `update` over its duration. The first step after a start applies progress 0
 *  and discards its dt, so the action runs for its full duration from the frame after it. */
class ActionInterval : public FiniteTimeAction
{
public:
    float getElapsed() const { return _elapsed; }

    /** A duration of exactly 0 is stored as FLT_EPSILON so that the progress is always defined.
     *  Always true. */
    bool initWithDuration(float d);

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    ActionInterval();

    float _elapsed;
    bool _firstTick;
};

/** Wraps an interval action and hands it a reshaped progress. The ease's own duration and
 *  elapsed time drive the progress; the inner action is only updated, never stepped. */
class ActionEase : public ActionInterval
{
public:
    ~ActionEase() override;

    /** Takes the inner action's duration and retains it. False, with nothing changed, for a null
     *  action. */
    bool initWithAction(ActionInterval* action);

    ActionEase* clone() const override = 0;
    ActionEase* reverse() const override = 0;
    void startWithTarget(Node* target) override;
    void stop() override;
    /** Passes `t` on unchanged; the eases reshape it first. */
    void update(float t) override;
    virtual ActionInterval* getInnerAction();

protected:
    ActionEase();

    ActionInterval* _inner;
};

/** Takes no time and does nothing: pads a composition of a single action. */
class ExtraAction : public FiniteTimeAction
{
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override;
    void update(float t) override;

protected:
    ExtraAction() = default;
};

} // namespace e2d
