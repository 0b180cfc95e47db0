/*
 * Collects overlay texts depth-first through viewsOfType and copies their strings in that same
 * order; a null view gives empty lists.
 */
#include "support/shell/OverlayProbe.h"

#include "overlay/OverlayText.h"

namespace e2d_test {

std::vector<OverlayText*> textsIn(OverlayView* view)
{
    return viewsOfType<OverlayText>(view);
}

std::vector<std::string> textStringsIn(OverlayView* view)
{
    std::vector<std::string> strings;
    for (OverlayText* text : textsIn(view))
        strings.push_back(text->getText());
    return strings;
}

} // namespace e2d_test
