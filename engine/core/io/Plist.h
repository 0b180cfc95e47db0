#pragma once

#include <cstddef>
#include <string>

#include "core/base/Value.h"

namespace e2d { namespace plist {

/** Deepest nesting of dictionaries and arrays that the readers accept and the writer produces.
 *  Keeps recursion bounded whatever the input, and stays below tinyxml2's own element depth
 *  limit so that everything written reads back. */
constexpr int kMaxNesting = 64;

/** XML ("<?xml"/"<plist") or binary ("bplist00") property list from bytes. A malformed file
 *  reads as an empty Value (Type::NONE).
 *
 *  Kinds produced: string → STRING (valid UTF-8, cut at the first U+0000), integer → INTEGER (low
 *  32 bits), real → DOUBLE (a binary 4-byte real → FLOAT), true/false → BOOLEAN, array → VECTOR,
 *  dict → MAP. Dates, data and other kinds are dropped: the key is not added, the element is not
 *  appended. */
Value read(const void* data, size_t size);

/** The root as a map / vector; empty when malformed or of another kind. */
ValueMap readMap(const void* data, size_t size);
ValueVector readVector(const void* data, size_t size);

/** The two readers behind read(), for callers that know the encoding. */
Value readXml(const void* data, size_t size);
Value readBinary(const void* data, size_t size);

/** XML property-list text of a value (a map or a vector at the root). Keys are sorted by their
 *  bytes, so equal maps give equal text. NONE, BYTE and INT_KEY_MAP values are left out; each
 *  byte that is not part of valid UTF-8 is written as U+FFFD, and so is each character that
 *  XML 1.0 cannot hold (C0 controls other than tab, LF and CR; U+FFFE; U+FFFF), with one log
 *  line per text that had any, so that every XML reader takes the file; a text ends at its
 *  first U+0000. Empty when the value nests deeper than kMaxNesting, so that every text
 *  written reads back. */
std::string writeXml(const Value& root);

/** The text that a written property list gives back for `text`: cut at the first U+0000, each
 *  byte that is not part of valid UTF-8 and each character XML cannot hold replaced by U+FFFD.
 *  Code that keeps a text in memory and in a file stores this form, so that both read the same
 *  before and after a reload. */
std::string storedText(const std::string& text);

}} // namespace e2d::plist
