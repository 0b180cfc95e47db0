#include "renderer/StencilClipper.h"

#include <utility>

namespace e2d {

StencilClipper::StencilClipper(const char* owner, std::function<void()> beforeShape)
    : _owner(owner)
{
    // Bound once, capturing only the clipper: nothing is allocated per frame.
    _beforeShapeCmd.func = std::move(beforeShape);
    _afterShapeCmd.func = [this]() { _level.afterShape(); };
    _afterVisitCmd.func = [this]() { _level.restore(); };
}

} // namespace e2d
