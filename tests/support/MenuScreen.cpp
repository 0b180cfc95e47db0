#include "support/MenuScreen.h"

#include <cstdint>
#include <vector>

#include "director/Director.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/LayerColor.h"
#include "scene/LayerGradient.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace e2d_test {

namespace {

constexpr int kPictureWidth = 48;
constexpr int kPictureHeight = 24;
constexpr float kGap = 2.0f;

} // namespace

e2d::Texture2D* makeButtonSheet(const char* key)
{
    const std::uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {128, 128, 128, 255}};
    const int width = 3 * kPictureWidth;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(width * kPictureHeight * 4));
    for (int y = 0; y < kPictureHeight; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const std::uint8_t* colour = colours[x / kPictureWidth];
            rgba.insert(rgba.end(), colour, colour + 4);
        }
    }
    auto* image = new e2d::Image();
    e2d::Texture2D* texture = nullptr;
    if (image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width,
                               kPictureHeight, 8, true))
        texture = e2d::Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

e2d::Scene* makeMenuScreen(e2d::Texture2D* sheet, int buttons,
                           const std::function<void(e2d::Ref*)>& callback, e2d::Menu** menu)
{
    if (sheet == nullptr)
        return nullptr;
    e2d::Scene* scene = e2d::Scene::create();
    scene->addChild(e2d::LayerColor::create(e2d::Color4B(20, 20, 60, 255)));
    const e2d::Size& win = e2d::Director::getInstance()->getWinSize();
    e2d::LayerGradient* gradient = e2d::LayerGradient::create(
        e2d::Color4B(255, 255, 255, 128), e2d::Color4B(0, 0, 0, 0));
    gradient->setContentSize(e2d::Size(win.width, win.height / 2));
    gradient->setPosition(e2d::Vec2(0, win.height / 2));
    scene->addChild(gradient);

    e2d::Vector<e2d::MenuItem*> items;
    for (int i = 0; i < buttons; ++i)
    {
        e2d::Sprite* pictures[3];
        for (int k = 0; k < 3; ++k)
        {
            auto* frame = e2d::SpriteFrame::createWithTexture(
                sheet, e2d::Rect(static_cast<float>(k * kPictureWidth), 0, kPictureWidth,
                       kPictureHeight));
            pictures[k] = e2d::Sprite::createWithSpriteFrame(frame);
        }
        items.pushBack(
            e2d::MenuItemSprite::create(pictures[0], pictures[1], pictures[2], callback));
    }
    e2d::Menu* buttonMenu = e2d::Menu::createWithArray(items);
    buttonMenu->alignItemsVerticallyWithPadding(kGap);
    scene->addChild(buttonMenu);
    if (menu != nullptr)
        *menu = buttonMenu;
    return scene;
}

} // namespace e2d_test
