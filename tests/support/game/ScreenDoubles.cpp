/*
 * Stands in for every screen the product links to, and logs each opening as text in `opened`. The
 * constructor installs a set of ScreenLinks whose factories build named DoubleScreen layers and
 * append a line to `opened`. The destructor restores the product's links. useProductScreens swaps
 * product factories in where they exist, and count tallies openings by prefix. The lambdas capture
 * `this`, so a ScreenDoubles must outlive any use of the links it installed.
 */
#include "support/game/ScreenDoubles.h"

#include <new>

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/base/StringFormat.h"
#include "scene/Sprite.h"
#include "screens/CommonHelper.h"
#include "screens/ItemDelegate.h"
#include "screens/LoadingDelegate.h"
#include "screens/ScreenLinks.h"

namespace e2d_test {

DoubleScreen* DoubleScreen::create(const std::string& screen)
{
    // With nothrow, a failed allocation gives null; a failed init is deleted before autorelease,
    // so callers only ever get null or an autoreleased layer.
    auto* layer = new (std::nothrow) DoubleScreen();
    if (!layer || !layer->init())
    {
        delete layer;
        return nullptr;
    }
    layer->setName(screen);
    layer->autorelease();
    return layer;
}

std::string DoubleScreen::getDescription() const
{
    return e2d::StringUtils::format("<DoubleScreen %s | Tag = %d>", getName().c_str(), getTag());
}

void DoubleScreen::close()
{
    // The delegate is copied before the base close runs, so the member is not read after it.
    ItemDelegate* delegate = itemDelegate;
    ModalLayer::close();
    if (delegate)
        delegate->itemLayerClosed();
}

ScreenDoubles::ScreenDoubles()
{
    ScreenLinks::Links links;
    links.titleMenu = [this]() -> e2d::Node* {
        opened.push_back("title menu");
        return DoubleScreen::create("title menu");
    };
    links.loading = [this](LoadingDelegate* delegate) -> e2d::Node* {
        opened.push_back("loading");
        DoubleScreen* screen = DoubleScreen::create("loading");
        if (screen)
            screen->runAction(e2d::Sequence::createWithTwoActions(
                e2d::DelayTime::create(kLoadingSeconds), e2d::CallFunc::create([delegate]() {
                    if (delegate)
                        delegate->loadingCompleted();
                })));
        return screen;
    };
    links.mascot = [this](const char* frame, int mode) -> e2d::Sprite* {
        // A null frame is logged and loaded as an empty name; ("a.png", 1) logs "mascot a.png 1".
        opened.push_back(std::string("mascot ") + (frame ? frame : "") + " " +
                         std::to_string(mode));
        return CommonHelper::createSpriteByName(frame ? frame : "");
    };
    links.settings = [this]() -> e2d::Node* {
        opened.push_back("settings");
        return DoubleScreen::create("settings");
    };
    links.help = [this](int closeSceneId) -> e2d::Node* {
        opened.push_back("help " + std::to_string(closeSceneId));
        return DoubleScreen::create("help");
    };
    links.itemScreen = [this](ItemDelegate* delegate) -> e2d::Node* {
        opened.push_back("item screen");
        DoubleScreen* screen = DoubleScreen::create("item screen");
        if (screen)
            screen->itemDelegate = delegate;
        return screen;
    };
    // The only factory that logs nothing: it finds a "store" child of the given item screen, or
    // gives null for a null screen.
    links.storeQuery = [](e2d::Node* itemScreen) -> e2d::Node* {
        return itemScreen ? itemScreen->getChildByName("store") : nullptr;
    };
    links.profile = [this]() -> e2d::Node* {
        opened.push_back("profile");
        return DoubleScreen::create("profile");
    };
    links.album = [this]() -> e2d::Node* {
        opened.push_back("album");
        return DoubleScreen::create("album");
    };
    ScreenLinks::install(links);
}

ScreenDoubles::~ScreenDoubles()
{
    ScreenLinks::restoreProductLinks();
}

void ScreenDoubles::useProductScreens()
{
    ScreenLinks::Links links = ScreenLinks::current();
    const ScreenLinks::Links product = ScreenLinks::productLinks();
    // An empty product link leaves the double in place. profile and album are never passed through
    // take, so their doubles always stay.
    auto take = [](auto& link, const auto& productLink) {
        if (productLink)
            link = productLink;
    };
    take(links.titleMenu, product.titleMenu);
    take(links.loading, product.loading);
    take(links.mascot, product.mascot);
    take(links.settings, product.settings);
    take(links.help, product.help);
    take(links.itemScreen, product.itemScreen);
    take(links.storeQuery, product.storeQuery);
    ScreenLinks::install(links);
}

int ScreenDoubles::count(const std::string& prefix) const
{
    // An empty prefix counts every opening. An opening shorter than the prefix never matches;
    // "help" matches "help 4".
    int n = 0;
    for (const std::string& screen : opened)
        n += screen.compare(0, prefix.size(), prefix) == 0;
    return n;
}

} // namespace e2d_test
