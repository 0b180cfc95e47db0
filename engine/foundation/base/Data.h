#pragma once

#include <cstdint>

namespace e2d {

/** An owned byte buffer. The block always comes from the C allocator and is freed with free(). */
class Data
{
public:
    /** The shared empty buffer. */
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    /** Replaces the content with a copy of `size` bytes. A size below 1, null bytes or a failed
     *  allocation leave the buffer empty. `bytes` may point into this buffer's own block. */
    void copy(const unsigned char* bytes, int64_t size);

    /** Adopts a block from malloc() without copying; any block held before is freed. */
    void fastSet(unsigned char* bytes, int64_t size);

    /** Takes over the other buffer's block and leaves it empty; any block held before is freed. */
    void move(Data& other);

    /** True when there are no bytes or the size is 0. */
    bool isNull() const { return _bytes == nullptr || _size == 0; }
    unsigned char* getBytes() const { return _bytes; }
    int64_t getSize() const { return _size; }

private:
    void release();

    unsigned char* _bytes = nullptr;
    int64_t _size = 0;
};

} // namespace e2d
