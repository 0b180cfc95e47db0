#pragma once

#include <string>
#include <vector>

#include "screens/ModalLayer.h"

class ItemDelegate;
class LoadingDelegate;

namespace e2d_test {

/**
 * A screen that stands in for one built elsewhere: modal like the real ones (it swallows every
 * touch that reaches it), named after the screen ("title menu", "loading", "settings", "help",
 * "item screen", "store", "profile", "album") both as its node name and in its description.
 */
class DoubleScreen : public ModalLayer
{
public:
    static DoubleScreen* create(const std::string& screen);
    std::string getDescription() const override;

    /** The screen closes itself, telling an item screen's delegate. */
    void close() override;

    ItemDelegate* itemDelegate = nullptr;

protected:
    DoubleScreen() = default;
};

/**
 * Doubles of every linked screen for the life of the object, each writing down its opening
 * ("title menu", "loading", "mascot main_medjed.png 1", "settings", "help 4", "item screen",
 * "profile", "album").
 * The loading double tells its delegate that loading is complete 4.5 s after it opens, as the
 * real one does at the latest; the mascot is a plain sprite of its frame; the store query finds
 * a child named "store" of the item screen. The product's links come back afterwards.
 */
class ScreenDoubles
{
public:
    static constexpr float kLoadingSeconds = 4.5f;

    ScreenDoubles();
    ~ScreenDoubles();
    ScreenDoubles(const ScreenDoubles&) = delete;
    ScreenDoubles& operator=(const ScreenDoubles&) = delete;

    /** From now on the product's own screen opens wherever the product has one; doubles stay
     *  for the others (a screen not built yet). */
    void useProductScreens();

    /** How many openings begin with the text. */
    int count(const std::string& prefix) const;

    std::vector<std::string> opened;
};

} // namespace e2d_test
