#pragma once

/**
 * Names of the remote configuration: the three remote values, the fields their answers carry,
 * and the user-default keys under which the shell stores what the answers say. One list, so
 * that the query code, the answer checks and the handlers that store agree.
 */
namespace RemoteKeys {

// Remote values (the last segment of "/v1/value_of/<prefix>/<key>").
constexpr const char* kNewApp = "POPNEW01";
constexpr const char* kGenuineAd = "END01";
constexpr const char* kAdSplash = "SPL01";

// Answer fields.
constexpr const char* kFieldFlag = "flg";
constexpr const char* kFieldUrl1 = "url1";
constexpr const char* kFieldTitle1 = "title1";
constexpr const char* kFieldScheme = "scheme";
constexpr const char* kFieldUrl = "url";
constexpr const char* kFieldNewsType = "newsType";
constexpr const char* kFieldSplashType = "splashType";
constexpr const char* kFieldSplashTypeRank = "splashTypeRank";
constexpr const char* kFieldSplashFrequency = "splashFrequency";
constexpr const char* kFieldBannerType = "bannerType";
constexpr const char* kFieldRectangleType = "rectangleType";
constexpr const char* kFieldRectangleTypeEnd = "rectangleTypeEnd";
constexpr const char* kFieldAttribution = "attribution";
constexpr const char* kFieldIncentiveRateA = "incentiveRateA";
constexpr const char* kFieldIncentiveRateU = "incentiveRateU";
constexpr const char* kFieldIncentiveRateM = "incentiveRateM";
constexpr const char* kFieldVideoFrequency = "videoFrequency";

/** Every field a handler reads: these must be texts, numbers, booleans or null. */
constexpr const char* kKnownFields[] = {
    kFieldFlag,           kFieldUrl1,          kFieldTitle1,           kFieldScheme,
    kFieldUrl,            kFieldNewsType,      kFieldSplashType,       kFieldSplashTypeRank,
    kFieldSplashFrequency, kFieldBannerType,   kFieldRectangleType,    kFieldRectangleTypeEnd,
    kFieldAttribution,    kFieldIncentiveRateA, kFieldIncentiveRateU,  kFieldIncentiveRateM,
    kFieldVideoFrequency,
};

// User-default keys written from the answers.
constexpr const char* kStoreGenuineAdScheme = "genuineAdScheme";
constexpr const char* kStoreGenuineAdUrl = "genuineAdUrl";
constexpr const char* kStoreNewsType = "newsType";
constexpr const char* kStoreAdSplashType = "AdSplashType";
constexpr const char* kStoreAdSplashTypeRank = "AdSplashTypeRank";
constexpr const char* kStoreAdSplashFrequency = "AdSplashFrequency";
constexpr const char* kStoreBannerType = "bannerType";
constexpr const char* kStoreAdRectangleType = "AdRectangleType";
constexpr const char* kStoreAdRectangleTypeEnd = "AdRectangleTypeEnd";
constexpr const char* kStoreAttributionFlag = "AttributionFlag";
constexpr const char* kStoreIncentiveRateA = "IncentiveRateA";
constexpr const char* kStoreIncentiveRateU = "IncentiveRateU";
constexpr const char* kStoreIncentiveRateM = "IncentiveRateM";
constexpr const char* kStoreVideoFrequency = "videoFrequency";
constexpr const char* kStoreLaunchCount = "LaunchCount";
constexpr const char* kStoreAdIndex = "AdIndex";

// Error domains and the local error's text.
constexpr const char* kDomainLocal = "local";
constexpr const char* kDomainRemote = "remote";
constexpr const char* kLocalErrorMessage = "APIにアクセスできません。";

} // namespace RemoteKeys
