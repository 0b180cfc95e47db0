/*
 * Drives VelmorUserInfo's configuration queries through RemoteConfig against a LocalHttpServer,
 * with ShellTestEnvironment running the shell run loop. A query starts a worker that performs the
 * transfer and posts its outcome to the run loop. The handler runs on the test's thread in a later
 * turn, unless its owner is gone or shutdown came first. With no usable host or transfer library,
 * the handler instead gets a "local" error at once. The tests check request paths, how answers are
 * stored in user defaults, and that hostile or failed replies leave the stored bytes unchanged and
 * log exactly one line. They also check the synchronous local error and TLS trust.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ShellSettings.h"
#include "foundation/io/UserDefault.h"
#include "services/AdLayoutStore.h"
#include "services/InterstitialAdManager.h"
#include "services/RemoteConfig.h"
#include "services/RemoteKeys.h"
#include "services/VelmorUserInfo.h"
#include "story/UserDefaultAccess.h"
#include "support/HangGuard.h"
#include "support/LocalHttpServer.h"
#include "support/LogLines.h"
#include "support/shell/ShellTestEnvironment.h"

namespace {

using namespace e2d_test;
using Reply = LocalHttpServer::Reply;

/** What one query ended in. */
struct Result
{
    // calls counts handler runs, so a second delivery shows up; thread records where the last run
    // happened.
    int calls = 0;
    bool answered = false;
    std::string domain;
    std::string message;
    std::thread::id thread;
};

// A fresh local server per test; SetUp points the configuration host at it.
class RemoteConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ShellSettings& settings = ShellSettings::get();
        settings.setConfigHost(server.hostOption());
    }

    /** Asks for SPL01 with a handler that stores what it gets, as the shell's handler does. */
    std::shared_ptr<Result> askAdSplash(ShellRunLoop::OwnerToken owner = {})
    {
        // The handler holds the result by shared_ptr, so it stays valid whenever the handler runs,
        // even after this function returns.
        auto result = std::make_shared<Result>();
        VelmorUserInfo::velmorUserInfo()->confirmWhichAdSplashWithHandler(
            [result](const RemoteAnswer* answer, const RemoteError* error) {
                ++result->calls;
                result->thread = std::this_thread::get_id();
                // An error records its domain and message and stores nothing, so the store keeps
                // its earlier contents.
                if (error != nullptr)
                {
                    result->domain = error->domain;
                    result->message = error->message;
                    return;
                }
                result->answered = true;
                AdLayoutStore::storeAdSplashAnswer(*answer);
            },
            std::move(owner));
        return result;
    }

    /** Waits, without running the loop, until a worker has posted its outcome. */
    static void waitUntilPosted()
    {
        // Only polls, so the posted outcome stays queued for the test to inspect or drop.
        e2d_test::eventually([] { return ShellRunLoop::getInstance()->pendingCount() != 0; });
    }

    bool waitFor(const std::shared_ptr<Result>& result)
    {
        // True once the handler has run; false if the environment gives up first.
        return env.runUntil([&] { return result->calls > 0; });
    }

    ShellTestEnvironment env;
    LocalHttpServer server;
};

// Each query is answered before the next is asked, so the three request lines arrive in a fixed
// order.
TEST_F(RemoteConfigTest, RequestLinesOfTheThreeValues)
{
    server.setReply(LocalHttpServer::answer(200, "{}"));
    auto info = VelmorUserInfo::velmorUserInfo();
    int answers = 0;
    const RemoteHandler count = [&](const RemoteAnswer* answer, const RemoteError* error) {
        EXPECT_NE(answer, nullptr);
        EXPECT_EQ(error, nullptr);
        ++answers;
    };
    info->confirmWhichNewAppAvailableWithHandler(count);
    ASSERT_TRUE(env.runUntil([&] { return answers == 1; }));
    info->confirmWhichGenuineAdAvailableWithHandler(count);
    ASSERT_TRUE(env.runUntil([&] { return answers == 2; }));
    info->confirmWhichAdSplashWithHandler(count);
    ASSERT_TRUE(env.runUntil([&] { return answers == 3; }));
    EXPECT_EQ(server.requestLines(), (std::vector<std::string>{
                                         "GET /v1/value_of/QKV/POPNEW01 HTTP/1.1",
                                         "GET /v1/value_of/QKV/END01 HTTP/1.1",
                                         "GET /v1/value_of/QKV/SPL01 HTTP/1.1",
                                     }));
}

// An empty object still counts as an answer: every text key is stored as "(null)" and every number
// key as 0.
TEST_F(RemoteConfigTest, AnEmptyObjectStoresNullTextsAndZeros)
{
    server.setReply(LocalHttpServer::answer(200, "{}"));
    auto result = askAdSplash();
    ASSERT_TRUE(waitFor(result));
    ASSERT_TRUE(result->answered);
    for (const char* key : {RemoteKeys::kStoreNewsType, RemoteKeys::kStoreAdSplashType,
                            RemoteKeys::kStoreAdSplashTypeRank, RemoteKeys::kStoreBannerType,
                            RemoteKeys::kStoreAdRectangleType, RemoteKeys::kStoreAdRectangleTypeEnd,
                            RemoteKeys::kStoreAttributionFlag})
        EXPECT_EQ(UserDefaultAccess::getString(key, "unset"), "(null)") << key;
    for (const char* key : {RemoteKeys::kStoreAdSplashFrequency, RemoteKeys::kStoreIncentiveRateA,
                            RemoteKeys::kStoreIncentiveRateU, RemoteKeys::kStoreIncentiveRateM,
                            RemoteKeys::kStoreVideoFrequency})
        EXPECT_EQ(UserDefaultAccess::getInt(key, -1), 0) << key;
}

// The reading rules apply: 2 → "2", null → "(null)", true → "1", and 2.9 truncates to 2.
TEST_F(RemoteConfigTest, AGoodAnswerIsStoredByTheReadingRules)
{
    server.setReply(LocalHttpServer::answer(200, R"({"newsType":2,"splashType":"N","splashTypeRank":"G",)"
                               R"("splashFrequency":"3","bannerType":"S","rectangleType":"N",)"
                               R"("rectangleTypeEnd":null,"attribution":true,)"
                               R"("incentiveRateA":1,"incentiveRateU":2.9,"incentiveRateM":0,)"
                               R"("videoFrequency":4})"));
    auto result = askAdSplash();
    ASSERT_TRUE(waitFor(result));
    ASSERT_TRUE(result->answered);
    EXPECT_EQ(UserDefaultAccess::getString(RemoteKeys::kStoreNewsType, ""), "2");
    EXPECT_EQ(UserDefaultAccess::getString(RemoteKeys::kStoreAdSplashType, ""), "N");
    EXPECT_EQ(UserDefaultAccess::getInt(RemoteKeys::kStoreAdSplashFrequency, 0), 3);
    EXPECT_EQ(UserDefaultAccess::getString(RemoteKeys::kStoreAdRectangleTypeEnd, ""), "(null)");
    EXPECT_EQ(UserDefaultAccess::getString(RemoteKeys::kStoreAttributionFlag, ""), "1");
    EXPECT_EQ(UserDefaultAccess::getInt(RemoteKeys::kStoreIncentiveRateU, 0), 2);
    EXPECT_EQ(UserDefaultAccess::getInt(RemoteKeys::kStoreVideoFrequency, 0), 4);
}

TEST_F(RemoteConfigTest, AnAnswersControlCharactersBreakNeitherTheStoreNorTheLog)
{
    // A terminal escape and a line that would pass for one of the engine's own.
    server.setReply(LocalHttpServer::answer(
        200, R"({"splashType":"\u001b[2J\ne2d: forged","splashFrequency":1})"));
    auto result = askAdSplash();
    ASSERT_TRUE(waitFor(result));
    ASSERT_TRUE(result->answered);
    // The store keeps what XML holds (the line feed), U+FFFD for what it cannot (the escape).
    EXPECT_EQ(UserDefaultAccess::getString(RemoteKeys::kStoreAdSplashType, ""),
              "\xEF\xBF\xBD[2J\ne2d: forged");
    // Flushing writes the store to disk, so storeBytes sees what the answer left there.
    e2d::UserDefault::getInstance()->flush();
    const std::string stored = storeBytes(env.data());
    // Neither the raw escape nor its XML character reference may appear in the file.
    EXPECT_EQ(stored.find('\x1B'), std::string::npos);
    EXPECT_EQ(stored.find("&#27;"), std::string::npos);

    // The value logged: one line, the line feed written as "\n".
    LogLines log;
    // Showing an interstitial logs the stored splashType, which shows how the value is written to
    // the log.
    InterstitialAdManager::showInterstitialAdWithCount(0);
    ASSERT_EQ(log.countContaining("splashType:"), 1) << log.joined();
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(log.countContaining("splashType:\xEF\xBF\xBD[2J\\ne2d: forged"), 1) << log.joined();
}

TEST_F(RemoteConfigTest, HostileAnswersStoreNothingAndLogOneLineEach)
{
    // A first answer fills the store; no hostile answer may change a byte of it.
    server.setReply(LocalHttpServer::answer(200, R"({"splashType":"N","incentiveRateA":5,"videoFrequency":2})"));
    auto first = askAdSplash();
    ASSERT_TRUE(waitFor(first));
    e2d::UserDefault::getInstance()->flush();
    // The baseline each hostile case is compared against, byte for byte.
    const std::string stored = storeBytes(env.data());
    ASSERT_FALSE(stored.empty());

    // A 70 KiB body ends like a transport failure: a log line and no handler call.
    std::string large = R"({"splashType":")" + std::string(70 * 1024, 'x') + "\"}";
    std::string nested = std::string(10000, '[') + std::string(10000, ']');
    // The 20 ms trickle makes this reply take the 1.2 s mentioned below, longer than its 400 ms
    // time-out.
    Reply trickle = LocalHttpServer::answer(200, R"({"splashType":"G","padding":"0123456789012345678901234567890123"})");
    trickle.trickleMs = 20;
    Reply silent;
    silent.neverAnswer = true;
    Reply cut = LocalHttpServer::answer(200, R"({"splashType":"G","incentiveRateA":9,"videoFrequency":9})");
    cut.closeMidBody = true;
    // A 301 pointing elsewhere ends in the remote error, and the store is unchanged.
    Reply redirect = LocalHttpServer::answer(301, "");
    redirect.location = "http://127.0.0.1:1/elsewhere";

    struct Case
    {
        const char* name;
        Reply reply;
        bool handlerGetsError; // the "remote" error; otherwise a transport failure (silence)
        long totalTimeoutMs;   // 0: the hang guard
    };
    // The time-outs are short against servers that take 1.2 s (the trickle) or forever, so the
    // request times out however slow the machine is.
    const Case cases[] = {
        {"500 with JSON", LocalHttpServer::answer(500, R"({"splashType":"G"})"), true, 0},
        {"301", redirect, true, 0},
        {"not json", LocalHttpServer::answer(200, "not json"), true, 0},
        {"array", LocalHttpServer::answer(200, "[1,2]"), true, 0},
        {"array field", LocalHttpServer::answer(200, R"({"splashFrequency":[1]})"), true, 0},
        {"object field", LocalHttpServer::answer(200, R"({"bannerType":{}})"), true, 0},
        {"2^40", LocalHttpServer::answer(200, R"({"splashFrequency":1099511627776})"), true, 0},
        {"invalid UTF-8", LocalHttpServer::answer(200, "{\"splashType\":\"\xFF\xFE\"}"), true, 0},
        {"10000 nested arrays", LocalHttpServer::answer(200, nested), true, 0},
        {"70 KiB", LocalHttpServer::answer(200, large), false, 0},
        {"trickle past the time-out", trickle, false, 400},
        {"accept and wait", silent, false, 400},
        {"close mid-body", cut, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A zero in the table means the hang-guard limit; otherwise the case's short time-out
        // applies.
        ShellSettings::get().limits.totalTimeoutMs =
            c.totalTimeoutMs > 0 ? c.totalTimeoutMs : e2d_test::kHangGuardMs;
        server.setReply(c.reply);
        LogLines log;
        const int startedBefore = RemoteConfig::getInstance()->getWorkersStarted();
        auto result = askAdSplash();
        // The first nine cases reach the handler as a remote-domain error. The rest only log, and
        // the handler never runs.
        if (c.handlerGetsError)
        {
            ASSERT_TRUE(waitFor(result));
            EXPECT_EQ(result->domain, RemoteKeys::kDomainRemote);
            EXPECT_FALSE(result->answered);
        }
        else
        {
            ASSERT_TRUE(env.runUntil([&] { return log.countContaining("remote configuration") > 0; }));
            // Nothing more is coming for this query: one transfer, never tried again. (Counted
            // as started, not as still held: the previous case's worker may hand its answer
            // over a moment before it marks itself finished, and is then not yet joined.)
            EXPECT_EQ(RemoteConfig::getInstance()->getWorkersStarted(), startedBefore + 1);
            // 50 ms more of the loop would let through any late or repeated delivery.
            env.runUntil([] { return false; }, 50);
            EXPECT_EQ(result->calls, 0);
        }
        // Exactly one log line names the host, whatever went wrong.
        EXPECT_EQ(log.countContaining("remote configuration: " + server.hostOption()), 1)
            << log.joined();
        // The answer's bytes never reach the log.
        EXPECT_EQ(log.countContaining("xxxxxxxx"), 0);
        e2d::UserDefault::getInstance()->flush();
        // Every case must leave the store byte-identical to the baseline.
        EXPECT_EQ(storeBytes(env.data()), stored);
    }
}

// With an empty host or an unusable one, no worker starts and no connection is made. The handler
// runs before askAdSplash returns, on the caller's thread, with the "local" error. Reachability
// then reads as unreachable.
TEST_F(RemoteConfigTest, WithoutAHostTheHandlerRunsAtOnceAndNothingGoesOut)
{
    for (const char* option : {"", "bad host:99999"})
    {
        SCOPED_TRACE(option);
        ShellSettings::get().setConfigHost(option);
        const int started = RemoteConfig::getInstance()->getWorkersStarted();
        auto result = askAdSplash();
        // Synchronously, on the caller, before any run-loop turn.
        ASSERT_EQ(result->calls, 1);
        EXPECT_EQ(result->thread, std::this_thread::get_id());
        EXPECT_EQ(result->domain, "local");
        EXPECT_EQ(result->message, "APIにアクセスできません。");
        EXPECT_EQ(RemoteConfig::getInstance()->getWorkersStarted(), started);
    }
    EXPECT_FALSE(VelmorUserInfo::velmorUserInfo()->velmorFmsReachability().isReachable());
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(RemoteConfigTest, WithoutAUsableTransferLibraryTheHandlerGetsTheLocalErrorAtOnce)
{
    // libcurl again at the end, whatever fails.
    struct Restore
    {
        // Restores the default library even when an assertion ends the test early.
        ~Restore() { RemoteConfig::getInstance()->useTransferLibraryForTesting(nullptr); }
    } restore;
    const struct
    {
        const char* library;
        const char* reason;
    } cases[] = {
        {"libvelmor-no-such-transfer.so.0", "libvelmor-no-such-transfer.so.0: cannot open"},
        {"libc.so.6", "libc.so.6 has no curl_global_init"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.library);
        RemoteConfig::getInstance()->useTransferLibraryForTesting(c.library);
        const int started = RemoteConfig::getInstance()->getWorkersStarted();
        LogLines log;
        auto result = askAdSplash();
        // Synchronously, on the caller, as without a host.
        ASSERT_EQ(result->calls, 1) << log.joined();
        EXPECT_EQ(result->thread, std::this_thread::get_id());
        EXPECT_EQ(result->domain, "local");
        EXPECT_EQ(result->message, "APIにアクセスできません。");
        EXPECT_FALSE(result->answered);
        EXPECT_EQ(RemoteConfig::getInstance()->getWorkersStarted(), started);
        EXPECT_EQ(log.countContaining("remote configuration: no transfer could be set up ("), 1)
            << log.joined();
        EXPECT_EQ(log.countContaining(c.reason), 1) << log.joined();
        // A turn of due work shows nothing else was posted for this query.
        env.runDue();
        EXPECT_EQ(result->calls, 1) << "nothing more comes";
    }
    EXPECT_EQ(server.connectionCount(), 0);

    // With libcurl the same query goes out and is answered.
    RemoteConfig::getInstance()->useTransferLibraryForTesting(nullptr);
    server.setReply(LocalHttpServer::answer(200, R"({"splashType":"N"})"));
    auto result = askAdSplash();
    ASSERT_TRUE(waitFor(result));
    EXPECT_TRUE(result->answered);
    EXPECT_EQ(server.requestLines().size(), 1u);
}

TEST_F(RemoteConfigTest, OverlappingQueriesAreEachDeliveredOnceOnTheFrameThread)
{
    // Held until all three are asked, however long the asking takes.
    Reply held = LocalHttpServer::answer(200, R"({"splashType":"I"})");
    // Holding the reply keeps all three workers alive at once, which is why the worker count is 3.
    held.held = true;
    server.setReply(held);
    std::vector<std::shared_ptr<Result>> results = {askAdSplash(), askAdSplash(), askAdSplash()};
    EXPECT_EQ(RemoteConfig::getInstance()->getWorkerCount(), 3u);
    server.releaseHeld();
    ASSERT_TRUE(env.runUntil([&] {
        for (const auto& result : results)
        {
            if (result->calls == 0)
                return false;
        }
        return true;
    }));
    // The extra 50 ms would catch a second delivery to any of the three handlers.
    env.runUntil([] { return false; }, 50);
    for (const auto& result : results)
    {
        EXPECT_EQ(result->calls, 1);
        EXPECT_TRUE(result->answered);
        EXPECT_EQ(result->thread, std::this_thread::get_id());
    }
    EXPECT_EQ(server.requestLines().size(), 3u);
}

// The owner is gone before the 100 ms-delayed answer arrives. The outcome is still posted, but its
// turn drops it without calling the handler.
TEST_F(RemoteConfigTest, AGoneOwnersHandlerIsDropped)
{
    Reply slow = LocalHttpServer::answer(200, R"({"splashType":"I"})");
    slow.delayMs = 100;
    server.setReply(slow);
    auto owner = std::make_unique<RunLoopOwner>();
    auto result = askAdSplash(owner->token());
    owner.reset();
    // The answer arrives and is posted; its turn drops it.
    waitUntilPosted();
    ASSERT_EQ(ShellRunLoop::getInstance()->pendingCount(), 1u);
    env.runDue();
    EXPECT_EQ(ShellRunLoop::getInstance()->pendingCount(), 0u);
    EXPECT_EQ(result->calls, 0);
    EXPECT_EQ(server.requestLines().size(), 1u);
}

// Shutdown must abort the transfer in progress, leave no workers, and let no handler run
// afterwards.
TEST_F(RemoteConfigTest, ShutdownDuringASlowRequestAbortsItAndNoHandlerRunsLater)
{
    // A request that would wait an hour: a shutdown that waited for it would hang the test until
    // CTest stops it.
    ShellSettings::get().limits.totalTimeoutMs = 3600L * 1000;
    Reply silent;
    silent.neverAnswer = true;
    server.setReply(silent);
    auto result = askAdSplash();
    ASSERT_TRUE(env.runUntil([&] { return server.requestLines().size() == 1; }));
    RemoteConfig::getInstance()->shutdown();
    EXPECT_EQ(RemoteConfig::getInstance()->getWorkerCount(), 0u);
    env.runUntil([] { return false; }, 100);
    EXPECT_EQ(result->calls, 0);
}

// The outcome is already queued when shutdown runs, and the next turn must still not deliver it.
TEST_F(RemoteConfigTest, AnAnswerPostedBeforeShutdownIsNotDeliveredAfterIt)
{
    server.setReply(LocalHttpServer::answer(200, R"({"splashType":"I"})"));
    auto result = askAdSplash();
    // The answer waits in the run loop, not yet run.
    waitUntilPosted();
    ASSERT_EQ(ShellRunLoop::getInstance()->pendingCount(), 1u);
    RemoteConfig::getInstance()->shutdown();
    env.runDue();
    EXPECT_EQ(result->calls, 0);
}

// A TLS server replaces the plain one as the configuration host, with loopback TLS on. The base
// SetUp is not called, so the plain server stays up but is not used unless a test points at it.
class RemoteConfigTlsTest : public RemoteConfigTest
{
protected:
    RemoteConfigTlsTest() : tlsServer(true) {}
    void SetUp() override
    {
        ASSERT_TRUE(tlsServer.isListening());
        ASSERT_FALSE(tlsServer.certificateFile().empty());
        ShellSettings& settings = ShellSettings::get();
        settings.setConfigHost(tlsServer.hostOption());
        settings.loopbackTls = true;
        tlsServer.setReply(LocalHttpServer::answer(200, R"({"splashType":"G"})"));
    }

    LocalHttpServer tlsServer;
};

// Without the certificate trusted, the connection fails before any request line reaches the
// server. The handler never runs, and the key stays unset.
TEST_F(RemoteConfigTlsTest, ASelfSignedCertificateIsRefused)
{
    LogLines log;
    auto result = askAdSplash();
    ASSERT_TRUE(env.runUntil([&] { return log.countContaining("remote configuration") > 0; }));
    EXPECT_EQ(result->calls, 0);
    EXPECT_TRUE(tlsServer.requestLines().empty());
    EXPECT_EQ(UserDefaultAccess::getString(RemoteKeys::kStoreAdSplashType, "unset"), "unset");
}

// Naming the server's own certificate as the CA file makes the same request succeed and store "G".
TEST_F(RemoteConfigTlsTest, TheSameServerTrustedAsTheCAAnswers)
{
    ShellSettings::get().caFile = tlsServer.certificateFile();
    auto result = askAdSplash();
    ASSERT_TRUE(waitFor(result));
    EXPECT_TRUE(result->answered);
    EXPECT_EQ(UserDefaultAccess::getString(RemoteKeys::kStoreAdSplashType, ""), "G");
    EXPECT_EQ(tlsServer.requestLines(),
              (std::vector<std::string>{"GET /v1/value_of/QKV/SPL01 HTTP/1.1"}));
}

// Loopback TLS stays on while the host points at the plain server. The request then gets no answer
// within 300 ms, and the handler is not called.
TEST_F(RemoteConfigTlsTest, PlainHttpIsNotAskedOfAHostThatNeedsTls)
{
    // The plain server on a TLS-only client: the request fails without an answer.
    ShellSettings::get().setConfigHost(server.hostOption());
    ShellSettings::get().limits.totalTimeoutMs = 300;
    server.setReply(LocalHttpServer::answer(200, R"({"splashType":"N"})"));
    LogLines log;
    auto result = askAdSplash();
    ASSERT_TRUE(env.runUntil([&] { return log.countContaining("remote configuration") > 0; }));
    EXPECT_EQ(result->calls, 0);
}

} // namespace
