#pragma once

#include <cstdarg>
#include <string>

#include "foundation/base/DataVisitor.h"
#include "foundation/base/Ref.h"

namespace e2d {

/** A reference-counted text, the string kind the older containers hold. */
class __String : public Ref, public Clonable
{
public:
    __String() = default;
    __String(const char* str) : _string(str ? str : "") {}
    __String(const std::string& str) : _string(str) {}
    virtual ~__String();

    /** True only for another __String with the very same bytes. */
    virtual bool isEqual(const Ref* object);
    virtual void acceptVisitor(DataVisitor& visitor);
    /** A new autoreleased string with the same text. */
    virtual __String* clone() const override;

    static __String* create(const std::string& str);
    /** Formats like printf in the C locale (at most 102399 characters); autoreleased, never
     *  null. */
    static __String* createWithFormat(const char* format, ...)
        __attribute__((format(printf, 1, 2)));

    /** Replaces the text with the formatted one. False, with the text unchanged, when the text
     *  cannot be produced (no memory, an encoding error). */
    bool initWithFormatAndValist(const char* format, va_list args)
        __attribute__((format(printf, 2, 0)));

    const char* getCString() const { return _string.c_str(); }
    size_t length() const { return _string.length(); }

    /** atoi of the text: leading digits after white space and a sign; 0 without any. */
    int intValue() const;
    /** False for "", "0" and "false" exactly; true for anything else. */
    bool boolValue() const;

    std::string _string;
};

} // namespace e2d
