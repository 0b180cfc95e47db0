/*
 * Network I's interstitial glue keeps a delegate and a spot in file globals, made together on the
 * first init only. The delegate turns load, show and failure outcomes into log lines, mapping
 * failure codes to fixed reason texts. Dismissal does nothing, so the spot lives until
 * forgetForTesting.
 */
#include "services/InterstitialNetworkIHelper.h"

#include <memory>

#include "foundation/base/Log.h"
#include "services/PlaceholderInterstitial.h"

namespace {

std::unique_ptr<InterstitialNetworkIDelegate> g_delegate;
std::unique_ptr<PlaceholderInterstitial> g_spot;

} // namespace

std::string InterstitialNetworkIDelegate::failureText(int failure, int spotStatus)
{
    const char* reason;
    // Codes 2 and 5 share one text. Any value outside 0 to 7, negatives included, takes the
    // default text.
    switch (failure)
    {
    case 0: reason = "パラメーターエラー"; break;
    case 1: reason = "権限エラー"; break;
    case 2:
    case 5: reason = "不明エラー"; break;
    case 3: reason = "ネットワーク未接続"; break;
    case 4: reason = "ネットワークエラー"; break;
    case 6: reason = "広告表示準備未完了"; break;
    case 7: reason = "広告切れ"; break;
    default: reason = "その他エラー"; break;
    }
    std::string text = std::string("interstitial I: ") + reason;
    // The suffix test flips with the failure: failure 0 needs status 1, and any other failure
    // needs status 0. So failureText(7, 0), as logged by a failed load, carries the suffix, while
    // failureText(0, 0) does not.
    if ((failure == 0 && spotStatus == 1) || (failure != 0 && spotStatus == 0))
        text += "：次の広告が準備済み";
    return text;
}

void InterstitialNetworkIDelegate::spotReady()
{
    e2d::log("interstitial I: ready");
}

void InterstitialNetworkIDelegate::spotNotReady()
{
    e2d::log("interstitial I: not ready");
}

void InterstitialNetworkIDelegate::spotClicked()
{
    e2d::log("interstitial I: clicked");
}

void InterstitialNetworkIDelegate::spotClosed()
{
    e2d::log("interstitial I: closed");
}

void InterstitialNetworkIDelegate::spotFailed(int failure, int spotStatus)
{
    e2d::log("%s", failureText(failure, spotStatus).c_str());
}

void InterstitialNetworkIHelper::initInterstitial()
{
    // The guard is on the delegate, so a later init does nothing even when the first load failed.
    // The load is never retried.
    if (g_delegate)
        return;
    g_delegate.reset(new InterstitialNetworkIDelegate());
    // Publisher, media and spot ids go to the client, portrait, then the spot starts.
    g_spot.reset(new PlaceholderInterstitial("I"));
    // A failed load reports failure 7 with status 0.
    if (g_spot->load())
        g_delegate->spotReady();
    else
        g_delegate->spotFailed(7, 0);
}

void InterstitialNetworkIHelper::showInterstitialView()
{
    if (!g_spot)
        return;
    // An unloaded spot reports failure 6. The delegate exists here because it is made together
    // with the spot and cleared together with it.
    if (!g_spot->isLoaded())
    {
        g_delegate->spotFailed(6, 0);
        return;
    }
    // A refused show, for example with no root or a sheet already up, logs "not ready".
    if (!g_spot->show([] {
            if (g_delegate)
                g_delegate->spotClosed();
        }))
        g_delegate->spotNotReady();
}

void InterstitialNetworkIHelper::dismissInterstitialView() {}

bool InterstitialNetworkIHelper::isStarted()
{
    return g_delegate != nullptr;
}

void InterstitialNetworkIHelper::forgetForTesting()
{
    g_spot.reset();
    g_delegate.reset();
}
