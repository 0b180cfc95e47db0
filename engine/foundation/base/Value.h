#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace e2d {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

/** Shared empty containers, handed out by the const accessors of a value of another kind. */
extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

/**
 * A tagged value: a scalar, a string or a container of values, converting between the scalar kinds
 * on request. Strings and containers are owned on the heap; copies are deep, moves hand the owned
 * object over and leave the source NONE. Number conversions ignore the process locale.
 */
class Value
{
public:
    /** The shared NONE value. */
    static const Value Null;

    enum class Type
    {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9
    };

    constexpr Value() noexcept : _field(), _type(Type::NONE) {}
    Value(unsigned char v);
    Value(int v);
    Value(float v);
    Value(double v);
    Value(bool v);
    /** A null pointer gives an empty string. */
    Value(const char* v);
    Value(char* v) : Value(static_cast<const char*>(v)) {}
    Value(const std::string& v);
    Value(const ValueVector& v);
    Value(const ValueMap& v);
    Value(const ValueMapIntKey& v);

    // Any other pointer would silently become a BOOLEAN.
    template <typename T>
    Value(T*) = delete;
    template <typename T, typename C>
    Value(T C::*) = delete;
    Value(std::nullptr_t) = delete;

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(ValueVector&& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(ValueMapIntKey&& v);

    Type getType() const { return _type; }

    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    /** The owned container. On a value of another kind the const forms give the shared empty
     *  container and the mutable forms first turn the value into an empty container of that kind. */
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    /** A multi-line text of the whole tree, starting with a newline. */
    std::string getDescription() const;

    /** Frees the owned object, if any, and becomes NONE. */
    void clear();
    /** Changes to `type` with empty content; keeps the content when the kind is already `type`. */
    void reset(Type type);

private:
    union Field
    {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    void describe(std::string& out, int depth) const;

    Field _field;
    Type _type;
};

} // namespace e2d
