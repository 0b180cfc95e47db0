#include "foundation/io/Plist.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace e2d { namespace plist {

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

uint64_t readBigEndian(const unsigned char* bytes, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

void appendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80)
    {
        out += char(codePoint);
    }
    else if (codePoint < 0x800)
    {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
    else
    {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

/**
 * Reads "bplist00" data. Every offset, count and reference is checked against the file before it
 * is used. Shared objects are allowed, but the work stays in proportion to the file: each object
 * visit spends one unit of a budget as large as the file (a tree without shared containers needs
 * at most one per reference), the texts read may add up to a fixed multiple of the file's size, a
 * container met again inside itself is a cycle, and nesting is limited.
 */
class BinaryReader
{
public:
    BinaryReader(const unsigned char* data, size_t size) : _data(data), _size(size) {}

    Value read()
    {
        uint64_t top = 0;
        if (!readTrailer(top))
            return Value();
        _visitsLeft = _size;
        _textBytesLeft = _size > std::numeric_limits<uint64_t>::max() / kTextFactor
                             ? std::numeric_limits<uint64_t>::max()
                             : uint64_t(_size) * kTextFactor;
        _inProgress.assign(size_t(_objectCount), 0);

        Value root;
        if (!readObject(top, 0, root))
            return Value();
        return root;
    }

private:
    static constexpr uint64_t kTextFactor = 64;

    bool readTrailer(uint64_t& top)
    {
        if (_size < kHeaderSize + 1 + kTrailerSize)
            return false;
        const size_t trailerStart = _size - kTrailerSize;
        const unsigned char* trailer = _data + trailerStart;
        _offsetSize = trailer[6];
        _refSize = trailer[7];
        _objectCount = readBigEndian(trailer + 8, 8);
        top = readBigEndian(trailer + 16, 8);
        const uint64_t tableStart = readBigEndian(trailer + 24, 8);

        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8)
            return false;
        if (_objectCount == 0 || top >= _objectCount)
            return false;
        // A reference must be able to name every object, an offset to reach the table.
        if (_refSize < 8 && _objectCount > (uint64_t(1) << (8 * _refSize)))
            return false;
        if (_offsetSize < 8 && tableStart >= (uint64_t(1) << (8 * _offsetSize)))
            return false;
        if (tableStart < kHeaderSize + 1 || tableStart > trailerStart)
            return false;
        if (_objectCount > (trailerStart - tableStart) / _offsetSize)
            return false;
        _objectsEnd = size_t(tableStart);
        return true;
    }

    /** Start of an object: inside the object area, after the header. */
    bool objectOffset(uint64_t ref, size_t& offset) const
    {
        if (ref >= _objectCount)
            return false;
        const uint64_t value = readBigEndian(_data + _objectsEnd + ref * _offsetSize, _offsetSize);
        if (value < kHeaderSize || value >= _objectsEnd)
            return false;
        offset = size_t(value);
        return true;
    }

    /** Whether `count` items of `width` bytes fit between `position` and the end of the objects. */
    bool fits(size_t position, uint64_t count, size_t width) const
    {
        return position <= _objectsEnd && count <= (_objectsEnd - position) / width;
    }

    /** The element count of a data, string or container object whose marker is at `offset`;
     *  `position` is left at its first content byte. */
    bool readCount(size_t offset, uint64_t& count, size_t& position) const
    {
        const unsigned nibble = _data[offset] & 0x0F;
        position = offset + 1;
        if (nibble != 0x0F)
        {
            count = nibble;
            return true;
        }
        if (position >= _objectsEnd)
            return false;
        const unsigned marker = _data[position];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
            return false;
        const size_t width = size_t(1) << (marker & 0x0F);
        if (!fits(position + 1, 1, width))
            return false;
        count = readBigEndian(_data + position + 1, width);
        // An 8-byte integer is signed: a negative count cannot fit anything.
        if (width == 8 && (count >> 63) != 0)
            return false;
        position += 1 + width;
        return true;
    }

    uint64_t readRef(size_t position) const { return readBigEndian(_data + position, _refSize); }

    bool spendText(uint64_t bytes)
    {
        if (bytes > _textBytesLeft)
            return false;
        _textBytesLeft -= bytes;
        return true;
    }

    /** A dropped kind succeeds with `out` left NONE. */
    bool readObject(uint64_t ref, int nesting, Value& out)
    {
        if (_visitsLeft == 0)
            return false;
        --_visitsLeft;

        size_t offset = 0;
        if (!objectOffset(ref, offset))
            return false;
        const unsigned marker = _data[offset];
        const unsigned nibble = marker & 0x0F;
        const size_t body = offset + 1;

        switch (marker >> 4)
        {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
            {
                out = Value(marker == 0x09);
                return true;
            }
            return marker == 0x00 || marker == 0x0F; // null and fill carry nothing
        case 0x1: {
            if (nibble > 4)
                return false;
            const size_t width = size_t(1) << nibble;
            if (!fits(body, 1, width))
                return false;
            const size_t lowWidth = width < 4 ? width : 4;
            const auto low = uint32_t(readBigEndian(_data + body + width - lowWidth, lowWidth));
            out = Value(low <= uint32_t(std::numeric_limits<int32_t>::max())
                            ? static_cast<int>(low)
                            : static_cast<int>(int64_t(low) - (int64_t(1) << 32)));
            return true;
        }
        case 0x2:
            if (nibble == 2 && fits(body, 1, 4))
            {
                const auto bits = uint32_t(readBigEndian(_data + body, 4));
                float number;
                std::memcpy(&number, &bits, sizeof number);
                out = Value(number);
                return true;
            }
            if (nibble == 3 && fits(body, 1, 8))
            {
                const uint64_t bits = readBigEndian(_data + body, 8);
                double number;
                std::memcpy(&number, &bits, sizeof number);
                out = Value(number);
                return true;
            }
            return false;
        case 0x3: // date: dropped
            return marker == 0x33 && fits(body, 1, 8);
        case 0x4: { // data: dropped
            uint64_t count = 0;
            size_t position = 0;
            return readCount(offset, count, position) && fits(position, count, 1);
        }
        case 0x5:
            return readAscii(offset, out);
        case 0x6:
            return readUtf16(offset, out);
        case 0x8: // UID: dropped
            return fits(body, 1, nibble + 1);
        case 0xA:
            return readArray(offset, ref, nesting + 1, out);
        case 0xB:
        case 0xC: { // sets: dropped, their members unread
            uint64_t count = 0;
            size_t position = 0;
            return readCount(offset, count, position) && fits(position, count, _refSize);
        }
        case 0xD:
            return readDict(offset, ref, nesting + 1, out);
        default:
            return false;
        }
    }

    bool readAscii(size_t offset, Value& out)
    {
        uint64_t count = 0;
        size_t position = 0;
        if (!readCount(offset, count, position) || !fits(position, count, 1) || !spendText(count))
            return false;
        const auto* begin = reinterpret_cast<const char*>(_data + position);
        size_t length = 0;
        for (; length < count; ++length)
        {
            if (static_cast<unsigned char>(begin[length]) >= 0x80)
                return false;
            if (begin[length] == '\0')
                break;
        }
        for (size_t i = length; i < count; ++i)
        {
            if (static_cast<unsigned char>(begin[i]) >= 0x80)
                return false;
        }
        out = Value(std::string(begin, length));
        return true;
    }

    bool readUtf16(size_t offset, Value& out)
    {
        uint64_t count = 0;
        size_t position = 0;
        if (!readCount(offset, count, position) || !fits(position, count, 2) ||
            !spendText(count * 2))
            return false;
        std::string text;
        bool cut = false;
        for (uint64_t i = 0; i < count; ++i)
        {
            uint32_t unit = uint32_t(readBigEndian(_data + position + 2 * i, 2));
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return false;
            if (unit >= 0xD800 && unit <= 0xDBFF)
            {
                if (i + 1 == count)
                    return false;
                const auto next = uint32_t(readBigEndian(_data + position + 2 * (i + 1), 2));
                if (next < 0xDC00 || next > 0xDFFF)
                    return false;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
            // Texts end at U+0000, but the rest must still be well formed.
            cut = cut || unit == 0;
            if (!cut)
                appendUtf8(text, unit);
        }
        out = Value(text);
        return true;
    }

    /** Marks a container as open while its members are read; meeting it again is a cycle. */
    bool enter(uint64_t ref, int nesting)
    {
        if (nesting > kMaxNesting || _inProgress[size_t(ref)])
            return false;
        _inProgress[size_t(ref)] = 1;
        return true;
    }

    void leave(uint64_t ref) { _inProgress[size_t(ref)] = 0; }

    bool readArray(size_t offset, uint64_t ref, int nesting, Value& out)
    {
        uint64_t count = 0;
        size_t position = 0;
        if (!readCount(offset, count, position) || !fits(position, count, _refSize))
            return false;
        if (!enter(ref, nesting))
            return false;
        ValueVector& vector = out.asValueVector();
        vector.reserve(size_t(count));
        bool ok = true;
        for (uint64_t i = 0; ok && i < count; ++i)
        {
            Value item;
            ok = readObject(readRef(position + i * _refSize), nesting, item);
            if (ok && item.getType() != Value::Type::NONE)
                vector.push_back(std::move(item));
        }
        leave(ref);
        return ok;
    }

    bool readDict(size_t offset, uint64_t ref, int nesting, Value& out)
    {
        uint64_t count = 0;
        size_t position = 0;
        // Keys, then as many values.
        if (!readCount(offset, count, position) || !fits(position, count, 2 * _refSize))
            return false;
        if (!enter(ref, nesting))
            return false;
        ValueMap& map = out.asValueMap();
        map.reserve(size_t(count));
        bool ok = true;
        for (uint64_t i = 0; ok && i < count; ++i)
        {
            Value key;
            Value item;
            ok = readObject(readRef(position + i * _refSize), nesting, key) &&
                 readObject(readRef(position + (count + i) * _refSize), nesting, item);
            // Only text keys have a place in a ValueMap; other entries are dropped.
            if (ok && key.getType() == Value::Type::STRING && item.getType() != Value::Type::NONE)
                map.insert_or_assign(key.asString(), std::move(item));
        }
        leave(ref);
        return ok;
    }

    const unsigned char* _data;
    size_t _size;
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    uint64_t _objectCount = 0;
    size_t _objectsEnd = 0; // start of the offset table
    uint64_t _visitsLeft = 0;
    uint64_t _textBytesLeft = 0;
    std::vector<unsigned char> _inProgress;
};

} // namespace

Value readBinary(const void* data, size_t size)
{
    if (data == nullptr || size < kHeaderSize ||
        std::memcmp(data, "bplist00", kHeaderSize) != 0)
        return Value();
    return BinaryReader(static_cast<const unsigned char*>(data), size).read();
}

}} // namespace e2d::plist
