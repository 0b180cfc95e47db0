#pragma once

#include <functional>

#include "renderer/RenderCommand.h"

namespace e2d {

/** A callback run at its place in the frame's order; it issues its own GL calls. */
class CustomCommand : public RenderCommand
{
public:
    CustomCommand();
    ~CustomCommand() override;

    void init(float globalOrder);
    /** Calls `func`; an empty one does nothing. */
    void execute();

    /** Assigned by the owner before queueing. */
    std::function<void()> func;
};

} // namespace e2d
