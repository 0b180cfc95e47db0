/*
 * Defines out of line the virtual destructor of the base class of every render command.
 */
#include "renderer/RenderCommand.h"

namespace e2d {

RenderCommand::~RenderCommand() = default;

} // namespace e2d
