/*
 * Tests how the root view controller handles the remote configuration answers served by the
 * fixture's local HTTP server. Each test sets the answers with answer() before
 * makeControllerWithAnswers(), then checks what the controller exposes and what the
 * UserDefaultAccess store holds. The store is shared across the cases of a test. confirmNewApp()
 * and confirmAdSplashType() ask again on a live controller, so tests snapshot
 * getRemoteReplyCount() first and wait with runUntil for it to grow. The cases cover the icon-ad
 * flag and pop-up, the genuine ad asked three seconds after launch, the stored layout and the
 * one-time start of ads, server and missing-host errors, and attribution records.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

#include "app/RootViewController.h"
#include "base/ShellRecords.h"
#include "services/IncentiveVideoAdManager.h"
#include "services/RectangleAdManager.h"
#include "services/RemoteConfig.h"
#include "services/RemoteKeys.h"
#include "services/RewardVideoNetworkAHelper.h"
#include "services/SocialManager.h"
#include "story/UserDefaultAccess.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "support/shell/ControllerFixture.h"

namespace {

using namespace e2d_test;
using Reply = LocalHttpServer::Reply;

// Carries every layout key, mixing strings and numbers, in the order storedLayout() reads them
// back, so the expected vector is this answer's values in that order.
const char* const kFullLayout = R"({"newsType": "2", "splashType": "I", "splashTypeRank": "G",
    "splashFrequency": 3, "bannerType": "N", "rectangleType": "N", "rectangleTypeEnd": "G",
    "attribution": "0", "incentiveRateA": 10, "incentiveRateU": 20, "incentiveRateM": 70,
    "videoFrequency": 2})";

/** Counts the store's replacements (each write renames a new file over it) while it lives. */
class StoreWrites
{
public:
    // The queue is non-blocking, so count() returns once the pending events are read instead of
    // waiting. Only IN_MOVED_TO is watched, so a rename into the folder is the one thing seen. The
    // EXPECTs let a failed watch be reported without stopping the test; count() then simply stays
    // at zero.
    explicit StoreWrites(const std::string& folder)
        : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(_fd, 0);
        EXPECT_GE(inotify_add_watch(_fd, folder.c_str(), IN_MOVED_TO), 0) << folder;
    }
    ~StoreWrites() { ::close(_fd); }

    int count()
    {
        // The buffer is aligned for inotify_event so the casts below are valid, and it is large
        // enough for several events per read.
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        // The loop ends when read returns 0 or -1; with IN_NONBLOCK an empty queue gives -1 rather
        // than blocking.
        while ((got = ::read(_fd, buffer, sizeof buffer)) > 0)
        {
            for (char* at = buffer; at < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Events with len 0 name no file. Renames onto any other name, such as a temporary
                // file, are ignored, so only replacements of the store count.
                if (event->len > 0 && std::string(event->name) == "UserDefaults.plist")
                    ++_count;
                // Each record is the fixed header followed by len bytes of padded name, so this
                // steps to the next event in the buffer.
                at += sizeof(inotify_event) + event->len;
            }
        }
        // Events are consumed as they are read and _count persists, so repeated calls keep a
        // running total.
        return _count;
    }

private:
    int _fd;
    int _count = 0;
};

class RemoteHandlersTest : public ControllerFixture
{
protected:
    /** Every shell key written from the answers, with what the store reads. */
    static std::vector<std::string> storedLayout()
    {
        using namespace RemoteKeys;
        // Seven string keys come first, then five integer keys. Absent keys read as "<missing>" or
        // -1, so an absent key is told apart from a stored "(null)" or 0.
        std::vector<std::string> values;
        for (const char* key : {kStoreNewsType, kStoreAdSplashType, kStoreAdSplashTypeRank,
                                kStoreBannerType, kStoreAdRectangleType,
                                kStoreAdRectangleTypeEnd, kStoreAttributionFlag})
            values.push_back(UserDefaultAccess::getString(key, "<missing>"));
        for (const char* key : {kStoreAdSplashFrequency, kStoreIncentiveRateA,
                                kStoreIncentiveRateU, kStoreIncentiveRateM, kStoreVideoFrequency})
            values.push_back(std::to_string(UserDefaultAccess::getInt(key, -1)));
        return values;
    }
};

// A present flg key sets the icon-ad flag even when it is "0" or null. Only "1", 1 or true also
// fill the pop-up, and only once the house ad is shown.
TEST_F(RemoteHandlersTest, AnyFlagSetsTheIconAdFlagAndOnlyAOneWithTheHouseAdKeepsThePopUp)
{
    const struct
    {
        const char* body;
        bool iconAd;
        bool popUp; // with the house ad enabled
    } cases[] = {
        {R"({"url1": "https://a.example/", "title1": "新作「A」"})", false, false},
        {R"({"flg": "0", "url1": "https://a.example/", "title1": "新作「A」"})", true, false},
        {R"({"flg": "1", "url1": "https://a.example/", "title1": "新作「A」"})", true, true},
        {R"({"flg": 1, "url1": "https://a.example/", "title1": "新作「A」"})", true, true},
        {R"({"flg": true, "url1": "https://a.example/", "title1": "新作「A」"})", true, true},
        {R"({"flg": null, "url1": "https://a.example/", "title1": "新作「A」"})", true, false},
    };
    // An empty splash answer keeps the layout out of the way, so only the new-app answer varies
    // between cases.
    answer(RemoteKeys::kAdSplash, "{}");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        answer(RemoteKeys::kNewApp, c.body);
        // The first controller has no house ad yet, so the pop-up stays empty in every case,
        // whatever the flag.
        RootViewController& root = makeControllerWithAnswers();
        EXPECT_EQ(root.getIsNeedToDisplay(), c.iconAd);
        EXPECT_EQ(root.getPopMessage(), "") << "no house ad: the pop-up keeps nothing";

        // With the house ad enabled, the same answer again.
        root.makeHouseAdView(e2d::Rect(0, 0, 320, 100));
        root.showHouseAd(true);
        // The count is taken before asking again, so runUntil waits for this reply and not one
        // that came earlier.
        const int replies = root.getRemoteReplyCount();
        root.confirmNewApp();
        ASSERT_TRUE(runUntil([&] { return root.getRemoteReplyCount() > replies; }));
        EXPECT_EQ(root.getIsNeedToDisplay(), c.iconAd);
        EXPECT_EQ(root.getPopAppUrl(), c.popUp ? "https://a.example/" : "");
        // The expected name is the text between the corner brackets of title1.
        EXPECT_EQ(root.getPopAppName(), c.popUp ? "A" : "");
        EXPECT_EQ(root.getPopMessage(), c.popUp ? "新作「A」" : "");
    }
}

// A flg of "1" stores the scheme with "://" appended and the url. "0" stores neither. A "1"
// without them stores "(null)", so the missing values are written as that text.
TEST_F(RemoteHandlersTest, TheGenuineAdAnswerIsAskedThreeSecondsLaterAndStoredOnlyForOne)
{
    const struct
    {
        const char* body;
        const char* scheme;
        const char* url;
    } cases[] = {
        {R"({"flg": "1", "scheme": "velmor2", "url": "https://promo.example/ad"})", "velmor2://",
         "https://promo.example/ad"},
        {R"({"flg": "0", "scheme": "velmor2", "url": "https://promo.example/ad"})", "<missing>",
         "<missing>"},
        {R"({"flg": "1"})", "(null)://", "(null)"},
    };
    answer(RemoteKeys::kNewApp, "{}");
    answer(RemoteKeys::kAdSplash, "{}");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        answer(RemoteKeys::kGenuineAd, c.body);
        RootViewController& root = makeControllerWithAnswers();
        // Requests are counted after launch, so a genuine-ad request made too early would show as
        // a larger count at 2.9 s.
        const std::size_t asked = server().requestLines().size();
        seconds(2.9);
        EXPECT_EQ(server().requestLines().size(), asked) << "not before 3 s";
        seconds(0.2);
        // Three replies are the new-app, splash and genuine-ad answers. The last request line is
        // the genuine-ad query.
        ASSERT_TRUE(runUntil([&] { return root.getRemoteReplyCount() >= 3; }));
        EXPECT_EQ(server().requestLines().back(), "GET /v1/value_of/QKV/END01 HTTP/1.1");
        EXPECT_EQ(UserDefaultAccess::getString(RemoteKeys::kStoreGenuineAdScheme, "<missing>"),
                  c.scheme);
        EXPECT_EQ(UserDefaultAccess::getString(RemoteKeys::kStoreGenuineAdUrl, "<missing>"),
                  c.url);
        // The store file is removed between restarts, so the next case's "<missing>" expectations
        // cannot be met by this case's values.
        data().restart();
        std::remove(data().storePath().c_str());
        data().restart();
    }
}

TEST_F(RemoteHandlersTest, TheLayoutIsStoredThenTheAdsAndVideosStartOnce)
{
    answer(RemoteKeys::kNewApp, R"({"flg": "1"})");
    answer(RemoteKeys::kAdSplash, kFullLayout);
    RootViewController& root = makeControllerWithAnswers();
    // The integers come back as stored, e.g. splashFrequency 3 and the rates 10, 20 and 70.
    EXPECT_EQ(storedLayout(), (std::vector<std::string>{"2", "I", "G", "N", "N", "G", "0", "3",
                                                         "10", "20", "70", "2"}));
    // The banner view is created hidden. The rectangle container and video network A start from
    // this first layout.
    ASSERT_NE(root.getBannerAdView(), nullptr);
    EXPECT_TRUE(root.getBannerAdView()->isHidden());
    EXPECT_NE(RectangleAdManager::getNormalContainer(), nullptr);
    EXPECT_TRUE(RewardVideoNetworkAHelper::isStarted());
    // Two frames let the banner client make its requests, which are kept to compare after the
    // second answer.
    frames(2);
    const std::vector<std::string> requests = root.getBannerRequests();
    EXPECT_FALSE(requests.empty());

    // A second, different answer: stored in one write of the store, and no banner client or
    // video network starts again.
    answer(RemoteKeys::kAdSplash, R"({"newsType": "3", "splashFrequency": 4, "bannerType": "N",
                                     "rectangleType": "N", "videoFrequency": 5})");
    const int replies = root.getRemoteReplyCount();
    // The log and the inotify watch start just before the second request, so they see only what
    // that answer causes.
    LogLines log;
    StoreWrites writes(data().dataFolder());
    root.confirmAdSplashType();
    ASSERT_TRUE(runUntil([&] { return root.getRemoteReplyCount() > replies; }));
    // The whole answer lands in a single rename of the store file, not one write per key.
    EXPECT_EQ(writes.count(), 1);
    // Keys absent from the second answer are overwritten with "(null)" or 0 rather than keeping
    // the first answer's values.
    EXPECT_EQ(storedLayout(), (std::vector<std::string>{"3", "(null)", "(null)", "N", "N",
                                                         "(null)", "(null)", "4", "0", "0", "0",
                                                         "5"}));
    frames(2);
    EXPECT_EQ(root.getBannerRequests(), requests);
    // No "video A" log line shows the video network was not started a second time.
    EXPECT_EQ(log.countContaining("video A"), 0) << log.joined();
}

TEST_F(RemoteHandlersTest, AnEmptyLayoutStoresNullAndZeroAndStartsNoRectangles)
{
    answer(RemoteKeys::kNewApp, "{}");
    answer(RemoteKeys::kAdSplash, "{}");
    RootViewController& root = makeControllerWithAnswers();
    // With no keys at all, every string is stored as "(null)" and every integer as 0, not left
    // absent.
    EXPECT_EQ(storedLayout(), (std::vector<std::string>{"(null)", "(null)", "(null)", "(null)",
                                                         "(null)", "(null)", "(null)", "0", "0",
                                                         "0", "0", "0"}));
    EXPECT_EQ(RectangleAdManager::getNormalContainer(), nullptr);
    ASSERT_NE(root.getBannerAdView(), nullptr) << "the banner container comes anyway";
    // The banner container is still made, and its only request is "iAd".
    EXPECT_EQ(root.getBannerRequests(), std::vector<std::string>{"iAd"});
}

// Only the literal "(null)" and the empty string start no rectangle container; any other text,
// even "X", loads one.
TEST_F(RemoteHandlersTest, RectanglesLoadOnlyForARealType)
{
    const struct
    {
        const char* type;
        bool loads;
    } cases[] = {{"N", true}, {"G", true}, {"(null)", false}, {"", false}, {"X", true}};
    answer(RemoteKeys::kNewApp, "{}");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The rectangle manager is static, so it is reset between cases; otherwise a container
        // from an earlier case would pass.
        RectangleAdManager::forgetForTesting();
        answer(RemoteKeys::kAdSplash, std::string(R"({"rectangleType": ")") + c.type + "\"}");
        makeControllerWithAnswers();
        EXPECT_EQ(RectangleAdManager::getNormalContainer() != nullptr, c.loads);
    }
}

TEST_F(RemoteHandlersTest, AnErrorStoresNothing)
{
    // Every request gets a 500 HTML page, so each answer fails.
    server().setReply(LocalHttpServer::answer(500, "<html>down</html>"));
    RootViewController& root = makeControllerWithAnswers();
    // The two replies counted at launch are both errors. Nothing is stored, the icon flag stays
    // off, and no banner is made.
    EXPECT_EQ(root.getRemoteReplyCount(), 2);
    EXPECT_FALSE(root.getIsNeedToDisplay());
    EXPECT_EQ(UserDefaultAccess::getString(RemoteKeys::kStoreNewsType, "<missing>"), "<missing>");
    EXPECT_EQ(root.getBannerAdView(), nullptr) << "no layout: no banner in this run";
}

TEST_F(RemoteHandlersTest, WithoutAHostThreeLocalErrorsAndOnlyTheLaunchCountAndUserAreStored)
{
    // The worker count is taken before launch, so an unchanged count proves no request went out.
    const int workers = RemoteConfig::getInstance()->getWorkersStarted();
    RootViewController& root = makeController();
    // With no host configured, the first two requests fail locally at once. The delayed genuine-ad
    // request fails only after its three seconds.
    EXPECT_EQ(root.getRemoteReplyCount(), 2) << "the local errors come at once";
    seconds(3.1);
    EXPECT_EQ(root.getRemoteReplyCount(), 3);
    EXPECT_EQ(RemoteConfig::getInstance()->getWorkersStarted(), workers) << "nothing went out";
    // The raw store bytes are searched, so a key present even with an empty value would be caught.
    const std::string store = storeBytes(data());
    EXPECT_NE(store.find("<key>LaunchCount</key>"), std::string::npos) << store;
    EXPECT_NE(store.find("<key>user_info</key>"), std::string::npos) << store;
    // Only the launch count and user info are written. The loop checks that no remote-derived key
    // reached the file.
    EXPECT_EQ(UserDefaultAccess::getInt(RemoteKeys::kStoreLaunchCount, 0), 1);
    for (const char* key :
         {RemoteKeys::kStoreGenuineAdScheme, RemoteKeys::kStoreGenuineAdUrl,
          RemoteKeys::kStoreNewsType, RemoteKeys::kStoreAdSplashType,
          RemoteKeys::kStoreAdSplashTypeRank, RemoteKeys::kStoreAdSplashFrequency,
          RemoteKeys::kStoreBannerType, RemoteKeys::kStoreAdRectangleType,
          RemoteKeys::kStoreAdRectangleTypeEnd, RemoteKeys::kStoreAttributionFlag,
          RemoteKeys::kStoreIncentiveRateA, RemoteKeys::kStoreIncentiveRateU,
          RemoteKeys::kStoreIncentiveRateM, RemoteKeys::kStoreVideoFrequency,
          RemoteKeys::kStoreAdIndex})
        EXPECT_EQ(store.find(std::string("<key>") + key + "</key>"), std::string::npos) << key;
}

// A record is written only for the flag "1" with the internet probe reporting online. Offline logs
// a line instead, and "0" or "(null)" do nothing.
TEST_F(RemoteHandlersTest, TheAttributionIsRecordedOnlyWhenSwitchedOnAndOnline)
{
    const struct
    {
        const char* flag;
        bool online;
        int records;
        const char* line;
    } cases[] = {
        {"1", true, 1, "install attribution: recorded in attribution.jsonl; nothing is sent"},
        {"1", false, 0, "インターネット接続していません"},
        {"0", true, 0, nullptr},
        {"(null)", true, 0, nullptr},
    };
    answer(RemoteKeys::kNewApp, "{}");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.flag) + (c.online ? " online" : " offline"));
        // The records file is removed before each case, so the newline count is this launch's
        // records alone.
        std::remove(ShellRecords::pathOf("attribution.jsonl").c_str());
        answer(RemoteKeys::kAdSplash, std::string(R"({"attribution": ")") + c.flag + "\"}");
        // The probe captures c by reference. That is sound here because c outlives the controller
        // built in this iteration.
        SocialManager::setInternetProbe([&] { return c.online; });
        LogLines log;
        makeControllerWithAnswers();
        const std::string records = readFile(ShellRecords::pathOf("attribution.jsonl"));
        // Records are one per line, so the newline count is the record count.
        EXPECT_EQ(static_cast<int>(std::count(records.begin(), records.end(), '\n')), c.records);
        if (c.records == 1)
        {
            for (const char* field : {"\"dmid\":\"00000000000000000000000000000001\"",
                                      "\"cid\":\"50001\"", "\"pid\":\"1\"", "\"cpi\":\"1\"",
                                      "\"hash\":\"#dmid+uuid+iu+jb\""})
                EXPECT_NE(records.find(field), std::string::npos) << field << " in " << records;
        }
        // Cases with a line expect it logged exactly once in this launch.
        if (c.line != nullptr)
        {
            EXPECT_EQ(log.countContaining(c.line), 1) << log.joined();
        }
    }
}

} // namespace
