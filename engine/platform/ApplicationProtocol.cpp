#include "platform/ApplicationProtocol.h"

namespace e2d {

ApplicationProtocol::~ApplicationProtocol() {}

} // namespace e2d
