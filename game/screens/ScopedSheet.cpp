#include "screens/ScopedSheet.h"

#include "scene/SpriteFrameCache.h"

ScopedSheet::ScopedSheet(const char* sheet) : _sheet(sheet)
{
    e2d::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_sheet);
}

ScopedSheet::~ScopedSheet()
{
    // No frame has this name: the cache only forgets which sheets it read.
    e2d::SpriteFrameCache::getInstance()->removeSpriteFrameByName(_sheet);
}
