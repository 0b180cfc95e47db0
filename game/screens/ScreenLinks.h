#pragma once

#include <functional>

namespace e2d {
class Node;
class Sprite;
} // namespace e2d

class ItemDelegate;
class LoadingDelegate;

/**
 * The screens that the story's own screens open but that are built elsewhere: the title menu,
 * the loading screen, the walking mascot, the settings, help, profile and album screens, the
 * item screen and the store screen inside it. Each is one link, a function that makes the screen; the screen's
 * own code names itself in `ScreenLinks.cpp`. A link that is empty makes nothing and logs one
 * line, so the caller adds nothing and goes on. Tests put doubles in and take them out again.
 * Main thread only.
 */
class ScreenLinks
{
public:
    /** The title menu, autoreleased, or null. */
    using TitleMenuLink = std::function<e2d::Node*()>;
    /** The loading screen telling the delegate when it is done. */
    using LoadingLink = std::function<e2d::Node*(LoadingDelegate* delegate)>;
    /** The mascot sprite of the frame walking in the mode. */
    using MascotLink = std::function<e2d::Sprite*(const char* frameName, int mode)>;
    /** The settings screen. */
    using SettingsLink = std::function<e2d::Node*()>;
    /** The help screen, reporting the screen id when it closes. */
    using HelpLink = std::function<e2d::Node*(int closeSceneId)>;
    /** The item screen telling the delegate when it closes. */
    using ItemLink = std::function<e2d::Node*(ItemDelegate* delegate)>;
    /** The store screen open inside the item screen, or null. */
    using StoreQueryLink = std::function<e2d::Node*(e2d::Node* itemScreen)>;
    /** The profile pages. */
    using ProfileLink = std::function<e2d::Node*()>;
    /** The album of stills. */
    using AlbumLink = std::function<e2d::Node*()>;

    struct Links
    {
        TitleMenuLink titleMenu;
        LoadingLink loading;
        MascotLink mascot;
        SettingsLink settings;
        HelpLink help;
        ItemLink itemScreen;
        StoreQueryLink storeQuery;
        ProfileLink profile;
        AlbumLink album;
    };

    /** The links the product is built with. */
    static Links productLinks();
    /** The links in use. */
    static const Links& current();
    /** Replaces the links in use (tests install doubles this way). */
    static void install(const Links& links);
    /** Back to the product's links. */
    static void restoreProductLinks();

    static e2d::Node* createTitleMenu();
    static e2d::Node* createLoading(LoadingDelegate* delegate);
    static e2d::Sprite* createMascot(const char* frameName, int mode);
    static e2d::Node* createSettings();
    static e2d::Node* createHelp(int closeSceneId);
    static e2d::Node* createItemScreen(ItemDelegate* delegate);
    /** Null for a null screen. */
    static e2d::Node* getStoreScreen(e2d::Node* itemScreen);
    static e2d::Node* createProfile();
    static e2d::Node* createAlbum();
};
