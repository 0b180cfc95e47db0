/*
 * Manages two rectangle ad slots, normal and end, kept in file-level globals. Loading builds, for
 * each slot, a retained container spanning the overlay host's width at a fixed top and height.
 * When the stored type is N, G or I, it also makes a client whose placeholder view is centred in
 * the container if that network fills. Both slots start hidden. Showing depends on the flag and
 * the root's display switch, and also pauses or resumes network G's refresh. Release deletes the
 * clients but keeps the containers.
 */
#include "services/RectangleAdManager.h"

#include <memory>
#include <string>
#include <vector>

#include "base/ShellSettings.h"
#include "foundation/base/Log.h"
#include "overlay/OverlayHost.h"
#include "overlay/PlaceholderAdView.h"
#include "overlay/ShellRoot.h"
#include "services/RemoteKeys.h"
#include "story/UserDefaultAccess.h"

namespace {

constexpr float kPhoneTop = 50.0f;
constexpr float kHeight = 250.0f;
// The ad is centred in the container: a host width of 320 places it at x = 10.
constexpr float kAdWidth = 300.0f;

/** A network's rectangle client: its placeholder and, for network G, the refresh switch. */
struct RectangleClient
{
    std::string network;
    PlaceholderAdView* view = nullptr; // retained

    ~RectangleClient()
    {
        if (view != nullptr)
            view->release();
    }
    void setRefreshing(bool refreshing)
    {
        // Only network G's placeholder reacts to the refresh switch.
        if (network == "G" && view != nullptr)
            view->setPaused(!refreshing);
    }
};

struct Rectangle
{
    OverlayView* container = nullptr; // retained
    RectangleClient* client = nullptr;
};

Rectangle g_normal;
Rectangle g_end;
// Clients of an earlier load: no longer reachable from the manager, alive like their views.
std::vector<std::unique_ptr<RectangleClient>> g_forgotten;

void releaseClient(Rectangle& rectangle)
{
    // Only the client goes, releasing its view. The container stays, so getNormalContainer and
    // getEndContainer still return it.
    delete rectangle.client;
    rectangle.client = nullptr;
}

void build(Rectangle& rectangle, ShellRoot* root, const char* typeKey, const char* spot)
{
    OverlayHost* host = root->getOverlayHost();
    const float width = host->getFrame().size.width;
    if (rectangle.container != nullptr)
        rectangle.container->release();
    // The earlier client object is forgotten, not released.
    if (rectangle.client != nullptr)
        g_forgotten.emplace_back(rectangle.client);
    rectangle.client = nullptr;
    rectangle.container = OverlayView::create(e2d::Rect(0, kPhoneTop, width, kHeight));
    rectangle.container->retain();
    host->addSubview(rectangle.container);
    const std::string type = UserDefaultAccess::getString(typeKey, "(null)");
    // A missing key reads "(null)", which leaves the slot with a container and no client.
    if (type != "N" && type != "G" && type != "I")
        return;
    // The client is made even when the network does not fill, so getClientCount counts it.
    auto* client = new RectangleClient();
    client->network = type;
    rectangle.client = client;
    if (!ShellSettings::get().fill.fills(ShellSettings::ClientFill::Kind::Rectangle, type))
    {
        e2d::log("rectangle %s (%s): no ad", type.c_str(), spot);
        return;
    }
    client->view = PlaceholderAdView::create(
        type, spot, e2d::Rect((width - kAdWidth) * 0.5f, 0.0f, kAdWidth, kHeight));
    client->view->retain();
    rectangle.container->addSubview(client->view);
}

void show(Rectangle& rectangle, bool flag)
{
    if (rectangle.container == nullptr)
        return;
    ShellRoot* root = ShellRoot::current();
    // All three must hold. For example, a true flag with the root's display switch off keeps the
    // slot hidden and pauses network G.
    const bool visible = flag && root != nullptr && root->getIsNeedToDisplay();
    rectangle.container->setHidden(!visible);
    if (rectangle.client != nullptr)
        rectangle.client->setRefreshing(visible);
}

} // namespace

void RectangleAdManager::loadRectangleAd()
{
    ShellRoot* root = ShellRoot::current();
    // Without a root or a host, nothing is built and the existing slots stay as they were.
    if (root == nullptr || root->getOverlayHost() == nullptr)
    {
        e2d::log("shell: no root view for the rectangle ads");
        return;
    }
    build(g_normal, root, RemoteKeys::kStoreAdRectangleType, "rectangle");
    // Each slot is hidden right after it is built, so neither appears before a show call.
    showRectangleAd(false);
    build(g_end, root, RemoteKeys::kStoreAdRectangleTypeEnd, "rectangle end");
    showRectangleEndAd(false);
}

void RectangleAdManager::showRectangleAd(bool flag)
{
    show(g_normal, flag);
}

void RectangleAdManager::showRectangleEndAd(bool flag)
{
    show(g_end, flag);
}

void RectangleAdManager::releaseRectangleAd()
{
    releaseClient(g_normal);
    releaseClient(g_end);
}

OverlayView* RectangleAdManager::getNormalContainer()
{
    return g_normal.container;
}

OverlayView* RectangleAdManager::getEndContainer()
{
    return g_end.container;
}

int RectangleAdManager::getClientCount()
{
    // Counts clients whether or not they filled, giving 0 to 2.
    return (g_normal.client != nullptr ? 1 : 0) + (g_end.client != nullptr ? 1 : 0);
}

void RectangleAdManager::forgetForTesting()
{
    // Releases both clients and containers and drops the forgotten clients, so the manager returns
    // to its state before any load.
    for (Rectangle* rectangle : {&g_normal, &g_end})
    {
        releaseClient(*rectangle);
        if (rectangle->container != nullptr)
            rectangle->container->release();
        rectangle->container = nullptr;
    }
    g_forgotten.clear();
}
