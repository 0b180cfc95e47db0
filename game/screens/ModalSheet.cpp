/*
 * Ties the loading sheet to its owner's lifetime: construction loads it into the sprite-frame
 * cache, and destruction asks for removal.
 */
#include "screens/ModalSheet.h"

#include "scene/SpriteFrameCache.h"

const char* const ModalSheet::kName = "loading/main_gameimage_loading.plist";

ModalSheet::ModalSheet()
{
    e2d::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kName);
}

ModalSheet::~ModalSheet()
{
    e2d::SpriteFrameCache::getInstance()->removeSpriteFrameByName(kName);
}
