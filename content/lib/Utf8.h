#pragma once

#include <string>
#include <vector>

namespace content {

/** The code points of UTF-8 text; malformed bytes become U+FFFD. */
std::vector<char32_t> decodeUtf8(const std::string& text);

} // namespace content
