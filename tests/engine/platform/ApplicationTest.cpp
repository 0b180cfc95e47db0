/*
 * Checks that Application derives its language from the locale environment variables, maps
 * two-letter codes to LanguageType numbers, registers itself as the instance only while it lives,
 * and deletes the script engine while autorelease pools can still take objects. Each test builds a
 * LanguageApplication, because getInstance only reports a live object. The language cases are
 * table rows run in one loop, and SCOPED_TRACE labels each row so a failure names its four
 * variables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/ScriptEngineManager.h"
#include "platform/Application.h"
#include "support/TrackedRef.h"
#include "support/TempDir.h"

using e2d::LanguageType;
using e2d_test::ScopedEnv;

namespace {

// The smallest concrete Application: launch reports failure and the background hooks do nothing,
// so constructing one only registers the instance.
class LanguageApplication : public e2d::Application
{
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// One environment setup: the four variables in the order they are consulted, then the expected
// enum and two-letter code.
struct LanguageRow
{
    const char* language; // LANGUAGE
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    LanguageType expected;
    const char* code;
};

// Rows pin the lookup rules. "sv_SE" keeps its code "sv" but falls back to ENGLISH, and "DE_de"
// folds to "de". ":ko" gives Arabic from LANG, so LANGUAGE counts only up to its first colon, and
// an empty first entry falls through.
const LanguageRow kLanguageRows[] = {
    {"", "", "", "zh_CN.UTF-8", LanguageType::CHINESE, "zh"},
    {"", "", "", "zh-Hans", LanguageType::CHINESE, "zh"},
    {"", "", "", "pt_BR", LanguageType::PORTUGUESE, "pt"},
    {"", "", "", "sv_SE", LanguageType::ENGLISH, "sv"},
    {"", "", "", "ja_JP", LanguageType::JAPANESE, "ja"},
    {"de:en", "", "", "fr_FR", LanguageType::GERMAN, "de"},
    {"", "", "", "nb_NO", LanguageType::NORWEGIAN, "nb"},
    {"", "", "", "C", LanguageType::ENGLISH, "en"},
    {"", "", "", "POSIX", LanguageType::ENGLISH, "en"},
    {"", "", "", "", LanguageType::ENGLISH, "en"},
    {"", "", "", "pl_PL@euro", LanguageType::POLISH, "pl"},
    {"", "", "", "DE_de", LanguageType::GERMAN, "de"},
    // The first variable that says something wins.
    {"", "it_IT", "ru_RU", "fr_FR", LanguageType::ITALIAN, "it"},
    {"", "", "ru_RU.UTF-8", "fr_FR", LanguageType::RUSSIAN, "ru"},
    {":ko", "", "", "ar_EG", LanguageType::ARABIC, "ar"},
    {"hu", "C", "", "", LanguageType::HUNGARIAN, "hu"},
    // Values without a two-letter ASCII language part.
    {"", "", "", "e", LanguageType::ENGLISH, "en"},
    {"", "", "", "fil_PH", LanguageType::ENGLISH, "en"},
    {"", "", "", "_US", LanguageType::ENGLISH, "en"},
    {"", "", "", "1a_B2", LanguageType::ENGLISH, "en"},
    {"", "", "", "\xC3\xA9s_ES", LanguageType::ENGLISH, "en"},
    {"", "", "", "C.UTF-8", LanguageType::ENGLISH, "en"},
};

TEST(ApplicationLanguageTest, TheLanguageComesFromTheEnvironment)
{
    LanguageApplication application;
    // One application serves every row, so the language is read from the environment at each call
    // and not fixed at construction.
    for (const LanguageRow& row : kLanguageRows)
    {
        SCOPED_TRACE(std::string(row.language) + "|" + row.lcAll + "|" + row.lcMessages + "|"
                     + row.lang);
        // The four ScopedEnv objects are declared in the loop body, so each row sets all four
        // variables itself.
        ScopedEnv language("LANGUAGE", row.language);
        ScopedEnv lcAll("LC_ALL", row.lcAll);
        ScopedEnv lcMessages("LC_MESSAGES", row.lcMessages);
        ScopedEnv lang("LANG", row.lang);

        EXPECT_EQ(application.getCurrentLanguage(), row.expected);
        const char* code = application.getCurrentLanguageCode();
        ASSERT_NE(code, nullptr);
        EXPECT_STREQ(code, row.code);
        // Even a language with no enum of its own, such as "sv", must come back as exactly two
        // letters.
        EXPECT_EQ(std::strlen(code), 2u);
    }
}

// Index i of codes must equal the LanguageType value it names, so the array order mirrors the
// enum. An unlisted code such as "xx" comes back as ENGLISH.
TEST(ApplicationLanguageTest, EveryTableCodeHasItsNumber)
{
    const char* const codes[] = {"en", "zh", "fr", "it", "de", "es", "nl", "ru",
                                 "ko", "ja", "hu", "pt", "ar", "nb", "pl"};
    // The bound 15 is the count of codes above and must change with it.
    for (int i = 0; i < 15; ++i)
    {
        SCOPED_TRACE(codes[i]);
        EXPECT_EQ(static_cast<int>(e2d::Application::languageOfCode(codes[i])), i);
    }
    EXPECT_EQ(e2d::Application::languageOfCode("xx"), LanguageType::ENGLISH);
}

// getInstance is null before and after the scope, so construction registers the instance and
// destruction removes it. The platform is pinned both as the enum and as its number 4, so a
// renumbered enum also fails.
TEST(ApplicationTest, TheTargetIsAPhoneAndTheInstanceIsRegisteredWhileItLives)
{
    EXPECT_EQ(e2d::Application::getInstance(), nullptr);
    {
        LanguageApplication application;
        EXPECT_EQ(e2d::Application::getInstance(), &application);
        EXPECT_EQ(application.getTargetPlatform(), e2d::Platform::OS_IPHONE);
        EXPECT_EQ(static_cast<int>(application.getTargetPlatform()), 4);
    }
    EXPECT_EQ(e2d::Application::getInstance(), nullptr);
}

/** A script engine that hands one object to the autorelease pool as it is deleted, as engines
 *  that let go of their script-side objects do. */
class HandingBackScriptEngine : public e2d::ScriptEngineProtocol
{
public:
    // Keeps a raw pointer that the destructor autoreleases, so deleting the engine needs a live
    // pool.
    explicit HandingBackScriptEngine(e2d::Ref* held) : _held(held) {}
    ~HandingBackScriptEngine() override { _held->autorelease(); }
    void removeScriptObjectByObject(e2d::Ref*) override {}
    int sendEvent(e2d::ScriptEvent*) override { return 0; }
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() override { return false; }

private:
    e2d::Ref* _held;
};

TEST(ApplicationTest, ItsEndDeletesTheScriptEngineWhileThePoolsCanStillTakeItsObjects)
{
    std::vector<std::string> destroyed;
    {
        LanguageApplication application;
        // The test never deletes the engine or the tracked object itself; the expectations below
        // show that the application's end did both.
        e2d::ScriptEngineManager::getInstance()->setScriptEngine(
            new HandingBackScriptEngine(new e2d_test::TrackedRef("script object", &destroyed)));
    }
    // Deleted first, the engine's object went into a pool that the end then emptied; pools gone
    // first would have let it make a new pool manager and stay there.
    EXPECT_EQ(destroyed, std::vector<std::string>{"script object"});
    EXPECT_EQ(e2d::ScriptEngineManager::peekScriptEngine(), nullptr);
    // Destroys the pool manager singleton so the next test starts without one.
    e2d::PoolManager::destroyInstance();
}

} // namespace
