/*
 * Network N's glue keeps one shared interstitial, loaded on the first init, and a delegate that
 * logs a fixed line for each known load status and click type. A show is turned into a numeric
 * result code, and that code is logged whether or not a sheet appeared.
 */
#include "services/InterstitialNetworkNHelper.h"

#include <memory>

#include "foundation/base/Log.h"
#include "services/PlaceholderInterstitial.h"

namespace {

std::unique_ptr<InterstitialNetworkNDelegate> g_delegate;
std::unique_ptr<PlaceholderInterstitial> g_shared;

// The show's result codes of the client.
constexpr int kShowSuccess = 0;
// Also used when show itself refuses, for example when there is no root.
constexpr int kShowLoadIncomplete = 1;
constexpr int kShowAlready = 5;

} // namespace

void InterstitialNetworkNDelegate::loadStatus(int status)
{
    static const char* const kLines[] = {"interstitial N: loaded", "interstitial N: invalid answer",
                                         "interstitial N: request failed",
                                         "interstitial N: download failed"};
    // The bounds test keeps the table index within 0 to 3, and other values log nothing. Init only
    // ever passes 0 or 2.
    if (status >= 0 && status <= 3)
        e2d::log("%s", kLines[status]);
}

void InterstitialNetworkNDelegate::clicked(int clickType)
{
    if (clickType == 0)
        e2d::log("interstitial N: clicked through");
    else if (clickType == 1)
        e2d::log("interstitial N: closed");
}

void InterstitialNetworkNHelper::initInterstitial()
{
    if (g_delegate)
        return;
    g_delegate.reset(new InterstitialNetworkNDelegate());
    // Portrait only; loaded with the api key and the spot id.
    g_shared.reset(new PlaceholderInterstitial("N"));
    g_delegate->loadStatus(g_shared->load() ? 0 : 2);
}

void InterstitialNetworkNHelper::showInterstitialView()
{
    if (!g_shared)
        return;
    int result = kShowSuccess;
    // The tests run in this order: unloaded gives 1, already showing gives 5, and a refused show
    // gives 1. For example, a second call while the sheet is up logs "show result 5".
    if (!g_shared->isLoaded())
        result = kShowLoadIncomplete;
    else if (g_shared->isShowing())
        result = kShowAlready;
    else if (!g_shared->show([] {
                 // Closing is reported as click type 1, which logs "closed".
                 if (g_delegate)
                     g_delegate->clicked(1);
             }))
        result = kShowLoadIncomplete;
    e2d::log("interstitial N: show result %d", result);
}

void InterstitialNetworkNHelper::dismissInterstitialView()
{
    // The object and its loaded state are kept, so a later show needs no reload.
    if (g_shared)
        g_shared->dismiss();
}

bool InterstitialNetworkNHelper::isStarted()
{
    return g_delegate != nullptr;
}

void InterstitialNetworkNHelper::forgetForTesting()
{
    g_shared.reset();
    g_delegate.reset();
}
