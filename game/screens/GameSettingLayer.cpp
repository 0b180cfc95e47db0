/*
 * Builds the settings screen. init reads the five stored values, each clamped, into fields, then
 * lays out four rows, or five once the game has been cleared, of title, frame and step pictures
 * placed in frame units, plus two arrow buttons per row, a decide button and a share panel that
 * slides in from a random side. Arrows go through stepRow, which keeps a value within its row's
 * lowest and highest steps, and updateRow swaps that row's pictures and applies a volume at once.
 * Step pictures are tagged kTagStep + 4 * row + step, the key updateRow uses to find them again.
 * decide stores all five, reports them and closes the way the close button does.
 */
#include "screens/GameSettingLayer.h"

#include <algorithm>
#include <new>

#include "scene/actions/ActionInterval.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "director/Director.h"
#include "scene/LayerColor.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "screens/CommonHelper.h"
#include "screens/GameMenuLayer.h"
#include "screens/TitleMenuLayer.h"
#include "screens/ScreenMetrics.h"
#include "screens/ShareText.h"
#include "screens/VisibleRect.h"
#include "story/GameRandom.h"
#include "story/NativeBridge.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"

namespace {

// 200 of 255 alpha: a darker veil than the in-game menu's.
constexpr int kDimOpacity = 200;
/** The frame stands this far above the window's centre. */
constexpr float kFrameRaise = 33.0f;
/** A row's frame, steps and arrows stand this many frame units below its title. */
constexpr float kTitleToFrame = 50.0f;
// Gap between the frame's bottom and the decide button's top.
constexpr float kDecideGap = 7.5f;
// The arrows' touch area is twice the arrow picture's size.
constexpr float kArrowFactor = 2.0f;

// Names the row title pictures "main_setting_<word>.png", in the row order of the arrow table in
// init, where pair k / 2 is the row.
const char* const kRowWords[GameSettingLayer::kRows] = {"bgm", "se", "textspeed", "notification",
                                                        "effect"};
/** Empty where the row offers no such step. */
const char* const kValueWords[GameSettingLayer::kRows][GameSettingLayer::kSteps] = {
    {"off", "min", "med", "max"}, {"off", "min", "med", "max"}, {"", "slow", "usual", "fast"},
    {"off", "on", "", ""},        {"off", "on", "", ""},
};
// The range the arrows allow: text speed from 1, notification and effect up to 1.
const int kLowest[GameSettingLayer::kRows] = {0, 0, 1, 0, 0};
const int kHighest[GameSettingLayer::kRows] = {3, 3, 3, 1, 1};

bool validRow(int row)
{
    return row >= 0 && row < GameSettingLayer::kRows;
}

bool offered(int row, int step)
{
    // An empty word means the step is neither drawn nor swapped.
    return *GameSettingLayer::valueWord(row, step) != '\0';
}

float widthOf(const e2d::Node* node)
{
    // A null node counts as 0 wide.
    return node ? node->getContentSize().width : 0.0f;
}

} // namespace

const char* GameSettingLayer::rowWord(int row)
{
    // Out-of-range rows give an empty word, as out-of-range steps do in valueWord.
    return validRow(row) ? kRowWords[row] : "";
}

const char* GameSettingLayer::valueWord(int row, int step)
{
    return validRow(row) && step >= 0 && step < kSteps ? kValueWords[row][step] : "";
}

int GameSettingLayer::lowestStep(int row)
{
    return validRow(row) ? kLowest[row] : 0;
}

int GameSettingLayer::highestStep(int row)
{
    return validRow(row) ? kHighest[row] : 0;
}

// The row title's height in frame units from the frame's bottom: five rows start at 535 and step
// 103.75 (row 2 gives 327.5); four rows start at 510 and step 120 (row 3 gives 150).
float GameSettingLayer::rowTitleUnits(int rowCount, int row)
{
    const bool five = rowCount == 5;
    return (five ? 535.0f : 510.0f) - static_cast<float>(row) * (five ? 103.75f : 120.0f);
}

float GameSettingLayer::rowFrameUnits(int rowCount, int row)
{
    // The row's frame, steps and arrows share this line.
    return rowTitleUnits(rowCount, row) - kTitleToFrame;
}

std::string GameSettingLayer::stepImageName(int row, int step, bool on)
{
    // E.g. the SE row's step 2, on, gives "main_setting_med_on.png".
    return e2d::StringUtils::format("main_setting_%s_%s.png", valueWord(row, step),
                                    on ? "on" : "off");
}

e2d::Node* GameSettingLayer::makeStepImage(int row, int step, bool on)
{
    if (e2d::Sprite* sprite = CommonHelper::createSpriteByName(stepImageName(row, step, on)))
        return sprite;
    // An empty node stands in for a missing picture so the step's tag still exists for updateRow;
    // it counts as 0 wide.
    return e2d::Node::create();
}

bool GameSettingLayer::init()
{
    if (!ModalLayer::init())
        return false;
    // A hand-edited store may hold anything: each value is taken within its row's range (a text
    // speed of 0, below the arrows' reach, stays 0).
    _volumeBGM = std::clamp(SaveDataManager::getSettingVolumeBGM(), 0, 3);
    _volumeSE = std::clamp(SaveDataManager::getSettingVolumeSE(), 0, 3);
    _textSpeed = std::clamp(SaveDataManager::getSettingTextSpeed(), 0, 3);
    _pushNotification = std::clamp(SaveDataManager::getSettingPushNotification(), 0, 1);
    _effect = std::clamp(SaveDataManager::getSettingEffect(), 0, 1);
    // The effect row, and its arrows, appear only once the clear count is above 0.
    _effectUnlocked = SaveDataManager::getClearCount() > 0;
    _rowCount = _effectUnlocked ? 5 : 4;

    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    const e2d::Vec2 centre = VisibleRect::center();

    if (e2d::LayerColor* dim = e2d::LayerColor::create(e2d::Color4B(0, 0, 0, kDimOpacity)))
        addChild(dim, kTagDim, kTagDim);

    // Without the frame picture the box has no size, and every row collapses onto this raised
    // centre.
    e2d::Rect frameBox(centre.x, centre.y + kFrameRaise, 0.0f, 0.0f);
    if (e2d::Sprite* frame = CommonHelper::createSpriteByName("main_frame_2.png"))
    {
        frame->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        frame->setPosition(centre.x, centre.y + kFrameRaise);
        addChild(frame, kTagFrame, kTagFrame);
        frameBox = frame->getBoundingBox();
    }

    // Midway between the window's top and the frame's top; with the plate, the title then takes
    // the plate's box centre.
    float titleY = (window.height + frameBox.getMaxY()) * 0.5f;
    if (e2d::Sprite* plate = CommonHelper::createSpriteByName("main_pagetitle_back.png"))
    {
        plate->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        plate->setPosition(centre.x, titleY);
        addChild(plate, kTagTitle, kTagTitle);
        const e2d::Rect box = plate->getBoundingBox();
        titleY = box.getMinY() + box.size.height * 0.5f;
    }
    if (e2d::Sprite* title = CommonHelper::createSpriteByName("main_setting_title.png"))
    {
        title->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        title->setPosition(centre.x, titleY);
        addChild(title, kTagTitle, kTagTitle);
    }

    addRows(frameBox, centre);

    e2d::Menu* menu = e2d::Menu::create(nullptr);
    if (!menu)
        return true;
    menu->setPosition(e2d::Vec2::ZERO);
    using Handler = void (GameSettingLayer::*)(e2d::Ref*);
    const Handler arrows[kRows * 2] = {
        &GameSettingLayer::bgmLeftTouched,          &GameSettingLayer::bgmRightTouched,
        &GameSettingLayer::seLeftTouched,           &GameSettingLayer::seRightTouched,
        &GameSettingLayer::textSpeedLeftTouched,    &GameSettingLayer::textSpeedRightTouched,
        &GameSettingLayer::notificationLeftTouched, &GameSettingLayer::notificationRightTouched,
        &GameSettingLayer::effectLeftTouched,       &GameSettingLayer::effectRightTouched,
    };
    // Arrows stand 190 frame units either side of the frame's middle.
    const float arrowOffset = frameBox.size.width * 190.0f / kFrameUnits;
    const float middleX = frameBox.getMinX() + frameBox.size.width * 0.5f;
    // Two arrows per shown row, left at even k: with four rows the effect arrows are never made.
    // Each is tagged kTagArrow + k.
    for (int k = 0; k < 2 * _rowCount; ++k)
    {
        const bool left = k % 2 == 0;
        const char* picture = left ? "main_setting_btn_left.png" : "main_setting_btn_right.png";
        e2d::MenuItemSprite* arrow = CommonHelper::createGreyPressButton(
            picture, [this, action = arrows[k]](e2d::Ref* sender) { (this->*action)(sender); });
        if (!arrow)
            continue;
        // A larger touch area for a small arrow; its own pictures (the pressed tint too) hide.
        CommonHelper::scaleMenuItem(arrow, picture, kArrowFactor);
        arrow->setPosition(middleX + (left ? -arrowOffset : arrowOffset),
                           frameBox.getMinY() + frameBox.size.height *
                                                    rowFrameUnits(_rowCount, k / 2) / kFrameUnits);
        menu->addChild(arrow, 0, kTagArrow + k);
    }

    // Without a decide picture the share panel is measured from a point just below the frame.
    e2d::Rect decideBox(centre.x, frameBox.getMinY() - kDecideGap, 0.0f, 0.0f);
    if (e2d::MenuItemSprite* decide = CommonHelper::createGreyPressButton(
            "main_btn_decide.png", [this](e2d::Ref* sender) { decideTouched(sender); }))
    {
        // The button's top stands kDecideGap below the frame's bottom.
        decide->setPosition(centre.x, frameBox.getMinY() - decide->getContentSize().height * 0.5f -
                                          kDecideGap);
        menu->addChild(decide, 0, kTagDecide);
        decideBox = decide->getBoundingBox();
    }

    addSharePanel(decideBox, centre, menu);
    addChild(menu, kTagMenu, kTagMenu);
    return true;
}

void GameSettingLayer::addRows(const e2d::Rect& frame, const e2d::Vec2& centre)
{
    const float fw = frame.size.width;
    auto unitsToY = [&frame](float units) {
        return frame.getMinY() + frame.size.height * units / kFrameUnits;
    };
    for (int row = 0; row < _rowCount; ++row)
    {
        if (e2d::Sprite* title = CommonHelper::createSpriteByName(
                e2d::StringUtils::format("main_setting_%s.png", rowWord(row))))
        {
            title->setPosition(centre.x, unitsToY(rowTitleUnits(_rowCount, row)));
            addChild(title, kTagRowTitle + row, kTagRowTitle + row);
        }
        const float y = unitsToY(rowFrameUnits(_rowCount, row));
        if (e2d::Sprite* rowFrame = CommonHelper::createSpriteByName("main_setting_frame.png"))
        {
            rowFrame->setPosition(centre.x, y);
            addChild(rowFrame, kTagRowFrame + row, kTagRowFrame + row);
        }
        // The row's current value picks which step shows its "on" picture.
        const int value = getRowValue(row);
        float left = 0.0f;
        for (int step = 0; step < kSteps; ++step)
        {
            if (!offered(row, step))
                continue;
            e2d::Node* image = makeStepImage(row, step, step == value);
            const float w = widthOf(image);
            float x = centre.x;
            switch (row)
            {
            case kRowBGM:
            case kRowSE:
                // For BGM and SE, step 0 is met first and sets left. With one frame unit a point,
                // centre 0 and steps 20 wide: left = -144.5 + 20 = -124.5, step 0 at -130.5, steps
                // 1 to 3 at -87, -39.5 and 8, each 27.5 units plus a width apart.
                if (step == 0)
                {
                    left = centre.x - fw * 144.5f / kFrameUnits + w;
                    x = left - w * 0.5f + fw * 4.0f / kFrameUnits;
                }
                else
                {
                    x = left + fw * 27.5f * static_cast<float>(step) / kFrameUnits +
                        (static_cast<float>(step) - 0.5f) * w;
                }
                break;
            case kRowTextSpeed:
                // Steps 1, 2 and 3 stand at -95, 0 and +95 of 568ths of the frame's width around
                // the centre.
                x = centre.x + fw * 95.0f / 568.0f * static_cast<float>(step - 2);
                break;
            default:
                // Notification and effect: off at 75 of 568ths of the width left of the centre, on
                // as far right.
                x = centre.x + fw * 75.0f / 568.0f * (step == 0 ? -1.0f : 1.0f);
                break;
            }
            image->setPosition(x, y);
            const int tag = kTagStep + 4 * row + step;
            addChild(image, tag, tag);
        }
    }
}

void GameSettingLayer::addSharePanel(const e2d::Rect& decide, const e2d::Vec2& centre,
                                     e2d::Node* menu)
{
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    // The lowest bit of one draw decides the side the panel comes from.
    _shareFlipped = (GameRandom::next() & 1u) != 0;
    e2d::Sprite* panel = CommonHelper::createSpriteByName("main_setting_frame_share.png");
    const e2d::Size size = panel ? panel->getContentSize() : e2d::Size::ZERO;
    // The panel's line is midway between the decide button's bottom and the banner's height.
    const float y = (decide.getMinY() + ScreenMetrics::getBannerHeight()) * 0.5f;
    // The button's spot on the panel's picture, mirrored with the panel.
    const e2d::Vec2 offset(size.width * (_shareFlipped ? 63.0f : 116.0f) / 179.0f,
                           size.height * 27.0f / 55.0f);
    // The panel starts with its centre half its width beyond the left edge when flipped, else
    // beyond the right edge.
    const e2d::Vec2 start(_shareFlipped ? -size.width * 0.5f : window.width + size.width * 0.5f, y);
    const e2d::Vec2 target(centre.x, y);
    // Panel and button share the delay and duration, so they move together.
    auto slide = [](const e2d::Vec2& to) {
        return e2d::Sequence::createWithTwoActions(e2d::DelayTime::create(kSlideDelay),
                                                   e2d::MoveTo::create(kSlideSeconds, to));
    };
    const float bottom = start.y - size.height * 0.5f;
    if (panel)
    {
        panel->setFlippedX(_shareFlipped);
        panel->setPosition(start);
        panel->runAction(slide(target));
        addChild(panel, kTagSharePanel, kTagSharePanel);
    }
    if (e2d::MenuItemSprite* share = CommonHelper::createGreyPressButton(
            "main_setting_btn_share.png", [this](e2d::Ref* sender) { shareTouched(sender); }))
    {
        // Placed from the panel's left edge, so it keeps its spot while both slide to the centre.
        share->setPosition(start.x - size.width * 0.5f + offset.x, bottom + offset.y);
        share->runAction(
            slide(e2d::Vec2(centre.x - size.width * 0.5f + offset.x, bottom + offset.y)));
        menu->addChild(share, 0, kTagShare);
    }
}

std::string GameSettingLayer::getDescription() const
{
    return e2d::StringUtils::format("<GameSettingLayer | Tag = %d>", getTag());
}

int* GameSettingLayer::rowField(int row)
{
    // Null for any other row; callers then do nothing or read 0.
    switch (row)
    {
    case kRowBGM:
        return &_volumeBGM;
    case kRowSE:
        return &_volumeSE;
    case kRowTextSpeed:
        return &_textSpeed;
    case kRowNotification:
        return &_pushNotification;
    case kRowEffect:
        return &_effect;
    default:
        return nullptr;
    }
}

int GameSettingLayer::getRowValue(int row) const
{
    // The const_cast only lets the const reader share rowField's lookup; the field is only read.
    int* field = const_cast<GameSettingLayer*>(this)->rowField(row);
    return field ? *field : 0;
}

void GameSettingLayer::stepRow(int row, int delta)
{
    // Heard at the old volume: the click comes before any change.
    SoundManager::getInstance()->playClick();
    int* field = rowField(row);
    if (!field)
        return;
    const int value = *field + delta;
    // Out of range the value stays: e.g. text speed 1 less 1 is 0, below its lowest, so nothing
    // changes; a stored 0 can go up to 1 but not down.
    if (value < lowestStep(row) || value > highestStep(row))
        return;
    *field = value;
    // The field changes first, then the pictures and, for the volume rows, the sound.
    updateRow(row, value);
}

void GameSettingLayer::bgmLeftTouched(e2d::Ref*)
{
    stepRow(kRowBGM, -1);
}
void GameSettingLayer::bgmRightTouched(e2d::Ref*)
{
    stepRow(kRowBGM, 1);
}
void GameSettingLayer::seLeftTouched(e2d::Ref*)
{
    stepRow(kRowSE, -1);
}
void GameSettingLayer::seRightTouched(e2d::Ref*)
{
    stepRow(kRowSE, 1);
}
void GameSettingLayer::textSpeedLeftTouched(e2d::Ref*)
{
    stepRow(kRowTextSpeed, -1);
}
void GameSettingLayer::textSpeedRightTouched(e2d::Ref*)
{
    stepRow(kRowTextSpeed, 1);
}
void GameSettingLayer::notificationLeftTouched(e2d::Ref*)
{
    stepRow(kRowNotification, -1);
}
void GameSettingLayer::notificationRightTouched(e2d::Ref*)
{
    stepRow(kRowNotification, 1);
}
void GameSettingLayer::effectLeftTouched(e2d::Ref*)
{
    stepRow(kRowEffect, -1);
}
void GameSettingLayer::effectRightTouched(e2d::Ref*)
{
    stepRow(kRowEffect, 1);
}

void GameSettingLayer::updateRow(int row, int value)
{
    // Each offered step is rebuilt with its on or off picture at the old one's position and
    // z-order; a tag with no node is passed over.
    for (int step = 0; step < kSteps; ++step)
    {
        if (!offered(row, step))
            continue;
        const int tag = kTagStep + 4 * row + step;
        e2d::Node* old = getChildByTag(tag);
        if (!old)
            continue;
        e2d::Node* image = makeStepImage(row, step, step == value);
        image->setPosition(old->getPosition());
        const int z = old->getLocalZOrder();
        old->removeFromParentAndCleanup(true);
        addChild(image, z, tag);
    }
    SoundManager* sound = SoundManager::getInstance();
    // Heard at once as a preview; nothing is stored until decide.
    if (row == kRowBGM)
        sound->setBackgroundMusicVolume(SaveDataManager::getVolumeForStep(value));
    else if (row == kRowSE)
        sound->setEffectsVolume(SaveDataManager::getVolumeForStep(value));
}

void GameSettingLayer::decideTouched(e2d::Ref* sender)
{
    {
        // The five settings are kept together. The effect is stored also while its row is
        // hidden: it then holds what was read.
        SaveDataManager::Batch batch;
        SaveDataManager::setSettingVolumeBGM(_volumeBGM);
        SaveDataManager::setSettingVolumeSE(_volumeSE);
        SaveDataManager::setSettingTextSpeed(_textSpeed);
        SaveDataManager::setSettingPushNotification(_pushNotification);
        SaveDataManager::setSettingEffect(_effect);
    }
    SoundManager* sound = SoundManager::getInstance();
    // Set again from the fields after storing, whatever the rows have shown.
    sound->setBackgroundMusicVolume(SaveDataManager::getVolumeForStep(_volumeBGM));
    sound->setEffectsVolume(SaveDataManager::getVolumeForStep(_volumeSE));
    // One event per setting, such as "VOLUME_BGM:2".
    const std::pair<const char*, int> events[] = {
        {"VOLUME_BGM", _volumeBGM}, {"VOLUME_SE", _volumeSE},
        {"TEXT_SPEED", _textSpeed}, {"PUSH_NOTIFICATION", _pushNotification},
        {"EFFECT", _effect},
    };
    for (const auto& event : events)
        NativeBridge::reportEvent(
            e2d::StringUtils::format("%s:%d", event.first, event.second).c_str());
    // Closing plays the click and restores the opener's scene.
    closeTouched(sender);
}

void GameSettingLayer::closeTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // The opener's ad layout comes back: the in-game menu's or the title menu's.
    if (dynamic_cast<GameMenuLayer*>(getParent()))
        NativeBridge::setScene(NativeBridge::kSceneFullScreen);
    else if (dynamic_cast<TitleMenuLayer*>(getParent()))
        NativeBridge::setScene(NativeBridge::kSceneCommon);
    close();
}

void GameSettingLayer::shareTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // The path is kept in a local string so its c_str stays valid for the call.
    const std::string path = ShareText::imagePath();
    // No reward for this share: no "SharePoint" is asked for.
    NativeBridge::tweetImage(ShareText::message().c_str(), path.c_str(), false);
}
