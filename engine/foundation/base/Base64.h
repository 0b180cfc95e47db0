#pragma once

#include <cstddef>
#include <string>

namespace e2d {

/** Decodes standard base64 (RFC 4648 alphabet) into a new block at *out, which the caller frees
 *  with free(). Bytes outside the alphabet are skipped, a '=' ends the input, and an unfinished
 *  group without '=' is dropped. Returns the number of decoded bytes; on malformed input or when
 *  no memory can be had, *out is null and the result 0. An empty input gives a 1-byte block and 0. */
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

/** Standard base64 (RFC 4648 alphabet, '=' padding, no line breaks) of the bytes. */
std::string base64Encode(const unsigned char* in, std::size_t length);

} // namespace e2d
