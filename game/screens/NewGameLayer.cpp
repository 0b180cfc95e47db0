/*
 * Builds the screen where the player enters a name for a new game. `init` places pictures, two
 * name boxes and two buttons relative to the frame's bounding box, and the boxes are later found
 * again by tag. `editBoxReturn` cuts each name to `kNameCharacters` UTF-8 characters, using
 * helpers that count characters by their lead bytes. `decideTouched` checks the names, the hearts
 * and whether the first act can be played, then `startNewGame` writes slot 0. On success the
 * loading screen opens; otherwise a dialog appears under `kTagDialog`.
 */
#include "screens/NewGameLayer.h"

#include <algorithm>
#include <new>

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "scene/events/EventDispatcher.h"
#include "director/Director.h"
#include "ui/controls/Scale9Sprite.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "screens/AlertLayerEx.h"
#include "screens/BackMarginLayer.h"
#include "screens/CommonHelper.h"
#include "screens/ScreenMetrics.h"
#include "screens/StoryStart.h"
#include "screens/VisibleRect.h"
#include "story/ConversationLogPlist.h"
#include "story/NativeBridge.h"
#include "story/PlayableProgress.h"
#include "story/SaveDataManager.h"
#include "story/SaveSlots.h"
#include "story/SoundManager.h"
#include "story/StoryScenes.h"
#include "story/TimersManager.h"

using e2d::extension::EditBox;

// `%s` receives `kSurnameWord` or `kGivenNameWord` in `decideTouched`.
const char* const NewGameLayer::kAskName = "请输入%s。";
const char* const NewGameLayer::kSurnameWord = "姓";
const char* const NewGameLayer::kGivenNameWord = "名";
const char* const NewGameLayer::kNoHeartsQuestion = "在体力回复之前请稍候片刻。\n要返回标题画面吗？";
const char* const NewGameLayer::kCannotSave = "没能保存游戏。\n无法开始新游戏。";
const char* const NewGameLayer::kPlaceholder = "最多3字";
const char* const NewGameLayer::kFontFile = "dfleigasostdw9.ttf";

namespace {

// This must be a sprite-frame name, because `makeBox` loads it with `createWithSpriteFrameName`; a
// missing frame leaves both boxes out.
const char* const kBoxFrame = "main_newgame_textbox.png";
const char* const kYes = "main_btn_yes.png";
const char* const kNo = "main_btn_no.png";
const char* const kClose = "main_btn_close.png";

// Places in the frame, as shares of its width and height (of 284 units).
constexpr float kLeftShare = 0.26408452f;
// The shares are measured from the frame's bottom and left edges, so a larger share sits higher.
// For a 284-unit frame this gives a left edge 75 units in and rows 99, 77, 52 and 30 units up.
constexpr float kLastNameLabelShare = 0.34859154f;
constexpr float kLastNameBoxShare = 0.27112675f;
constexpr float kFirstNameLabelShare = 0.18309858f;
constexpr float kFirstNameBoxShare = 0.1056338f;
// This is the gap between the frame's top and the player picture's top edge.
constexpr float kPlayerTopGap = 20.0f;
// Each button's inner edge sits this far from the centre, so the two buttons are 10 points apart.
constexpr float kButtonGap = 5.0f;

/** The slot whose backlog nothing writes: opened, it is a fresh backlog. */
constexpr int kFreshBacklogSlot = 5;

/** Bytes of the character whose lead byte is `lead`, before the end is taken into account. */
size_t characterBytes(unsigned char lead)
{
    // These are UTF-8 lead-byte ranges: 0xC0–0xDF start two bytes, 0xE0–0xEF three, and 0xF0–0xF7
    // four. ASCII bytes, continuation bytes and bytes from 0xF8 up each count as a one-byte
    // character.
    if (lead < 0xC0 || lead >= 0xF8)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

/** The offset after the BOM, when the text starts with one. */
size_t textStart(const unsigned char* text, size_t size)
{
    // The BOM bytes are skipped and never counted as a character.
    return size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF ? 3 : 0;
}

/** The offset just after the n-th character (or the end; every character for n < 0); `count`
 *  gets how many were passed. */
size_t walk(const char* data, size_t size, int n, int* count)
{
    const auto* text = reinterpret_cast<const unsigned char*>(data);
    // Null data starts at the end, so nothing is walked and the count is 0.
    size_t at = data ? textStart(text, size) : size;
    int passed = 0;
    // For n = 0 the loop never runs, and the result is the offset just after any BOM.
    while (at < size && (n < 0 || passed < n))
    {
        // The `min` keeps a cut-off final sequence inside the buffer: a 0xE4 lead byte with only 1
        // byte left advances 1 and still counts as one character.
        at += std::min(characterBytes(text[at]), size - at);
        ++passed;
    }
    if (count)
        *count = passed;
    return at;
}

/** A node whose own centre lies half its width right of `left`. */
void placeAtLeft(e2d::Node* node, float left, float y)
{
    node->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
    // With a centre anchor, the node's left edge lands exactly on `left`, so the labels and boxes
    // share one left edge.
    node->setPosition(left + node->getContentSize().width * 0.5f, y);
}

} // namespace

size_t NewGameLayer::truncatedSize(const char* text, size_t size, int n)
{
    // For example, "ab" followed by a three-byte character, with n = 2, gives 2.
    return walk(text, size, n, nullptr);
}

int NewGameLayer::utf8Length(const char* text, size_t size)
{
    int count = 0;
    walk(text, size, -1, &count);
    return count;
}

std::string NewGameLayer::truncateUtf8(const std::string& text, int n)
{
    // Four three-byte characters (12 bytes) with n = 3 keep the first 9 bytes, so no character is
    // split.
    return text.substr(0, truncatedSize(text.data(), text.size(), n));
}

int NewGameLayer::utf8Length(const std::string& text)
{
    return utf8Length(text.data(), text.size());
}

bool NewGameLayer::init()
{
    if (!ModalLayer::init())
        return false;
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    const e2d::Vec2 centre = VisibleRect::center();

    if (e2d::Sprite* background = CommonHelper::createSpriteByName(BackMarginLayer::kColumnFrame))
    {
        background->setPosition(centre);
        addChild(background, kTagBackground, kTagBackground);
    }
    // When the frame picture is missing, this zero-size box at the centre still gives the later
    // placements a reference point.
    e2d::Rect frameBox(centre.x, centre.y, 0.0f, 0.0f);
    if (e2d::Sprite* frame = CommonHelper::createSpriteByName("main_frame_2.png"))
    {
        frame->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        frame->setPosition(centre);
        addChild(frame, kTagFrame, kTagFrame);
        // The bounding box is read after positioning, so it is in the layer's coordinates.
        frameBox = frame->getBoundingBox();
    }
    if (e2d::Sprite* plate = CommonHelper::createSpriteByName("main_pagetitle_back.png"))
    {
        plate->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        // The title plate sits midway between the frame's top and the window's top.
        plate->setPosition(centre.x, (window.height + frameBox.getMaxY()) * 0.5f);
        addChild(plate, kTagPageTitleBack, kTagPageTitleBack);
        if (e2d::Sprite* title = CommonHelper::createSpriteByName("main_newgame_title.png"))
        {
            title->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
            title->setPosition(plate->getPosition());
            addChild(title, kTagPageTitle, kTagPageTitle);
        }
    }
    if (e2d::Sprite* player = CommonHelper::createSpriteByName("main_newgame_player.png"))
    {
        // The player picture's top edge sits 20 points below the frame's top.
        player->setPosition(centre.x, frameBox.getMaxY() -
                                          player->getContentSize().height * 0.5f - kPlayerTopGap);
        addChild(player, kTagPlayer, kTagPlayer);
    }

    const float left = frameBox.getMinX() + frameBox.size.width * kLeftShare;
    auto rowY = [&frameBox](float share) { return frameBox.getMinY() + frameBox.size.height * share; };
    if (e2d::Sprite* label = CommonHelper::createSpriteByName("main_newgame_lastname.png"))
    {
        placeAtLeft(label, left, rowY(kLastNameLabelShare));
        addChild(label, kTagLastNameLabel, kTagLastNameLabel);
    }
    if (EditBox* box = makeBox(SaveDataManager::kDefaultLastName))
    {
        placeAtLeft(box, left, rowY(kLastNameBoxShare));
        addChild(box, kTagLastNameBox, kTagLastNameBox);
    }
    if (e2d::Sprite* label = CommonHelper::createSpriteByName("main_newgame_firstname.png"))
    {
        placeAtLeft(label, left, rowY(kFirstNameLabelShare));
        addChild(label, kTagFirstNameLabel, kTagFirstNameLabel);
    }
    if (EditBox* box = makeBox(SaveDataManager::kDefaultFirstName))
    {
        placeAtLeft(box, left, rowY(kFirstNameBoxShare));
        addChild(box, kTagFirstNameBox, kTagFirstNameBox);
    }

    e2d::Menu* menu = e2d::Menu::create(nullptr);
    // Without a menu the screen still opens, only without buttons.
    if (!menu)
        return true;
    menu->setPosition(e2d::Vec2::ZERO);
    // The button row sits midway between the frame's bottom and the banner height.
    const float buttonY = (frameBox.getMinY() + ScreenMetrics::getBannerHeight()) * 0.5f;
    if (e2d::MenuItemSprite* decide = CommonHelper::createGreyPressButton(
            "main_btn_decide.png", [this](e2d::Ref* sender) { decideTouched(sender); }))
    {
        // Decide goes right of the centre and back goes left, each offset by half its width plus
        // the gap.
        decide->setPosition(centre.x + decide->getContentSize().width * 0.5f + kButtonGap, buttonY);
        menu->addChild(decide, 0, kTagDecide);
    }
    if (e2d::MenuItemSprite* back = CommonHelper::createGreyPressButton(
            "main_btn_back.png", [this](e2d::Ref* sender) { backTouched(sender); }))
    {
        back->setPosition(centre.x - (back->getContentSize().width * 0.5f + kButtonGap), buttonY);
        menu->addChild(back, 0, kTagBack);
    }
    addChild(menu, kTagMenu, kTagMenu);
    return true;
}

EditBox* NewGameLayer::makeBox(const char* text)
{
    e2d::extension::Scale9Sprite* background =
        e2d::extension::Scale9Sprite::createWithSpriteFrameName(kBoxFrame);
    if (!background)
    {
        e2d::log("NewGameLayer: no sprite frame \"%s\"; the name box is left out", kBoxFrame);
        return nullptr;
    }
    EditBox* box = EditBox::create(e2d::Size(kBoxWidth, kBoxHeight), background);
    if (!box)
        return nullptr;
    box->setFont(kFontFile, kFontSize);
    box->setFontColor(e2d::Color3B::BLACK);
    box->setPlaceHolder(kPlaceholder);
    box->setInputMode(EditBox::InputMode::ANY);
    // This is the box's own input limit; `editBoxReturn` then also cuts the text to
    // `kNameCharacters` characters.
    box->setMaxLength(kMaxLength);
    box->setReturnType(EditBox::KeyboardReturnType::DONE);
    // The layer is the delegate, which is how `editBoxReturn` is reached when the player presses
    // Done.
    box->setDelegate(this);
    // The box starts filled with `SaveDataManager`'s default name.
    box->setText(text);
    return box;
}

std::string NewGameLayer::getDescription() const
{
    return e2d::StringUtils::format("<NewGameLayer | Tag = %d>", getTag());
}

EditBox* NewGameLayer::getLastNameBox() const
{
    // The cast gives null when `makeBox` failed and the box was never added.
    return dynamic_cast<EditBox*>(getChildByTag(kTagLastNameBox));
}

EditBox* NewGameLayer::getFirstNameBox() const
{
    return dynamic_cast<EditBox*>(getChildByTag(kTagFirstNameBox));
}

void NewGameLayer::editBoxReturn(EditBox* editBox)
{
    if (!editBox)
        return;
    // Cutting by characters rather than bytes never splits a multi-byte character in the name.
    const std::string kept = truncateUtf8(editBox->getText(), kNameCharacters);
    editBox->setText(kept.c_str());
}

void NewGameLayer::showDialog(const char* message, const char* firstImage,
                              e2d::SEL_MenuHandler first, const char* secondImage,
                              e2d::SEL_MenuHandler second)
{
    // Every dialog of this screen uses the single tag `kTagDialog`.
    AlertLayerEx::showOnce(this, kTagDialog, message, this, firstImage, first, secondImage, second);
}

void NewGameLayer::loadingCompleted()
{
    // Every listener on the dispatcher is removed, not only this layer's, before the game fades
    // in.
    e2d::Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
    StoryStart::fadeIntoGame(kFadeSeconds);
}

void NewGameLayer::backTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // When the director is paused, the native side is set to the full-screen scene before the
    // screen closes.
    if (e2d::Director::getInstance()->isPaused())
        NativeBridge::setScene(NativeBridge::kSceneFullScreen);
    close();
}

void NewGameLayer::decideTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    EditBox* lastNameBox = getLastNameBox();
    EditBox* firstNameBox = getFirstNameBox();
    const std::string lastName = lastNameBox ? lastNameBox->getText() : "";
    const std::string firstName = firstNameBox ? firstNameBox->getText() : "";
    // The surname is checked first: with both boxes empty, only the surname is asked for. A
    // missing box counts as an empty name.
    const char* missing = utf8Length(lastName) == 0    ? kSurnameWord
                          : utf8Length(firstName) == 0 ? kGivenNameWord
                                                       : nullptr;
    if (missing)
    {
        const std::string message = e2d::StringUtils::format(kAskName, missing);
        showDialog(message.c_str(), kClose, E2D_MENU_SELECTOR(NewGameLayer::alertClosed));
        return;
    }
    // Without a heart no game starts, so the game in progress is left as it is.
    if (!TimersManager::getInstance()->hasSlot(TimersManager::kHearts))
    {
        // Yes returns to the title after a delay, and No only dismisses the dialog.
        showDialog(kNoHeartsQuestion, kYes, E2D_MENU_SELECTOR(NewGameLayer::backTitleTouched), kNo,
                   E2D_MENU_SELECTOR(NewGameLayer::alertClosed));
        return;
    }
    // A first act that cannot be played starts nothing: slot 0 and the hearts stay.
    if (PlayableProgress::check(SaveDataManager::kNewGameRoute, SaveDataManager::kNewGameAct, "") != PlayableProgress::kPlayable)
    {
        // Nothing has been written at this point; the game just fades to the title.
        StoryScenes::fadeToTitle(kFadeSeconds);
        return;
    }
    // Only a complete write opens the loading screen, at `kZLoading`; any failure shows the
    // cannot-save dialog instead.
    if (startNewGame(lastName, firstName))
        StoryStart::openLoading(this, this, kZLoading);
    else
        showDialog(kCannotSave, kClose, E2D_MENU_SELECTOR(NewGameLayer::alertClosed));
}

bool NewGameLayer::startNewGame(const std::string& lastName, const std::string& firstName)
{
    // Slot 5's file is the empty backlog, but it is a file like any other: a new game starts
    // empty whatever it holds. It is only read here (and only when it is there): the new
    // game's first write is slot 0's own backlog.
    if (ConversationLogPlist::holdsEntries(kFreshBacklogSlot))
        e2d::log("NewGameLayer: the backlog of slot %d holds entries; the new game starts "
                 "without them",
                 kFreshBacklogSlot);
    // The backlog first: a kill before the records leaves the old game as it was, its backlog
    // included (`SaveSlots::replace`), never the new game with the old one. The heart is spent in the records' batch, so it is
    // spent only when they are written; a write that fails puts both files back.
    std::string why;
    // The lambda captures the names by reference; it writes the records and spends one heart.
    const SaveSlots::Written written = SaveSlots::replace(
        0, ConversationLogPlist::PlistRoot::newFileText(), [&lastName, &firstName]() {
            SaveDataManager::writeNewGame(firstName, lastName);
            TimersManager::getInstance()->useSlot(TimersManager::kHearts);
        }, &why);
    // Only `All` counts as success, and every other outcome reports failure.
    if (written == SaveSlots::Written::All)
    {
        // Clearing the flag lets a later failure on this screen be logged again.
        _saveFailureLogged = false;
        return true;
    }
    // Each tap shows the box again; the log hears it once for this screen.
    if (!_saveFailureLogged)
    {
        _saveFailureLogged = true;
        e2d::log("NewGameLayer: slot 0's %s cannot be written (%s); no new game is started and "
                 "no heart is spent",
                 written == SaveSlots::Written::NoBacklog ? "backlog" : "records", why.c_str());
    }
    return false;
}

void NewGameLayer::backTitleTouched(e2d::Ref*)
{
    // The scene switch and `close` wait `kBackTitleDelay` seconds, run as an action on this layer.
    runAction(e2d::Sequence::createWithTwoActions(
        e2d::DelayTime::create(kBackTitleDelay), e2d::CallFunc::create([this]() {
            NativeBridge::setScene(NativeBridge::kSceneCommon);
            close();
        })));
}

// This handler is deliberately empty; it is the target of buttons that should only dismiss the
// dialog.
void NewGameLayer::alertClosed(e2d::Ref*) {}
