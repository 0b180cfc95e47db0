/*
 * Validates UTF-8 and converts text between UTF-8, UTF-16 and UTF-32. Each UTF-8 reader goes
 * through sequenceLength and isLegalUTF8, which reject overlong forms, encoded surrogates and
 * values past U+10FFFF; convertFromUTF8 then decodes one sequence at a time and hands each code
 * point to a writer for the target width. A converter stops at the first bad or cut-off sequence
 * or full target and leaves its pointers at that sequence. The string helpers size their buffers
 * so the target never fills.
 */
#include "foundation/base/ConvertUTF.h"

#include <cstring>

namespace e2d {

namespace {

constexpr UTF32 kHighSurrogateStart = 0xD800;
constexpr UTF32 kHighSurrogateEnd = 0xDBFF;
constexpr UTF32 kLowSurrogateStart = 0xDC00;
constexpr UTF32 kLowSurrogateEnd = 0xDFFF;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kHalfBase = 0x10000;

// Sequence length from the lead byte alone; 5 and 6 are never legal but still tell how far a
// sequence claims to reach, so that a cut-off one reads as exhausted rather than illegal.
int sequenceLength(UTF8 lead)
{
    // Bytes below 0xC0, continuation bytes included, count as one; isLegalUTF8 then rejects
    // continuation bytes by their lead.
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

// Indexed by sequence length, so only lengths 1 to 4 may reach decodeSequence; convertFromUTF8
// validates first to keep it so.
constexpr UTF8 kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};

UTF32 decodeSequence(const UTF8* s, int length)
{
    // Example: E2 82 AC gives 2, then 130, then 8364, which is U+20AC.
    UTF32 ch = s[0] & kLeadMask[length];
    for (int i = 1; i < length; ++i)
        ch = (ch << 6) | (s[i] & 0x3F);
    return ch;
}

// Shared by the UTF-16 and UTF-32 converters: validates and decodes one sequence at a time and
// lets `emit` write it, backing up when the target is full.
template <typename Emit>
ConversionResult convertFromUTF8(const UTF8** sourceStart, const UTF8* sourceEnd, Emit emit)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    while (source < sourceEnd)
    {
        const int length = sequenceLength(*source);
        // A sequence running past the end is reported as exhausted before its bytes are checked.
        if (length > sourceEnd - source)
        {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, length))
        {
            result = sourceIllegal;
            break;
        }
        // Each writer checks for room before writing, so a full target leaves nothing of the
        // sequence behind.
        if (!emit(decodeSequence(source, length)))
        {
            result = targetExhausted;
            break;
        }
        // Only a fully written sequence advances the source, so on any stop it points at the
        // unconsumed one.
        source += length;
    }
    *sourceStart = source;
    return result;
}

} // namespace

bool isLegalUTF8(const UTF8* source, int length)
{
    if (!source || length < 1 || length > 4)
        return false;
    const UTF8 lead = source[0];
    // The length must match what the lead claims, so a two-byte lead cannot pass as a three-byte
    // sequence.
    if (sequenceLength(lead) != length)
        return false;
    for (int i = 1; i < length; ++i)
    {
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    }
    // The second byte closes gaps the lead alone leaves open: ED A0 80 would be U+D800 and fails
    // since its second byte is above 9F.
    if (length >= 2)
    {
        const UTF8 second = source[1];
        switch (lead)
        {
        case 0xE0: // overlong three-byte forms
            if (second < 0xA0)
                return false;
            break;
        case 0xED: // encoded surrogates
            if (second > 0x9F)
                return false;
            break;
        case 0xF0: // overlong four-byte forms
            if (second < 0x90)
                return false;
            break;
        case 0xF4: // beyond U+10FFFF
            if (second > 0x8F)
                return false;
            break;
        default:
            break;
        }
    }
    // Stray continuation bytes, overlong two-byte leads and leads past U+10FFFF.
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4)
        return false;
    return true;
}

bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd)
{
    // On failure *source is left at the start of the bad sequence; on success it reaches
    // sourceEnd.
    while (*source < sourceEnd)
    {
        const int length = sequenceLength(**source);
        if (length > sourceEnd - *source || !isLegalUTF8(*source, length))
            return false;
        *source += length;
    }
    return true;
}

std::string wellFormedUTF8(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    const UTF8* cursor = reinterpret_cast<const UTF8*>(text.data());
    const UTF8* const end = cursor + text.size();
    while (cursor < end)
    {
        const UTF8* const start = cursor;
        // Each pass copies the longest legal run and then skips one byte at the bad spot. Example:
        // 'A', FF, 'B' gives "AB"; 'A', E2, 82 drops E2 as cut off and then 82 as a lone
        // continuation byte, giving "A".
        const bool complete = isLegalUTF8String(&cursor, end);
        clean.append(reinterpret_cast<const char*>(start),
                     static_cast<std::size_t>(cursor - start));
        if (complete)
            break;
        ++cursor;
    }
    return clean;
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF16** targetStart, UTF16* targetEnd, ConversionFlags)
{
    // Well-formed UTF-8 never decodes to a surrogate or past U+10FFFF, so the flags change nothing.
    UTF16* target = *targetStart;
    const ConversionResult result =
        convertFromUTF8(sourceStart, sourceEnd, [&](UTF32 ch) {
            if (ch <= kMaxBmp)
            {
                if (target >= targetEnd)
                    return false;
                *target++ = static_cast<UTF16>(ch);
                return true;
            }
            // Past the BMP two units are needed; with fewer left nothing is written.
            if (targetEnd - target < 2)
                return false;
            // Example: U+1F600 less 0x10000 is 0xF600, giving units 0xD83D and 0xDE00.
            ch -= kHalfBase;
            *target++ = static_cast<UTF16>((ch >> 10) + kHighSurrogateStart);
            *target++ = static_cast<UTF16>((ch & 0x3FF) + kLowSurrogateStart);
            return true;
        });
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd, ConversionFlags)
{
    UTF32* target = *targetStart;
    const ConversionResult result =
        convertFromUTF8(sourceStart, sourceEnd, [&](UTF32 ch) {
            if (target >= targetEnd)
                return false;
            *target++ = ch;
            return true;
        });
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd)
    {
        const UTF16* const sequenceStart = source;
        UTF32 ch = *source++;
        if (ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd)
        {
            // A high surrogate at the very end may be half of a cut-off pair, so it is reported as
            // exhausted and left unread.
            if (source >= sourceEnd)
            {
                source = sequenceStart;
                result = sourceExhausted;
                break;
            }
            const UTF32 low = *source;
            if (low >= kLowSurrogateStart && low <= kLowSurrogateEnd)
            {
                ch = ((ch - kHighSurrogateStart) << 10) + (low - kLowSurrogateStart) + kHalfBase;
                ++source;
            }
            else if (flags == strictConversion)
            {
                source = sequenceStart;
                result = sourceIllegal;
                break;
            }
        }
        else if (flags == strictConversion && ch >= kLowSurrogateStart && ch <= kLowSurrogateEnd)
        {
            source = sequenceStart;
            result = sourceIllegal;
            break;
        }

        // In lenient mode an unpaired surrogate reaches here unchanged and is written as a
        // three-byte form.
        int bytes = 4;
        if (ch < 0x80)
            bytes = 1;
        else if (ch < 0x800)
            bytes = 2;
        else if (ch < 0x10000)
            bytes = 3;
        // Room is checked before anything is written, so a full target leaves the unit unread.
        if (targetEnd - target < bytes)
        {
            source = sequenceStart;
            result = targetExhausted;
            break;
        }

        static constexpr UTF8 kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
        // The bytes are filled back to front, six bits per continuation byte and the rest with the
        // lead mark. Example: U+20AC gives AC, then 82, then E2.
        target += bytes;
        UTF8* out = target;
        for (int i = bytes; i > 1; --i)
        {
            *--out = static_cast<UTF8>((ch & 0x3F) | 0x80);
            ch >>= 6;
        }
        *--out = static_cast<UTF8>(ch | kFirstByteMark[bytes]);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

namespace {

// No sequence gives more units than it has bytes, so one unit per byte always suffices and the
// limit never reaches past the caller's buffer.
template <class Unit>
bool convertToUnits(ConversionResult (*convert)(const UTF8**, const UTF8*, Unit**, Unit*,
                                                ConversionFlags),
                    const UTF8* src, const UTF8* srcEnd, char*& resultPtr, const UTF8*& errorPtr)
{
    Unit* target = reinterpret_cast<Unit*>(resultPtr);
    if (convert(&src, srcEnd, &target, target + (srcEnd - src), strictConversion) != conversionOK)
    {
        // errorPtr gets the point where conversion stopped, and resultPtr is not moved.
        errorPtr = src;
        return false;
    }
    resultPtr = reinterpret_cast<char*>(target);
    return true;
}

} // namespace

bool ConvertUTF8toWide(unsigned wideCharSize, const std::string& source, char*& resultPtr,
                       const UTF8*& errorPtr)
{
    const UTF8* src = reinterpret_cast<const UTF8*>(source.data());
    const UTF8* const srcEnd = src + source.size();
    switch (wideCharSize)
    {
    case 1:
        // One-byte wide characters are UTF-8 itself: the text is checked, then copied unchanged.
        if (!isLegalUTF8String(&src, srcEnd))
        {
            errorPtr = src;
            return false;
        }
        if (!source.empty())
            std::memcpy(resultPtr, source.data(), source.size());
        resultPtr += source.size();
        return true;
    case 2:
        return convertToUnits<UTF16>(ConvertUTF8toUTF16, src, srcEnd, resultPtr, errorPtr);
    case 4:
        return convertToUnits<UTF32>(ConvertUTF8toUTF32, src, srcEnd, resultPtr, errorPtr);
    default:
        return true;
    }
}

bool convertUTF16ToUTF8String(const std::u16string& utf16, std::string& result)
{
    // An empty input leaves result as it was.
    if (utf16.empty())
        return true;

    const UTF16* src = utf16.data();
    const UTF16* srcEnd = src + utf16.size();

    std::u16string swapped;
    if (*src == 0xFFFE)
    {
        // Written in the other byte order: swap every unit, the mark included.
        swapped = utf16;
        for (char16_t& unit : swapped)
            unit = static_cast<char16_t>((unit >> 8) | ((unit & 0xFF) << 8));
        src = swapped.data();
        srcEnd = src + swapped.size();
    }
    // After a swap the mark reads 0xFEFF as well, so it is dropped in either byte order.
    if (*src == 0xFEFF)
        ++src;

    // A unit gives at most three bytes and a pair four, so four per unit always fits and the
    // target never fills.
    result.resize(utf16.size() * 4 + 1);
    UTF8* const dstStart = reinterpret_cast<UTF8*>(&result[0]);
    UTF8* dst = dstStart;
    const ConversionResult r =
        ConvertUTF16toUTF8(&src, srcEnd, &dst, dstStart + result.size(), strictConversion);
    // Any unpaired or cut-off surrogate fails in strict mode and empties the result.
    if (r != conversionOK)
    {
        result.clear();
        return false;
    }
    result.resize(static_cast<size_t>(dst - dstStart));
    return true;
}

} // namespace e2d
