/*
 * Builds an image button from up to three nodes held in three protected slots, each put in place
 * by replaceImage as a tagged child at the item's origin. The create overloads pass null for any
 * argument left out and return an autoreleased item. Any change of image or of the enabled flag
 * ends in updateImagesVisibility, which shows the view for the current enabled state. selected and
 * unselected first update the base MenuItem state and then choose which image shows while the item
 * is pressed.
 */
#include "scene/MenuItemSprite.h"

#include "foundation/base/Log.h"

namespace e2d {

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage,
                                       Node* disabledImage,
                                       const std::function<void(Ref*)>& callback)
{
    MenuItemSprite* item = new MenuItemSprite();
    if (item->initWithNormalSprite(normalImage, selectedImage, disabledImage, callback))
    {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage,
                                       Node* disabledImage)
{
    return create(normalImage, selectedImage, disabledImage, nullptr);
}

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage,
                                       const std::function<void(Ref*)>& callback)
{
    // With no disabled image, a disabled item keeps showing its normal image.
    return create(normalImage, selectedImage, nullptr, callback);
}

MenuItemSprite::MenuItemSprite()
    : _normalImage(nullptr), _selectedImage(nullptr), _disabledImage(nullptr)
{
}

MenuItemSprite::~MenuItemSprite()
{
}

bool MenuItemSprite::initWithNormalSprite(Node* normalImage, Node* selectedImage,
                                          Node* disabledImage,
                                          const std::function<void(Ref*)>& callback)
{
    MenuItem::initWithCallback(callback);
    // Every slot starts null, so each setter returns at once for a null argument; a null normal
    // image therefore writes no log line and leaves the size the base init gave.
    setNormalImage(normalImage);
    setSelectedImage(selectedImage);
    setDisabledImage(disabledImage);
    if (_normalImage != nullptr)
        setContentSize(_normalImage->getContentSize());
    // Turned on after the images are children, so enabling pushes the item's displayed colour and
    // opacity down to them at once.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::replaceImage(Node*& slot, Node* image, int tag)
{
    if (image != nullptr)
    {
        // The tag lets getChildByTag find the image, and anchor (0, 0) puts its lower-left corner
        // at the item's origin.
        addChild(image, 0, tag);
        image->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    // The setters' equality checks keep image and slot distinct when this runs; removal with
    // clean-up stops the old image's actions and timers.
    if (slot != nullptr)
        removeChild(slot, true);
    slot = image;
}

void MenuItemSprite::setNormalImage(Node* image)
{
    if (image == _normalImage)
        return;
    replaceImage(_normalImage, image, kNormalTag);
    if (image != nullptr)
        setContentSize(image->getContentSize());
    else
        log("MenuItemSprite: the normal image is removed without a new one; the size stays");
    // Resets to the enabled or disabled view, which also hides a selected image shown by a press
    // still under way.
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    if (image == _selectedImage)
        return;
    replaceImage(_selectedImage, image, kSelectedTag);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    if (image == _disabledImage)
        return;
    replaceImage(_disabledImage, image, kDisabledTag);
    updateImagesVisibility();
}

void MenuItemSprite::selected()
{
    MenuItem::selected();
    // Worked cases: normal and selected present gives only the selected one visible; normal alone
    // stays visible; the disabled image is hidden in both.
    if (_normalImage == nullptr)
        return;
    if (_disabledImage != nullptr)
        _disabledImage->setVisible(false);
    if (_selectedImage != nullptr)
    {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    }
    else
    {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    if (_normalImage == nullptr)
        return;
    // Shows the normal image whatever _enabled is; the disabled image comes back only when
    // updateImagesVisibility runs again.
    _normalImage->setVisible(true);
    if (_selectedImage != nullptr)
        _selectedImage->setVisible(false);
    if (_disabledImage != nullptr)
        _disabledImage->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled)
{
    // An unchanged flag returns before the reset, so a selected image on show stays shown.
    if (_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility()
{
    // Example: disabled with a disabled image hides normal and shows disabled; disabled without
    // one keeps normal visible. The selected image is hidden in every case here.
    const bool showDisabled = !_enabled && _disabledImage != nullptr;
    if (_normalImage != nullptr)
        _normalImage->setVisible(!showDisabled);
    if (_selectedImage != nullptr)
        _selectedImage->setVisible(false);
    if (_disabledImage != nullptr)
        _disabledImage->setVisible(showDisabled);
}

} // namespace e2d
