#pragma once

#include <string>

namespace e2d_test {

/** UTF-8 of UTF-32 text, written without checks: test and benchmark input is valid. */
std::string utf8Of(const std::u32string& text);

} // namespace e2d_test
