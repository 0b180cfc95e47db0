#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/base/Map.h"
#include "foundation/base/Ref.h"
#include "foundation/base/Value.h"
#include "scene/SpriteFrame.h"

namespace e2d {

class Texture2D;

/**
 * The sprite frames of the loaded sprite sheets by name. A sheet is an image and a property list
 * naming each picture's place in it (formats 0 to 3). Each list is read once while it stays in
 * the set of loaded lists; a frame name that is cached already keeps its frame, so the list
 * loaded first wins. Format 3 lists also give aliases: other names for a frame.
 *
 * A singleton from its first use until the director's purge. Frame thread only.
 */
class SpriteFrameCache : public Ref
{
public:
    static SpriteFrameCache* getInstance();
    /** The instance, or null when none exists; never makes one. */
    static SpriteFrameCache* peekInstance();
    /** Releases the instance, when there is one, and forgets it. */
    static void destroyInstance();

    ~SpriteFrameCache() override;

    bool init();

    /**
     * Reads the list (through the search paths) and its image and caches the frames. The image
     * is the list's "metadata"/"textureFileName" in the list's folder, else the list's own name
     * with ".png" in place of its extension. A list already loaded (by exactly this name) is not
     * read again. An unreadable list, one without "frames", one of an unknown format, or one
     * whose image does not load adds nothing, is logged and is not marked loaded, so a later
     * call tries again.
     */
    void addSpriteFramesWithFile(const std::string& plist);
    /** addSpriteFramesWithFile for each list, with their images decoded side by side
     *  (TextureCache::addImages). */
    void addSpriteFramesWithFiles(const std::vector<std::string>& plists);
    /** Starts decoding the lists' pictures on worker threads (ImageDecodeAhead), so that adding
     *  the lists later finds them decoded. Needs no director: a launch calls it before the window
     *  and the GL driver come up. Lists that cannot be read are skipped without a word. */
    static void decodeAhead(const std::vector<std::string>& plists);
    /** Caches the frames of a list already read, over `texture`, in byte order of their names.
     *  A broken list adds nothing and is logged. */
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);
    /** Files the frame under the name, replacing (and releasing) a frame filed there before. */
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);

    /** The frame of that name, else the frame its alias names, else null. */
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    /** Removes the frame of that name (or the frame that the alias names, with the alias entry
     *  keyed by that frame's name). Any non-empty name also forgets which lists were loaded, so
     *  that each is read again on its next request; frames already cached stay. */
    void removeSpriteFrameByName(const std::string& name);

    /** Whether the list, named exactly so, is marked loaded. */
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

protected:
    SpriteFrameCache() = default;

private:
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::unordered_set<std::string> _loadedFileNames;
};

} // namespace e2d
