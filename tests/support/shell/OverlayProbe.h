#pragma once

#include <string>
#include <vector>

class OverlayText;
class OverlayView;

namespace e2d_test {

/** Every text under the view, in drawing order. */
std::vector<OverlayText*> textsIn(OverlayView* view);
/** The texts' strings under the view, in drawing order. */
std::vector<std::string> textStringsIn(OverlayView* view);
/** Every view under `view` (itself included) of the type, in drawing order. */
template <typename T>
std::vector<T*> viewsOfType(OverlayView* view);

} // namespace e2d_test

#include "overlay/OverlayView.h"

namespace e2d_test {

template <typename T>
std::vector<T*> viewsOfType(OverlayView* view)
{
    std::vector<T*> found;
    if (view == nullptr)
        return found;
    if (T* typed = dynamic_cast<T*>(view))
        found.push_back(typed);
    for (OverlayView* subview : view->getSubviews())
    {
        const std::vector<T*> below = viewsOfType<T>(subview);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

} // namespace e2d_test
