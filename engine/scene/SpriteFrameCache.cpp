/*
 * Loads sprite-sheet property lists into a shared cache of named sprite frames.
 * addSpriteFramesWithFiles reads each list, checks its "frames" dictionary and format, and finds
 * its picture path. It then loads all the pictures at once through the texture cache and hands
 * each list to addSpriteFramesWithDictionary. That turns each entry into a SpriteFrame according
 * to the format and stores it under its name, with format 3 aliases pointing at that name. Lists
 * whose frames were added are remembered by the name given, so adding them again does nothing
 * until a frame is removed.
 */
#include "scene/SpriteFrameCache.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "foundation/base/Log.h"
#include "scene/SceneDirector.h"
#include "foundation/io/FileUtils.h"
#include "foundation/math/GeometryFromString.h"
#include "renderer/ImageDecodeAhead.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace e2d {

namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

constexpr int kMaxFormat = 3;

/** The value under the key, or null when absent: reading never adds an entry. */
const Value* find(const ValueMap& map, const std::string& key)
{
    auto it = map.find(key);
    return it != map.end() ? &it->second : nullptr;
}

/** A missing scalar reads as 0, false or "", as the value type's conversions do. */
const Value& entry(const ValueMap& map, const char* key)
{
    // One default Value serves every missing key, so callers always get a reference they can
    // convert.
    static const Value kNone;
    const Value* value = find(map, key);
    return value ? *value : kNone;
}

bool isMap(const Value* value)
{
    return value && value->getType() == Value::Type::MAP;
}

/** Whether the list can be read: a "frames" dictionary and a known format. Logs why not. */
bool checkList(const ValueMap& root, const std::string& name, int* format)
{
    if (!isMap(find(root, "frames")))
    {
        log("SpriteFrameCache: %s has no \"frames\" dictionary; nothing is added", name.c_str());
        return false;
    }
    *format = 0;
    const Value* metadata = find(root, "metadata");
    // A list without metadata, or metadata without a format, counts as format 0.
    if (isMap(metadata))
        *format = entry(metadata->asValueMap(), "format").asInt();
    if (*format < 0 || *format > kMaxFormat)
    {
        log("SpriteFrameCache: %s is of format %d, not 0 to %d; nothing is added", name.c_str(),
            *format, kMaxFormat);
        return false;
    }
    return true;
}

/** The list's own name with ".png" in place of the extension of its file name. */
std::string imageBesideList(const std::string& plist)
{
    const size_t slash = plist.find_last_of('/');
    const size_t dot = plist.find_last_of('.');
    // A dot before the last slash belongs to a directory. Example: "ui/hero.plist" gives
    // "ui/hero.png", while "sheets.v2/hero" gives "sheets.v2/hero.png".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? plist.substr(0, dot) : plist) + ".png";
}

/** The path of the list's picture: the one its metadata names, beside the list, else the list's
 *  own name with ".png". */
std::string texturePathOf(const ValueMap& root, const std::string& plist)
{
    std::string texturePath;
    const Value* metadata = find(root, "metadata");
    if (isMap(metadata))
        texturePath = entry(metadata->asValueMap(), "textureFileName").asString();
    // The name from the metadata is resolved relative to the list's own path.
    if (!texturePath.empty())
        return FileUtils::getInstance()->fullPathFromRelativeFile(texturePath, plist);
    return imageBesideList(plist);
}

SpriteFrame* makeFrame(const ValueMap& frame, int format, Texture2D* texture)
{
    switch (format)
    {
    case 0:
    {
        const Rect rect(entry(frame, "x").asFloat(), entry(frame, "y").asFloat(),
                        entry(frame, "width").asFloat(), entry(frame, "height").asFloat());
        const Vec2 offset(entry(frame, "offsetX").asFloat(), entry(frame, "offsetY").asFloat());
        // Some tools write the untrimmed sides negative.
        const int width = std::abs(entry(frame, "originalWidth").asInt());
        const int height = std::abs(entry(frame, "originalHeight").asInt());
        return SpriteFrame::createWithTexture(texture, rect, false, offset,
                                              Size(static_cast<float>(width),
                                                   static_cast<float>(height)));
    }
    case 1:
    case 2:
    {
        const Rect rect = RectFromString(entry(frame, "frame").asString());
        // Only format 2 reads "rotated"; format 1 frames are never rotated.
        const bool rotated = format == 2 && entry(frame, "rotated").asBool();
        const Vec2 offset = PointFromString(entry(frame, "offset").asString());
        const Size sourceSize = SizeFromString(entry(frame, "sourceSize").asString());
        return SpriteFrame::createWithTexture(texture, rect, rotated, offset, sourceSize);
    }
    default:
    {
        const Size spriteSize = SizeFromString(entry(frame, "spriteSize").asString());
        const Vec2 spriteOffset = PointFromString(entry(frame, "spriteOffset").asString());
        const Size sourceSize = SizeFromString(entry(frame, "spriteSourceSize").asString());
        const Rect textureRect = RectFromString(entry(frame, "textureRect").asString());
        const bool rotated = entry(frame, "textureRotated").asBool();
        // The rectangle's origin comes from "textureRect", but its size comes from "spriteSize".
        return SpriteFrame::createWithTexture(
            texture, Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width,
                          spriteSize.height),
            rotated, spriteOffset, sourceSize);
    }
    }
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    // Made on first use; the result of init is not checked.
    if (!s_sharedSpriteFrameCache)
    {
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache)
            s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

SpriteFrameCache* SpriteFrameCache::peekInstance()
{
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    SpriteFrameCache* cache = s_sharedSpriteFrameCache;
    // The shared pointer is cleared before release, so a later getInstance builds a new cache
    // rather than returning the released one.
    s_sharedSpriteFrameCache = nullptr;
    if (cache)
        cache->release();
}

SpriteFrameCache::~SpriteFrameCache() = default;

bool SpriteFrameCache::init()
{
    _spriteFrames.reserve(20);
    _spriteFramesAliases.reserve(20);
    _loadedFileNames.clear();
    return true;
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    addSpriteFramesWithFiles({plist});
}

void SpriteFrameCache::decodeAhead(const std::vector<std::string>& plists)
{
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> fullPaths;
    for (const std::string& plist : plists)
    {
        // Quietly: a list that cannot be read is logged when it is added.
        const ValueMap root = files->getValueMapFromFile(files->fullPathForFilename(plist));
        if (root.empty())
            continue;
        const std::string fullPath = files->fullPathForFilename(texturePathOf(root, plist));
        if (!fullPath.empty())
            fullPaths.push_back(fullPath);
    }
    ImageDecodeAhead::start(fullPaths);
}

void SpriteFrameCache::addSpriteFramesWithFiles(const std::vector<std::string>& plists)
{
    struct Sheet
    {
        // Points into plists, which outlives both loops.
        const std::string* plist;
        ValueMap root;
    };
    std::vector<Sheet> sheets;
    std::vector<std::string> texturePaths;
    FileUtils* files = FileUtils::getInstance();
    for (const std::string& plist : plists)
    {
        // A list already loaded, or named twice in this call, is skipped; the check compares the
        // strings as given, so two spellings of one path load separately.
        if (_loadedFileNames.count(plist) != 0 ||
            std::any_of(sheets.begin(), sheets.end(),
                        [&plist](const Sheet& sheet) { return *sheet.plist == plist; }))
            continue;
        const std::string fullPath = files->fullPathForFilename(plist);
        ValueMap root = files->getValueMapFromFile(fullPath);
        if (root.empty())
        {
            log("SpriteFrameCache: %s cannot be read; nothing is added", plist.c_str());
            continue;
        }
        int format = 0;
        if (!checkList(root, plist, &format))
            continue;

        // texturePaths and sheets grow together, so index i of either, and of the textures
        // returned for them, belongs to the same list.
        texturePaths.push_back(texturePathOf(root, plist));
        sheets.push_back(Sheet{&plist, std::move(root)});
    }

    // The sheets' pictures decode side by side.
    const std::vector<Texture2D*> textures =
        SceneDirector::getInstance()->getTextureCache()->addImages(texturePaths);
    for (size_t i = 0; i < sheets.size(); ++i)
    {
        const std::string& plist = *sheets[i].plist;
        if (!textures[i])
        {
            log("SpriteFrameCache: the image %s of %s cannot be loaded; nothing is added",
                texturePaths[i].c_str(), plist.c_str());
            continue;
        }
        addSpriteFramesWithDictionary(sheets[i].root, textures[i]);
        // A list is marked as loaded only after its frames are added, so one whose picture failed
        // can be tried again.
        _loadedFileNames.insert(plist);
    }
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary,
                                                     Texture2D* texture)
{
    int format = 0;
    // The check runs again because this method can also be called directly with a dictionary; once
    // it passes, the "frames" lookup below cannot be null.
    if (!checkList(dictionary, "a sprite-frame list", &format))
        return;
    const ValueMap& frames = find(dictionary, "frames")->asValueMap();

    // In byte order of the names, so that which of two conflicting aliases wins does not
    // depend on the hash map.
    std::vector<const std::string*> names;
    names.reserve(frames.size());
    for (const auto& frame : frames)
        names.push_back(&frame.first);
    std::sort(names.begin(), names.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });

    for (const std::string* name : names)
    {
        // A name already cached keeps its first frame; no later list replaces it.
        if (_spriteFrames.contains(*name))
            continue;
        const Value& value = frames.at(*name);
        if (value.getType() != Value::Type::MAP)
        {
            log("SpriteFrameCache: the entry %s is not a dictionary; it is skipped", name->c_str());
            continue;
        }
        const ValueMap& frameDictionary = value.asValueMap();
        SpriteFrame* frame = makeFrame(frameDictionary, format, texture);
        if (!frame)
            continue;
        addSpriteFrame(frame, *name);

        if (format != 3)
            continue;
        const Value* aliases = find(frameDictionary, "aliases");
        if (!aliases || aliases->getType() != Value::Type::VECTOR)
            continue;
        for (const Value& alias : aliases->asValueVector())
        {
            const std::string aliasName = alias.asString();
            if (!aliasName.empty())
                _spriteFramesAliases[aliasName] = Value(*name);
        }
    }
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName)
{
    if (!frame)
    {
        log("SpriteFrameCache: a null frame for %s is refused", frameName.c_str());
        return;
    }
    _spriteFrames.insert(frameName, frame);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    // Direct names are looked up before aliases, so a frame whose name equals an alias hides that
    // alias.
    SpriteFrame* frame = _spriteFrames.at(name);
    if (frame)
        return frame;
    const Value* alias = find(_spriteFramesAliases, name);
    if (!alias)
        return nullptr;
    const std::string frameName = alias->asString();
    return frameName.empty() ? nullptr : _spriteFrames.at(frameName);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (name.empty())
        return;
    const Value* alias = find(_spriteFramesAliases, name);
    const std::string frameName = alias ? alias->asString() : std::string();
    // When the name is an alias, the frame it points at is removed instead of a frame of that
    // name.
    if (!frameName.empty())
    {
        _spriteFrames.erase(frameName);
        _spriteFramesAliases.erase(frameName);
    }
    else
    {
        _spriteFrames.erase(name);
    }
    // Every list is forgotten, so any of them can be added again to bring back the removed frame.
    _loadedFileNames.clear();
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    // Matches only the exact string that was passed when the list was added.
    return _loadedFileNames.count(plist) != 0;
}

} // namespace e2d
