#pragma once

namespace e2d {

/** The engine's version text, "e2d 1.0". The returned text is a constant, not a copy. */
const char* e2dVersion();

} // namespace e2d
