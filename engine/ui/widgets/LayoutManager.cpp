/*
 * Arranges the widget children of a layout for one pass, either in a row, in a column, or against
 * the layout's edges and against named siblings. Each manager reads the layout's content size and
 * element list, skips every element that is not a widget with a current parameter of its own kind,
 * and writes each remaining child's position through Widget::setPosition. The linear managers make
 * one walk in list order and carry a running boundary from child to child. The relative manager
 * keeps its state in members across helper calls: getAllWidgets collects and counts, then repeated
 * passes place each widget once its sibling is placed, and doLayout clears that state at the end.
 */
#include "ui/widgets/LayoutManager.h"

#include <new>

#include "foundation/math/Vec2.h"
#include "ui/widgets/LayoutParameter.h"
#include "ui/widgets/Widget.h"

namespace e2d {
namespace ui {

namespace {

// Returns null when allocation fails; otherwise the object is autoreleased, so a caller that keeps
// it must retain it.
template <typename T>
T* makeAutoreleased()
{
    T* manager = new (std::nothrow) T();
    if (manager)
        manager->autorelease();
    return manager;
}

/** The node as a widget whose current parameter is linear, or null. */
LinearLayoutParameter* linearParameterOf(Node* node, Widget** widget)
{
    // Elements that are not widgets give null, and the caller skips them.
    auto* child = dynamic_cast<Widget*>(node);
    if (!child)
        return nullptr;
    LayoutParameter* parameter = child->getLayoutParameter();
    // A widget whose current parameter is relative or of type NONE also gives null; *widget is
    // written only on the success path, so callers must test the return before touching the
    // widget.
    if (!parameter || parameter->getLayoutType() != LayoutParameter::Type::LINEAR)
        return nullptr;
    *widget = child;
    return static_cast<LinearLayoutParameter*>(parameter);
}

/** How an alignment takes the margin: x += left (+1), x -= right (-1); y += bottom (+1),
 *  y -= top (-1); 0 leaves the axis alone. */
struct MarginRule
{
    signed char x;
    signed char y;
};

// Indexed by alignment value 0-21, the full range calculateFinalPositionWithRelativeAlign accepts;
// for example, entry 1 is {+1, -1}, so margin.left is added to x and margin.top is taken from y.
constexpr MarginRule kMarginRules[22] = {
    {+1, -1}, {+1, -1}, {0, -1},  {-1, -1}, {+1, 0},  {0, 0},   {-1, 0},  {+1, +1},
    {0, +1},  {-1, +1}, {+1, +1}, {0, +1},  {-1, +1}, {-1, -1}, {-1, 0},  {-1, +1},
    {+1, -1}, {+1, 0},  {+1, +1}, {+1, -1}, {0, -1},  {-1, -1},
};

} // namespace

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create()
{
    return makeAutoreleased<LinearHorizontalLayoutManager>();
}

// With a layout of 100x50, a 20x10 child anchored at (0.5, 0.5), gravity NONE and a zero margin: x
// = 0 + 10 = 10 and y = 50 - 5 = 45. The child's right edge is then 20, so the next child starts
// at 20 plus this child's margin.right.
void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    // Held by value, so the loop walks its own list even if positioning changes the layout's
    // children.
    const Vector<Node*> elements = layout->getLayoutElements();
    float leftBoundary = 0.0f;
    for (Node* node : elements)
    {
        Widget* child = nullptr;
        LinearLayoutParameter* parameter = linearParameterOf(node, &child);
        if (!parameter)
            continue;
        const Vec2& ap = child->getAnchorPoint();
        const Size& cs = child->getContentSize();
        // The anchor offset turns the left edge into the anchor's x, since setPosition places the
        // anchor point.
        float x = leftBoundary + ap.x * cs.width;
        float y;
        // Only BOTTOM and CENTER_VERTICAL change the vertical placement; every other gravity,
        // horizontal ones included, puts the child's top on the layout's top edge.
        switch (parameter->getGravity())
        {
        case LinearLayoutParameter::LinearGravity::BOTTOM:
            y = ap.y * cs.height;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
            y = layoutSize.height * 0.5f - cs.height * (0.5f - ap.y);
            break;
        default:
            y = layoutSize.height - (1.0f - ap.y) * cs.height;
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        // margin.top is subtracted for every gravity, including BOTTOM.
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // The boundary is read back from the widget, so it follows the position the widget
        // actually holds, together with the right margin.
        leftBoundary = child->getRightBoundary() + margin.right;
    }
}

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create()
{
    return makeAutoreleased<LinearVerticalLayoutManager>();
}

// With a layout of 100x50, a 20x10 child anchored at (0.5, 0.5), gravity NONE and a zero margin: x
// = 10 and y = 50 - 5 = 45. The bottom edge is 40, so the next child's top is 40 minus this
// child's margin.bottom.
void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float topBoundary = layoutSize.height;
    for (Node* node : elements)
    {
        Widget* child = nullptr;
        LinearLayoutParameter* parameter = linearParameterOf(node, &child);
        if (!parameter)
            continue;
        const Vec2& ap = child->getAnchorPoint();
        const Size& cs = child->getContentSize();
        float x;
        // Only RIGHT and CENTER_HORIZONTAL move the child; any other gravity keeps it against the
        // left edge.
        switch (parameter->getGravity())
        {
        case LinearLayoutParameter::LinearGravity::RIGHT:
            x = layoutSize.width - (1.0f - ap.x) * cs.width;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
            x = layoutSize.width * 0.5f - cs.width * (0.5f - ap.x);
            break;
        default:
            x = ap.x * cs.width;
            break;
        }
        float y = topBoundary - (1.0f - ap.y) * cs.height;
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // Read back through getPosition, so a position that setPosition refused still leaves the
        // next child under the widget's actual place.
        topBoundary = child->getPosition().y - ap.y * cs.height - margin.bottom;
    }
}

RelativeLayoutManager* RelativeLayoutManager::create()
{
    return makeAutoreleased<RelativeLayoutManager>();
}

RelativeLayoutManager::RelativeLayoutManager()
    : _unlayoutChildCount(0),
      _widget(nullptr),
      _finalPositionX(0.0f),
      _finalPositionY(0.0f),
      _relativeWidgetLP(nullptr)
{
}

// Adds to _unlayoutChildCount rather than resetting it; doLayout leaves the count at 0, so each
// layout starts from zero. Children whose current parameter is not relative are left out and never
// moved.
Vector<Widget*> RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout)
{
    const Vector<Node*>& elements = layout->getLayoutElements();
    Vector<Widget*> widgets(elements.size());
    for (Node* node : elements)
    {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child)
            continue;
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
        if (!parameter)
            continue;
        // Every collected widget starts the layout unplaced, whatever a previous layout left in
        // the flag.
        parameter->setPlaced(false);
        ++_unlayoutChildCount;
        widgets.pushBack(child);
    }
    return widgets;
}

// Clears the remembered parameter first, so a failed lookup never leaves the previous widget's
// sibling behind. The static_casts hold only because every widget in _widgetChildren was admitted
// with a relative parameter. An empty name gives null, and with duplicate relative names the first
// widget in list order wins.
Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget)
{
    _relativeWidgetLP = nullptr;
    auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    const std::string& relativeTo = parameter->getRelativeToWidgetName();
    if (relativeTo.empty())
        return nullptr;
    for (Widget* sibling : _widgetChildren)
    {
        auto* siblingParameter =
            static_cast<RelativeLayoutParameter*>(sibling->getLayoutParameter());
        if (siblingParameter->getRelativeName() == relativeTo)
        {
            _relativeWidgetLP = siblingParameter;
            return sibling;
        }
    }
    return nullptr;
}

// Parent forms with a 200x100 layout and a 40x20 child anchored at (0.5, 0.5): left = 20, centreX
// = 100, right = 180, top = 90, centreY = 50, bottom = 10. Each value is the anchor position that
// puts the matching edge or centre on the layout's edge or centre.
bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout)
{
    const Vec2& ap = _widget->getAnchorPoint();
    const Size& cs = _widget->getContentSize();
    const Size layoutSize = layout->getLayoutContentSize();
    const float w = layoutSize.width;
    const float h = layoutSize.height;
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;

    // Looked up before the alignment is known, so _relativeWidgetLP is fresh for the sibling
    // checks further down.
    Widget* sibling = getRelativeWidget(_widget);
    const auto align = static_cast<int32_t>(
        static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter())->getAlign());

    // The parent forms.
    const float left = ap.x * cs.width;
    const float centreX = w * 0.5f - cs.width * (0.5f - ap.x);
    const float right = w - (1.0f - ap.x) * cs.width;
    const float top = h - (1.0f - ap.y) * cs.height;
    const float centreY = h * 0.5f - cs.height * (0.5f - ap.y);
    const float bottom = ap.y * cs.height;
    switch (align)
    {
    case 0:
    case 1: _finalPositionX = left; _finalPositionY = top; return true;
    case 2: _finalPositionX = centreX; _finalPositionY = top; return true;
    case 3: _finalPositionX = right; _finalPositionY = top; return true;
    case 4: _finalPositionX = left; _finalPositionY = centreY; return true;
    case 5: _finalPositionX = centreX; _finalPositionY = centreY; return true;
    case 6: _finalPositionX = right; _finalPositionY = centreY; return true;
    case 7: _finalPositionX = left; _finalPositionY = bottom; return true;
    case 8: _finalPositionX = centreX; _finalPositionY = bottom; return true;
    case 9: _finalPositionX = right; _finalPositionY = bottom; return true;
    default: break;
    }
    // Outside the table, or no sibling to stand against: (0, 0).
    if (align < 10 || align > 21 || !sibling)
        return true;
    // Returning false leaves the widget unplaced, and doLayout retries it on a later pass.
    if (_relativeWidgetLP && !_relativeWidgetLP->isPlaced())
        return false;

    // The sibling forms.
    const float sl = sibling->getLeftBoundary();
    const float sr = sibling->getRightBoundary();
    const float st = sibling->getTopBoundary();
    const float sb = sibling->getBottomBoundary();
    const Size& rs = sibling->getContentSize();
    const float aboveY = st + ap.y * cs.height;
    const float belowY = sb - (1.0f - ap.y) * cs.height;
    const float centredX = sl + rs.width * 0.5f + ap.x * cs.width - cs.width * 0.5f;
    const float centredY = sb + rs.height * 0.5f + ap.y * cs.height - cs.height * 0.5f;
    const float leftOfX = sl - (1.0f - ap.x) * cs.width;
    const float rightOfX = sr + ap.x * cs.width;
    const float leftAlignedX = sl + ap.x * cs.width;
    const float rightAlignedX = sr - (1.0f - ap.x) * cs.width;
    const float topAlignedY = st - (1.0f - ap.y) * cs.height;
    const float bottomAlignedY = sb + ap.y * cs.height;
    switch (align)
    {
    case 10: _finalPositionX = leftAlignedX; _finalPositionY = aboveY; break;
    case 11: _finalPositionX = centredX; _finalPositionY = aboveY; break;
    case 12: _finalPositionX = rightAlignedX; _finalPositionY = aboveY; break;
    case 13: _finalPositionX = leftOfX; _finalPositionY = topAlignedY; break;
    case 14: _finalPositionX = leftOfX; _finalPositionY = centredY; break;
    case 15: _finalPositionX = leftOfX; _finalPositionY = bottomAlignedY; break;
    case 16: _finalPositionX = rightOfX; _finalPositionY = topAlignedY; break;
    case 17: _finalPositionX = rightOfX; _finalPositionY = centredY; break;
    case 18: _finalPositionX = rightOfX; _finalPositionY = bottomAlignedY; break;
    case 19: _finalPositionX = leftAlignedX; _finalPositionY = belowY; break;
    case 20: _finalPositionX = centredX; _finalPositionY = belowY; break;
    case 21: _finalPositionX = rightAlignedX; _finalPositionY = belowY; break;
    default: break;
    }
    return true;
}

// Runs only after a position has been computed, including the (0, 0) case, so a widget whose named
// sibling is missing still gets its margin. A value outside 0-21 gets no margin.
void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign()
{
    auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const auto align = static_cast<int32_t>(parameter->getAlign());
    if (align < 0 || align > 21)
        return;
    const Margin& margin = parameter->getMargin();
    const MarginRule rule = kMarginRules[align];
    if (rule.x > 0)
        _finalPositionX += margin.left;
    else if (rule.x < 0)
        _finalPositionX -= margin.right;
    if (rule.y > 0)
        _finalPositionY += margin.bottom;
    else if (rule.y < 0)
        _finalPositionY -= margin.top;
}

// Example: B is placed against A, and B comes first in the list. Pass 1 skips B because A is
// unplaced, then places A; pass 2 places B.
void RelativeLayoutManager::doLayout(LayoutProtocol* layout)
{
    _widgetChildren = getAllWidgets(layout);
    // The loop makes exactly as many passes as there are widgets, because the count drops once per
    // pass and not once per placement. Later passes skip widgets that are already placed.
    while (_unlayoutChildCount > 0)
    {
        for (Widget* child : _widgetChildren)
        {
            _widget = child;
            auto* parameter = static_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
            if (parameter->isPlaced())
                continue;
            if (!calculateFinalPositionWithRelativeWidget(layout))
                continue;
            calculateFinalPositionWithRelativeAlign();
            child->setPosition(Vec2(_finalPositionX, _finalPositionY));
            parameter->setPlaced(true);
        }
        --_unlayoutChildCount;
    }
    // The manager keeps no widgets or parameters between layouts; the next doLayout rebuilds
    // everything.
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

} // namespace ui
} // namespace e2d
