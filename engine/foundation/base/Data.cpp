/*
 * Implements the owned buffer. Every replacing path ends in release(), which frees the block and
 * zeroes both fields, so a nonzero size is only kept together with a non-null block.
 */
#include "foundation/base/Data.h"

#include <cstdlib>
#include <cstring>

namespace e2d {

// A default-built instance with no block, so isNull() is true for it.
const Data Data::Null;

Data::Data(const Data& other)
{
    // The fields start at nullptr and 0, so the release() inside copy() frees nothing here.
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept
{
    move(other);
}

Data::~Data()
{
    release();
}

Data& Data::operator=(const Data& other)
{
    if (this != &other)
        copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    move(other);
    return *this;
}

void Data::copy(const unsigned char* bytes, int64_t size)
{
    // The new block is filled before the old one goes, so copying from our own bytes is safe.
    unsigned char* block = nullptr;
    // The SIZE_MAX check keeps the cast to size_t from cutting the size; too large a size leaves
    // the buffer empty, like a failed malloc.
    if (bytes && size > 0 && static_cast<uint64_t>(size) <= SIZE_MAX)
    {
        block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (block)
            std::memcpy(block, bytes, static_cast<size_t>(size));
    }
    release();
    // Only a successful copy sets the fields; otherwise release() has left nullptr and 0.
    if (block)
    {
        _bytes = block;
        _size = size;
    }
}

void Data::fastSet(unsigned char* bytes, int64_t size)
{
    // Passing the held block again keeps it rather than freeing it and pointing at freed memory.
    if (bytes != _bytes)
        release();
    _bytes = bytes;
    _size = (bytes && size > 0) ? size : 0;
}

void Data::move(Data& other)
{
    // Without this check release() would free the block before taking it from itself.
    if (this == &other)
        return;
    release();
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
}

void Data::release()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

} // namespace e2d
