#pragma once

#include "core/base/Ref.h"
#include "platform/GLViewProtocol.h"

namespace e2d {

/** The process's GL view: the protocol first, the reference count second, so the director can
 *  retain it. The platform view derives from it and supplies the protocol's operations. */
class GLView : public GLViewProtocol, public Ref
{
public:
    ~GLView() override;

protected:
    GLView() = default;
};

} // namespace e2d
