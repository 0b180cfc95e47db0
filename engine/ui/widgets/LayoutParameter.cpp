/*
 * Defines the margin value type and the layout parameters a widget gives to the layout managers.
 * Cloning is a two-step virtual pair: clone asks createCloneInstance for a default object of the
 * same dynamic kind, then copyProperties fills it in. Each subclass override first calls the base
 * to copy the margin, then copies its own fields only when the model is of its kind. Each
 * constructor stamps its kind into _layoutParameterType, which the managers test before reading
 * the parameter.
 */
#include "ui/widgets/LayoutParameter.h"

#include <new>

#include "foundation/base/Log.h"

namespace e2d {
namespace ui {

const Margin Margin::ZERO = Margin(0.0f, 0.0f, 0.0f, 0.0f);

Margin::Margin() : left(0.0f), top(0.0f), right(0.0f), bottom(0.0f) {}

Margin::Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

void Margin::setMargin(float l, float t, float r, float b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
}

bool Margin::equals(const Margin& other) const
{
    // An exact float comparison, so margins that differ only by rounding compare unequal.
    return left == other.left && top == other.top && right == other.right &&
           bottom == other.bottom;
}

namespace {

/** new, then autorelease; the parameters' constructors cannot fail. */
template <typename T>
T* makeAutoreleased()
{
    // A null from allocation is passed on without autorelease, and the caller gets null.
    T* parameter = new (std::nothrow) T();
    if (parameter)
        parameter->autorelease();
    return parameter;
}

} // namespace

LayoutParameter* LayoutParameter::create()
{
    return makeAutoreleased<LayoutParameter>();
}

LayoutParameter::LayoutParameter() : _layoutParameterType(Type::NONE) {}

LayoutParameter::~LayoutParameter() {}

void LayoutParameter::setMargin(const Margin& margin)
{
    _margin = margin;
}

LayoutParameter* LayoutParameter::clone()
{
    // Through the virtual createCloneInstance, a LinearLayoutParameter produces a
    // LinearLayoutParameter, and its copyProperties override then copies the gravity as well.
    LayoutParameter* copy = createCloneInstance();
    if (copy)
        copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance()
{
    return LayoutParameter::create();
}

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    // A null model leaves the margin as it was.
    if (model)
        _margin = model->_margin;
}

LinearLayoutParameter* LinearLayoutParameter::create()
{
    return makeAutoreleased<LinearLayoutParameter>();
}

LinearLayoutParameter::LinearLayoutParameter() : _linearGravity(LinearGravity::NONE)
{
    // Set in the body because the base constructor has already set NONE.
    _layoutParameterType = Type::LINEAR;
}

LinearLayoutParameter::~LinearLayoutParameter() {}

void LinearLayoutParameter::setGravity(LinearGravity gravity)
{
    const auto value = static_cast<int32_t>(gravity);
    // CENTER_HORIZONTAL is the highest value, so the accepted range is 0-6; a value such as 7 is
    // logged and dropped.
    if (value < 0 || value > static_cast<int32_t>(LinearGravity::CENTER_HORIZONTAL))
    {
        log("LinearLayoutParameter: gravity %d is not one of 0-6; the gravity is left as it was",
            static_cast<int>(value));
        return;
    }
    _linearGravity = gravity;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // A model of another kind gives only its margin, and the gravity stays as it was.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        _linearGravity = linear->_linearGravity;
}

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return makeAutoreleased<RelativeLayoutParameter>();
}

RelativeLayoutParameter::RelativeLayoutParameter()
    : _relativeAlign(RelativeAlign::NONE), _placed(false)
{
    _layoutParameterType = Type::RELATIVE;
}

RelativeLayoutParameter::~RelativeLayoutParameter() {}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // The placed flag is not copied, so a clone starts unplaced whatever the model's state.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model))
    {
        _relativeAlign = relative->_relativeAlign;
        _relativeWidgetName = relative->_relativeWidgetName;
        _relativeLayoutName = relative->_relativeLayoutName;
    }
}

} // namespace ui
} // namespace e2d
