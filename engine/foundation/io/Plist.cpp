/*
 * Reads a property list from bytes, using the binary reader when they start with the "bplist00"
 * header and the XML reader otherwise. readMap and readVector return an empty container when the
 * root is another kind.
 */
#include "foundation/io/Plist.h"

#include <cstring>
#include <utility>

namespace e2d { namespace plist {

Value read(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return Value();
    // Data shorter than eight bytes cannot hold the header, so it goes to the XML reader.
    if (size >= 8 && std::memcmp(data, "bplist00", 8) == 0)
        return readBinary(data, size);
    return readXml(data, size);
}

ValueMap readMap(const void* data, size_t size)
{
    Value root = read(data, size);
    if (root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

ValueVector readVector(const void* data, size_t size)
{
    Value root = read(data, size);
    if (root.getType() != Value::Type::VECTOR)
        return ValueVector();
    return std::move(root.asValueVector());
}

}} // namespace e2d::plist
