#pragma once

#include <cstdint>

#include "foundation/base/Ref.h"
#include "foundation/base/Vector.h"
#include "foundation/math/Size.h"
#include "ui/widgets/Widget.h"

namespace e2d {

class Node;

namespace ui {

class LayoutManager;
class RelativeLayoutParameter;

/** What a layout manager needs of the container it arranges. */
class LayoutProtocol
{
public:
    virtual ~LayoutProtocol() {}

    /** A new autoreleased manager for the container's type, or null when it has none. */
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    /** The children, in list order. */
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

/**
 * Places the children of one layout for one pass. A manager works on a retained copy of the
 * element list and changes nothing but the positions of widget children whose current layout
 * parameter is of its kind (through the widget's setPosition); other children are skipped and
 * take no space.
 */
class LayoutManager : public Ref
{
public:
    ~LayoutManager() override {}
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

/** A row from the left edge, in list order, each child after the previous one's right edge and
 *  margins; the gravity places it across the row. */
class LinearHorizontalLayoutManager : public LayoutManager
{
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

/** A column from the top edge, in list order, each child below the previous one's bottom edge
 *  and margins; the gravity places it across the column. */
class LinearVerticalLayoutManager : public LayoutManager
{
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

/**
 * Places each widget against the layout's edges or against the sibling it names. A widget whose
 * sibling is not placed yet waits for a later pass; there are at most as many passes as widgets,
 * so a widget whose sibling is never placed (a cycle, a missing name) keeps its old position.
 */
class RelativeLayoutManager : public LayoutManager
{
public:
    static RelativeLayoutManager* create();
    RelativeLayoutManager();
    void doLayout(LayoutProtocol* layout) override;

protected:

    /** The widget children carrying a relative parameter, each marked unplaced and counted. */
    Vector<Widget*> getAllWidgets(LayoutProtocol* layout);
    /** The first widget whose relative name is the one the current widget is placed against, or
     *  null; its parameter is remembered. */
    Widget* getRelativeWidget(Widget* widget);
    /** The current widget's position before its margin; false while its sibling is unplaced. */
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    /** Adds the current widget's margin as its alignment asks. */
    void calculateFinalPositionWithRelativeAlign();

    int64_t _unlayoutChildCount;
    Vector<Widget*> _widgetChildren;
    Widget* _widget;
    float _finalPositionX;
    float _finalPositionY;
    RelativeLayoutParameter* _relativeWidgetLP;
};

} // namespace ui
} // namespace e2d
