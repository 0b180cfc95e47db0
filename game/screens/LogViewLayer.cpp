/*
 * Shows a copy of the conversation backlog in a table inside a frame, with a back button that
 * resumes the message window below. init copies the entries, builds the frame and the table, and
 * measures every row once through tableCellAtIndex. Those heights go into _rowSizes, which the
 * table's size callbacks then answer from. When the measured rows are taller than the view, a
 * scroll bar and slider appear. scrollViewDidScroll and the drag handlers share _lowestOffset,
 * _highestOffset and _dragging to keep the slider and the content offset in step.
 */
#include "screens/LogViewLayer.h"

#include <algorithm>
#include <new>
#include <string>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "foundation/events/Touch.h"
#include "director/Director.h"
#include "platform/Application.h"
#include "scene/LayerColor.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "screens/CommonHelper.h"
#include "screens/ScreenMetrics.h"
#include "story/ConversationLayer.h"
#include "story/SoundManager.h"
#include "text/Label.h"
#include "text/LabelTextFormatter.h"

const char* const LogViewLayer::kFontFile = "M+1P+IPAG.ttf";

namespace {

using e2d::extension::ScrollView;
using e2d::extension::TableView;
using e2d::extension::TableViewCell;

// The shade is white at alpha 150, over the layer it opens on.
const e2d::Color4B kShade(255, 255, 255, 150);
const e2d::Color3B kLineColour(255, 255, 255);
// Entries that are not spoken lines are drawn in red.
const e2d::Color3B kOtherColour(255, 0, 0);
constexpr float kTabletBottomGap = 25.0f;
constexpr float kTabletButtonScale = 0.9f;
constexpr float kFrameGap = 10.0f;
constexpr float kCellShare = 0.925f;
/** The table's inset in the frame: 15 from the left, 11 from the bottom; its view is 30
 *  narrower than a row and 22 lower than the frame. */
constexpr float kTableInsetX = 15.0f;
constexpr float kTableInsetY = 11.0f;
constexpr float kTableNarrower = 30.0f;
constexpr float kTableLower = 22.0f;
/** The bar stands 17.5 in from the frame's right edge, 0.9 of its height. */
constexpr float kBarInset = 17.5f;
constexpr float kBarShare = 0.9f;
/** The slider's touch box: 1.5 slider widths beside it, half a height above and below. */
constexpr float kSliderReachX = 1.5f;
constexpr float kSliderReachY = 0.5f;
// The entry kind of a spoken line. Only this kind gets a speaker header.
constexpr int kKindLine = 1;

// A missing Application counts as not a tablet.
bool onTablet()
{
    e2d::Application* application = e2d::Application::getInstance();
    return application && application->getTargetPlatform() == e2d::Platform::OS_IPAD;
}

} // namespace

bool LogViewLayer::init()
{
    // A copy: the file object goes at once, so the screen never writes the backlog again.
    _hasBacklog = ConversationLogPlist::copyEntries(0, _entries);
    // These are reset before the base init, so a failed init leaves no old offsets or drag state.
    _highestOffset = 0.0f;
    _lowestOffset = 0.0f;
    _dragging = false;
    if (!ModalLayer::init())
        return false;

    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    const e2d::Vec2 centre(window.width * 0.5f, window.height * 0.5f);
    const bool tablet = onTablet();
    _bottomGap = tablet ? kTabletBottomGap : ScreenMetrics::getBannerHeight();
    _buttonScale = tablet ? kTabletButtonScale : 1.0f;

    if (e2d::LayerColor* shade = e2d::LayerColor::create(kShade))
        addChild(shade, kTagShade, kTagShade);

    e2d::MenuItemSprite* back = CommonHelper::createGreyPressButton(
        "main_btn_back.png", [this](e2d::Ref* sender) { closeTouched(sender); });
    // backHeight is measured after scaling, so on a tablet it is 0.9 of the sprite's height.
    float backHeight = 0.0f;
    if (back)
    {
        back->setScale(_buttonScale);
        backHeight = back->getBoundingBox().size.height;
    }

    // If the frame sprite cannot be made, this zero-size box at the centre stands in. The cell
    // width is then 0, and the view size is held at 0 by std::max.
    e2d::Rect frameBox(centre.x, centre.y, 0.0f, 0.0f);
    if (e2d::Sprite* frame = e2d::Sprite::createWithSpriteFrameName("main_frame_log.png"))
    {
        // The frame is raised by half of the room below it. A bottom gap of 50 and a button height
        // of 40 raise it by (50 + 40 + 10) / 2 = 50.
        frame->setPosition(centre.x, centre.y + (_bottomGap + backHeight + kFrameGap) * 0.5f);
        addChild(frame, kTagFrame, kTagFrame);
        frameBox = frame->getBoundingBox();
    }

    // A 600-wide frame gives 555-wide rows and a 525-wide view.
    _cellWidth = frameBox.size.width * kCellShare;
    _cellSize = e2d::Size(_cellWidth, _cellHeight);
    // Every row starts at kDefaultRowHeight until tableCellAtIndex measures it.
    _rowSizes.assign(_entries.size(), _cellSize);

    const e2d::Size viewSize(std::max(0.0f, _cellWidth - kTableNarrower),
                             std::max(0.0f, frameBox.size.height - kTableLower));
    TableView* table = TableView::create(this, viewSize);
    float total = 0.0f;
    if (table)
    {
        // Every row once, to know its height before the table lays the rows out.
        for (size_t i = 0; i < _entries.size(); ++i)
        {
            tableCellAtIndex(table, static_cast<ssize_t>(i));
            // tableCellAtIndex has just written _rowSizes[i], so total adds measured heights, not
            // defaults.
            total += _rowSizes[i].height;
        }
        table->setDirection(ScrollView::Direction::VERTICAL);
        table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        table->setDelegate(this);
        table->setTouchEnabled(true);
        table->setPosition(frameBox.getMinX() + kTableInsetX, frameBox.getMinY() + kTableInsetY);
        table->reloadData();
        addChild(table, kTagTable, kTagTable);
        // The offset range is read after reloadData, once the content size reflects the measured
        // rows. A 400-high view over 1000 of rows gives -600.
        _lowestOffset = table->getViewSize().height - table->getContentSize().height;
        _highestOffset = 0.0f;
    }

    // The bar and slider appear only when the rows overflow the view. Otherwise no drag listener
    // exists.
    if (table && total > table->getViewSize().height)
    {
        // The newest entries at the bottom of the view.
        table->setContentOffset(e2d::Vec2::ZERO, false);
        e2d::Sprite* bar = e2d::Sprite::createWithSpriteFrameName("main_log_scrollbar.png");
        e2d::Sprite* slider = e2d::Sprite::createWithSpriteFrameName("main_log_scrollbar_slider.png");
        if (bar && slider)
        {
            bar->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
            // The bar is scaled so that its height is 0.9 of the frame's.
            bar->setScaleY(frameBox.size.height / bar->getContentSize().height * kBarShare);
            bar->setPosition(frameBox.getMaxX() - kBarInset, frameBox.getMidY());
            addChild(bar, kTagBar, kTagBar);

            const e2d::Rect barBox = bar->getBoundingBox();
            slider->setAnchorPoint(e2d::Vec2(0.5f, 1.0f));
            // The slider is anchored at its top and sits on the bar's bottom. This matches offset
            // 0, where the newest entries are shown.
            slider->setPosition(frameBox.getMaxX() - kBarInset,
                                barBox.getMinY() + slider->getContentSize().height);
            addChild(slider, kTagSlider, kTagSlider);

            auto* listener = e2d::EventListenerTouchOneByOne::create();
            // Touches are not swallowed, so the table still receives the swipes that the slider
            // does not claim.
            listener->setSwallowTouches(false);
            listener->onTouchBegan = [this](e2d::Touch* touch, e2d::Event* event) {
                return onTouchBegan(touch, event);
            };
            listener->onTouchMoved = [this](e2d::Touch* touch, e2d::Event* event) {
                onTouchMoved(touch, event);
            };
            listener->onTouchEnded = [this](e2d::Touch* touch, e2d::Event* event) {
                onTouchEnded(touch, event);
            };
            // The listener follows the slider node's scene-graph priority and lifetime.
            _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, slider);
        }
    }

    if (back)
    {
        e2d::Menu* menu = e2d::Menu::create(back, nullptr);
        // The back menu is centred between the bottom gap and the frame's bottom. A gap of 50 and
        // a frame bottom of 150 give y 100.
        menu->setPosition(window.width * 0.5f, (_bottomGap + frameBox.getMinY()) * 0.5f);
        addChild(menu, kTagBack, kTagBack);
    }
    return true;
}

e2d::Size LogViewLayer::cellSizeForTable(TableView* /*table*/)
{
    return _cellSize;
}

e2d::Size LogViewLayer::tableCellSizeForIndex(TableView* /*table*/, ssize_t idx)
{
    // An index outside the measured rows gets the default size instead of reading past the vector.
    if (idx < 0 || static_cast<size_t>(idx) >= _rowSizes.size())
        return _cellSize;
    return _rowSizes[static_cast<size_t>(idx)];
}

ssize_t LogViewLayer::numberOfCellsInTableView(TableView* /*table*/)
{
    return _hasBacklog ? static_cast<ssize_t>(_entries.size()) : 0;
}

TableViewCell* LogViewLayer::tableCellAtIndex(TableView* /*table*/, ssize_t idx)
{
    // A cell is always returned, empty when the backlog could not be read.
    TableViewCell* cell = TableViewCell::create();
    if (!_hasBacklog)
        return cell;

    const bool known = idx >= 0 && static_cast<size_t>(idx) < _entries.size();
    std::string text;
    e2d::Color3B colour = kLineColour;
    if (known)
    {
        const ConversationLogPlist::LogEntry& entry = _entries[static_cast<size_t>(idx)];
        // For lines A "hi", A "ok", B "yo", only the first and third get a header. An empty
        // speaker name never gets one.
        if (entry.kind == kKindLine)
        {
            // The speaker once over a run of lines: not again under a line of the same name.
            const bool sameSpeaker = idx > 0 &&
                                     _entries[static_cast<size_t>(idx - 1)].kind == kKindLine &&
                                     _entries[static_cast<size_t>(idx - 1)].character == entry.character;
            if (!entry.character.empty() && !sameSpeaker)
                text = "<<" + entry.character + ">>\n";
        }
        else
            colour = kOtherColour;
        text += entry.text;
    }

    const bool last = idx == static_cast<ssize_t>(_entries.size()) - 1;
    // The last row's label is raised by the pad, adding room below it. With 40-high text the last
    // row is 25 + 40 + 25 = 90 high and the others are 65.
    const float pad = last ? kLastRowPad : 0.0f;
    float textHeight = 0.0f;
    e2d::Label* label = e2d::Label::createWithTTF(
        text, kFontFile, kFontSize,
        e2d::Size(static_cast<float>(e2d::LabelTextFormatter::truncate(_cellWidth - kTableNarrower)),
                  0.0f),
        e2d::TextHAlignment::LEFT, e2d::TextVAlignment::TOP);
    if (label)
    {
        label->setColor(colour);
        label->setAnchorPoint(e2d::Vec2::ZERO);
        label->setPosition(0.0f, pad);
        cell->addChild(label, kTagRowLabel, kTagRowLabel);
        textHeight = label->getContentSize().height;
    }
    else if (!_fontMissingLogged)
    {
        _fontMissingLogged = true;
        e2d::log("LogViewLayer: the font %s cannot be loaded; the rows have no text", kFontFile);
    }
    // Only real entries are measured. A row index past the entries leaves _rowSizes unchanged.
    if (known)
        _rowSizes[static_cast<size_t>(idx)] = e2d::Size(_cellWidth, pad + textHeight + kRowGap);
    return cell;
}

// Row touches and highlights do nothing on this screen.
void LogViewLayer::tableCellTouched(TableView*, TableViewCell*) {}

void LogViewLayer::tableCellHighlight(TableView*, TableViewCell*) {}

void LogViewLayer::tableCellUnhighlight(TableView*, TableViewCell*) {}

void LogViewLayer::scrollViewDidZoom(ScrollView*) {}

e2d::Sprite* LogViewLayer::getBar() const
{
    // These return null when the child is absent or of another type; every caller checks.
    return dynamic_cast<e2d::Sprite*>(getChildByTag(kTagBar));
}

e2d::Sprite* LogViewLayer::getSlider() const
{
    return dynamic_cast<e2d::Sprite*>(getChildByTag(kTagSlider));
}

TableView* LogViewLayer::getTable() const
{
    return dynamic_cast<TableView*>(getChildByTag(kTagTable));
}

void LogViewLayer::scrollViewDidScroll(ScrollView* view)
{
    e2d::Sprite* bar = getBar();
    e2d::Sprite* slider = getSlider();
    // During a drag, onTouchMoved places the slider itself, so the scroll callback leaves it
    // alone.
    if (_dragging || !bar || !slider || !getChildByTag(kTagFrame) || !view)
        return;
    e2d::Vec2 offset = view->getContentOffset();
    // Setting the offset here calls back into this method with an offset in range, and that nested
    // call moves the slider.
    if (offset.y < _lowestOffset || offset.y > _highestOffset)
    {
        // The list stops at its ends: no rubber band. The nested call finds it in range.
        offset.y = std::clamp(offset.y, _lowestOffset, _highestOffset);
        view->setContentOffset(offset, false);
        return;
    }
    const e2d::Rect barBox = bar->getBoundingBox();
    const float sliderHeight = slider->getBoundingBox().size.height;
    // The ratio is 0 at the newest entries (slider on the bar's bottom) and 1 at the oldest. With
    // a lowest offset of -600, an offset of -300 gives 0.5. For a bar from y 100 of height 300 and
    // a 40-high slider, the slider top is then at 100 + 40 + 0.5 × 260 = 270.
    const float ratio = _lowestOffset < 0.0f ? offset.y / _lowestOffset : 0.0f;
    slider->setPositionY(barBox.getMinY() + sliderHeight + ratio * (barBox.size.height - sliderHeight));
}

bool LogViewLayer::onTouchBegan(e2d::Touch* touch, e2d::Event* /*event*/)
{
    _dragging = false;
    e2d::Sprite* slider = getSlider();
    if (!slider)
        return false;
    const e2d::Rect box = slider->getBoundingBox();
    // A 20 × 40 slider gives an 80 × 80 touch box centred on it.
    const e2d::Rect reach(box.getMinX() - box.size.width * kSliderReachX,
                          box.getMinY() - box.size.height * kSliderReachY,
                          box.size.width * (1.0f + 2.0f * kSliderReachX),
                          box.size.height * (1.0f + 2.0f * kSliderReachY));
    // Only a touch inside the box is claimed, so moves and ends reach this layer only for a slider
    // drag.
    _dragging = reach.containsPoint(convertToNodeSpace(touch->getLocation()));
    return _dragging;
}

void LogViewLayer::onTouchMoved(e2d::Touch* touch, e2d::Event* /*event*/)
{
    e2d::Sprite* bar = getBar();
    e2d::Sprite* slider = getSlider();
    TableView* table = getTable();
    if (!_dragging || !bar || !slider || !table)
        return;
    const e2d::Rect barBox = bar->getBoundingBox();
    const float half = slider->getBoundingBox().size.height * 0.5f;
    // These are the limits for the slider's centre. Since the anchor is at the top, the top is y +
    // half.
    const float upper = barBox.getMaxY() - half;
    const float lower = barBox.getMinY() + half;
    const float y = std::clamp(convertToNodeSpace(touch->getLocation()).y, lower,
                               std::max(lower, upper));
    slider->setPositionY(y + half);
    // A bar no taller than the slider leaves it no way to go.
    const float ratio = upper > lower ? (y - lower) / (upper - lower) : 0.0f;
    table->setContentOffset(
        e2d::Vec2(table->getContentOffset().x, ratio * (_lowestOffset - _highestOffset)), false);
}

void LogViewLayer::onTouchEnded(e2d::Touch* /*touch*/, e2d::Event* /*event*/)
{
    // Clearing the flag lets scrollViewDidScroll move the slider again.
    _dragging = false;
}

void LogViewLayer::closeTouched(e2d::Ref* sender)
{
    // A direct call with a null sender closes the screen without the click.
    if (sender)
        SoundManager::getInstance()->playClick();
    // Only a ConversationLayer parent is resumed. Under any other parent the screen just goes.
    if (auto* window = dynamic_cast<ConversationLayer*>(getParent()))
        window->resumeConversation();
    // Removal comes last, after the parent has been resumed through getParent.
    removeFromParentAndCleanup(true);
}

std::string LogViewLayer::getDescription() const
{
    return e2d::StringUtils::format("<LogViewLayer | Tag = %d>", getTag());
}
