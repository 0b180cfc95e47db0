#pragma once

#include <string>

namespace e2d_test {

/** Writes the bytes to path, creating missing parent folders; a failure is a test failure. */
void writeFile(const std::string& path, const std::string& bytes);
/** The whole file, or "" when it cannot be read. */
std::string readFile(const std::string& path);

} // namespace e2d_test
