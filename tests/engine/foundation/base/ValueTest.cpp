/*
 * Tests Value, a variant whose Type is one of NONE, BYTE, INTEGER, FLOAT, DOUBLE, BOOLEAN, STRING,
 * VECTOR, MAP or INT_KEY_MAP. The static_asserts fix which pointer types can build a Value. The
 * tests then cover the scalar conversions from every kind, number text that ignores the locale,
 * deep copies, moves that leave the source NONE, assignment between every pair of kinds and from
 * inside the value's own tree, reset and clear, the const and mutable container accessors, and the
 * indented description text.
 */
#include "foundation/base/Value.h"

#include "support/LocaleGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <type_traits>

using e2d::Value;
using e2d::ValueMap;
using e2d::ValueMapIntKey;
using e2d::ValueVector;

// A value must never be built from an arbitrary pointer (it would silently become a boolean).
static_assert(std::is_constructible<Value, const char*>::value, "text pointer");
static_assert(std::is_constructible<Value, char*>::value, "mutable text pointer");
static_assert(std::is_constructible<Value, const char (&)[4]>::value, "string literal");
static_assert(!std::is_constructible<Value, const void*>::value, "void pointer");
static_assert(!std::is_constructible<Value, int*>::value, "int pointer");
static_assert(!std::is_constructible<Value, Value*>::value, "value pointer");
static_assert(!std::is_constructible<Value, void (*)()>::value, "function pointer");
// nullptr is rejected at compile time, while an explicit null const char* is accepted and gives
// empty text, as a conversion case shows.
static_assert(!std::is_constructible<Value, std::nullptr_t>::value, "nullptr");
static_assert(!std::is_convertible<const int*, Value>::value, "implicit pointer conversion");

namespace {

// Each row holds a value, the kind it must report, and the expected result of every as* accessor.
struct ConversionCase
{
    const char* name;
    Value value;
    Value::Type type;
    int asInt;
    float asFloat;
    double asDouble;
    bool asBool;
    std::string asString;
};

// These factories return fresh non-empty containers, so tests can tell the content apart from an
// empty default.
ValueVector makeVector()
{
    return ValueVector{Value(1), Value("two")};
}

ValueMap makeMap()
{
    ValueMap m;
    m["a"] = Value(1);
    return m;
}

ValueMapIntKey makeIntKeyMap()
{
    ValueMapIntKey m;
    m[7] = Value(true);
    return m;
}

} // namespace

TEST(ValueTest, ConvertsEveryKindToEveryScalar)
{
    using T = Value::Type;
    // INT_MAX as a float rounds up to 2147483648 because a float has a 24-bit significand. Float
    // text shows seven digits after the point and double text sixteen, so inexact values show
    // their error: 2.9f prints as 2.9000001. Text is read by its leading number after blanks and a
    // sign, so " \t-3.5e2x" gives -350 as a number but -3 as an int.
    const ConversionCase cases[] = {
        {"none", Value(), T::NONE, 0, 0.0f, 0.0, false, ""},
        {"byte A", Value(static_cast<unsigned char>(65)), T::BYTE, 65, 65.0f, 65.0, true, "A"},
        {"byte 0", Value(static_cast<unsigned char>(0)), T::BYTE, 0, 0.0f, 0.0, false,
         std::string(1, '\0')},
        {"byte 200", Value(static_cast<unsigned char>(200)), T::BYTE, 200, 200.0f, 200.0, true,
         std::string(1, static_cast<char>(200))},
        {"int -5", Value(-5), T::INTEGER, -5, -5.0f, -5.0, true, "-5"},
        {"int 0", Value(0), T::INTEGER, 0, 0.0f, 0.0, false, "0"},
        {"int max", Value(INT_MAX), T::INTEGER, INT_MAX, 2147483648.0f, 2147483647.0, true,
         "2147483647"},
        {"float 1.5", Value(1.5f), T::FLOAT, 1, 1.5f, 1.5, true, "1.5000000"},
        {"float 2.0", Value(2.0f), T::FLOAT, 2, 2.0f, 2.0, true, "2.0000000"},
        {"float 2.9", Value(2.9f), T::FLOAT, 2, 2.9f, static_cast<double>(2.9f), true,
         "2.9000001"},
        {"float -2.9", Value(-2.9f), T::FLOAT, -2, -2.9f, static_cast<double>(-2.9f), true,
         "-2.9000001"},
        {"float 0.1", Value(0.1f), T::FLOAT, 0, 0.1f, static_cast<double>(0.1f), true,
         "0.1000000"},
        {"float 0", Value(0.0f), T::FLOAT, 0, 0.0f, 0.0, false, "0.0000000"},
        {"double 0.1", Value(0.1), T::DOUBLE, 0, 0.1f, 0.1, true, "0.1000000000000000"},
        {"double -2.9", Value(-2.9), T::DOUBLE, -2, -2.9f, -2.9, true, "-2.8999999999999999"},
        {"double 0", Value(0.0), T::DOUBLE, 0, 0.0f, 0.0, false, "0.0000000000000000"},
        {"bool true", Value(true), T::BOOLEAN, 1, 1.0f, 1.0, true, "true"},
        {"bool false", Value(false), T::BOOLEAN, 0, 0.0f, 0.0, false, "false"},
        {"text 12abc", Value("12abc"), T::STRING, 12, 12.0f, 12.0, true, "12abc"},
        {"text abc", Value("abc"), T::STRING, 0, 0.0f, 0.0, true, "abc"},
        {"text 0", Value("0"), T::STRING, 0, 0.0f, 0.0, false, "0"},
        {"text false", Value("false"), T::STRING, 0, 0.0f, 0.0, false, "false"},
        {"text False", Value("False"), T::STRING, 0, 0.0f, 0.0, true, "False"},
        {"text no", Value("no"), T::STRING, 0, 0.0f, 0.0, true, "no"},
        {"text 00", Value("00"), T::STRING, 0, 0.0f, 0.0, true, "00"},
        {"text empty", Value(""), T::STRING, 0, 0.0f, 0.0, true, ""},
        {"text null pointer", Value(static_cast<const char*>(nullptr)), T::STRING, 0, 0.0f, 0.0,
         true, ""},
        {"text seven digits", Value(std::string("0.123456789")), T::STRING, 0, 0.1234567f,
         0.1234567, true, "0.123456789"},
        {"text blanks and sign", Value(" \t-3.5e2x"), T::STRING, -3, -350.0f, -350.0, true,
         " \t-3.5e2x"},
        {"text plus", Value("+42"), T::STRING, 42, 42.0f, 42.0, true, "+42"},
        {"text int overflow", Value("99999999999"), T::STRING, INT_MAX, 99999999999.0f,
         99999999999.0, true, "99999999999"},
        {"text int underflow", Value("-99999999999"), T::STRING, INT_MIN, -99999999999.0f,
         -99999999999.0, true, "-99999999999"},
        {"vector", Value(makeVector()), T::VECTOR, 0, 0.0f, 0.0, false, ""},
        {"map", Value(makeMap()), T::MAP, 0, 0.0f, 0.0, false, ""},
        {"int key map", Value(makeIntKeyMap()), T::INT_KEY_MAP, 0, 0.0f, 0.0, false, ""},
    };
    for (const ConversionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getType(), c.type);
        // asInt truncates toward zero, so 2.9 and -2.9 give 2 and -2. For text out of int range it
        // clamps to INT_MAX or INT_MIN, while asFloat and asDouble keep the full magnitude.
        EXPECT_EQ(c.value.asInt(), c.asInt);
        // Text read as a number keeps only seven digits after the point: "0.123456789" gives
        // 0.1234567, not 0.1234568.
        EXPECT_FLOAT_EQ(c.value.asFloat(), c.asFloat);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        // Among texts, only exactly "0" and "false" are false; "False", "00", "no" and empty text
        // are true. NONE and all containers are false.
        EXPECT_EQ(c.value.asBool(), c.asBool);
        // A byte becomes a one-character string holding that byte, zero included, not its decimal
        // digits.
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(ValueTest, IntegerConversionStaysDefinedOutsideIntRange)
{
    // Values beyond int range clamp to the nearest limit, infinities included, and NaN gives 0.
    // Each case is checked from the double and from the same value narrowed to float.
    const struct
    {
        double in;
        int expected;
    } cases[] = {
        {2147483647.9, INT_MAX},
        {2147483648.0, INT_MAX},
        {1e20, INT_MAX},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        {-2147483648.9, INT_MIN},
        {-1e20, INT_MIN},
        {-std::numeric_limits<double>::infinity(), INT_MIN},
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Value(c.in).asInt(), c.expected);
        EXPECT_EQ(Value(static_cast<float>(c.in)).asInt(), c.expected);
    }
}

TEST(ValueTest, NumbersIgnoreTheProcessLocale)
{
    E2D_REQUIRE_COMMA_LOCALE(guard);

    EXPECT_DOUBLE_EQ(Value("1.5").asDouble(), 1.5);
    EXPECT_FLOAT_EQ(Value("1.5").asFloat(), 1.5f);
    EXPECT_DOUBLE_EQ(Value("0.123456789").asDouble(), 0.1234567);
    // A comma is not a decimal separator in data files.
    EXPECT_DOUBLE_EQ(Value("2,5").asDouble(), 2.0);
    EXPECT_EQ(Value(1.5f).asString(), "1.5000000");
    EXPECT_EQ(Value(0.1).asString(), "0.1000000000000000");
    EXPECT_EQ(Value(-1234567).asString(), "-1234567");

    ValueMap m;
    m["x"] = Value(2.5f);
    // A map's description puts each entry on its own tab-indented line between braces, with the
    // same float text that asString gives.
    EXPECT_EQ(Value(m).getDescription(), "\n{\n\tx: 2.5000000\n}\n");

    // Nor does a comma locale installed as the C++ global locale leak into the text.
    const std::locale previous = std::locale::global(
        std::locale(std::locale::classic(), guard.name().c_str(), std::locale::numeric));
    const std::string text = Value(1.5).asString();
    const double number = Value("3.25").asDouble();
    // The old locale is put back right after the two calls, so the checks and later tests run
    // under it again.
    std::locale::global(previous);
    EXPECT_EQ(text, "1.5000000000000000");
    EXPECT_DOUBLE_EQ(number, 3.25);
}

TEST(ValueTest, CopiesAreDeep)
{
    ValueMap inner;
    inner["list"] = Value(ValueVector{Value(1), Value(2)});
    Value source(inner);

    // The change is two levels down in the copy and must not reach the source, so the copy has to
    // own separate map and vector objects.
    Value copy(source);
    copy.asValueMap()["list"].asValueVector().push_back(Value(3));
    copy.asValueMap()["extra"] = Value("x");

    // The const reference selects the read-only asValueMap; the mutable form can change a value's
    // kind, as a later test shows.
    const Value& constSource = source;
    ASSERT_EQ(constSource.asValueMap().size(), 1u);
    EXPECT_EQ(constSource.asValueMap().at("list").asValueVector().size(), 2u);
    EXPECT_EQ(copy.asValueMap().size(), 2u);
    EXPECT_EQ(copy.asValueMap()["list"].asValueVector().size(), 3u);

    Value assigned;
    // Copy-assignment is deep too: clearing the target leaves the source's one entry in place.
    assigned = source;
    assigned.asValueMap().clear();
    EXPECT_EQ(constSource.asValueMap().size(), 1u);
}

TEST(ValueTest, MovesHandTheContentOverAndLeaveNone)
{
    Value source(std::string("payload"));
    // Moving leaves the source as NONE with empty text rather than in an unspecified state.
    Value moved(std::move(source));
    EXPECT_EQ(moved.getType(), Value::Type::STRING);
    EXPECT_EQ(moved.asString(), "payload");
    EXPECT_EQ(source.getType(), Value::Type::NONE); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.asString(), "");

    Value target(ValueVector{Value(1)});
    Value map(makeMap());
    // The heap map's address is recorded to show that move-assignment hands over that object
    // instead of copying its entries.
    const ValueMap* owned = &map.asValueMap();
    target = std::move(map);
    EXPECT_EQ(target.getType(), Value::Type::MAP);
    EXPECT_EQ(&target.asValueMap(), owned); // the heap map itself is handed over
    EXPECT_EQ(map.getType(), Value::Type::NONE); // NOLINT(bugprone-use-after-move)

    ValueVector elements{Value(1), Value(2)};
    Value fromVector;
    // Assigning a moved ValueVector or ValueMap takes its elements, leaves the container empty,
    // and replaces whatever kind the Value held before.
    fromVector = std::move(elements);
    EXPECT_EQ(fromVector.asValueVector().size(), 2u);
    EXPECT_TRUE(elements.empty()); // NOLINT(bugprone-use-after-move)

    ValueMap entries = makeMap();
    Value fromMap(5);
    fromMap = std::move(entries);
    EXPECT_EQ(fromMap.getType(), Value::Type::MAP);
    EXPECT_EQ(fromMap.asValueMap().at("a").asInt(), 1);
}

TEST(ValueTest, SelfAssignmentKeepsTheValue)
{
    Value v(makeMap());
    Value& alias = v;
    // Both copy and move self-assignment through an alias must keep the content; releasing the old
    // storage before reading the source would lose it.
    v = alias;
    EXPECT_EQ(v.asValueMap().at("a").asInt(), 1);
    v = std::move(alias);
    EXPECT_EQ(v.getType(), Value::Type::MAP);
    EXPECT_EQ(v.asValueMap().at("a").asInt(), 1);

    Value s("text");
    Value& sAlias = s;
    s = sAlias;
    EXPECT_EQ(s.asString(), "text");
}

TEST(ValueTest, AssignmentBetweenAnyTwoKindsGivesTheSourceContent)
{
    // The factory builds fresh samples for each pair, so every target starts untouched; sources is
    // const and built once.
    auto samples = [] {
        return std::vector<Value>{Value(),      Value(static_cast<unsigned char>(66)),
                                  Value(42),    Value(1.25f),
                                  Value(2.5),   Value(true),
                                  Value("str"), Value(makeVector()),
                                  Value(makeMap()), Value(makeIntKeyMap())};
    };
    const std::vector<Value> sources = samples();
    for (size_t s = 0; s < sources.size(); ++s)
    {
        for (size_t t = 0; t < sources.size(); ++t)
        {
            SCOPED_TRACE(std::to_string(s) + " into " + std::to_string(t));
            // Ten kinds give 100 pairs. Each pair is checked by copy, comparing kind and
            // description, and by move, after which the source must be NONE.
            Value target = samples()[t];
            target = sources[s];
            EXPECT_EQ(target.getType(), sources[s].getType());
            EXPECT_EQ(target.getDescription(), sources[s].getDescription());

            Value moveTarget = samples()[t];
            Value moveSource = sources[s];
            moveTarget = std::move(moveSource);
            EXPECT_EQ(moveTarget.getDescription(), sources[s].getDescription());
            EXPECT_EQ(moveSource.getType(), Value::Type::NONE); // NOLINT
        }
    }
}

TEST(ValueTest, AssigningTheSameContainerKindReusesTheOwnedContainer)
{
    // Copying into a value that already holds a vector keeps the same vector object, seen by its
    // unchanged address, and replaces only its elements.
    Value v(ValueVector{Value(1)});
    ValueVector* owned = &v.asValueVector();
    const Value replacement(ValueVector{Value(7), Value(8)});
    v = replacement;
    EXPECT_EQ(&v.asValueVector(), owned);
    ASSERT_EQ(owned->size(), 2u);
    EXPECT_EQ((*owned)[0].asInt(), 7);

    Value s("old");
    const Value text("new");
    s = text;
    EXPECT_EQ(s.asString(), "new");
    s = Value(9); // frees the string (the leak checker would see it otherwise)
    EXPECT_EQ(s.getType(), Value::Type::INTEGER);
    EXPECT_EQ(s.asString(), "9");
}

TEST(ValueTest, AssigningFromInsideTheOwnTreeIsSafe)
{
    // Each of these reads from an object that the assignment frees or replaces.
    Value v(ValueVector{Value(makeMap()), Value(3)});
    // The right-hand side is an element of the vector being replaced, so its map must be copied
    // out before that vector is released.
    v = v.asValueVector()[0];
    EXPECT_EQ(v.getType(), Value::Type::MAP);
    EXPECT_EQ(v.asValueMap().at("a").asInt(), 1);

    Value w(ValueVector{Value(ValueVector{Value(1), Value(2)})});
    w = w.asValueVector()[0];
    EXPECT_EQ(w.asValueVector().size(), 2u);

    Value m(makeMap());
    // The moved entry lives inside the map that the assignment replaces; the result is its integer
    // 1.
    m = std::move(m.asValueMap()["a"]);
    EXPECT_EQ(m.getType(), Value::Type::INTEGER);
    EXPECT_EQ(m.asInt(), 1);

    Value nested(ValueMap{{"k", Value(ValueVector{Value(4), Value(5)})}});
    nested = std::move(nested.asValueMap()["k"].asValueVector());
    EXPECT_EQ(nested.getType(), Value::Type::VECTOR);
    EXPECT_EQ(nested.asValueVector().size(), 2u);

    Value same(ValueVector{Value(6)});
    // Moving the value's own vector into itself must keep the single element.
    same = std::move(same.asValueVector());
    ASSERT_EQ(same.asValueVector().size(), 1u);
    EXPECT_EQ(same.asValueVector()[0].asInt(), 6);

    Value scalar(ValueVector{Value(2.5)});
    scalar = scalar.asValueVector()[0];
    EXPECT_DOUBLE_EQ(scalar.asDouble(), 2.5);
}

TEST(ValueTest, MapsKeepTheirMaximumLoadFactor)
{
    // A map keeps the max_load_factor of the map it was built or copy-assigned from; a map made by
    // reset starts at the standard default of 1.0.
    ValueMap m = makeMap();
    m.max_load_factor(0.5f);
    Value v(m);
    EXPECT_FLOAT_EQ(v.asValueMap().max_load_factor(), 0.5f);

    Value assigned(ValueMap{});
    assigned = v;
    EXPECT_FLOAT_EQ(assigned.asValueMap().max_load_factor(), 0.5f);

    Value fresh;
    fresh.reset(Value::Type::MAP);
    EXPECT_FLOAT_EQ(fresh.asValueMap().max_load_factor(), 1.0f);
    fresh.reset(Value::Type::INT_KEY_MAP);
    EXPECT_FLOAT_EQ(fresh.asIntKeyMap().max_load_factor(), 1.0f);
}

TEST(ValueTest, ResetAndClearChangeTheKind)
{
    // Resetting to the kind already held keeps the content. Any other kind starts from its empty
    // or zero value: an empty string, an empty container or the integer 0.
    Value v("keep");
    v.reset(Value::Type::STRING);
    EXPECT_EQ(v.asString(), "keep");

    const struct
    {
        Value::Type type;
        const char* description;
    } cases[] = {
        {Value::Type::STRING, "\n\n"},      {Value::Type::VECTOR, "\n[\n]\n"},
        {Value::Type::MAP, "\n{\n\ta: 1\n}\n"}, // same kind: the content stays
        {Value::Type::INT_KEY_MAP, "\n{\n}\n"},
        {Value::Type::INTEGER, "\n0\n"},    {Value::Type::NONE, "\n\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        Value x(makeMap());
        x.reset(c.type);
        EXPECT_EQ(x.getType(), c.type);
        EXPECT_EQ(x.getDescription(), c.description);
        // clear always leads to NONE, whose description is two newlines and whose text is empty.
        x.clear();
        EXPECT_EQ(x.getType(), Value::Type::NONE);
        EXPECT_EQ(x.getDescription(), "\n\n");
        EXPECT_EQ(x.asString(), "");
    }
}

TEST(ValueTest, ContainerAccessOnAnotherKindGivesAnEmptyContainer)
{
    // Reading a container of the wrong kind through a const reference gives an empty container and
    // leaves the kind as it was.
    const Value samples[] = {Value(), Value(3), Value("text"), Value(makeVector()),
                             Value(makeMap()), Value(makeIntKeyMap())};
    for (const Value& sample : samples)
    {
        SCOPED_TRACE(sample.getDescription());
        const Value& constant = sample;
        EXPECT_EQ(constant.asValueMap().empty(), sample.getType() != Value::Type::MAP);
        EXPECT_EQ(constant.asValueVector().empty(), sample.getType() != Value::Type::VECTOR);
        EXPECT_EQ(constant.asIntKeyMap().empty(), sample.getType() != Value::Type::INT_KEY_MAP);
        EXPECT_EQ(constant.getType(), sample.getType()); // reading never changes the kind
    }

    // The mutable form turns the value into a container of its own; the shared empty ones stay
    // empty.
    Value text("text");
    text.asValueMap()["k"] = Value(1);
    EXPECT_EQ(text.getType(), Value::Type::MAP);
    EXPECT_EQ(text.asValueMap().size(), 1u);

    Value none;
    // On NONE the mutable accessor creates the vector in place, so the pushed element stays in the
    // value.
    none.asValueVector().push_back(Value(2));
    EXPECT_EQ(none.asValueVector().size(), 1u);

    Value number(4);
    number.asIntKeyMap()[1] = Value(true);
    EXPECT_EQ(number.getType(), Value::Type::INT_KEY_MAP);

    EXPECT_TRUE(e2d::ValueMapNull.empty());
    EXPECT_TRUE(e2d::ValueVectorNull.empty());
    EXPECT_TRUE(e2d::ValueMapIntKeyNull.empty());
    EXPECT_EQ(Value::Null.getType(), Value::Type::NONE);
}

TEST(ValueTest, DescriptionShowsTheWholeTree)
{
    // Each container prints its bracket or brace on its own line and indents its entries by one
    // more tab. A nested container starts on a new line after its key, vector entries are prefixed
    // by their index, and a scalar alone sits between two newlines.
    const struct
    {
        const char* name;
        Value value;
        std::string expected;
    } cases[] = {
        {"none", Value(), "\n\n"},
        {"integer", Value(3), "\n3\n"},
        {"text", Value("hi"), "\nhi\n"},
        {"map with vector", Value(ValueMap{{"v", Value(ValueVector{Value(1), Value(2)})}}),
         "\n{\n\tv: \n\t[\n\t\t0: 1\n\t\t1: 2\n\t]\n}\n"},
        {"vector with int-key map and empty map",
         Value(ValueVector{Value("a"), Value(makeIntKeyMap()), Value(ValueMap{})}),
         "\n[\n\t0: a\n\t1: \n\t{\n\t\t7: true\n\t}\n\t2: \n\t{\n\t}\n]\n"},
        {"three levels", Value(ValueVector{Value(ValueVector{Value(ValueVector{Value(false)})})}),
         "\n[\n\t0: \n\t[\n\t\t0: \n\t\t[\n\t\t\t0: false\n\t\t]\n\t]\n]\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getDescription(), c.expected);
    }
}
