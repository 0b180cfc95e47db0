/*
 * Shows an album of unlocked stills: kPages pages of kSlots thumbnails in two rows of three, built
 * once by init and refreshed in place by updatePage as the arrows change _page. Every button lives
 * in one menu tagged kTagMenu, and thumbnails are found again by kTagThumbnail plus their index.
 * Touching an unlocked thumbnail grows a black curtain and its still from the thumbnail to the
 * window. Paired slots then swap in the second still on a touch. closeStill fades everything out
 * and, after kGrowSeconds, lets the album menu answer again.
 */
#include "screens/AlbumLayer.h"

#include <new>

#include "core/actions/ActionInstant.h"
#include "core/actions/ActionInterval.h"
#include "core/base/Log.h"
#include "core/base/StringFormat.h"
#include "core/frame/Director.h"
#include "core/io/FileUtils.h"
#include "scene/LayerColor.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "screens/CommonHelper.h"
#include "screens/MenuItemSpriteFrame.h"
#include "screens/ScreenMetrics.h"
#include "screens/VisibleRect.h"
#include "story/NativeBridge.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "text/Label.h"

namespace {

// The vertical gap between the two thumbnail rows, added to a thumbnail's height for each row step
// down.
constexpr float kRowGap = 15.0f;
/** The two rows of thumbnails are raised by this much above the middle of their space. */
constexpr float kGridRaise = 13.5f;
// The factor passed to scaleMenuItem for both page arrows.
constexpr float kArrowFactor = 2.0f;
constexpr float kCountFontSize = 16.0f;
const char* const kCountFont = "dfleigasostdw9.ttf";
// The picture shown on a locked slot, both at init and by updatePage.
const char* const kLockImage = "main_album_still_lock.png";
/** The second still of both pairs. */
constexpr int kSecondStill = 7;
/** The album menu's step that lets it answer again after a still. */
constexpr int kAnswerAgainAction = 1;

// Gives the thumbnail file name for a page and slot; for example, page 2, slot 3 gives
// "main_thumbnail_2_3.png".
std::string thumbnailName(int page, int slot)
{
    return e2d::StringUtils::format("main_thumbnail_%d_%d.png", page, slot);
}

} // namespace

// Returns false for the last slot of the last page, which updatePage also hides. Page 1's last
// slot opens when either still 1_6 or still 1_7 is marked as removed. Every other slot follows its
// own page and slot in SaveDataManager.
bool AlbumLayer::isSlotUnlocked(int page, int slot)
{
    if (page == kPages && slot == kSlots)
        return false;
    if (page == 1 && slot == kSlots)
        return SaveDataManager::getStillRemoval(1, 6) || SaveDataManager::getStillRemoval(1, 7);
    return SaveDataManager::getStillRemoval(page, slot);
}

// Counts every page and slot once; the always-locked last slot adds 0, and page 1's last slot adds
// only 1 even when both of its stills are open.
int AlbumLayer::countUnlockedSlots()
{
    int count = 0;
    for (int page = 1; page <= kPages; ++page)
    {
        for (int slot = 1; slot <= kSlots; ++slot)
            count += isSlotUnlocked(page, slot) ? 1 : 0;
    }
    return count;
}

// Gives the word used in the page-name picture; a page outside 1 to kPages gives "", which would
// ask for "main_album_name_.png".
const char* AlbumLayer::pageWord(int page)
{
    static const char* const words[kPages] = {"1", "2", "3", "other"};
    return page >= 1 && page <= kPages ? words[page - 1] : "";
}

// Chooses which still number a slot opens. This is the slot itself, except on page 1's last slot
// when still 1_6 is not open.
int AlbumLayer::stillIndexFor(int page, int slot)
{
    // Slot 6 of page 1 opened by still 1_7 alone shows that still.
    if (page == 1 && slot == kSlots && !SaveDataManager::getStillRemoval(1, 6))
        return SaveDataManager::getStillRemoval(1, 7) ? kSecondStill : kSlots;
    return slot;
}

// A slot is a pair when touching its first still should bring up still kSecondStill of the same
// page. That holds always for page 2, slot 4, so 2_4 leads to 2_7, and for page 1's last slot only
// when both 1_6 and 1_7 are open.
bool AlbumLayer::hasSecondStill(int page, int slot)
{
    if (page == 1 && slot == kSlots)
        return SaveDataManager::getStillRemoval(1, 6) && SaveDataManager::getStillRemoval(1, 7);
    return page == 2 && slot == 4;
}

// Gives the still file name; for example, (1, 7) gives "main_still_1_7.png".
std::string AlbumLayer::stillName(int page, int index)
{
    return e2d::StringUtils::format("main_still_%d_%d.png", page, index);
}

// Lays out the frame, title, count, page name, thumbnails, arrows and back button for page 1.
// updatePage is not called here, so the thumbnails and arrows are set up for page 1 directly.
bool AlbumLayer::init()
{
    if (!ModalLayer::init())
        return false;
    // Both left x values stay 0 if the fourth thumbnail cannot be made; updatePage would then
    // place slots 4 and 5 from 0.
    _page = 1;
    _gridLeftX = 0.0f;
    _pairLeftX = 0.0f;
    const e2d::Vec2 centre = VisibleRect::center();
    const CommonHelper::PageFrame page =
        CommonHelper::addPageFrame(this, kTagBackground, kTagFrame, kTagTitle);
    const e2d::Rect& frameBox = page.frame;
    const e2d::Rect& plateBox = page.plate;
    // The title sits 74/117 of the plate's height above the plate's bottom edge.
    if (e2d::Sprite* title = CommonHelper::createCentredSprite(
            "main_album_title.png", centre.x,
            plateBox.getMinY() + plateBox.size.height * 74.0f / 117.0f))
        addChild(title, kTagTitle, kTagTitle);

    // The count is computed once here and is not refreshed while the album stays open.
    if (e2d::Label* count = CommonHelper::createTTFLabel(
            e2d::StringUtils::format("%d/23 张", countUnlockedSlots()), kCountFont, kCountFontSize))
    {
        count->setColor(e2d::Color3B::BLACK);
        count->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        count->setPosition(centre.x, plateBox.getMinY() + plateBox.size.height * 30.0f / 117.0f);
        addChild(count, kTagCount, kTagCount);
    }

    // The name box starts as a zero-size point 275/318 of the way up the frame. If the name sprite
    // exists it takes that sprite's box, and either way the arrows are set to its vertical middle.
    e2d::Rect nameBox(centre.x, frameBox.getMinY() + frameBox.size.height * 275.0f / 318.0f, 0.0f,
                      0.0f);
    if (e2d::Sprite* name = CommonHelper::createCentredSprite("main_album_name_1.png",
                                                              nameBox.origin.x, nameBox.origin.y))
    {
        addChild(name, kTagPageName, kTagPageName);
        nameBox = name->getBoundingBox();
    }

    // If the menu cannot be made, init still succeeds, leaving a layer with no thumbnails, arrows
    // or back button.
    e2d::Menu* menu = e2d::Menu::create(nullptr);
    if (!menu)
        return true;
    menu->setPosition(e2d::Vec2::ZERO);
    const float middleX = frameBox.getMinX() + frameBox.size.width * 0.5f;
    // The height between the frame's bottom and the plate's bottom, in which the two rows are
    // centred.
    const float space = plateBox.getMinY() - frameBox.getMinY();
    // Index k maps to slot k + 1, column k % 3 and row k / 3. For example, k = 4 is column 1 and
    // row 1, which places it at middleX, one height plus kRowGap below the first row. The first
    // row is centred in the space and then raised by kGridRaise.
    for (int k = 0; k < kSlots; ++k)
    {
        const bool unlocked = isSlotUnlocked(1, k + 1);
        e2d::MenuItemSprite* thumbnail = CommonHelper::createGreyPressButton(
            unlocked ? thumbnailName(1, k + 1) : kLockImage,
            [this](e2d::Ref* sender) { thumbnailTouched(sender); });
        // A thumbnail that fails leaves its tag absent; updatePage and the other lookups skip
        // missing tags.
        if (!thumbnail)
            continue;
        // A locked slot is disabled, so its lock picture cannot open a still.
        thumbnail->setEnabled(unlocked);
        const e2d::Size size = thumbnail->getContentSize();
        const int column = k % 3;
        const int row = k / 3;
        thumbnail->setPosition(middleX +
                                   static_cast<float>(column - 1) * (size.width + kThumbnailGap),
                               frameBox.getMinY() + (space + size.height) * 0.5f + kGridRaise -
                                   static_cast<float>(row) * (size.height + kRowGap));
        // The fourth thumbnail, the first of the second row, gives two x values: its grid place,
        // and a place half a step to the right. From that second place, slots 4 and 5 sit one step
        // apart and centre on middleX.
        if (k == 3)
        {
            _gridLeftX = middleX - (size.width + kThumbnailGap);
            _pairLeftX = middleX - (size.width + kThumbnailGap) * 0.5f;
        }
        // The tag is kTagThumbnail + k; thumbnailTouched subtracts kTagThumbnail - 1 to get back
        // the slot number.
        menu->addChild(thumbnail, 0, kTagThumbnail + k);
    }

    // Describes one page arrow: its picture, the member to call, its x as a fraction of the
    // frame's width, its tag, and whether it shows on page 1.
    struct Arrow
    {
        const char* picture;
        void (AlbumLayer::*action)(e2d::Ref*);
        float fraction;
        int tag;
        bool visible;
    };
    // On page 1 only the right arrow shows; the two arrows sit at 10/39 and 29/39 of the frame's
    // width.
    const Arrow arrows[] = {
        {"main_album_btn_left.png", &AlbumLayer::prevPageTouched, 10.0f / 39.0f, kTagLeft, false},
        {"main_album_btn_right.png", &AlbumLayer::nextPageTouched, 29.0f / 39.0f, kTagRight, true},
    };
    for (const Arrow& arrow : arrows)
    {
        e2d::MenuItemSprite* item = CommonHelper::createGreyPressButton(
            arrow.picture,
            [this, action = arrow.action](e2d::Ref* sender) { (this->*action)(sender); });
        if (!item)
            continue;
        CommonHelper::scaleMenuItem(item, arrow.picture, kArrowFactor);
        item->setPosition(frameBox.getMinX() + frameBox.size.width * arrow.fraction,
                          nameBox.getMidY());
        item->setVisible(arrow.visible);
        menu->addChild(item, 0, arrow.tag);
    }

    if (e2d::MenuItemSprite* back = CommonHelper::createGreyPressButton(
            "main_btn_back.png", [this](e2d::Ref* sender) { backTouched(sender); }))
    {
        // The back button sits halfway between the frame's bottom edge and the banner's height.
        back->setPosition(centre.x, (frameBox.getMinY() + ScreenMetrics::getBannerHeight()) * 0.5f);
        menu->addChild(back, 0, kTagBack);
    }
    addChild(menu, kTagMenu, kTagMenu);
    return true;
}

std::string AlbumLayer::getDescription() const
{
    return e2d::StringUtils::format("<AlbumLayer | Tag = %d>", getTag());
}

// Refreshes the arrows, the page-name picture and every thumbnail for _page. Without the album
// menu nothing changes, including the name.
void AlbumLayer::updatePage()
{
    auto* menu = dynamic_cast<e2d::Menu*>(getChildByTag(kTagMenu));
    if (!menu)
        return;
    CommonHelper::showPageArrows(menu, kTagLeft, kTagRight, _page, kPages);
    CommonHelper::runSingleFrameAnimation(
        getChildByTag(kTagPageName),
        e2d::StringUtils::format("main_album_name_%s.png", pageWord(_page)).c_str());

    for (int k = 0; k < kSlots; ++k)
    {
        auto* thumbnail =
            dynamic_cast<e2d::MenuItemSprite*>(menu->getChildByTag(kTagThumbnail + k));
        if (!thumbnail)
            continue;
        const float step = thumbnail->getContentSize().width + kThumbnailGap;
        // The last page centres its fourth and fifth thumbnails as a pair.
        const float left = _page == kPages ? _pairLeftX : _gridLeftX;
        if (k == 3)
            thumbnail->setPositionX(left);
        else if (k == 4)
            thumbnail->setPositionX(left + step);
        else if (k == 5)
            thumbnail->setVisible(_page != kPages);
        // Enabled state and picture are reset on every page, because one button serves the same
        // slot on every page.
        const bool unlocked = isSlotUnlocked(_page, k + 1);
        thumbnail->setEnabled(unlocked);
        CommonHelper::setMenuItemSpriteFrame(
            thumbnail, unlocked ? thumbnailName(_page, k + 1).c_str() : kLockImage);
    }
}

// The click sounds even on page 1, where nothing else happens.
void AlbumLayer::prevPageTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    if (_page < 2)
        return;
    --_page;
    updatePage();
}

void AlbumLayer::nextPageTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // Stops at kPages: from the last page the press only clicks.
    if (_page > kPages - 1)
        return;
    ++_page;
    updatePage();
}

void AlbumLayer::backTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // Reports the common scene before the layer closes.
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    close();
}

// Returns nullptr, rather than a button, when the picture is neither a cached frame nor a file,
// when the item or its image cannot be made, or when its height is not positive. The callers
// divide by that height to scale.
e2d::MenuItem* AlbumLayer::makeStill(const std::string& name,
                                     void (AlbumLayer::*action)(e2d::Ref*))
{
    // Asked first, so that a missing still is said once, not once per picture of its button.
    if (!e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) &&
        !e2d::FileUtils::getInstance()->isFileExist(name))
    {
        e2d::log("AlbumLayer: the still \"%s\" cannot be loaded; it is not shown", name.c_str());
        return nullptr;
    }
    // The same picture serves as both the normal and the pressed image.
    MenuItemSpriteFrame* still = MenuItemSpriteFrame::createWithTwoFrames(
        name, name, [this, action](e2d::Ref* sender) { (this->*action)(sender); });
    if (!still || !still->getNormalImage())
        return nullptr;
    if (still->getContentSize().height <= 0.0f)
    {
        e2d::log("AlbumLayer: the still \"%s\" has no height; it is not shown", name.c_str());
        return nullptr;
    }
    return still;
}

// Wraps one still in its own menu, tagged kTagStill. The menu stays disabled for
// kStillLockSeconds, so the still cannot be touched during that time. Both first and second stills
// share the tag, which thumbnailTouched and closeStill rely on.
void AlbumLayer::addStillMenu(e2d::MenuItem* still, int z)
{
    e2d::Menu* menu = e2d::Menu::create(still, nullptr);
    if (!menu)
        return;
    menu->setPosition(e2d::Vec2::ZERO);
    menu->setEnabled(false);
    menu->runAction(e2d::Sequence::createWithTwoActions(
        e2d::DelayTime::create(kStillLockSeconds),
        e2d::CallFunc::create([menu]() { menu->setEnabled(true); })));
    addChild(menu, z, kTagStill);
}

void AlbumLayer::setAlbumMenuEnabled(bool enabled)
{
    if (auto* menu = dynamic_cast<e2d::Menu*>(getChildByTag(kTagMenu)))
        menu->setEnabled(enabled);
}

// Any menu tagged kTagStill means a still is already up, so a second touch is ignored.
void AlbumLayer::thumbnailTouched(e2d::Ref* sender)
{
    auto* thumbnail = dynamic_cast<e2d::Node*>(sender);
    if (!thumbnail || dynamic_cast<e2d::Menu*>(getChildByTag(kTagStill)))
        return;
    SoundManager::getInstance()->playClick();
    // For example, a tag of kTagThumbnail + 3 gives slot 4.
    const int slot = thumbnail->getTag() - (kTagThumbnail - 1);
    const bool pair = hasSecondStill(_page, slot);
    // A still that cannot be drawn opens nothing: its size would scale the growth.
    e2d::MenuItem* still = makeStill(stillName(_page, stillIndexFor(_page, slot)),
                                     pair ? &AlbumLayer::changeImage : &AlbumLayer::closeStill);
    if (!still)
        return;
    NativeBridge::setScene(NativeBridge::kSceneEnlargedStill);
    // Nothing under the still answers while it stands: the page must not turn under a pair.
    setAlbumMenuEnabled(false);

    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    const e2d::Vec2 centre = VisibleRect::center();
    const e2d::Vec2 from = thumbnail->getPosition();
    // The curtain and the still both start from the thumbnail's drawn height.
    const float thumbnailHeight = thumbnail->getBoundingBox().size.height;
    // A black curtain grows from the thumbnail to the whole window.
    if (e2d::LayerColor* curtain = e2d::LayerColor::create(e2d::Color4B(0, 0, 0, 0)))
    {
        // The curtain begins offset by half its size from the thumbnail's position and scaled to
        // the thumbnail's height. Over kGrowSeconds it fades in, moves to the origin and scales to
        // 1.
        const e2d::Size size = curtain->getContentSize();
        curtain->setPosition(from.x - size.width * 0.5f, from.y - size.height * 0.5f);
        curtain->setOpacity(0);
        curtain->setScale(size.height > 0.0f ? thumbnailHeight / size.height : 1.0f);
        curtain->runAction(e2d::Spawn::create(e2d::FadeIn::create(kGrowSeconds),
                                              e2d::MoveTo::create(kGrowSeconds, e2d::Vec2::ZERO),
                                              e2d::ScaleTo::create(kGrowSeconds, 1.0f), nullptr));
        addChild(curtain, kTagCurtain, kTagCurtain);
    }

    // The still's scale runs from thumbnail height over still height to window height over still
    // height. For example, a thumbnail of 100, a still of 400 and a window of 800 scale it from
    // 0.25 to 2 while it moves to the centre.
    const float stillHeight = still->getContentSize().height;
    still->setPosition(from);
    still->setOpacity(0);
    still->setScale(thumbnailHeight / stillHeight);
    still->runAction(e2d::Spawn::create(
        e2d::FadeIn::create(kGrowSeconds), e2d::MoveTo::create(kGrowSeconds, centre),
        e2d::ScaleTo::create(kGrowSeconds, window.height / stillHeight), nullptr));
    addStillMenu(still, kTagStill);
}

// Fades the second still in over the first at window height, leaving the curtain and the scene
// setting as they are. The first still's menu is disabled at once, waits kGrowSeconds, fades out
// and removes itself.
void AlbumLayer::changeImage(e2d::Ref* sender)
{
    e2d::MenuItem* still = makeStill(stillName(_page, kSecondStill), &AlbumLayer::closeStill);
    if (!still)
    {
        // Without the second still the first one closes as any other.
        closeStill(sender);
        return;
    }
    // The click is played only here, since the fallback path gets its click from closeStill, so
    // each touch sounds once.
    SoundManager::getInstance()->playClick();
    if (auto* first = dynamic_cast<e2d::Menu*>(getChildByTag(kTagStill)))
    {
        first->setEnabled(false);
        first->runAction(e2d::Sequence::create(e2d::DelayTime::create(kGrowSeconds),
                                               e2d::FadeOut::create(kGrowSeconds),
                                               e2d::RemoveSelf::create(true), nullptr));
    }
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    still->setPosition(VisibleRect::center());
    still->setOpacity(0);
    still->setScale(window.height / still->getContentSize().height);
    still->runAction(e2d::FadeIn::create(kGrowSeconds));
    addStillMenu(still, kZSecondStill);
}

// Fades and removes the curtain and every still menu over kGrowSeconds, and re-enables the album
// menu after the same delay.
void AlbumLayer::closeStill(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    if (e2d::Node* curtain = getChildByTag(kTagCurtain))
        curtain->runAction(e2d::Sequence::createWithTwoActions(e2d::FadeOut::create(kGrowSeconds),
                                                               e2d::RemoveSelf::create(true)));
    // The album answers again once the still has faded.
    if (e2d::Node* albumMenu = getChildByTag(kTagMenu))
    {
        // An earlier re-enable still waiting is dropped, so repeated closes leave only one pending
        // action.
        albumMenu->stopActionByTag(kAnswerAgainAction);
        e2d::Action* answer = e2d::Sequence::createWithTwoActions(
            e2d::DelayTime::create(kGrowSeconds),
            e2d::CallFunc::create([this]() { setAlbumMenuEnabled(true); }));
        answer->setTag(kAnswerAgainAction);
        albumMenu->runAction(answer);
    }
    // Every still menu goes: a first still may still be fading under the second.
    for (e2d::Node* child : getChildren())
    {
        auto* menu = dynamic_cast<e2d::Menu*>(child);
        if (!menu || menu->getTag() != kTagStill)
            continue;
        // The menu is disabled at once so that a still cannot be touched again while it fades.
        menu->setEnabled(false);
        menu->runAction(e2d::Sequence::createWithTwoActions(e2d::FadeOut::create(kGrowSeconds),
                                                            e2d::RemoveSelf::create(true)));
    }
}
