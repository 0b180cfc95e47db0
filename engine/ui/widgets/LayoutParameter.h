#pragma once

#include <cstdint>
#include <string>

#include "foundation/base/Ref.h"

namespace e2d {
namespace ui {

/** Space kept around a widget by the layout managers, in points. */
class Margin
{
public:
    Margin();
    Margin(float left, float top, float right, float bottom);

    void setMargin(float left, float top, float right, float bottom);
    bool equals(const Margin& other) const;
    bool operator==(const Margin& other) const { return equals(other); }

    static const Margin ZERO;

    float left;
    float top;
    float right;
    float bottom;
};

/**
 * What a widget tells the layout it sits in about its placement: a margin here, a gravity or an
 * alignment in the subclasses. A widget keeps one parameter per type and the managers read the
 * one of its current type.
 */
class LayoutParameter : public Ref
{
public:
    enum class Type : int32_t
    {
        NONE = 0,
        LINEAR = 1,
        RELATIVE = 2,
    };

    /** A parameter of type NONE with a zero margin; null when it cannot be made. */
    static LayoutParameter* create();

    LayoutParameter();
    ~LayoutParameter() override;

    void setMargin(const Margin& margin);
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    /** A new autoreleased parameter of the same kind with the same values. */
    LayoutParameter* clone();
    /** A new autoreleased parameter of the same kind, with default values. */
    virtual LayoutParameter* createCloneInstance();
    /** Takes the model's margin (and, in the subclasses, what the two kinds share). */
    virtual void copyProperties(LayoutParameter* model);

protected:
    Margin _margin;
    Type _layoutParameterType;
};

/** The parameter read by the linear managers: margin and gravity. */
class LinearLayoutParameter : public LayoutParameter
{
public:
    /** Across the line: the vertical manager reads the horizontal values, the horizontal one the
     *  vertical values; every other value falls back to the top or left edge. */
    enum class LinearGravity : int32_t
    {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6,
    };

    /** Zero margin, gravity NONE. */
    static LinearLayoutParameter* create();

    LinearLayoutParameter();
    ~LinearLayoutParameter() override;

    /** A value outside the table is refused with a log line; the gravity stays. */
    void setGravity(LinearGravity gravity);
    LinearGravity getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    /** The margin, and the gravity when the model is linear too. */
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearGravity _linearGravity;
};

/** The parameter read by the relative manager: an alignment against the layout or a named
 *  sibling, and the names that tie siblings together. */
class RelativeLayoutParameter : public LayoutParameter
{
public:
    /** 1-9 against the layout's edges, 10-21 against the sibling; 0 acts as 1. A value above 21
     *  places the widget at (0, 0). */
    enum class RelativeAlign : int32_t
    {
        NONE = 0,
        PARENT_TOP_LEFT = 1,
        PARENT_TOP_CENTER_HORIZONTAL = 2,
        PARENT_TOP_RIGHT = 3,
        PARENT_LEFT_CENTER_VERTICAL = 4,
        CENTER_IN_PARENT = 5,
        PARENT_RIGHT_CENTER_VERTICAL = 6,
        PARENT_LEFT_BOTTOM = 7,
        PARENT_BOTTOM_CENTER_HORIZONTAL = 8,
        PARENT_RIGHT_BOTTOM = 9,
        LOCATION_ABOVE_LEFTALIGN = 10,
        LOCATION_ABOVE_CENTER = 11,
        LOCATION_ABOVE_RIGHTALIGN = 12,
        LOCATION_LEFT_OF_TOPALIGN = 13,
        LOCATION_LEFT_OF_CENTER = 14,
        LOCATION_LEFT_OF_BOTTOMALIGN = 15,
        LOCATION_RIGHT_OF_TOPALIGN = 16,
        LOCATION_RIGHT_OF_CENTER = 17,
        LOCATION_RIGHT_OF_BOTTOMALIGN = 18,
        LOCATION_BELOW_LEFTALIGN = 19,
        LOCATION_BELOW_CENTER = 20,
        LOCATION_BELOW_RIGHTALIGN = 21,
    };

    /** Zero margin, alignment 0, empty names, not placed. */
    static RelativeLayoutParameter* create();

    RelativeLayoutParameter();
    ~RelativeLayoutParameter() override;

    void setAlign(RelativeAlign align) { _relativeAlign = align; }
    RelativeAlign getAlign() const { return _relativeAlign; }
    /** The relative name of the sibling this widget is placed against. */
    void setRelativeToWidgetName(const std::string& name) { _relativeWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
    /** This widget's own name for its siblings to refer to. */
    void setRelativeName(const std::string& name) { _relativeLayoutName = name; }
    const std::string& getRelativeName() const { return _relativeLayoutName; }

    /** Whether the relative manager has placed the widget in its current pass. */
    void setPlaced(bool placed) { _placed = placed; }
    bool isPlaced() const { return _placed; }

    LayoutParameter* createCloneInstance() override;
    /** The margin, and when the model is relative its alignment and both names; never the
     *  placed flag, which belongs to a layout pass. */
    void copyProperties(LayoutParameter* model) override;

protected:
    RelativeAlign _relativeAlign;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    bool _placed;
};

/** What a layout manager asks of a child: its current layout parameter. */
class LayoutParameterProtocol
{
public:
    virtual ~LayoutParameterProtocol() {}
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

} // namespace ui
} // namespace e2d
