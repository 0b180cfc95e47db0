/*
 * Keeps one table of screen factories and opens screens through it. The table starts as
 * productLinks; install swaps in another, and restoreProductLinks puts the product table back.
 * Each create call runs its entry through open, which logs and returns null for an empty entry.
 * Every caller sees the same table, so an install holds until the next install or restore.
 */
#include "screens/ScreenLinks.h"

#include "foundation/base/Log.h"
#include "screens/AlbumLayer.h"
#include "screens/GameSettingLayer.h"
#include "screens/HelpLayer.h"
#include "screens/ItemLayer.h"
#include "screens/LoadingLayer.h"
#include "screens/MedjedSprite.h"
#include "screens/ProfileLayer.h"
#include "screens/StoreLayer.h"
#include "screens/TitleMenuLayer.h"

namespace {

ScreenLinks::Links& links()
{
    // Built on first use from productLinks, so the table is filled before any install or create
    // call reads it.
    static ScreenLinks::Links current = ScreenLinks::productLinks();
    return current;
}

/** The link's screen; an empty link makes none and says so. */
template <typename Link, typename... Args>
auto open(const Link& link, const char* screen, Args... args) -> decltype(link(args...))
{
    // The return type follows the link's own call: the mascot yields a Sprite pointer, the rest a
    // Node pointer, and the null here converts to either.
    if (!link)
    {
        e2d::log("ScreenLinks: no %s is linked; nothing is opened", screen);
        return nullptr;
    }
    return link(args...);
}

} // namespace

ScreenLinks::Links ScreenLinks::productLinks()
{
    // Each screen built elsewhere sets its own entry here when it is written.
    Links product;
    product.titleMenu = []() -> e2d::Node* { return TitleMenuLayer::create(); };
    product.loading = [](LoadingDelegate* delegate) -> e2d::Node* {
        return LoadingLayer::create(delegate);
    };
    product.mascot = [](const char* frameName, int mode) -> e2d::Sprite* {
        return MedjedSprite::create(frameName, mode);
    };
    product.settings = []() -> e2d::Node* { return GameSettingLayer::create(); };
    product.help = [](int closeSceneId) -> e2d::Node* {
        return HelpLayer::createWithScene(closeSceneId);
    };
    product.itemScreen = [](ItemDelegate* delegate) -> e2d::Node* {
        return ItemLayer::create(delegate);
    };
    product.storeQuery = [](e2d::Node* itemScreen) -> e2d::Node* {
        // A node that is not an ItemLayer gives no store screen rather than a failed cast.
        auto* item = dynamic_cast<ItemLayer*>(itemScreen);
        return item ? item->getStoreLayer() : nullptr;
    };
    product.profile = []() -> e2d::Node* { return ProfileLayer::create(); };
    product.album = []() -> e2d::Node* { return AlbumLayer::create(); };
    return product;
}

const ScreenLinks::Links& ScreenLinks::current()
{
    return links();
}

void ScreenLinks::install(const Links& replacement)
{
    // Copies the whole table: entries left empty in the replacement make their screens return null
    // with a log line.
    links() = replacement;
}

void ScreenLinks::restoreProductLinks()
{
    links() = productLinks();
}

e2d::Node* ScreenLinks::createTitleMenu()
{
    return open(links().titleMenu, "title menu");
}

e2d::Node* ScreenLinks::createLoading(LoadingDelegate* delegate)
{
    return open(links().loading, "loading screen", delegate);
}

e2d::Sprite* ScreenLinks::createMascot(const char* frameName, int mode)
{
    return open(links().mascot, "mascot", frameName, mode);
}

e2d::Node* ScreenLinks::createSettings()
{
    return open(links().settings, "settings screen");
}

e2d::Node* ScreenLinks::createHelp(int closeSceneId)
{
    return open(links().help, "help screen", closeSceneId);
}

e2d::Node* ScreenLinks::createItemScreen(ItemDelegate* delegate)
{
    return open(links().itemScreen, "item screen", delegate);
}

e2d::Node* ScreenLinks::getStoreScreen(e2d::Node* itemScreen)
{
    // A null item screen returns null before the query, without the empty-link log.
    if (!itemScreen)
        return nullptr;
    return open(links().storeQuery, "store query", itemScreen);
}

e2d::Node* ScreenLinks::createProfile()
{
    return open(links().profile, "profile screen");
}

e2d::Node* ScreenLinks::createAlbum()
{
    return open(links().album, "album");
}
