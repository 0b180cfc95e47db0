#pragma once

#include <string>

namespace e2d {

using UTF8 = unsigned char;
using UTF16 = char16_t;
using UTF32 = char32_t;

enum ConversionResult
{
    conversionOK = 0,
    sourceExhausted = 1, // the input ends inside a sequence
    targetExhausted = 2, // the output area is full
    sourceIllegal = 3    // ill-formed sequence or a value that is not allowed
};

enum ConversionFlags
{
    strictConversion = 0,
    lenientConversion = 1
};

/* The converters read [*sourceStart, sourceEnd) and write into [*targetStart, targetEnd).
 * On return both start pointers stand after what was read and written; when a conversion stops
 * early the source pointer stands at the start of the sequence that stopped it. */

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags);

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags);

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags);

/** Whether [source, source + length) is exactly one well-formed UTF-8 sequence. */
bool isLegalUTF8(const UTF8* source, int length);

/** True when the whole range is well-formed; *source advances over each well-formed sequence and
 *  stops at the first bad one. */
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd);

/** Converts UTF-8 to units of wideCharSize bytes (1, 2 or 4) at resultPtr, in strict mode. The
 *  caller's buffer needs one unit per input byte. On success resultPtr advances past the output;
 *  on failure errorPtr points at the sequence where the conversion stopped. Any other width does
 *  nothing and succeeds. */
bool ConvertUTF8toWide(unsigned wideCharSize, const std::string& source, char*& resultPtr,
                       const UTF8*& errorPtr);

/** The well-formed sequences of `text`; every byte that starts no well-formed sequence goes. */
std::string wellFormedUTF8(const std::string& text);

/** UTF-16 (a leading byte-order mark is honoured and dropped) to UTF-8. On failure the result is
 *  emptied; an empty input leaves it untouched. */
bool convertUTF16ToUTF8String(const std::u16string& utf16, std::string& result);

} // namespace e2d
