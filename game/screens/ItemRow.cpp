/*
 * Adds the same icon, name plate and description label to each of a menu button's pictures, each
 * part tinted in that picture's colour. decorate pairs the normal picture with white and the
 * selected and disabled ones with grey, then skips any picture that is absent. It hands each
 * remaining picture to decorateImage, which lays the parts out from left to right. A part that
 * cannot be created is left out, and the parts after it close up.
 */
#include "screens/ItemRow.h"

#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "screens/CommonHelper.h"
#include "text/Label.h"

const char* const ItemRow::kDescriptionFont = "M+1P+IPAG.ttf";

namespace {

constexpr float kTextGap = 10.0f;
constexpr float kPlateDrop = 15.0f;

// The icon is placed first because textX depends on its right edge. The plate comes before the
// description because the description hangs from the plate's bottom. Tags and z-orders are
// firstTag, firstTag + 1 and firstTag + 2.
void decorateImage(e2d::Node* image, const e2d::Color3B& colour, const ItemRow::Look& look,
                   const ItemRow::Extra& extra)
{
    const e2d::Size size = image->getContentSize();
    float textX = kTextGap;
    if (e2d::Sprite* icon = CommonHelper::createSpriteByName(look.icon))
    {
        icon->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        // The icon's centre sits 0.75 of its own width in from the left. A 40-wide icon spans x 10
        // to 50, so the text starts at 60.
        icon->setPosition(0.75f * icon->getContentSize().width, size.height * 0.5f);
        icon->setColor(colour);
        image->addChild(icon, look.firstTag, look.firstTag);
        textX = icon->getBoundingBox().getMaxX() + kTextGap;
    }
    // Without a plate, the description's top stays kPlateDrop below the picture's top.
    float descriptionTop = size.height - kPlateDrop;
    if (e2d::Sprite* plate = CommonHelper::createSpriteByName(look.namePlate))
    {
        plate->setAnchorPoint(e2d::Vec2(0.0f, 1.0f));
        plate->setPosition(textX, size.height - kPlateDrop);
        plate->setColor(colour);
        image->addChild(plate, look.firstTag + 1, look.firstTag + 1);
        descriptionTop = plate->getBoundingBox().getMinY();
    }
    if (e2d::Label* description = ItemRow::createLabel(look.description, ItemRow::kDescriptionFont,
                                                       ItemRow::kDescriptionSize, colour))
    {
        description->setAnchorPoint(e2d::Vec2(0.0f, 1.0f));
        description->setPosition(textX, descriptionTop);
        image->addChild(description, look.firstTag + 2, look.firstTag + 2);
    }
    // The screen's own parts are added after the three shared ones, in the same colour, and before
    // the picture itself is tinted.
    if (extra)
        extra(image, colour);
    image->setColor(colour);
}

} // namespace

void ItemRow::decorate(e2d::MenuItemSprite* button, const Look& look, const Extra& extra)
{
    if (!button)
        return;
    const std::pair<e2d::Node*, e2d::Color3B> images[] = {
        {button->getNormalImage(), e2d::Color3B::WHITE},
        {button->getSelectedImage(), e2d::Color3B::GRAY},
        {button->getDisabledImage(), e2d::Color3B::GRAY},
    };
    for (const auto& image : images)
    {
        if (image.first)
            decorateImage(image.first, image.second, look, extra);
    }
}

e2d::Label* ItemRow::createLabel(const char* text, const char* font, float size,
                                 const e2d::Color3B& colour)
{
    e2d::Label* label = CommonHelper::createTTFLabel(text, font, size);
    if (label)
    {
        label->setColor(e2d::Color3B::BLACK);
        // The alpha is always 255, whatever the caller passes. A null label is returned as is, and
        // callers check it.
        label->setTextColor(e2d::Color4B(colour.r, colour.g, colour.b, 255));
    }
    return label;
}
