/*
 * Builds a FOCUS event from the widget losing focus and the one gaining it, owning neither.
 */
#include "foundation/events/EventFocus.h"

namespace e2d {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus)
{
}

EventFocus::~EventFocus() {}

} // namespace e2d
