#pragma once

#include "foundation/events/Event.h"

namespace e2d {

namespace ui {
class Widget;
}

/** Focus moving from one widget to another; either may be null. Widgets are not owned. */
class EventFocus : public Event
{
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);
    virtual ~EventFocus();

    ui::Widget* getWidgetGettingFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLosingFocus() const { return _widgetLoseFocus; }

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

} // namespace e2d
