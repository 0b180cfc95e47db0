/*
 * Turns a remote configuration body into a map of typed top-level fields, then reads them back as
 * text or as a 32-bit number. `parse` walks the JSON object once with jansson and keeps each
 * scalar field. It refuses the whole answer when a field listed in RemoteKeys is an array, an
 * object or a number outside 32 bits, and silently drops unknown arrays and objects. `text` and
 * `number` look a name up in the stored map, each converting every kind its own way, and never
 * fail.
 */
#include "services/RemoteAnswer.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <jansson.h>

#include "services/RemoteKeys.h"

namespace {

// A linear scan of RemoteKeys::kKnownFields; only these names have their kind checked in `parse`.
bool isKnownField(const char* name)
{
    for (const char* known : RemoteKeys::kKnownFields)
    {
        if (std::strcmp(known, name) == 0)
            return true;
    }
    return false;
}

// NaN fails both comparisons, so it counts as not fitting and a known NaN field is refused.
bool fitsInt32(double value)
{
    return value >= static_cast<double>(INT32_MIN) && value <= static_cast<double>(INT32_MAX);
}

/** A numeric text's value the way a string's integer reading takes it: leading blanks, a sign,
 *  then digits up to the first other character; saturated to 32 bits. */
int leadingInteger(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        // Clamping to INT32_MAX + 1 after each digit keeps the long long from overflowing at any
        // length, and leaves exactly the magnitude of INT32_MIN for a minus sign: "-2147483648"
        // gives INT32_MIN, while "99999999999" clamps to 2147483648 and returns INT32_MAX. Text
        // with no digits, such as "" or "abc", gives 0.
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT32_MAX) + 1)
            value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(value);
}

} // namespace

bool RemoteAnswer::parse(const char* body, std::size_t size, RemoteAnswer* answer,
                         std::string* reason)
{
    json_error_t error;
    // With JSON_REJECT_DUPLICATES a repeated key makes loading fail, so such a body is reported as
    // not JSON.
    json_t* root = json_loadb(body, size, JSON_REJECT_DUPLICATES, &error);
    if (root == nullptr)
    {
        *reason = "the answer is not JSON";
        return false;
    }
    if (!json_is_object(root))
    {
        json_decref(root);
        *reason = "the answer is not a JSON object";
        return false;
    }
    RemoteAnswer parsed;
    const char* name = nullptr;
    json_t* value = nullptr;
    bool refused = false;
    // The first refused field ends the loop, and `answer` is written only after a full pass, so a
    // refused body leaves the caller's answer untouched.
    json_object_foreach(root, name, value)
    {
        const bool known = isKnownField(name);
        Field field;
        switch (json_typeof(value))
        {
        case JSON_STRING:
            field.kind = Kind::String;
            field.string.assign(json_string_value(value), json_string_length(value));
            break;
        case JSON_INTEGER:
            field.kind = Kind::Integer;
            // An unknown field keeps its full 64-bit value; `number` clamps it when read.
            field.integer = json_integer_value(value);
            if (known && (field.integer < INT32_MIN || field.integer > INT32_MAX))
                refused = true;
            break;
        case JSON_REAL:
            field.kind = Kind::Real;
            field.real = json_real_value(value);
            if (known && !fitsInt32(field.real))
                refused = true;
            break;
        case JSON_TRUE:
            field.kind = Kind::True;
            break;
        case JSON_FALSE:
            field.kind = Kind::False;
            break;
        case JSON_NULL:
            field.kind = Kind::Null;
            break;
        // `refused` is false on entry to every pass, because a true value always breaks out, so
        // this assignment only sets it for a known field.
        default:
            // Arrays and objects: no handler can read one; an unknown field is left out.
            refused = known;
            if (!known)
                continue;
            break;
        }
        if (refused)
        {
            *reason = std::string("the field \"") + name + "\" is of the wrong kind";
            break;
        }
        parsed._fields.emplace(name, std::move(field));
    }
    json_decref(root);
    if (refused)
        return false;
    *answer = std::move(parsed);
    return true;
}

// A missing field and a null field both read as "(null)".
std::string RemoteAnswer::text(const std::string& name) const
{
    const auto found = _fields.find(name);
    if (found == _fields.end())
        return "(null)";
    const Field& field = found->second;
    switch (field.kind)
    {
    case Kind::String:
        return field.string;
    case Kind::Integer:
        return std::to_string(field.integer);
    case Kind::Real:
    {
        // The shortest text that reads back as the same double, independent of the locale.
        char buffer[64];
        // For example, 0.1 gives "0.1" rather than a fixed six-decimal form.
        const std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof buffer, field.real);
        return std::string(buffer, result.ptr);
    }
    case Kind::True:
        return "1";
    case Kind::False:
        return "0";
    case Kind::Null:
        break;
    }
    return "(null)";
}

int RemoteAnswer::number(const std::string& name) const
{
    const auto found = _fields.find(name);
    if (found == _fields.end())
        return 0;
    const Field& field = found->second;
    switch (field.kind)
    {
    case Kind::String:
        return leadingInteger(field.string);
    case Kind::Integer:
        if (field.integer > INT32_MAX)
            return INT32_MAX;
        if (field.integer < INT32_MIN)
            return INT32_MIN;
        return static_cast<int>(field.integer);
    case Kind::Real:
        if (std::isnan(field.real))
            return 0;
        // After this check the cast below truncates toward zero within range: 2.9 gives 2 and -2.9
        // gives -2.
        if (!fitsInt32(field.real))
            return field.real > 0 ? INT32_MAX : INT32_MIN;
        return static_cast<int>(field.real);
    case Kind::True:
        return 1;
    case Kind::False:
    // False and null read as 0, the same as a missing field.
    case Kind::Null:
        break;
    }
    return 0;
}
