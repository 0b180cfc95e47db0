/*
 * Exercises the reference-counted containers: __String, __Dictionary, __Array and the C-style
 * e2dArray beneath __Array, plus reading and writing plist files. The fixture clears the current
 * autorelease pool around each test, so pool membership and reference counts start from a known
 * state. Objects from create-style functions sit in that pool with count one until it is cleared.
 * TrackedRef objects add their name to log when destroyed, which lets tests check when, and in
 * what order, containers release their items. The helpers keysInOrder and sameTree read
 * dictionaries through the element chain that starts at getFirstElement.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/DataVisitor.h"
#include "foundation/base/E2DArray.h"
#include "foundation/base/__Array.h"
#include "foundation/base/__Dictionary.h"
#include "foundation/base/__String.h"
#include "foundation/io/Plist.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"
#include "support/TrackedRef.h"

using e2d::DictElement;
using e2d::PoolManager;
using e2d::Ref;
using e2d::__Array;
using e2d::__Dictionary;
using e2d::__String;
using e2d_test::TrackedRef;

namespace {

class RefContainersTest : public ::testing::Test
{
protected:
    // Clearing in both SetUp and TearDown keeps objects autoreleased in one test from being
    // counted, or destroyed, in another.
    void SetUp() override { pool()->clear(); }
    void TearDown() override { pool()->clear(); }
    static e2d::AutoreleasePool* pool() { return PoolManager::getInstance()->getCurrentPool(); }

    std::vector<std::string> log;
};

// Follows next() from the first element, giving keys in the dictionary's link order; it reads
// getStrKey, so it suits string-keyed dictionaries only.
std::vector<std::string> keysInOrder(const __Dictionary* dict)
{
    std::vector<std::string> keys;
    for (DictElement* e = dict->getFirstElement(); e; e = e->next())
        keys.push_back(e->getStrKey());
    return keys;
}

// Returns a fixed marker for a non-string or null object, so EXPECT_STREQ shows a readable
// mismatch instead of comparing against a null pointer.
const char* textOf(Ref* object)
{
    auto* str = dynamic_cast<__String*>(object);
    return str ? str->getCString() : "<not a string>";
}

/** Deep comparison of two trees of __String, __Dictionary and __Array. */
::testing::AssertionResult sameTree(const Ref* a, const Ref* b, const std::string& where = "root")
{
    // Dispatches on the dynamic type of a, and the second cast requires b to have the same type.
    // Each recursion extends where, so a failure names the first differing node, for example
    // root/inner/deeper/x.
    if (auto* sa = dynamic_cast<const __String*>(a))
    {
        auto* sb = dynamic_cast<const __String*>(b);
        if (!sb || sa->_string != sb->_string)
            return ::testing::AssertionFailure() << where << ": string \"" << sa->_string
                                                 << "\" differs";
        return ::testing::AssertionSuccess();
    }
    if (auto* da = dynamic_cast<const __Dictionary*>(a))
    {
        auto* db = dynamic_cast<const __Dictionary*>(b);
        if (!db || da->count() != db->count())
            return ::testing::AssertionFailure() << where << ": dictionary size differs";
        // Looks up each of a's keys in b; a key absent from b gives null there, which fails the
        // type check in the recursive call.
        for (DictElement* e = da->getFirstElement(); e; e = e->next())
        {
            auto r = sameTree(e->getObject(), db->objectForKey(std::string(e->getStrKey())),
                              where + "/" + e->getStrKey());
            if (!r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (auto* aa = dynamic_cast<const __Array*>(a))
    {
        auto* ab = dynamic_cast<const __Array*>(b);
        if (!ab || aa->count() != ab->count())
            return ::testing::AssertionFailure() << where << ": array size differs";
        // Compares position by position, so order matters for arrays, while dictionaries are
        // matched by key.
        for (int64_t i = 0; i < aa->count(); ++i)
        {
            auto r = sameTree(aa->getObjectAtIndex(i), ab->getObjectAtIndex(i),
                              where + "[" + std::to_string(i) + "]");
            if (!r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    // Reached for any other type, including a null a, so trees holding plain Ref objects or nulls
    // never compare equal.
    return ::testing::AssertionFailure() << where << ": unexpected object";
}

// ---- __String -----------------------------------------------------------------------------

TEST_F(RefContainersTest, StringReadsNumbersAndTruthLikeTheCLibrary)
{
    struct Case
    {
        const char* text;
        int intValue;
        bool boolValue;
    };
    // intValue skips leading spaces, takes an optional sign and digits, and stops at the first
    // other character: "42abc" gives 42 and "abc" gives 0. boolValue is false only for "", "0" and
    // exactly "false", so "False", "00" and "false " are true.
    const Case cases[] = {
        {"", 0, false},         {"0", 0, false},       {"false", 0, false},
        {"False", 0, true},     {"1", 1, true},        {"42abc", 42, true},
        {"-3", -3, true},       {"abc", 0, true},      {"  +17 ", 17, true},
        {"00", 0, true},        {"false ", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        __String* s = __String::create(c.text);
        EXPECT_EQ(s->intValue(), c.intValue);
        EXPECT_EQ(s->boolValue(), c.boolValue);
        EXPECT_STREQ(s->getCString(), c.text);
    }
}

TEST_F(RefContainersTest, StringCreatedWithFormatIsAutoreleasedAndCut)
{
    __String* s = __String::createWithFormat("%d-%s", 7, "a");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getCString(), "7-a");
    // Count one, with the pool as holder: create-style functions hand back an autoreleased object
    // that the caller does not own.
    EXPECT_EQ(s->getReferenceCount(), 1u);
    EXPECT_TRUE(pool()->contains(s));

    // A 200000-character result is expected back cut to its first 102399 characters, so formatted
    // output is bounded rather than grown to fit.
    const std::string big(200000, 'q');
    __String* cut = __String::createWithFormat("%s", big.c_str());
    EXPECT_EQ(cut->_string, big.substr(0, 102399));
}

TEST_F(RefContainersTest, StringEqualityNeedsAStringWithTheSameBytes)
{
    __String* a = __String::create("same");
    __String* b = __String::create("same");
    // Built from a std::string so the trailing NUL is kept as a fifth byte; isEqual compares
    // stored bytes, so this differs from "same".
    __String* longer = __String::create(std::string("same\0", 5));
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(longer));
    // A non-string or a null argument simply compares unequal.
    EXPECT_FALSE(a->isEqual(__Dictionary::create()));
    EXPECT_FALSE(a->isEqual(nullptr));

    // clone gives a distinct object that is also placed in the pool.
    __String* copy = a->clone();
    EXPECT_NE(copy, a);
    EXPECT_TRUE(copy->isEqual(a));
    EXPECT_TRUE(pool()->contains(copy));
}

TEST_F(RefContainersTest, EachContainerHandsItselfToTheVisitor)
{
    // Each overload records the object's address, so the vector shows that each container picked
    // its own overload, in call order.
    struct Recorder : e2d::DataVisitor
    {
        std::vector<const void*> seen;
        void visit(const __String* s) override { seen.push_back(s); }
        void visit(const __Dictionary* d) override { seen.push_back(d); }
        void visit(const __Array* a) override { seen.push_back(a); }
    } recorder;
    __String* s = __String::create("x");
    __Dictionary* d = __Dictionary::create();
    __Array* a = __Array::create();
    s->acceptVisitor(recorder);
    d->acceptVisitor(recorder);
    a->acceptVisitor(recorder);
    EXPECT_EQ(recorder.seen, (std::vector<const void*>{s, d, a}));

    // The base DataVisitor is usable directly, with no overrides; this call only has to complete.
    e2d::DataVisitor silent;
    s->acceptVisitor(silent);
}

// ---- __Dictionary -------------------------------------------------------------------------

TEST_F(RefContainersTest, DictionaryKeepsOneReferencePerElementAndMovesReplacedKeysLast)
{
    auto* a = new TrackedRef("A", &log);
    auto* b = new TrackedRef("B", &log);
    auto* other = new TrackedRef("other", &log);
    {
        __Dictionary* dict = __Dictionary::create();
        // Retained and then cleared out of the pool, so the test holds the only outside reference
        // and the release at the end destroys the dictionary.
        dict->retain();
        pool()->clear();

        dict->setObject(a, "k");
        dict->setObject(other, "m");
        // Count two: one from new and one held by the dictionary.
        EXPECT_EQ(a->getReferenceCount(), 2u);
        dict->setObject(a, "k");
        EXPECT_EQ(a->getReferenceCount(), 2u) << "the same object again takes no reference";
        EXPECT_EQ(keysInOrder(dict), (std::vector<std::string>{"k", "m"}));

        // Replacing the object under k releases a, retains b, and relinks k after m, as the key
        // order below shows.
        dict->setObject(b, "k");
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(b->getReferenceCount(), 2u);
        EXPECT_EQ(dict->objectForKey("k"), b);
        EXPECT_EQ(keysInOrder(dict), (std::vector<std::string>{"m", "k"}));

        // The only owner of the old object was the dictionary: it goes at once.
        a->release();
        // c replaces other under m and is then released by the test, leaving the dictionary as its
        // only owner. Setting b under m then releases c, which is destroyed at once, so C is
        // logged after A.
        auto* c = new TrackedRef("C", &log);
        dict->setObject(c, "m");
        c->release();
        dict->setObject(b, "m");
        EXPECT_EQ(log, (std::vector<std::string>{"A", "C"}));
        // Three references to b: the test's, plus the dictionary's under both k and m.
        EXPECT_EQ(b->getReferenceCount(), 3u);

        b->release();
        dict->release();
    }
    // The dictionary's release dropped b under both keys, destroying it. other left the dictionary
    // when c replaced it, so only the test's reference remains.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(other->getReferenceCount(), 1u);
    other->release();
}

TEST_F(RefContainersTest, DictionaryStoresWholeKeys)
{
    // A 300-byte key whose last 256 bytes also make a valid key; looking up that tail must fail,
    // so lookups compare the whole stored key.
    const std::string longKey = std::string(44, 'h') + std::string(256, 't');
    const std::string itsLast256 = longKey.substr(longKey.size() - 256);
    struct Case
    {
        std::string setKey;
        std::string lookupKey;
        bool found;
    };
    const Case cases[] = {
        {"key", "key", true},
        {"key", "Key", false},
        {"key", "key ", false},
        {"ke", "key", false},
        {std::string(256, 'x'), std::string(256, 'x'), true},
        {longKey, longKey, true},
        {longKey, itsLast256, false},
        {"中文", "中文", true},
        {std::string("a\0b", 3), "a", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("set " + std::to_string(c.setKey.size()) + " bytes, look up " +
                     std::to_string(c.lookupKey.size()));
        __Dictionary* dict = __Dictionary::create();
        __String* value = __String::create("v");
        dict->setObject(value, c.setKey);
        // Setting the same object under the same key twice must leave one element.
        dict->setObject(value, c.setKey);
        EXPECT_EQ(dict->count(), 1);
        EXPECT_EQ(dict->objectForKey(c.lookupKey), c.found ? value : nullptr);
        // Compared as C strings, so for the key with an embedded NUL only "a" is checked here; the
        // lookup above shows that a plain "a" does not find the three-byte key.
        EXPECT_EQ(std::string(dict->getFirstElement()->getStrKey()), c.setKey.c_str());
    }
}

TEST_F(RefContainersTest, DictionaryEmptyOrNeverFilledFindsNothing)
{
    __Dictionary* dict = __Dictionary::create();
    // A new dictionary has no key kind until its first setObject, and lookups of either kind on it
    // give null.
    EXPECT_EQ(dict->getType(), __Dictionary::DictType::UNKNOWN);
    EXPECT_EQ(dict->objectForKey("a"), nullptr);
    EXPECT_EQ(dict->objectForKey(intptr_t{1}), nullptr);

    dict->setObject(__String::create("x"), "a");
    dict->removeAllObjects();
    EXPECT_EQ(dict->count(), 0);
    EXPECT_EQ(dict->objectForKey("a"), nullptr);
    EXPECT_EQ(dict->getType(), __Dictionary::DictType::STR_KEY) << "the key kind stays";

    // Broken preconditions are ignored rather than stored.
    dict->setObject(__String::create("y"), intptr_t{5});
    dict->setObject(nullptr, "b");
    dict->setObject(__String::create("z"), "");
    // The integer key was refused because the dictionary is string-keyed, and the null object and
    // the empty key were refused too, so nothing was added.
    EXPECT_EQ(dict->count(), 0);
}

TEST_F(RefContainersTest, DictionaryReleasesItsObjectsInInsertionOrder)
{
    // Made with new, so it is not in the pool, and the release below destroys it at once.
    __Dictionary* dict = new __Dictionary();
    for (const char* name : {"n3", "n1", "n2", "n0"})
    {
        auto* t = new TrackedRef(name, &log);
        dict->setObject(t, name);
        t->release();
    }
    dict->release();
    // The log follows insertion order, not key order, so the dictionary releases its items by
    // walking its element chain from the first inserted.
    EXPECT_EQ(log, (std::vector<std::string>{"n3", "n1", "n2", "n0"}));
}

TEST_F(RefContainersTest, IntegerKeyedDictionaryClonesButConvertsToAnEmptyMap)
{
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(__String::create("minus"), intptr_t{-1});
    // A key of 1099511627776, beyond the 32-bit range, checks that keys keep their full intptr_t
    // width.
    dict->setObject(__String::create("big"), intptr_t{1} << 40);
    auto* notClonable = new TrackedRef("plain", &log);
    dict->setObject(notClonable, intptr_t{3});
    notClonable->release();
    // A string key on an integer-keyed dictionary is ignored, leaving three elements.
    dict->setObject(__String::create("ignored"), "text");

    EXPECT_EQ(dict->getType(), __Dictionary::DictType::INT_KEY);
    EXPECT_EQ(dict->count(), 3);
    EXPECT_STREQ(textOf(dict->objectForKey(intptr_t{1} << 40)), "big");
    EXPECT_EQ(dict->objectForKey(intptr_t{0}), nullptr);
    // toValueMap gives an empty map for integer keys, even with elements present.
    EXPECT_TRUE(dict->toValueMap().empty());

    // clone keeps the INT_KEY kind and gives each cloned value a new object, as the pointer
    // comparison below shows.
    __Dictionary* copy = dict->clone();
    EXPECT_EQ(copy->getType(), __Dictionary::DictType::INT_KEY);
    EXPECT_EQ(copy->count(), 2) << "objects that cannot be cloned are left out";
    EXPECT_STREQ(textOf(copy->objectForKey(intptr_t{-1})), "minus");
    EXPECT_NE(copy->objectForKey(intptr_t{-1}), dict->objectForKey(intptr_t{-1}));
    EXPECT_STREQ(textOf(copy->objectForKey(intptr_t{1} << 40)), "big");
    EXPECT_EQ(copy->objectForKey(intptr_t{3}), nullptr);
}

TEST_F(RefContainersTest, DictionaryCloneKeepsOrderAndNeverFilledStaysEmpty)
{
    __Dictionary* dict = __Dictionary::create();
    for (const char* k : {"z", "a", "m"})
        dict->setObject(__String::create(k), k);
    __Dictionary* copy = dict->clone();
    EXPECT_EQ(keysInOrder(copy), (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_TRUE(pool()->contains(copy));
    EXPECT_EQ(copy->objectForKey("a")->getReferenceCount(), 2u) << "held by copy and pool";

    // Cloning a never-filled dictionary keeps its kind UNKNOWN rather than choosing one.
    __Dictionary* empty = __Dictionary::create()->clone();
    EXPECT_EQ(empty->count(), 0);
    EXPECT_EQ(empty->getType(), __Dictionary::DictType::UNKNOWN);
}

TEST_F(RefContainersTest, DictionaryConvertsToValuesLeavingOtherObjectsAsNone)
{
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(__String::create("s"), "str");
    auto* plain = new TrackedRef("plain", &log);
    dict->setObject(plain, "plain");
    plain->release();
    __Array* array = __Array::create();
    array->addObject(__String::create("first"));
    array->addObject(nullptr);
    array->addObject(__String::create("after null"));
    dict->setObject(array, "array");

    // Strings become string values and arrays become vectors, while the plain Ref still gets its
    // key but with a NONE value, so three entries result.
    e2d::ValueMap map = dict->toValueMap();
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map["str"].asString(), "s");
    EXPECT_EQ(map["plain"].getType(), e2d::Value::Type::NONE);
    ASSERT_EQ(map["array"].getType(), e2d::Value::Type::VECTOR);
    ASSERT_EQ(map["array"].asValueVector().size(), 1u) << "the walk stops at the first null";
    EXPECT_EQ(map["array"].asValueVector()[0].asString(), "first");
}

TEST_F(RefContainersTest, DictionaryFromAFileTurnsScalarsIntoText)
{
    e2d_test::TempDir dir;
    const std::string path = dir.file("scalars.plist");
    // The file holds an integer, a real, a boolean and a nested array, and every scalar is
    // expected back as __String text.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<plist version=\"1.0\"><dict>"
                           "<key>i</key><integer>3</integer>"
                           "<key>r</key><real>1.5</real>"
                           "<key>b</key><true/>"
                           "<key>list</key><array><integer>-2</integer><false/></array>"
                           "</dict></plist>\n";

    __Dictionary* dict = __Dictionary::createWithContentsOfFile(path.c_str());
    ASSERT_NE(dict, nullptr);
    EXPECT_TRUE(pool()->contains(dict));
    // The loaded dictionary sits in the pool with count one, like other create-style results.
    EXPECT_EQ(dict->getReferenceCount(), 1u);
    EXPECT_STREQ(textOf(dict->objectForKey("i")), "3");
    // Reals come back with sixteen digits after the point, so 1.5 reads as 1.5000000000000000.
    EXPECT_STREQ(textOf(dict->objectForKey("r")), "1.5000000000000000");
    EXPECT_STREQ(textOf(dict->objectForKey("b")), "true");
    auto* list = dynamic_cast<__Array*>(dict->objectForKey("list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_STREQ(textOf(list->getObjectAtIndex(0)), "-2");
    EXPECT_STREQ(textOf(list->getObjectAtIndex(1)), "false");
    EXPECT_EQ(list->getObjectAtIndex(0)->getReferenceCount(), 1u) << "the array is the only owner";

    // The ThreadSafe variant returns an object the caller owns, with count one and outside the
    // pool, so it is released here; its content must match the pooled variant's.
    __Dictionary* own = __Dictionary::createWithContentsOfFileThreadSafe(path.c_str());
    EXPECT_FALSE(pool()->contains(own));
    EXPECT_EQ(own->getReferenceCount(), 1u);
    EXPECT_TRUE(sameTree(dict, own));
    own->release();
}

TEST_F(RefContainersTest, MissingOrBrokenFileGivesAnEmptyDictionary)
{
    e2d_test::TempDir dir;
    std::ofstream(dir.file("broken.plist")) << "<plist><dict><key>a</key></dict></plist>";
    // A missing file, a file with a key but no value, and a directory all yield an empty, non-null
    // dictionary with no key kind.
    for (const std::string& path : {dir.file("absent.plist"), dir.file("broken.plist"), dir.path()})
    {
        SCOPED_TRACE(path);
        __Dictionary* dict = __Dictionary::createWithContentsOfFile(path.c_str());
        ASSERT_NE(dict, nullptr);
        EXPECT_EQ(dict->count(), 0);
        EXPECT_EQ(dict->getType(), __Dictionary::DictType::UNKNOWN);
    }
}

TEST_F(RefContainersTest, NestedDictionaryRoundTripsThroughAFile)
{
    e2d_test::TempDir dir;
    __Dictionary* root = __Dictionary::create();
    // Characters that need XML escaping, non-ASCII text and an emoji check that string content
    // survives the write and read unchanged.
    root->setObject(__String::create("Velmor <&> \"中文\" 🙂"), "name");
    root->setObject(__String::create("12"), "number as text");
    __Dictionary* inner = __Dictionary::create();
    // An empty value and, below, one made of spaces and line breaks must come back as written, not
    // dropped or trimmed.
    inner->setObject(__String::create(""), "empty");
    __Dictionary* deeper = __Dictionary::create();
    deeper->setObject(__String::create("  spaced\r\n"), "x");
    inner->setObject(deeper, "deeper");
    root->setObject(inner, "inner");
    __Array* list = __Array::create();
    list->addObject(__String::create("a"));
    __Dictionary* inList = __Dictionary::create();
    inList->setObject(__String::create("2"), "y");
    list->addObject(inList);
    __Array* nested = __Array::create();
    nested->addObject(__String::create("b"));
    list->addObject(nested);
    // An empty array at the end of the list must also round-trip.
    list->addObject(__Array::create());
    root->setObject(list, "list");
    // A 300-byte key checks that long keys are written and read whole.
    root->setObject(__String::create(std::string(300, 'k')), std::string(300, 'K'));

    const std::string path = dir.file("round.plist");
    ASSERT_TRUE(root->writeToFile(path.c_str()));
    __Dictionary* back = __Dictionary::createWithContentsOfFile(path.c_str());
    // sameTree drives its lookups from the first argument, so checking both directions covers each
    // side's keys.
    EXPECT_TRUE(sameTree(root, back));
    EXPECT_TRUE(sameTree(back, root));

    // The write's real result comes through.
    EXPECT_FALSE(root->writeToFile(dir.file("no/such/folder/round.plist").c_str()));
    // Using a directory as the target also reports failure.
    EXPECT_FALSE(root->writeToFile(dir.path().c_str()));

    // A tree nested deeper than a property list is written fails and leaves the file alone.
    const std::string before = e2d_test::readFile(path);
    __Dictionary* deep = __Dictionary::create();
    // Wraps the dictionary kMaxNesting times, giving kMaxNesting + 1 nested dictionary levels.
    for (int depth = 1; depth <= e2d::plist::kMaxNesting; ++depth)
    {
        __Dictionary* outer = __Dictionary::create();
        outer->setObject(deep, "d");
        deep = outer;
    }
    ::testing::internal::CaptureStderr();
    // Anything the failed write prints to stderr is captured and discarded.
    EXPECT_FALSE(deep->writeToFile(path.c_str()));
    ::testing::internal::GetCapturedStderr();
    // The earlier content is unchanged, so the failed write neither truncated nor partly overwrote
    // the file.
    EXPECT_EQ(e2d_test::readFile(path), before);
}

// ---- __Array and e2dArray ----------------------------------------------------------------

TEST_F(RefContainersTest, ArrayGrowsByDoublingAndAnswersOutOfRangeWithNull)
{
    __Array* array = __Array::create();
    ASSERT_NE(array->data, nullptr);
    // A new __Array has a backing e2dArray with room for seven items.
    EXPECT_EQ(array->data->max, 7);
    EXPECT_EQ(array->count(), 0);
    for (int i = 0; i < 7; ++i)
        array->addObject(__String::createWithFormat("%d", i));
    EXPECT_EQ(array->data->max, 7);
    array->addObject(__String::create("7"));
    // The eighth item doubles capacity from 7 to 14.
    EXPECT_EQ(array->data->max, 14);
    EXPECT_EQ(array->count(), 8);
    EXPECT_STREQ(textOf(array->getObjectAtIndex(7)), "7");
    EXPECT_EQ(array->getObjectAtIndex(8), nullptr);
    // Indexes outside 0 to count-1, negative ones included, give null.
    EXPECT_EQ(array->getObjectAtIndex(-1), nullptr);

    // A default-constructed array that was never initialised still answers with a count of zero
    // and null lookups.
    __Array bare;
    EXPECT_EQ(bare.count(), 0);
    EXPECT_EQ(bare.getObjectAtIndex(0), nullptr);
}

TEST_F(RefContainersTest, ArrayCloneStopsAtTheFirstNullAndSkipsWhatCannotBeCloned)
{
    __Array* array = __Array::create();
    auto* plain = new TrackedRef("plain", &log);
    array->addObject(plain);
    plain->release();
    array->addObject(__String::create("first"));
    array->addObject(nullptr);
    array->addObject(__String::create("after null"));

    // clone walks the items only up to the first null, so "after null" is lost. Of the two items
    // before it, the TrackedRef cannot be cloned and is skipped, leaving a copy of "first".
    __Array* copy = array->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(pool()->contains(copy));
    ASSERT_EQ(copy->count(), 1);
    EXPECT_STREQ(textOf(copy->getObjectAtIndex(0)), "first");
    EXPECT_NE(copy->getObjectAtIndex(0), array->getObjectAtIndex(1));
    // The capacity of 4 equals the source's item count including the null, not the single item
    // copied.
    EXPECT_EQ(copy->data->max, 4) << "sized to the source's items";

    // An empty source still gives capacity 1, not 0.
    EXPECT_EQ(__Array::create()->clone()->data->max, 1);
}

TEST_F(RefContainersTest, ArrayReleasesItsItemsLastToFirst)
{
    auto* array = new __Array();
    // Made with new and init, so it is outside the pool and the release below destroys it at once.
    ASSERT_TRUE(array->init());
    for (const char* name : {"a", "b", "c"})
    {
        auto* t = new TrackedRef(name, &log);
        array->addObject(t);
        t->release();
    }
    array->release();
    // Items are released last to first, the reverse of a __Dictionary's release order.
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(RefContainersTest, CArrayRemovesKeepingOrderAndFindsByPointer)
{
    e2d::e2dArray* arr = e2d::e2dArrayNew(0);
    ASSERT_NE(arr, nullptr);
    // A requested capacity of 0 still gives seven slots, all null.
    EXPECT_EQ(arr->max, 7);
    EXPECT_EQ(arr->num, 0);
    for (int64_t i = 0; i < arr->max; ++i)
        EXPECT_EQ(arr->arr[i], nullptr);

    auto* a = new TrackedRef("a", &log);
    auto* b = new TrackedRef("b", &log);
    auto* c = new TrackedRef("c", &log);
    for (Ref* r : {static_cast<Ref*>(a), static_cast<Ref*>(b), static_cast<Ref*>(c)})
    {
        // Appending retains, so after the test's release the array is each object's only owner.
        EXPECT_TRUE(e2d::e2dArrayAppendObject(arr, r));
        r->release();
    }
    EXPECT_EQ(e2d::e2dArrayGetIndexOfObject(arr, c), 2);
    EXPECT_EQ(e2d::e2dArrayGetIndexOfObject(arr, nullptr), e2d::E2D_INVALID_INDEX);
    EXPECT_TRUE(e2d::e2dArrayContainsObject(arr, b));

    // Removing index 0 with the release flag destroys a and shifts b and c down, keeping their
    // order.
    e2d::e2dArrayRemoveObjectAtIndex(arr, 0, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    ASSERT_EQ(arr->num, 2);
    EXPECT_EQ(arr->arr[0], b);
    EXPECT_EQ(arr->arr[1], c);

    // Without the flag the caller keeps the reference.
    e2d::e2dArrayRemoveObjectAtIndex(arr, 1, false);
    EXPECT_EQ(arr->num, 1);
    EXPECT_EQ(c->getReferenceCount(), 1u);
    c->release();
    // An index past num is ignored.
    e2d::e2dArrayRemoveObjectAtIndex(arr, 5, true);
    EXPECT_EQ(arr->num, 1);

    // e2dArrayFree nulls the caller's pointer, so the second call below does nothing; freeing
    // releases b, the last remaining item.
    e2d::e2dArrayFree(arr);
    EXPECT_EQ(arr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "b"}));
    e2d::e2dArrayFree(arr);
}

TEST_F(RefContainersTest, CArrayNeedsRoomForAPlainAppendAndMakesRoomWhenAsked)
{
    e2d::e2dArray* arr = e2d::e2dArrayNew(1);
    __String* s = __String::create("s");
    EXPECT_TRUE(e2d::e2dArrayAppendObject(arr, s));
    EXPECT_FALSE(e2d::e2dArrayAppendObject(arr, s)) << "no room: nothing written past the end";
    EXPECT_EQ(arr->num, 1);
    // Count two: the pool's reference and the one successful append.
    EXPECT_EQ(s->getReferenceCount(), 2u);

    // Asking for five extra slots grows max from 1 to 8, enough for the six items needed, after
    // which the resizing append succeeds.
    EXPECT_TRUE(e2d::e2dArrayEnsureExtraCapacity(arr, 5));
    EXPECT_EQ(arr->max, 8);
    EXPECT_TRUE(e2d::e2dArrayAppendObjectWithResize(arr, s));
    // The first match is reported, index 0, even though s is stored twice.
    EXPECT_EQ(e2d::e2dArrayGetIndexOfObject(arr, s), 0);
    e2d::e2dArrayFree(arr);
    // Freeing releases both slots holding s, taking its count from three back to the pool's one.
    EXPECT_EQ(s->getReferenceCount(), 1u);
}

} // namespace
