/*
 * Wraps a callback as a render command that runs it when executed, with init setting only its
 * order.
 */
#include "renderer/CustomCommand.h"

namespace e2d {

CustomCommand::CustomCommand()
{
    _type = Type::CUSTOM;
}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
}

void CustomCommand::execute()
{
    if (func)
        func();
}

} // namespace e2d
