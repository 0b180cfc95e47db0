#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/base/Ref.h"

namespace e2d {

class Image;
class Texture2D;

/**
 * Shares textures: each image file becomes at most one texture, kept under its full path, and
 * images made in memory are kept under a key of the caller's. Files may also be decoded on a
 * loader thread of the cache's own; their textures are made on the frame thread by a per-frame
 * handler (scheduled while requests are pending) and handed to the request's callback.
 *
 * Every public operation belongs to the frame thread. The loader only reads files, decodes
 * images and looks at the map; it reads the map under the lock every map change takes.
 * The director owns the one cache and calls waitForQuit before releasing it.
 */
class TextureCache : public Ref
{
public:
    using TextureCallback = std::function<void(Texture2D*)>;

    /** The numbers of one report line. */
    struct TextureInfoRow
    {
        std::string key;
        unsigned int referenceCount = 0;
        unsigned int name = 0;
        int width = 0;
        int height = 0;
        unsigned int bitsPerPixel = 0;
    };

    TextureCache();
    /** Joins a loader still running, then releases every texture. */
    ~TextureCache() override;

    /** "<TextureCache | Number of textures = %d>" */
    virtual std::string getDescription() const;

    /** The texture of the file, made on first request; null when the name resolves to nothing,
     *  the file does not decode or the texture cannot be made. */
    Texture2D* addImage(const std::string& path);
    /** The texture kept under `key` (used as passed); made from the image when the key is new.
     *  Null when the texture cannot be made. */
    Texture2D* addImage(Image* image, const std::string& key);

    /** The textures of these files, each as addImage(path) gives it (null where that gives
     *  null), at once: the files not cached yet are read and decoded at the same time, on up to
     *  one thread a processor (the calling one included, largest file first), while the calling
     *  thread, which holds the GL context, makes each texture as soon as its picture is ready
     *  and lets the picture go. */
    std::vector<Texture2D*> addImages(const std::vector<std::string>& paths);

    /** Decodes the file on the loader thread; the callback (may be empty) gets the texture on a
     *  later frame, or at once when the file is already cached. A file that cannot be decoded
     *  or made into a texture calls back with null. */
    virtual void addImageAsync(const std::string& path, const TextureCallback& callback);
    /** Clears the callback of the first decoded result for the file not yet handed over. */
    virtual void unbindImageAsync(const std::string& filename);
    /** Clears the callbacks of every decoded result not yet handed over. */
    virtual void unbindAllImageAsync();

    /** The texture under the key as passed, else under the key's full path, else null. */
    Texture2D* getTextureForKey(const std::string& key) const;
    /** Drops the texture found as getTextureForKey finds it. */
    void removeTextureForKey(const std::string& key);
    /** Drops every texture that only the cache holds. */
    void removeUnusedTextures();
    void removeAllTextures();

    /** Stops the loader thread once it has worked through the queued requests, and waits for
     *  it. Returns at once when no loader was ever started. */
    void waitForQuit();

    /** One line per texture ("\"key\" rc=… id=… w x h @ bpp bpp => … KB") and a total line. */
    std::string getCachedTextureInfo() const;
    /** The report for the given rows, in their order; sizes in 64-bit arithmetic. */
    static std::string formatCachedTextureInfo(const std::vector<TextureInfoRow>& rows);

    /** The per-frame handler: hands over at most one decoded result. */
    void addImageAsyncCallBack(float dt);

    /** Textures held. */
    std::size_t getTextureCount() const { return _textures.size(); }
    /** Asynchronous requests whose callback has not run yet. */
    int getAsyncRefCount() const { return _asyncRefCount; }
    /** Decodings the loader thread has run (successful or not) since the cache was made. */
    int getDecodedImageCount() const { return _decodedImages.load(); }

private:
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    struct AsyncStruct
    {
        std::string filename;
        TextureCallback callback;
    };

    struct ImageInfo
    {
        AsyncStruct* asyncStruct = nullptr;
        /** Null when the loader did not decode (already known) or the decoding failed. */
        Image* image = nullptr;
        /** The loader left the file alone because the map or an earlier result had it. */
        bool known = false;
    };

    /** The loader thread's loop. */
    void loadImage();
    /** Whether the map or a waiting result already has the file (loader thread). */
    bool isKnownToLoader(const std::string& fullPath);
    /** The texture under the full path, or null (frame thread). */
    Texture2D* findTexture(const std::string& key) const;
    /** A texture of the image in the default alpha pixel format, or null. */
    static Texture2D* makeTexture(Image* image);
    void unscheduleHandler();

    std::thread* _loadingThread = nullptr;

    // The request queue, tested and waited on under one lock, so that no request goes unnoticed.
    std::deque<AsyncStruct*> _asyncStructQueue;
    std::mutex _requestMutex;
    std::condition_variable _sleepCondition;

    // The result queue; every change to the map also takes this lock, so the loader's look at
    // the map and at the waiting results sees one consistent picture.
    std::deque<ImageInfo*> _imageInfoQueue;
    std::mutex _resultMutex;

    std::atomic<bool> _needQuit{false};
    std::atomic<int> _decodedImages{0};
    int _asyncRefCount = 0;

    std::unordered_map<std::string, Texture2D*> _textures;
};

} // namespace e2d
