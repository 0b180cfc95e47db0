/*
 * Implements the tagged Value: each constructor writes one member of the union and sets the tag
 * that says which member is live, and strings and containers are owned through heap pointers. Copy
 * and move assignment, clear() and reset() are the only places that free or allocate those owned
 * objects. They read what they need out of the source before freeing anything of their own,
 * because the source may be an element of this value's own tree. The as* conversions switch on the
 * tag and never change a scalar value. The mutable container accessors go through reset(), so
 * calling one can wipe the value's content. describe() renders the tree recursively, one tab per
 * level.
 */
#include "foundation/base/Value.h"

#include "foundation/math/MathUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <locale>
#include <locale.h>
#include <sstream>
#include <utility>

namespace e2d {

// Shared empty instances; they are const, so handing them out by reference cannot change them.
const Value Value::Null;
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;

namespace {

bool isCSpace(char c)
{
    // Space and the range from tab to carriage return (tab, newline, vertical tab, form feed,
    // carriage return), so the test does not depend on any locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// atoi's reading (blanks, sign, leading digits) without its undefined overflow: out-of-range
// numbers saturate.
int parseInt(const std::string& text)
{
    const char* p = text.c_str();
    while (isCSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t magnitude = 0;
    // The magnitude may reach one more when negative: 2147483648 for "-" and 2147483647 otherwise,
    // both held in int64 without overflow.
    const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');
        // Clamping after each digit keeps the magnitude below ten times the limit, so the
        // multiplication never overflows. For "99999999999" the tenth digit pushes it past
        // 2147483647, so the result is INT_MAX and the rest of the digits are ignored.
        if (magnitude >= limit)
        {
            magnitude = limit;
            break;
        }
    }
    // The negative limit fits when negated: "-2147483648" and "-99999999999" both give INT_MIN.
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// Decimal text to number with at most seven digits after the point, read in the "C" locale so
// that a point is the separator whatever locale the process runs in.
double parseDecimal(const std::string& text)
{
    return utils::atof(text.c_str());
}

// Truncation toward zero that stays defined for NaN and values outside int's range.
int truncateToInt(double v)
{
    if (std::isnan(v))
        return 0;
    // 2147483648.0 is INT_MAX + 1 and -2147483649.0 is INT_MIN - 1. Anything strictly between them
    // truncates into range, for example -2147483648.7 gives INT_MIN. Infinities take these
    // branches.
    if (v >= 2147483648.0)
        return INT_MAX;
    if (v <= -2147483649.0)
        return INT_MIN;
    return static_cast<int>(v);
}

std::string formatFixed(double v, int precision)
{
    std::ostringstream stream;
    // The classic locale keeps '.' as the decimal point and drops digit grouping whatever the
    // global C++ locale is.
    stream.imbue(std::locale::classic());
    stream << std::fixed << std::setprecision(precision) << v;
    return stream.str();
}

void appendTabs(std::string& out, int depth)
{
    // A zero or negative depth adds nothing.
    if (depth > 0)
        out.append(static_cast<size_t>(depth), '\t');
}

} // namespace

Value::Value(unsigned char v) : Value()
{
    _field.byteVal = v;
    _type = Type::BYTE;
}

Value::Value(int v) : Value()
{
    _field.intVal = v;
    _type = Type::INTEGER;
}

Value::Value(float v) : Value()
{
    _field.floatVal = v;
    _type = Type::FLOAT;
}

Value::Value(double v) : Value()
{
    _field.doubleVal = v;
    _type = Type::DOUBLE;
}

Value::Value(bool v) : Value()
{
    // A boolean is stored as 0 or 1 in the byte member, so asInt and asBool read it the same way
    // they read a BYTE.
    _field.byteVal = v ? 1 : 0;
    _type = Type::BOOLEAN;
}

Value::Value(const char* v) : Value()
{
    _field.strVal = new std::string(v ? v : "");
    _type = Type::STRING;
}

Value::Value(const std::string& v) : Value()
{
    _field.strVal = new std::string(v);
    _type = Type::STRING;
}

Value::Value(const ValueVector& v) : Value()
{
    _field.vectorVal = new ValueVector(v);
    _type = Type::VECTOR;
}

Value::Value(const ValueMap& v) : Value()
{
    // The copy takes over the source's maximum load factor as well as its entries.
    _field.mapVal = new ValueMap(v);
    _type = Type::MAP;
}

Value::Value(const ValueMapIntKey& v) : Value()
{
    _field.intKeyMapVal = new ValueMapIntKey(v);
    _type = Type::INT_KEY_MAP;
}

// Starting from NONE means the assignment has nothing of ours to free.
Value::Value(const Value& other) : Value()
{
    *this = other;
}

Value::Value(Value&& other) noexcept : Value()
{
    *this = std::move(other);
}

Value::~Value()
{
    clear();
}

Value& Value::operator=(const Value& other)
{
    if (this == &other)
        return *this;

    // `other` may sit inside this value's own tree (v = v.asValueVector()[0]), so everything is
    // copied out of it before anything of ours is freed.
    switch (other._type)
    {
    case Type::STRING:
        // String into string reuses our existing string object instead of allocating a new one.
        if (_type == Type::STRING)
        {
            *_field.strVal = *other._field.strVal;
        }
        else
        {
            // The copy is made before clear(), so `other` is still intact while it is read. If the
            // allocation throws, this value is left unchanged.
            auto* copy = new std::string(*other._field.strVal);
            clear();
            _field.strVal = copy;
            _type = Type::STRING;
        }
        break;
    case Type::VECTOR:
        if (_type == Type::VECTOR)
        {
            // Copying first and then swapping keeps `other` readable even when it is one of our
            // own elements. The old elements move into `copy` and are destroyed when it leaves
            // scope.
            ValueVector copy(*other._field.vectorVal);
            _field.vectorVal->swap(copy);
        }
        else
        {
            auto* copy = new ValueVector(*other._field.vectorVal);
            clear();
            _field.vectorVal = copy;
            _type = Type::VECTOR;
        }
        break;
    case Type::MAP:
        if (_type == Type::MAP)
        {
            ValueMap copy(*other._field.mapVal);
            _field.mapVal->swap(copy);
        }
        else
        {
            auto* copy = new ValueMap(*other._field.mapVal);
            clear();
            _field.mapVal = copy;
            _type = Type::MAP;
        }
        break;
    case Type::INT_KEY_MAP:
        if (_type == Type::INT_KEY_MAP)
        {
            ValueMapIntKey copy(*other._field.intKeyMapVal);
            _field.intKeyMapVal->swap(copy);
        }
        else
        {
            auto* copy = new ValueMapIntKey(*other._field.intKeyMapVal);
            clear();
            _field.intKeyMapVal = copy;
            _type = Type::INT_KEY_MAP;
        }
        break;
    default:
    {
        // Scalars and NONE hold no pointer, so a bitwise copy of the union is the whole value.
        const Field field = other._field;
        const Type type = other._type;
        clear();
        _field = field;
        _type = type;
        break;
    }
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other)
        return *this;
    // Detach the source first: it may be owned by the tree that clear() is about to free.
    const Field field = other._field;
    const Type type = other._type;
    // Zeroing the source and marking it NONE means its destructor frees nothing. The pointer now
    // belongs to this value alone.
    std::memset(&other._field, 0, sizeof other._field);
    other._type = Type::NONE;
    clear();
    _field = field;
    _type = type;
    return *this;
}

Value& Value::operator=(ValueVector&& v)
{
    ValueVector taken(std::move(v)); // v may belong to this value's tree
    reset(Type::VECTOR);
    _field.vectorVal->swap(taken);
    return *this;
}

Value& Value::operator=(ValueMap&& v)
{
    ValueMap taken(std::move(v));
    // reset() keeps an existing map, so the swap replaces its entries. The old entries end up in
    // `taken` and are freed on return.
    reset(Type::MAP);
    _field.mapVal->swap(taken);
    return *this;
}

Value& Value::operator=(ValueMapIntKey&& v)
{
    ValueMapIntKey taken(std::move(v));
    reset(Type::INT_KEY_MAP);
    _field.intKeyMapVal->swap(taken);
    return *this;
}

void Value::clear()
{
    switch (_type)
    {
    case Type::STRING:
        delete _field.strVal;
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    // Zeroing the union after the deletes means no freed pointer stays behind in it.
    std::memset(&_field, 0, sizeof _field);
    _type = Type::NONE;
}

void Value::reset(Type type)
{
    // Same kind keeps the content, which is why asValueVector() on a vector returns its existing
    // elements.
    if (_type == type)
        return;
    clear();
    switch (type)
    {
    case Type::STRING:
        _field.strVal = new std::string();
        break;
    case Type::VECTOR:
        _field.vectorVal = new ValueVector();
        break;
    case Type::MAP:
        _field.mapVal = new ValueMap();
        // Fresh maps get a maximum load factor of 1.0. Copies made through the constructors
        // instead take over the source's factor.
        _field.mapVal->max_load_factor(1.0f);
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new ValueMapIntKey();
        _field.intKeyMapVal->max_load_factor(1.0f);
        break;
    default:
        break;
    }
    _type = type;
}

int Value::asInt() const
{
    switch (_type)
    {
    case Type::BYTE:
    case Type::BOOLEAN:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return truncateToInt(_field.floatVal);
    case Type::DOUBLE:
        return truncateToInt(_field.doubleVal);
    case Type::STRING:
        // Reads leading blanks, a sign and digits: "  -12abc" gives -12, and text with no digits
        // gives 0.
        return parseInt(*_field.strVal);
    default:
        return 0;
    }
}

float Value::asFloat() const
{
    switch (_type)
    {
    case Type::BYTE:
        return static_cast<float>(_field.byteVal);
    case Type::INTEGER:
        return static_cast<float>(_field.intVal);
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return static_cast<float>(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.byteVal ? 1.0f : 0.0f;
    case Type::STRING:
        return static_cast<float>(parseDecimal(*_field.strVal));
    default:
        return 0.0f;
    }
}

double Value::asDouble() const
{
    switch (_type)
    {
    case Type::BYTE:
        return static_cast<double>(_field.byteVal);
    case Type::INTEGER:
        return static_cast<double>(_field.intVal);
    case Type::FLOAT:
        return static_cast<double>(_field.floatVal);
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.byteVal ? 1.0 : 0.0;
    case Type::STRING:
        return parseDecimal(*_field.strVal);
    default:
        return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type)
    {
    case Type::BYTE:
    case Type::BOOLEAN:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::STRING:
        // Only the exact texts "0" and "false" are false. "", "FALSE" and "no" all give true.
        return !(*_field.strVal == "0" || *_field.strVal == "false");
    default:
        return false;
    }
}

std::string Value::asString() const
{
    switch (_type)
    {
    case Type::STRING:
        return *_field.strVal;
    case Type::BYTE:
        // The byte becomes one character, not its decimal digits: 65 gives "A".
        return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER:
        return std::to_string(_field.intVal);
    case Type::FLOAT:
        // A fixed number of digits after the point: 0.5f gives "0.5000000", and as a double
        // "0.5000000000000000".
        return formatFixed(_field.floatVal, 7);
    case Type::DOUBLE:
        return formatFixed(_field.doubleVal, 16);
    case Type::BOOLEAN:
        return _field.byteVal ? "true" : "false";
    default:
        return std::string();
    }
}

ValueVector& Value::asValueVector()
{
    // On a value of any other kind this discards its content first: an INTEGER 5 becomes an empty
    // vector.
    reset(Type::VECTOR);
    return *_field.vectorVal;
}

const ValueVector& Value::asValueVector() const
{
    // Any non-vector, NONE included, yields the shared empty vector, never null.
    return _type == Type::VECTOR ? *_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap()
{
    reset(Type::MAP);
    return *_field.mapVal;
}

const ValueMap& Value::asValueMap() const
{
    return _type == Type::MAP ? *_field.mapVal : ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap()
{
    reset(Type::INT_KEY_MAP);
    return *_field.intKeyMapVal;
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : ValueMapIntKeyNull;
}

std::string Value::getDescription() const
{
    std::string out("\n");
    describe(out, 0);
    return out;
}

void Value::describe(std::string& out, int depth) const
{
    switch (_type)
    {
    case Type::NONE:
    case Type::BYTE:
    case Type::INTEGER:
    case Type::FLOAT:
    case Type::DOUBLE:
    case Type::BOOLEAN:
    case Type::STRING:
        out += asString();
        out += '\n';
        break;
    case Type::VECTOR:
    {
        // A nested container follows its "key: " prefix, so it starts on a fresh line at its own
        // indent. The vector [1] at depth 0 gives "[\n\t0: 1\n]\n".
        if (depth >= 1)
            out += '\n';
        appendTabs(out, depth);
        out += "[\n";
        int index = 0;
        for (const Value& element : *_field.vectorVal)
        {
            appendTabs(out, depth + 1);
            out += std::to_string(index++);
            out += ": ";
            element.describe(out, depth + 1);
        }
        appendTabs(out, depth);
        out += "]\n";
        break;
    }
    case Type::MAP:
    case Type::INT_KEY_MAP:
    {
        if (depth >= 1)
            out += '\n';
        appendTabs(out, depth);
        out += "{\n";
        auto entry = [&](const std::string& key, const Value& value) {
            appendTabs(out, depth + 1);
            out += key;
            out += ": ";
            value.describe(out, depth + 1);
        };
        // Entries come out in the hash map's iteration order, not sorted by key.
        if (_type == Type::MAP)
        {
            for (const auto& kv : *_field.mapVal)
                entry(kv.first, kv.second);
        }
        else
        {
            for (const auto& kv : *_field.intKeyMapVal)
                entry(std::to_string(kv.first), kv.second);
        }
        appendTabs(out, depth);
        out += "}\n";
        break;
    }
    }
}

} // namespace e2d
