/*
 * Implements the text object: byte-exact equality with other __String objects, cloning and
 * creation as autoreleased objects, printf-style formatting through StringUtils::formatV, and
 * number and boolean readings of the text.
 */
#include "foundation/base/__String.h"

#include <cstdlib>
#include <new>

#include "foundation/base/StringFormat.h"

namespace e2d {

__String::~__String() = default;

bool __String::isEqual(const Ref* object)
{
    // dynamic_cast gives null for anything that is not a __String, so such objects compare
    // unequal.
    const __String* other = dynamic_cast<const __String*>(object);
    return other && other->_string == _string;
}

void __String::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__String* __String::clone() const
{
    return __String::create(_string);
}

__String* __String::create(const std::string& str)
{
    __String* ret = new (std::nothrow) __String(str);
    if (ret)
        ret->autorelease();
    return ret;
}

__String* __String::createWithFormat(const char* format, ...)
{
    __String* ret = __String::create("");
    if (ret)
    {
        va_list args;
        va_start(args, format);
        // The result is ignored: a failed format leaves the empty text, and the string is still
        // returned.
        ret->initWithFormatAndValist(format, args);
        va_end(args);
    }
    return ret;
}

bool __String::initWithFormatAndValist(const char* format, va_list args)
{
    return StringUtils::formatV(_string, format, args);
}

int __String::intValue() const
{
    if (_string.empty())
        return 0;
    return std::atoi(_string.c_str());
}

bool __String::boolValue() const
{
    // Comparison is exact, so "False" and " 0" read as true.
    return !(_string.empty() || _string == "0" || _string == "false");
}

} // namespace e2d
