#pragma once

#include "foundation/math/BlendFunc.h"

namespace e2d {

/** A node drawn with a blend function that its user may change. */
class BlendProtocol
{
public:
    virtual ~BlendProtocol() {}

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

} // namespace e2d
