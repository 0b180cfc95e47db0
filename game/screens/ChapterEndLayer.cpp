/*
 * Runs the screen shown between acts. init lays out the background, mascot, buttons, hearts
 * display and side margins. onEnter picks the native ad scene, reports the finished chapter and,
 * with no hearts left, offers a share. onEnterTransitionDidFinish starts the music, listens for
 * completed shares and, when one is due, asks for a review. Button actions open dialogs through
 * showDialog at tag 10, and the No or Close buttons restore the chapter-end scene through
 * alertClosed; the next story goes through StoryStart, and the title back button fades into a new
 * title scene.
 */
#include "screens/ChapterEndLayer.h"

#include "core/actions/ActionInstant.h"
#include "core/actions/ActionInterval.h"
#include "core/base/StringFormat.h"
#include "core/events/EventCustom.h"
#include "core/events/EventDispatcher.h"
#include "core/events/EventListenerCustom.h"
#include "core/frame/Director.h"
#include "scene/Menu.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/TransitionFade.h"
#include "screens/AlertLayerEx.h"
#include "screens/BackMarginLayer.h"
#include "screens/CommonHelper.h"
#include "screens/EnergyLayer.h"
#include "screens/MenuItemSpriteFrame.h"
#include "screens/ScreenLinks.h"
#include "screens/ScreenMetrics.h"
#include "screens/ShareText.h"
#include "screens/StoryStart.h"
#include "screens/TitleLayer.h"
#include "story/NativeBridge.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "story/StageLayer.h"
#include "story/TimersManager.h"

const char* const ChapterEndLayer::kNextStoryQuestion = "要前往下个故事吗？";
const char* const ChapterEndLayer::kShareOffer = "体力不足。\n要分享游戏，\n回复１颗心吗？";
const char* const ChapterEndLayer::kNoHearts = "体力不足。";
const char* const ChapterEndLayer::kHeartGiven = "心回复了１颗。";
const char* const ChapterEndLayer::kReviewRequest = "可以请您发表\n对本游戏的感想吗？";
const char* const ChapterEndLayer::kThanks = "非常感谢。";
const char* const ChapterEndLayer::kWaitMessage = "在体力回复之前，请稍候片刻。";

namespace {

constexpr float kTabletButtonScale = 0.9f;
constexpr float kButtonPadding = 15.0f;
constexpr float kMenuRaise = 70.0f;
constexpr float kMascotInterval = 1.0f / 60.0f;
/** The mascot walks to and fro. */
constexpr int kMascotMode = 1;

const char* const kYes = "main_btn_yes.png";
const char* const kNo = "main_btn_no.png";
const char* const kClose = "main_btn_close.png";


/** A review is asked for at the end of a run until the review sheet has been seen. */
bool reviewDue()
{
    // Both conditions are read from the save data on each call, so setting the review flag in the
    // ReviewPoint listener stops later requests.
    return !SaveDataManager::getIsReviewed() && SaveDataManager::getAct(0) == 0;
}

} // namespace

e2d::Scene* ChapterEndLayer::createScene(bool gameOver)
{
    e2d::Scene* scene = e2d::Scene::create();
    // The layer is made only when the scene was, so either failure returns null.
    ChapterEndLayer* layer = scene ? create(gameOver) : nullptr;
    if (!layer)
        return nullptr;
    scene->addChild(layer, 1, 1);
    return scene;
}

ChapterEndLayer* ChapterEndLayer::create(bool gameOver)
{
    // nothrow new gives null instead of throwing. A failed init deletes the half-built layer, and
    // a good one is handed out autoreleased.
    auto* layer = new (std::nothrow) ChapterEndLayer();
    if (layer && layer->init(gameOver))
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

std::string ChapterEndLayer::chapterEventName(int act, int route, const std::string& letter)
{
    // act is already the next act, so act 5 reports CHAPTER_4 and act 18 reports CHAPTER_17; acts
    // 0 and 1 report nothing.
    if (act < 2)
        return std::string();
    const int finished = act - 1;
    if (act <= 18)
        return e2d::StringUtils::format("CHAPTER_%d", finished);
    const char* name = StageLayer::routeName(route);
    // The route's first chapter has no letter yet.
    if (act == 19)
        return e2d::StringUtils::format("CHAPTER_%d_%s", 18, name);
    // From act 20 on the letter joins the number: act 20 with the letter "A" gives CHAPTER_19A_
    // followed by the route name.
    return e2d::StringUtils::format("CHAPTER_%d%s_%s", finished, letter.c_str(), name);
}

bool ChapterEndLayer::init(bool gameOver)
{
    if (!e2d::Layer::init())
        return false;
    _gameOver = gameOver;
    _visibleSize = e2d::Director::getInstance()->getWinSize();
    _centre = e2d::Vec2(_visibleSize.width * 0.5f, _visibleSize.height * 0.5f);
    // Tablet-shaped windows get buttons at 0.9 of their size; addButton applies this scale to each
    // button.
    _buttonScale = ScreenMetrics::isTabletAspect() ? kTabletButtonScale : 1.0f;

    if (e2d::Sprite* back = CommonHelper::createSpriteByName(BackMarginLayer::kColumnFrame))
    {
        back->setPosition(_centre);
        addChild(back, kTagBackground, kTagBackground);
    }
    if (e2d::Sprite* mascot = ScreenLinks::createMascot("main_medjed.png", kMascotMode))
    {
        mascot->setFlippedX(true);
        mascot->setFlippedY(true);
        mascot->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        mascot->setPosition(_centre);
        // The mascot's own update is called every 1/60 s.
        mascot->schedule(E2D_SCHEDULE_SELECTOR(e2d::Node::update), kMascotInterval);
        addChild(mascot, kTagMascot, kTagMascot);
    }

    e2d::Menu* menu = e2d::Menu::create(nullptr);
    float titleHeight = 0.0f;
    // addButton builds a two-frame button whose callback calls the given member on this layer,
    // greys the button while it is pressed, scales it and adds it to the menu. With a null menu
    // the item is still returned, but it is not added.
    auto addButton = [this, menu](const char* picture, void (ChapterEndLayer::*action)(e2d::Ref*)) {
        MenuItemSpriteFrame* item = MenuItemSpriteFrame::createWithTwoFrames(
            picture, picture, [this, action](e2d::Ref* sender) { (this->*action)(sender); });
        if (!item || !menu)
            return item;
        item->setSelectedColor(e2d::Color3B::GRAY);
        item->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        item->setScale(_buttonScale);
        menu->addChild(item);
        return item;
    };
    // After a run's end only the title button is made, so the menu holds one item.
    if (!gameOver)
        addButton("main_btn_nextstory.png", &ChapterEndLayer::confirmNextStory);
    if (MenuItemSpriteFrame* titleBack =
            addButton("main_btn_titleback.png", &ChapterEndLayer::titleBackTouched))
        titleHeight = titleBack->getBoundingBox().size.height;
    if (menu)
    {
        menu->alignItemsVerticallyWithPadding(kButtonPadding);
        // The menu's y is half the height of two title buttons plus their padding, raised by 70.
        // With 80-tall buttons this is (160 + 15) / 2 + 70 = 157.5. The title button's height is
        // used for both buttons, also when it is alone.
        menu->setPosition(_centre.x, (2.0f * titleHeight + kButtonPadding) * 0.5f + kMenuRaise);
        addChild(menu, kTagMenu, kTagMenu);
    }

    // The hearts display is given this layer, which implements EnergyDelegate.
    if (EnergyLayer* energy = EnergyLayer::create(this))
        addChild(energy, kTagEnergy, kTagEnergy);
    if (BackMarginLayer* margins = BackMarginLayer::create())
    {
        margins->setPosition(e2d::Vec2::ZERO);
        // The margins go in at the highest tag and z-order, 11, above the dialog's 10, so they
        // cover every other child.
        addChild(margins, kTagMargins, kTagMargins);
    }
    return true;
}

std::string ChapterEndLayer::getDescription() const
{
    return e2d::StringUtils::format("<ChapterEndLayer | Tag = %d>", getTag());
}

void ChapterEndLayer::showDialog(const char* message, const char* firstImage,
                                 e2d::SEL_MenuHandler first, const char* secondImage,
                                 e2d::SEL_MenuHandler second)
{
    // A second request while a dialog stands at tag 10 shows nothing. The button handlers are
    // called on this layer.
    AlertLayerEx::showOnce(this, kTagDialog, message, this, firstImage, first, secondImage, second);
}

void ChapterEndLayer::offerShare()
{
    showDialog(kShareOffer, kYes, E2D_MENU_SELECTOR(ChapterEndLayer::shareTouched), kNo,
               E2D_MENU_SELECTOR(ChapterEndLayer::alertClosed));
}

void ChapterEndLayer::onEnter()
{
    e2d::Layer::onEnter();
    // The common ad layout is used while a review is due, and the chapter-end layout otherwise.
    NativeBridge::setScene(reviewDue() ? NativeBridge::kSceneCommon
                                       : NativeBridge::kSceneChapterEnd);
    const std::string event =
        chapterEventName(SaveDataManager::getAct(0), SaveDataManager::getActBranch(0),
                         SaveDataManager::getActBranchRoute(0));
    if (!event.empty())
        NativeBridge::reportEvent(event.c_str());
    TimersManager* timers = TimersManager::getInstance();
    // With no hearts left, the common layout replaces the one chosen above. The share offer
    // appears only while TimersManager has a share-reward slot, and it then already stands at tag
    // 10 when onEnterTransitionDidFinish checks.
    if (!timers->hasSlot(TimersManager::kHearts))
    {
        NativeBridge::setScene(NativeBridge::kSceneCommon);
        if (timers->hasSlot(TimersManager::kRewardTweet))
            offerShare();
    }
}

void ChapterEndLayer::onEnterTransitionDidFinish()
{
    e2d::Layer::onEnterTransitionDidFinish();
    SoundManager::getInstance()->playBackgroundMusic("BGM_1.mp3", true);

    // A completed share gives a heart, wherever it was started.
    auto* share = e2d::EventListenerCustom::create("SharePoint", [this](e2d::EventCustom*) {
        // The heart is given before the notice is shown; if a dialog already stands at tag 10, the
        // notice is dropped but the heart is still given.
        TimersManager::getInstance()->rewardShare();
        showDialog(kHeartGiven, kClose, E2D_MENU_SELECTOR(ChapterEndLayer::alertClosed));
    });
    if (share)
        _eventDispatcher->addEventListenerWithSceneGraphPriority(share, this);

    // A share offer on screen takes the review request's place on this visit.
    if (!reviewDue() || getChildByTag(kTagDialog))
        return;
    showDialog(kReviewRequest, kYes, E2D_MENU_SELECTOR(ChapterEndLayer::reviewTouched), kNo,
               E2D_MENU_SELECTOR(ChapterEndLayer::alertClosed));
    auto* review = e2d::EventListenerCustom::create("ReviewPoint", [this](e2d::EventCustom*) {
        SaveDataManager::setIsReviewed(true);
        // The flag is saved at once. The thanks notice follows 0.5 s later through an action run
        // on this layer.
        runAction(e2d::Sequence::createWithTwoActions(
            e2d::DelayTime::create(kThanksDelay), e2d::CallFunc::create([this]() {
                showDialog(kThanks, kClose, E2D_MENU_SELECTOR(ChapterEndLayer::alertClosed));
            })));
    });
    if (review)
        _eventDispatcher->addEventListenerWithSceneGraphPriority(review, this);
}

void ChapterEndLayer::onExit()
{
    // Removes both custom listeners added in onEnterTransitionDidFinish, and any other listener
    // targeting this layer, before the base exit. false leaves the children's listeners in place.
    _eventDispatcher->removeEventListenersForTarget(this, false);
    e2d::Layer::onExit();
}

void ChapterEndLayer::loadingCompleted()
{
    // This clears every listener of the director's dispatcher, not only this layer's, before the
    // fade into the game.
    e2d::Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
    StoryStart::fadeIntoGame(kFadeSeconds);
}

void ChapterEndLayer::energyItemClosed()
{
    NativeBridge::setScene(NativeBridge::kSceneChapterEnd);
}

void ChapterEndLayer::confirmNextStory(e2d::Ref*)
{
    // The common layout is set before any dialog. Yes goes on to nextStoryTouched, while No or
    // Close restore the chapter-end layout through alertClosed.
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    SoundManager::getInstance()->playClick();
    TimersManager* timers = TimersManager::getInstance();
    // A heart slot means the act can be paid for. Without one, a share is offered while its reward
    // slot remains, and only after that comes the plain out-of-hearts notice.
    if (timers->hasSlot(TimersManager::kHearts))
        showDialog(kNextStoryQuestion, kYes, E2D_MENU_SELECTOR(ChapterEndLayer::nextStoryTouched),
                   kNo, E2D_MENU_SELECTOR(ChapterEndLayer::alertClosed));
    else if (timers->hasSlot(TimersManager::kRewardTweet))
        offerShare();
    else
        showDialog(kNoHearts, kClose, E2D_MENU_SELECTOR(ChapterEndLayer::alertClosed));
}

void ChapterEndLayer::titleBackTouched(e2d::Ref*)
{
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    backToTitle();
}

void ChapterEndLayer::backToTitle()
{
    // The music stops and the click plays before the title is built. If the title cannot be built,
    // the screen stays, without music.
    SoundManager::getInstance()->stopBackgroundMusic();
    SoundManager::getInstance()->playClick();
    e2d::Scene* title = TitleLayer::createScene();
    if (!title)
        return;
    if (e2d::Scene* fade = e2d::TransitionFade::create(kFadeSeconds, title))
        e2d::Director::getInstance()->replaceScene(fade);
}

void ChapterEndLayer::nextStoryTouched(e2d::Ref*)
{
    // This layer fills both of the first two arguments. The loading layer goes at z 9, with the
    // chapter-end layout and the waiting and out-of-hearts messages.
    StoryStart::startNextAct(this, this, kZLoading, NativeBridge::kSceneChapterEnd, kWaitMessage,
                             kNoHearts);
}

void ChapterEndLayer::shareTouched(e2d::Ref*)
{
    // Only the arrival of the SharePoint event gives the heart, not this tap.
    NativeBridge::tweetImage(ShareText::message().c_str(), ShareText::imagePath().c_str(), true);
}

void ChapterEndLayer::reviewTouched(e2d::Ref*)
{
    NativeBridge::showReview();
}

void ChapterEndLayer::alertClosed(e2d::Ref*)
{
    NativeBridge::setScene(NativeBridge::kSceneChapterEnd);
}
