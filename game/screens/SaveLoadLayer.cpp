/*
 * Builds the save and load screen and carries out its copies. init lays out background, frame,
 * title plate and a menu holding three slot rows and a back button; makeRow places a row, and
 * fillRow reads its icon, chapter and date from SaveDataManager, again after each save. A row tap
 * records the slot and asks a question in a dialog at kTagDialog, whose yes runs saveConfirmed or
 * loadConfirmed. Both copy through SaveSlots. On success the row is refreshed and the parent told,
 * or the screen fades into a game scene; on failure a close-only dialog is queued.
 */
#include "screens/SaveLoadLayer.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "scene/actions/ActionInstant.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "foundation/base/StringUtils.h"
#include "director/Director.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/TransitionFade.h"
#include "screens/AlertLayerEx.h"
#include "screens/CommonHelper.h"
#include "screens/ScreenMetrics.h"
#include "screens/VisibleRect.h"
#include "story/GameSceneLink.h"
#include "story/NativeBridge.h"
#include "story/PlayableProgress.h"
#include "story/SaveDataManager.h"
#include "story/SaveLoadParent.h"
#include "story/SaveSlots.h"
#include "story/SoundManager.h"
#include "story/StoryScenes.h"
#include "text/Label.h"

const char* const SaveLoadLayer::kOverwriteQuestion = "要覆盖存档吗？";
const char* const SaveLoadLayer::kCreateQuestion = "要创建存档吗？";
const char* const SaveLoadLayer::kLoadQuestion = "要读取存档吗？";
const char* const SaveLoadLayer::kNoDataText = "没有存档";
const char* const SaveLoadLayer::kLoadFailed = "没能保存游戏。\n无法读取存档。";
const char* const SaveLoadLayer::kSaveFailed = "没能保存游戏。";

namespace {

const char* const kFontFile = "dfleigasostdw9.ttf";
constexpr float kFontSize = 16.0f;
const char* const kRowFrame = "main_savedata_frame.png";
const char* const kBackFrame = "main_btn_back.png";

// Places inside a row, as shares of its width and height.
constexpr float kNumberX = 0.12962963f;
constexpr float kIconX = 0.35185185f;
constexpr float kTextX = 0.5f;
// On a 72-high row the chapter line is centred at y 46, the date at y 26, and the no-data text
// between them at 36.
constexpr float kChapterY = 0.6388889f;
constexpr float kDateY = 0.3611111f;

std::string iconFrame(int slot)
{
    // The icon follows the slot's route: its key name goes between a fixed prefix and .png.
    return std::string("main_savedata_icon_") +
           SaveDataManager::getRouteKeyName(SaveDataManager::getRoute(slot)) + ".png";
}

/** A row's text: left aligned, centred on its line, black. */
e2d::Label* rowLabel(const std::string& text, float x, float y)
{
    e2d::Label* label = e2d::Label::createWithTTF(text, kFontFile, kFontSize, e2d::Size::ZERO,
                                                  e2d::TextHAlignment::LEFT,
                                                  e2d::TextVAlignment::CENTER);
    if (!label)
        return nullptr;
    // Anchored at its left middle, so x is where the text begins and y is the line's centre.
    label->setAnchorPoint(e2d::Vec2(0.0f, 0.5f));
    label->setPosition(x, y);
    label->setColor(e2d::Color3B::BLACK);
    return label;
}

} // namespace

SaveLoadLayer* SaveLoadLayer::create(bool saveMode)
{
    auto* layer = new (std::nothrow) SaveLoadLayer();
    if (!layer)
        return nullptr;
    // The layer is not autoreleased yet, so a failed init deletes it here directly.
    if (!layer->init(saveMode))
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool SaveLoadLayer::init(bool saveMode)
{
    if (!ModalLayer::init())
        return false;
    _saveMode = saveMode;
    // 0 stands for no row tapped yet; slots run 1 to 3.
    _selectedSlot = 0;

    const e2d::Vec2 centre = VisibleRect::center();
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();

    if (e2d::Sprite* background = e2d::Sprite::createWithSpriteFrameName("main_back_common.png"))
    {
        background->setPosition(centre);
        addChild(background, kTagBackground, kTagBackground);
    }

    // Without a frame sprite the box stays a zero-size rect at the centre, and the rows stack
    // around it: slot 1 one row height above, slot 3 one below.
    e2d::Rect frameBox(centre.x, centre.y, 0.0f, 0.0f);
    if (e2d::Sprite* frame = e2d::Sprite::createWithSpriteFrameName("main_frame_3.png"))
    {
        frame->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        frame->setPosition(centre);
        addChild(frame, kTagFrame, kTagFrame);
        frameBox = frame->getBoundingBox();
    }

    if (e2d::Sprite* plate = e2d::Sprite::createWithSpriteFrameName("main_pagetitle_back.png"))
    {
        plate->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        // The plate's centre lies halfway between the window's top and the frame's top.
        plate->setPosition(centre.x, (window.height + frameBox.getMaxY()) * 0.5f);
        addChild(plate, kTagTitle, kTagTitle);
        const std::string titleFrame =
            std::string("main_savedata_title_") + (saveMode ? "save" : "load") + ".png";
        if (e2d::Sprite* title = e2d::Sprite::createWithSpriteFrameName(titleFrame))
        {
            title->setPosition(plate->getPosition());
            addChild(title, kTagTitle, kTagTitle);
        }
    }

    e2d::Menu* menu = e2d::Menu::create(nullptr);
    menu->setPosition(e2d::Vec2::ZERO);
    for (int slot = 1; slot <= kSlotCount; ++slot)
    {
        if (e2d::MenuItemSprite* row = makeRow(slot, frameBox))
            menu->addChild(row, slot - 1, slot + kRowTagOffset);
    }
    if (e2d::MenuItemSprite* back =
            CommonHelper::createGreyPressButton(kBackFrame, [this](e2d::Ref* sender) { closeTouched(sender); }))
    {
        back->setPosition(centre.x, (frameBox.getMinY() + ScreenMetrics::getBannerHeight()) * 0.5f);
        // Z-order 3 puts the back button after the three rows.
        menu->addChild(back, kSlotCount, kTagBack);
    }
    addChild(menu, kTagMenu, kTagMenu);
    return true;
}

e2d::MenuItemSprite* SaveLoadLayer::makeRow(int slot, const e2d::Rect& frame)
{
    e2d::MenuItemSprite* row =
        CommonHelper::createGreyPressButton(kRowFrame, [this](e2d::Ref* sender) { slotTouched(sender); });
    if (!row)
        return nullptr;
    const e2d::Size size = row->getContentSize();
    const float h = size.height;
    const float H = frame.size.height;
    const int i = slot - 1;
    // Rows go top down, with the block centred in the frame: a frame from y 100 with height 400
    // and rows 72 high leave (400 − 216) / 2 = 92 spare above, so row 1 sits at 500 − 92 − 36 =
    // 372, row 2 at 300 and row 3 at 228.
    row->setPosition(frame.getMinX() + frame.size.width * 0.5f,
                     frame.getMinY() + H - (H - kSlotCount * h) * 0.5f - h * 0.5f - i * h);

    const std::string number = "main_savedata_number_" + e2d::StringUtils::toString(slot) + ".png";
    if (e2d::Sprite* sprite = e2d::Sprite::createWithSpriteFrameName(number))
    {
        sprite->setPosition(size.width * kNumberX, h * 0.5f);
        row->addChild(sprite, kTagNumber, kTagNumber);
    }
    // The labels are made with placeholder text here; fillRow sets their strings and which of them
    // show.
    if (e2d::Label* chapter = rowLabel("", size.width * kTextX, h * kChapterY))
        row->addChild(chapter, kTagChapter, kTagChapter);
    if (e2d::Label* date = rowLabel("", size.width * kTextX, h * kDateY))
        row->addChild(date, kTagDate, kTagDate);
    if (e2d::Label* none = rowLabel(kNoDataText, size.width * kTextX, h * 0.5f))
        row->addChild(none, kTagNoData, kTagNoData);
    fillRow(row, slot);

    // In load mode a slot whose act is 0 cannot be tapped; in save mode every row stays enabled so
    // an empty slot can be written.
    if (!_saveMode && SaveDataManager::getAct(slot) == 0)
        row->setEnabled(false);
    return row;
}

void SaveLoadLayer::fillRow(e2d::MenuItemSprite* row, int slot)
{
    const e2d::Size size = row->getContentSize();
    // The icon is made anew: a sprite takes its frame's size.
    e2d::Node* oldIcon = row->getChildByTag(kTagIcon);
    if (e2d::Sprite* icon = e2d::Sprite::createWithSpriteFrameName(iconFrame(slot)))
    {
        // The new icon takes the old one's place, so a row refreshed after a save keeps its
        // layout; a first fill uses the fixed shares.
        icon->setPosition(oldIcon ? oldIcon->getPosition()
                                  : e2d::Vec2(size.width * kIconX, size.height * 0.5f));
        row->addChild(icon, kTagIcon, kTagIcon);
    }
    if (oldIcon)
        row->removeChild(oldIcon, true);

    const int act = SaveDataManager::getAct(slot);
    // Act 0 counts as no save: chapter and date are hidden and the no-data text is shown instead.
    const bool saved = act != 0;
    if (auto* chapter = dynamic_cast<e2d::Label*>(row->getChildByTag(kTagChapter)))
    {
        chapter->setString(chapterText(act));
        chapter->setVisible(saved);
    }
    if (auto* date = dynamic_cast<e2d::Label*>(row->getChildByTag(kTagDate)))
    {
        date->setString(dateText(SaveDataManager::getSaveDataDate(slot)));
        date->setVisible(saved);
    }
    if (e2d::Node* none = row->getChildByTag(kTagNoData))
        none->setVisible(!saved);
}

e2d::MenuItemSprite* SaveLoadLayer::getRow(int slot) const
{
    e2d::Node* menu = getChildByTag(kTagMenu);
    // Rows are children of the menu, not of the layer, so the lookup goes through the menu by tag.
    return menu ? dynamic_cast<e2d::MenuItemSprite*>(menu->getChildByTag(slot + kRowTagOffset))
                : nullptr;
}

std::string SaveLoadLayer::chapterText(int act)
{
    return "第" + e2d::StringUtils::toString(act) + "章";
}

std::string SaveLoadLayer::dateText(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // If the time cannot be broken down into local time, the date is empty.
    if (!localtime_r(&time, &local))
        return std::string();
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 1900 is added before the last two digits are
    // kept, and the month gets + 1.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", (local.tm_year + 1900) % 100,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

void SaveLoadLayer::slotTouched(e2d::Ref* sender)
{
    auto* row = dynamic_cast<e2d::Node*>(sender);
    // The click plays for any non-null sender, but the slot changes only when the sender is a
    // node; otherwise the last slot is the one asked about.
    if (sender)
        SoundManager::getInstance()->playClick();
    // One question at a time, and the slot it asks about stays the one it names.
    if (getChildByTag(kTagDialog))
        return;
    if (row)
        _selectedSlot = row->getTag() - kRowTagOffset;

    const char* question = kLoadQuestion;
    e2d::SEL_MenuHandler yes = E2D_MENU_SELECTOR(SaveLoadLayer::loadConfirmed);
    if (_saveMode)
    {
        // A slot with a saved date asks to overwrite; one without asks to create.
        question = SaveDataManager::getSaveDataDate(_selectedSlot) != 0 ? kOverwriteQuestion
                                                                        : kCreateQuestion;
        yes = E2D_MENU_SELECTOR(SaveLoadLayer::saveConfirmed);
    }
    AlertLayerEx::showOnce(this, kTagDialog, question, this, "main_btn_yes.png", yes,
                           "main_btn_no.png", E2D_MENU_SELECTOR(SaveLoadLayer::noTouched));
}

void SaveLoadLayer::noTouched(e2d::Ref* /*sender*/)
{
}

bool SaveLoadLayer::copySaveData(int from, int to)
{
    return SaveSlots::copy(from, to);
}

bool SaveLoadLayer::saveToSlot()
{
    // A copy that fails says so itself, with why: the row stays.
    if (!copySaveData(0, _selectedSlot))
        return false;
    // The row is read again from the slot's new records only after the copy succeeded.
    if (e2d::MenuItemSprite* row = getRow(_selectedSlot))
        fillRow(row, _selectedSlot);
    return true;
}

void SaveLoadLayer::saveConfirmed(e2d::Ref* /*sender*/)
{
    if (!saveToSlot())
    {
        // A full disk or a read-only folder: the player is told, not left guessing why the row
        // did not change. The question's dialog still stands at the tag until its press returns.
        runAction(e2d::CallFunc::create([this]() {
            AlertLayerEx::showOnce(this, kTagDialog, kSaveFailed, this, "main_btn_close.png",
                                   E2D_MENU_SELECTOR(SaveLoadLayer::noTouched));
        }));
        return;
    }
    // Only a successful save tells a SaveLoadParent; without one nothing else happens and the
    // screen stays open.
    if (auto* parent = dynamic_cast<SaveLoadParent*>(getParent()))
        parent->saveCompleted();
}

void SaveLoadLayer::loadConfirmed(e2d::Ref* /*sender*/)
{
    // A slot whose act cannot be played is not loaded: the records stay, the title comes back.
    if (PlayableProgress::checkSlot(_selectedSlot) != PlayableProgress::kPlayable)
    {
        // The running game is stopped and a paused director resumed before the title fade, as on a
        // normal load.
        if (GameSceneLink* running = GameSceneLink::running())
            running->stopForLoad();
        if (e2d::Director::getInstance()->isPaused())
            e2d::Director::getInstance()->resume();
        StoryScenes::fadeToTitle(kLoadFadeDuration);
        return;
    }
    // The copy comes first: when it fails (a full disk, a read-only folder) the game in
    // progress must go on as it was.
    if (!copySaveData(_selectedSlot, 0))
    {
        // The copy's one log line says what could not be written and why.
        // The question's dialog still stands at the tag until its press returns.
        runAction(e2d::CallFunc::create([this]() {
            AlertLayerEx::showOnce(this, kTagDialog, kLoadFailed, this, "main_btn_close.png",
                                   E2D_MENU_SELECTOR(SaveLoadLayer::noTouched));
        }));
        return;
    }
    // The outgoing game could still write slot 0 while the fade runs (a delayed start, an auto
    // advance, an answer): it stops before any of its steps runs again.
    if (GameSceneLink* running = GameSceneLink::running())
        running->stopForLoad();
    e2d::Director* director = e2d::Director::getInstance();
    if (director->isPaused())
        director->resume();
    // The scene is built for slot 0, which now holds the copied slot; without a scene the method
    // returns with no transition.
    e2d::Scene* game = StoryScenes::createGameScene(0);
    if (!game)
        return;
    // The loaded game enters through a fade of kLoadFadeDuration seconds.
    if (e2d::Scene* fade = e2d::TransitionFade::create(kLoadFadeDuration, game))
        director->replaceScene(fade);
}

void SaveLoadLayer::closeTouched(e2d::Ref* /*sender*/)
{
    SoundManager::getInstance()->playClick();
    closeLayer();
}

void SaveLoadLayer::closeLayer()
{
    if (auto* parent = dynamic_cast<SaveLoadParent*>(getParent()))
        NativeBridge::setScene(parent->getSaveLoadCloseSceneId());
    close();
}

std::string SaveLoadLayer::getDescription() const
{
    return e2d::StringUtils::format("<SaveLoadLayer | Tag = %d>", getTag());
}
