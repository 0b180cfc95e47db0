/*
 * Copies the ad-layout fields of a remote answer into the user defaults, texts through
 * plist::storedText and numbers as integers, so that they are flushed together in one batch.
 */
#include "services/AdLayoutStore.h"

#include "foundation/io/Plist.h"
#include "foundation/io/UserDefault.h"
#include "services/RemoteAnswer.h"
#include "services/RemoteKeys.h"

namespace AdLayoutStore {

void storeAdSplashAnswer(const RemoteAnswer& answer)
{
    using namespace RemoteKeys;
    e2d::UserDefault* store = e2d::UserDefault::getInstance();
    // The batch is opened before the first write so that every set below joins it.
    e2d::UserDefault::Batch batch;
    // Each lambda maps one store key to one answer field, so adding a field is one more call
    // placed before the commit.
    const auto text = [&](const char* key, const char* field) {
        store->setStringForKey(key, e2d::plist::storedText(answer.text(field)));
    };
    const auto number = [&](const char* key, const char* field) {
        store->setIntegerForKey(key, answer.number(field));
    };
    text(kStoreNewsType, kFieldNewsType);
    text(kStoreAdSplashType, kFieldSplashType);
    text(kStoreAdSplashTypeRank, kFieldSplashTypeRank);
    number(kStoreAdSplashFrequency, kFieldSplashFrequency);
    text(kStoreBannerType, kFieldBannerType);
    text(kStoreAdRectangleType, kFieldRectangleType);
    text(kStoreAdRectangleTypeEnd, kFieldRectangleTypeEnd);
    text(kStoreAttributionFlag, kFieldAttribution);
    number(kStoreIncentiveRateA, kFieldIncentiveRateA);
    number(kStoreIncentiveRateU, kFieldIncentiveRateU);
    number(kStoreIncentiveRateM, kFieldIncentiveRateM);
    number(kStoreVideoFrequency, kFieldVideoFrequency);
    batch.commit();
}

} // namespace AdLayoutStore
