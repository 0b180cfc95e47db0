#pragma once

#include <cstdarg>
#include <cstdint>

#include "scene/actions/Action.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vec2.h"

namespace e2d {

/** Two parts, one after the other. Parts are only updated, never stepped: an interval part's own
 *  elapsed time stays 0, and an instant part runs once per pass through the sequence. */
class Sequence : public ActionInterval
{
public:
    /** The actions of a list ended by a null, folded from the left: a, b, c make
     *  Sequence(Sequence(a, b), c); a single action is followed by an `ExtraAction`. Null when
     *  the first argument is null. */
    static Sequence* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
    /** Null, with a log line, when either part is null. */
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    ~Sequence() override;

    Sequence* clone() const override;
    /** The second part's reverse, then the first's; null when either has none. */
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence() = default;
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    /** The first part's share of the duration, fixed at each start. */
    float _split = 0.0f;
    /** The part last started: -1 none, 0 the first, 1 the second. */
    int _last = -1;
};

/** Steps its inner action and restarts it whenever it ends, carrying the overshoot into the next
 *  round. Never done. Inside a `Sequence` or `Spawn` it does nothing: those only update it. */
class RepeatForever : public ActionInterval
{
public:
    /** Null, with a log line, for a null action. */
    static RepeatForever* create(ActionInterval* action);

    ~RepeatForever() override;

    RepeatForever* clone() const override;
    /** Null when the inner action has no reverse. */
    RepeatForever* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInterval* getInnerAction() const { return _innerAction; }

protected:
    RepeatForever() = default;

    ActionInterval* _innerAction = nullptr;
};

/** Two parts at once, over the longer part's duration: the shorter part is stored followed by a
 *  `DelayTime`, so both parts see the same progress. */
class Spawn : public ActionInterval
{
public:
    /** As `Sequence::create`, with spawns. */
    static Spawn* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
    /** Null, with a log line, when either part is null. */
    static Spawn* createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    ~Spawn() override;

    /** Clones of the stored (lengthened) parts. */
    Spawn* clone() const override;
    /** The reverses of the stored parts, so that the shorter part waits first; null when either
     *  has none. */
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;
    bool initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

/** Waits for its duration. */
class DelayTime : public ActionInterval
{
public:
    static DelayTime* create(float d);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;

protected:
    DelayTime() = default;
};

/** Moves the target by a delta. Position changes made by anything else while it runs are
 *  carried along, so two moves on one node add up. */
class MoveBy : public ActionInterval
{
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);

    MoveBy* clone() const override;
    /** The negated delta over the same duration. */
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;
    bool initWithDuration(float duration, const Vec2& deltaPosition);

    Vec2 _positionDelta;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

/** Moves the target to a position; the delta is taken at each start, and its reverse is the
 *  `MoveBy` of the negated delta of the last start (zero before any). */
class MoveTo : public MoveBy
{
public:
    static MoveTo* create(float duration, const Vec2& position);

    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;
    bool initWithDuration(float duration, const Vec2& position);

    Vec2 _endPosition;
};

/** Scales the target to given x, y and z scales. No reverse. */
class ScaleTo : public ActionInterval
{
public:
    /** x, y and z all to `s`. */
    static ScaleTo* create(float duration, float s);
    /** z to 1. */
    static ScaleTo* create(float duration, float sx, float sy);

    ScaleTo* clone() const override;
    /** Null: there is no reverse. */
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;
    bool initWithDuration(float duration, float sx, float sy, float sz);

    float _startScaleX = 0.0f;
    float _startScaleY = 0.0f;
    float _startScaleZ = 0.0f;
    float _endScaleX = 0.0f;
    float _endScaleY = 0.0f;
    float _endScaleZ = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

/** Fades the target's opacity to a value. Eased progress outside 0..1 is held to the byte
 *  range. No reverse. */
class FadeTo : public ActionInterval
{
public:
    static FadeTo* create(float duration, uint8_t opacity);

    ~FadeTo() override;

    FadeTo* clone() const override;
    /** Null: there is no reverse. */
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;
    bool initWithDuration(float duration, uint8_t opacity);

    /** For `FadeIn` and `FadeOut`: `reversed`, a new fade, is made to undo `undone`, which it
     *  retains as its link so that the link outlives every other owner. */
    static FadeTo* linkReverse(FadeTo* reversed, const FadeTo* undone);
    /** The start of `FadeIn` and `FadeOut`: towards the linked fade's start opacity, or to
     *  `fixedEnd` without a link or when the linked fade never started on a node. */
    void startLinked(Node* target, uint8_t fixedEnd);

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
    /** Whether `_fromOpacity` was ever read from a node. */
    bool _fromKnown = false;
    FadeTo* _reverseLink = nullptr;
};

/** Fades the target in to 255 (or, as a reverse, back to where the undone fade started). */
class FadeIn : public FadeTo
{
public:
    static FadeIn* create(float d);

    /** No link. */
    FadeIn* clone() const override;
    /** A `FadeOut` back to this fade's start opacity. */
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeIn() = default;
};

/** Fades the target out to 0 (or, as a reverse, back to where the undone fade started). */
class FadeOut : public FadeTo
{
public:
    static FadeOut* create(float d);

    /** No link. */
    FadeOut* clone() const override;
    /** A `FadeIn` back to this fade's start opacity. */
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeOut() = default;
};

/** Tints the target's colour to a value. Eased progress outside 0..1 is held to the byte
 *  range. No reverse. */
class TintTo : public ActionInterval
{
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);

    TintTo* clone() const override;
    /** Null: there is no reverse. */
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintTo() = default;
    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);

    Color3B _to;
    Color3B _from;
};

} // namespace e2d
