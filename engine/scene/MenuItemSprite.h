#pragma once

#include <functional>

#include "scene/MenuItem.h"

namespace e2d {

/**
 * The image button: up to three image nodes (normal, selected, disabled), children of the item
 * at its origin with anchor (0, 0), of which it shows one according to its state. The item takes
 * the normal image's size. Any image may be absent; the table of what shows when is in
 * `selected`, `unselected` and `updateImagesVisibility`.
 */
class MenuItemSprite : public MenuItem
{
public:
    /** Child tags of the three images. */
    enum
    {
        kNormalTag = 1,
        kSelectedTag = 2,
        kDisabledTag = 3,
    };

    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                  const std::function<void(Ref*)>& callback);
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, Node* disabledImage);
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage,
                                  const std::function<void(Ref*)>& callback);

    MenuItemSprite();
    ~MenuItemSprite() override;

    /** The callback, the three images, the normal image's size, cascading colour and opacity. */
    bool initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage,
                              const std::function<void(Ref*)>& callback);

    /** The new image is added before the old one is removed (with clean-up); the item takes its
     *  size. Null removes the old image and keeps the size (logged): an item needs a normal
     *  image once it had one. */
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }

    /** The selected image, or the normal one without it; nothing shows differently without a
     *  normal image. */
    void selected() override;
    /** The normal image alone; nothing changes without a normal image. */
    void unselected() override;
    /** Refreshes the images only when the flag changes. */
    void setEnabled(bool enabled) override;

    /** Enabled: the normal image. Disabled: the disabled image, or the normal one without it. */
    virtual void updateImagesVisibility();

protected:
    /** Replaces one image slot: add the new, then remove the old. */
    void replaceImage(Node*& slot, Node* image, int tag);

    Node* _normalImage;
    Node* _selectedImage;
    Node* _disabledImage;

private:
    MenuItemSprite(const MenuItemSprite&) = delete;
    MenuItemSprite& operator=(const MenuItemSprite&) = delete;
};

} // namespace e2d
