/*
 * The title scene. init lays out the margins, a start button centred in the window, the title and
 * a blinking tap prompt. Entering tells the shell the title scene is showing; once the transition
 * finishes, the title music starts and a notice may show. Tapping start plays a sound and adds the
 * title menu from ScreenLinks on top. Destroying the scene asks StoryScenes to forget unused
 * pictures.
 */
#include "screens/TitleLayer.h"

#include "scene/actions/ActionInterval.h"
#include "foundation/base/StringFormat.h"
#include "scene/events/EventDispatcher.h"
#include "director/Director.h"
#include "scene/Menu.h"
#include "scene/Sprite.h"
#include "screens/AlertLayerEx.h"
#include "screens/BackMarginLayer.h"
#include "screens/CommonHelper.h"
#include "screens/MenuItemSpriteFrame.h"
#include "screens/ScreenLinks.h"
#include "story/NativeBridge.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "story/StoryScenes.h"

const char* const TitleLayer::kNoticeText = "追加了好感度\n上升时的心型效果！\n \n在设定画面可以变更。";

TitleLayer* TitleLayer::createScene()
{
    // TitleLayer is itself a Scene, so the scene is the layer made by create.
    return create();
}

TitleLayer::~TitleLayer()
{
    // Runs on destruction rather than on exit, so pictures stay in use for as long as the scene is
    // alive.
    StoryScenes::forgetUnusedPictures();
}

bool TitleLayer::init()
{
    if (!e2d::Scene::init())
        return false;
    _visibleSize = e2d::Director::getInstance()->getWinSize();
    // The centre is taken from the window size at init, and the start menu is placed there.
    _centre = e2d::Vec2(_visibleSize.width * 0.5f, _visibleSize.height * 0.5f);

    if (BackMarginLayer* margins = BackMarginLayer::create())
    {
        margins->setPosition(e2d::Vec2::ZERO);
        addChild(margins, kTagMargins, kTagMargins);
    }
    MenuItemSpriteFrame* start = MenuItemSpriteFrame::createWithTwoFrames(
        "title_back.png", "title_back.png", [this](e2d::Ref* sender) { startTouched(sender); });
    if (start)
    {
        start->setTag(kTagStartButton);
        if (e2d::Menu* menu = e2d::Menu::create(start, nullptr))
        {
            menu->setPosition(_centre);
            addChild(menu, kTagMenu, kTagMenu);
        }
    }
    if (e2d::Sprite* title = CommonHelper::createSpriteByName("title_title.png"))
    {
        // Heights are fractions of the window: in a 320 × 568 window the title sits at y 187.44
        // and the prompt at y 85.2.
        title->setPosition(_visibleSize.width * 0.5f, _visibleSize.height * 0.33f);
        addChild(title, kTagTitle, kTagTitle);
    }
    if (e2d::Sprite* sign = CommonHelper::createSpriteByName("title_taptostart.png"))
    {
        sign->setPosition(_visibleSize.width * 0.5f, _visibleSize.height * 0.15f);
        // One blink cycle lasts twice kBlinkSeconds, a fade in followed by a fade out, repeated
        // forever.
        sign->runAction(e2d::RepeatForever::create(e2d::Sequence::createWithTwoActions(
            e2d::FadeIn::create(kBlinkSeconds), e2d::FadeOut::create(kBlinkSeconds))));
        addChild(sign, kTagSign, kTagSign);
    }
    return true;
}

std::string TitleLayer::getDescription() const
{
    return e2d::StringUtils::format("<TitleLayer | Tag = %d>", getTag());
}

void TitleLayer::onEnter()
{
    e2d::Scene::onEnter();
    NativeBridge::setScene(NativeBridge::kSceneTitle);
}

void TitleLayer::onEnterTransitionDidFinish()
{
    e2d::Scene::onEnterTransitionDidFinish();
    // Music and the notice start only after the transition has finished, not in onEnter.
    SoundManager::getInstance()->playBackgroundMusic("BGM_1.mp3", true);
    showNoticeOnce();
}

void TitleLayer::onExit()
{
    // Listeners that target this scene are removed before the base exit runs.
    _eventDispatcher->removeEventListenersForTarget(this, false);
    e2d::Scene::onExit();
}

void TitleLayer::showNoticeOnce()
{
    // Whether the notice shows is read from the save on every call; closing it calls
    // setClearPopUp(true) through noticeClosed.
    if (!SaveDataManager::shouldShowClearPopUp())
        return;
    AlertLayerEx::showOnce(this, kTagNotice, kNoticeText, this, "main_btn_close.png",
                           E2D_MENU_SELECTOR(TitleLayer::noticeClosed));
}

void TitleLayer::startTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playEffect("SE_Enter2.mp3", false, 1.0f, 0.0f, 1.0f);
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    // Each tap adds another title menu at kTagTitleMenu if one can be made; an empty link adds
    // nothing.
    if (e2d::Node* menu = ScreenLinks::createTitleMenu())
        addChild(menu, kTagTitleMenu, kTagTitleMenu);
}

void TitleLayer::noticeClosed(e2d::Ref*)
{
    // The only effect of closing the notice is this save flag.
    SaveDataManager::setClearPopUp(true);
}
