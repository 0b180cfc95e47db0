#pragma once

#include <cstdint>

namespace e2d {

/**
 * The unit of work between the scene graph and the renderer. Nodes own their commands as members,
 * re-initialise them every frame and queue them with Renderer::addCommand; the renderer sorts the
 * frame's commands by global order and executes them after the visit.
 */
class RenderCommand
{
public:
    enum class Type : std::uint32_t
    {
        UNKNOWN = 0,
        QUAD = 1,
        CUSTOM = 2,
        BATCH = 3,
        GROUP = 4,
        MESH = 5,
    };

    RenderCommand() = default;
    virtual ~RenderCommand();

    Type getType() const { return _type; }
    /** Negative orders draw before the zero group, positive ones after it. */
    float getGlobalOrder() const { return _globalOrder; }

protected:
    Type _type = Type::UNKNOWN;
    float _globalOrder = 0.0f;
};

} // namespace e2d
