/*
 * Shared helpers for the screens. They build sprites, buttons, labels and particle effects by
 * name, writing a log line and returning null when the asset is missing. They also swap a sprite's
 * frame through a one-frame animation, lay out the common page frame, and replace text patterns
 * such as the name placeholders. Each name looked up through findSpriteFrame, and each particle
 * request, is first passed to an optional observer set with setRequestObserver; that observer is
 * one function-local static shared by all callers.
 */
#include "screens/CommonHelper.h"

#include "scene/actions/Animate.h"
#include "foundation/base/Log.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "scene/Animation.h"
#include "scene/MenuItemSprite.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "screens/AnimationHelper.h"
#include "screens/VisibleRect.h"
#include "text/Label.h"

const char* const CommonHelper::kSurnamePlaceholder = "*苗字*";
const char* const CommonHelper::kGivenNamePlaceholder = "*名前*";

CommonHelper::PageFrame CommonHelper::addPageFrame(e2d::Node* screen, int backTag, int frameTag,
                                                  int plateTag)
{
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    const e2d::Vec2 centre = VisibleRect::center();
    // The background, frame and plate are each optional; a missing one is just not added.
    if (e2d::Sprite* back = createCentredSprite("main_back_common.png", centre.x, centre.y))
        screen->addChild(back, backTag, backTag);
    PageFrame boxes;
    // Without the frame picture, its box is an empty rect at the centre, so the plate below is
    // placed from the centre instead.
    boxes.frame = e2d::Rect(centre.x, centre.y, 0.0f, 0.0f);
    if (e2d::Sprite* frame = createCentredSprite("main_frame_3.png", centre.x, centre.y))
    {
        screen->addChild(frame, frameTag, frameTag);
        boxes.frame = frame->getBoundingBox();
    }
    // The plate sits midway between the frame's top and the window's top: a 1136-high window and a
    // frame top at 1000 give 1068.
    const float plateY = (window.height + boxes.frame.getMaxY()) * 0.5f;
    boxes.plate = e2d::Rect(centre.x, plateY, 0.0f, 0.0f);
    if (e2d::Sprite* plate = createCentredSprite("main_pagetitle_back.png", centre.x, plateY))
    {
        screen->addChild(plate, plateTag, plateTag);
        boxes.plate = plate->getBoundingBox();
    }
    return boxes;
}

void CommonHelper::showPageArrows(e2d::Node* menu, int leftTag, int rightTag, int page,
                                  int pages)
{
    // The left arrow hides on page 1 and the right arrow on the last page; with one page both
    // hide. Missing tags are skipped.
    if (e2d::Node* left = menu->getChildByTag(leftTag))
        left->setVisible(page != 1);
    if (e2d::Node* right = menu->getChildByTag(rightTag))
        right->setVisible(page != pages);
}

std::string CommonHelper::replaceAll(const std::string& text, const std::string& pattern,
                                     const std::string& replacement)
{
    // An empty pattern would match at every position without advancing, so the text is returned
    // unchanged.
    if (pattern.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    size_t from = 0;
    // Matches are found left to right without overlap. Replacing "aa" in "aaa" with "b" gives
    // "ba": the last a is copied after the loop.
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, from))
    {
        result.append(text, from, at - from);
        result += replacement;
        from = at + pattern.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string CommonHelper::replaceNamePlaceholders(const std::string& text,
                                                  const std::string& surname,
                                                  const std::string& givenName)
{
    // The surname is replaced first, so a surname that itself contains the given-name placeholder
    // is replaced again in the second pass.
    return replaceAll(replaceAll(text, kSurnamePlaceholder, surname), kGivenNamePlaceholder,
                      givenName);
}

namespace {

CommonHelper::RequestObserver& requestObserver()
{
    // Made on first use, and empty until setRequestObserver is called.
    static CommonHelper::RequestObserver observer;
    return observer;
}

void noteRequest(const std::string& name)
{
    // An empty observer is skipped, so lookups work the same when none is set.
    if (requestObserver())
        requestObserver()(name);
}

} // namespace

void CommonHelper::setRequestObserver(RequestObserver observer)
{
    requestObserver() = std::move(observer);
}

e2d::SpriteFrame* CommonHelper::findSpriteFrame(const std::string& name)
{
    // Empty names are neither noted nor looked up.
    if (name.empty())
        return nullptr;
    noteRequest(name);
    return e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

e2d::ParticleSystemQuad* CommonHelper::createParticleByName(const std::string& file)
{
    // The request is noted before the file check, so missing lists are noted too.
    noteRequest(file);
    if (!e2d::FileUtils::getInstance()->isFileExist(file))
    {
        e2d::log("CommonHelper: no particle list \"%s\"; the effect is left out", file.c_str());
        return nullptr;
    }
    e2d::ParticleSystemQuad* particles = e2d::ParticleSystemQuad::create(file);
    if (!particles)
        e2d::log("CommonHelper: the particle list \"%s\" cannot be read; the effect is left out",
                 file.c_str());
    return particles;
}

e2d::Sprite* CommonHelper::createSpriteByName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // The frame cache is tried first, then a picture file with the same name. findSpriteFrame
    // notes the name even when the file is what gets used.
    if (e2d::SpriteFrame* frame = findSpriteFrame(name))
        return e2d::Sprite::createWithSpriteFrame(frame);
    if (e2d::FileUtils::getInstance()->isFileExist(name))
        return e2d::Sprite::create(name);
    e2d::log("CommonHelper: no sprite frame or picture file is named \"%s\"", name.c_str());
    return nullptr;
}

e2d::Sprite* CommonHelper::createCentredSprite(const std::string& name, float x, float y)
{
    e2d::Sprite* sprite = createSpriteByName(name);
    if (sprite)
    {
        sprite->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        sprite->setPosition(x, y);
    }
    return sprite;
}

e2d::MenuItemSprite* CommonHelper::createGreyPressButton(
    const std::string& name, const std::function<void(e2d::Ref*)>& action, bool disabledImage)
{
    e2d::Sprite* normal = createSpriteByName(name);
    // Each state gets its own sprite made from the same name; the later ones are made only when
    // the first one was.
    e2d::Sprite* selected = normal ? createSpriteByName(name) : nullptr;
    e2d::Sprite* disabled = normal && disabledImage ? createSpriteByName(name) : nullptr;
    // If any needed picture is missing, the whole button is null; the disabled picture counts only
    // when it was asked for.
    if (!normal || !selected || (disabledImage && !disabled))
        return nullptr;
    selected->setColor(e2d::Color3B::GRAY);
    if (disabled)
        disabled->setColor(e2d::Color3B::GRAY);
    return e2d::MenuItemSprite::create(normal, selected, disabled, action);
}

e2d::Label* CommonHelper::createTTFLabel(const std::string& text, const std::string& fontFile,
                                         float fontSize)
{
    e2d::Label* label = e2d::Label::createWithTTF(text, fontFile, fontSize);
    if (!label)
        e2d::log("CommonHelper: no label can be made with the font \"%s\"", fontFile.c_str());
    return label;
}

void CommonHelper::runSingleFrameAnimation(e2d::Node* node, const char* frameName)
{
    if (!node || !frameName)
        return;
    // This lookup does not go through findSpriteFrame, so it is not passed to the observer.
    e2d::SpriteFrame* frame = e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame)
    {
        e2d::log("CommonHelper: no sprite frame is named \"%s\"; the picture stays", frameName);
        return;
    }
    e2d::Vector<e2d::SpriteFrame*> frames;
    frames.pushBack(frame);
    e2d::Animation* animation =
        e2d::Animation::createWithSpriteFrames(frames, AnimationHelper::kSingleFrameDelay, 1);
    if (!animation)
        return;
    // With restore off, the node keeps the new frame after the one-frame play, which makes this a
    // frame swap.
    animation->setRestoreOriginalFrame(false);
    if (e2d::Animate* animate = e2d::Animate::create(animation))
        node->runAction(animate);
}

void CommonHelper::setMenuItemSpriteFrame(e2d::MenuItemSprite* item, const char* frameName)
{
    if (!item || !frameName)
        return;
    // Each picture the button has gets the same frame; a missing disabled picture is skipped.
    for (e2d::Node* image : {item->getNormalImage(), item->getSelectedImage(),
                             item->getDisabledImage()})
    {
        if (image)
            runSingleFrameAnimation(image, frameName);
    }
}

void CommonHelper::scaleMenuItem(e2d::MenuItemSprite* item, const std::string& frameName,
                                 float factor)
{
    // The same factor is used for both axes.
    scaleMenuItemXY(item, frameName, factor, factor);
}

void CommonHelper::scaleMenuItemXY(e2d::MenuItemSprite* item, const std::string& frameName,
                                   float scaleX, float scaleY)
{
    // All three pictures are required because each of them is made transparent below.
    if (!item || !item->getNormalImage() || !item->getSelectedImage() ||
        !item->getDisabledImage())
    {
        e2d::log("CommonHelper: the touch area of a button without all three pictures stays");
        return;
    }
    e2d::SpriteFrame* frame =
        e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame)
    {
        e2d::log("CommonHelper: no sprite frame is named \"%s\"; the touch area stays",
                 frameName.c_str());
        return;
    }
    e2d::Sprite* picture = e2d::Sprite::createWithSpriteFrame(frame);
    const e2d::Size itemSize = item->getBoundingBox().size;
    const e2d::Size pictureSize = picture ? picture->getBoundingBox().size : e2d::Size();
    // A zero size or factor would divide by zero in the scales below, so the button is left as it
    // is.
    if (itemSize.width == 0.0f || itemSize.height == 0.0f || pictureSize.width == 0.0f ||
        pictureSize.height == 0.0f || scaleX == 0.0f || scaleY == 0.0f)
    {
        e2d::log("CommonHelper: a zero size or factor for \"%s\"; the touch area stays",
                 frameName.c_str());
        return;
    }
    // The button's box becomes the picture's size times the factors. An unscaled 100×50 button, a
    // 200×100 picture and a factor of 1.2 give scales of 2.4 and 2.4, a 240×120 box.
    item->setScaleX(pictureSize.width / itemSize.width * scaleX);
    item->setScaleY(pictureSize.height / itemSize.height * scaleY);
    // The button's own pictures become fully transparent, so the added picture is what is seen.
    item->getNormalImage()->setOpacity(0);
    item->getSelectedImage()->setOpacity(0);
    item->getDisabledImage()->setOpacity(0);
    picture->setScaleX(picture->getScaleX() / scaleX);
    picture->setScaleY(picture->getScaleY() / scaleY);
    picture->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
    const e2d::Size scaledItem = item->getBoundingBox().size;
    const e2d::Size scaledPicture = picture->getBoundingBox().size;
    picture->setPosition(scaledItem.width * 0.5f - scaledPicture.width,
                         scaledItem.height * 0.5f - scaledPicture.height);
    item->addChild(picture);
}
