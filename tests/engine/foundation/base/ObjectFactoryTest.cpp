/*
 * Checks the registry behind ObjectFactory. Constructing a TypeEntry with a name and a creator
 * function files that pair in the singleton, and createObject looks the name up and calls the
 * creator. The tests cover an entry filed during static initialisation, a second entry under a
 * name already taken, copying and destroying entries, and lookups of names never filed.
 */
#include <gtest/gtest.h>

#include "foundation/base/ObjectFactory.h"
#include "foundation/base/Ref.h"

using e2d::ObjectFactory;
using e2d::Ref;

namespace {

class Made : public Ref
{
public:
    explicit Made(int k) : kind(k) {}
    int kind;
};

// Each creator returns a new Made that the caller must release, and the distinct kind values let a
// test tell which creator ran.
Ref* makeFirst() { return new Made(1); }
Ref* makeSecond() { return new Made(2); }

// Filed during static initialisation, as classes do at program start.
const ObjectFactory::TypeEntry s_staticEntry("StaticallyFiled", makeFirst);

TEST(ObjectFactoryTest, StaticRecordIsFiledBeforeMain)
{
    EXPECT_TRUE(ObjectFactory::getInstance()->isRegistered("StaticallyFiled"));
}

TEST(ObjectFactoryTest, FirstRegistrationOfANameWins)
{
    ObjectFactory::TypeEntry first("Twice", makeFirst);
    // Both entries are alive at once, yet the result below has kind 1, so filing the same name
    // again does not replace the first creator.
    ObjectFactory::TypeEntry second("Twice", makeSecond);
    Ref* obj = ObjectFactory::getInstance()->createObject("Twice");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(static_cast<Made*>(obj)->kind, 1);
    obj->release();
}

TEST(ObjectFactoryTest, DestroyingARecordLeavesTheRegistryCopy)
{
    {
        ObjectFactory::TypeEntry temp("Temporary", makeSecond);
        {
            ObjectFactory::TypeEntry copy(temp);
            EXPECT_EQ(copy._class, "Temporary");
            EXPECT_EQ(copy._fun, &makeSecond);
        }
        EXPECT_EQ(temp._class, "Temporary"); // the copy's end leaves the original alone
        EXPECT_EQ(temp._fun, &makeSecond);
    }
    // Both entries went out of scope above, yet the name still resolves to makeSecond, so the
    // registry keeps its own record rather than referring to the locals.
    Ref* obj = ObjectFactory::getInstance()->createObject("Temporary");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(static_cast<Made*>(obj)->kind, 2);
    obj->release();
}

TEST(ObjectFactoryTest, UnknownNameYieldsNull)
{
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("NeverFiled"), nullptr);
    EXPECT_EQ(ObjectFactory::getInstance()->createObject(""), nullptr);
}

} // namespace
