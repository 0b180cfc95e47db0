/*
 * Keeps one Texture2D per resolved file path in _textures and builds textures in three ways:
 * synchronously (addImage), in parallel batches (addImages), or through a loader thread
 * (addImageAsync). Asynchronous requests pass through two queues. addImageAsync pushes an
 * AsyncStruct under _requestMutex and wakes loadImage, which decodes the file and pushes an
 * ImageInfo under _resultMutex. addImageAsyncCallBack then pops one result per frame, makes the
 * texture on the frame thread and runs the callback. _asyncRefCount counts pending requests and
 * decides when that handler is scheduled, and every map write takes _resultMutex so the loader
 * sees the map and result queue together.
 */
#include "renderer/TextureCache.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <sys/stat.h>
#include <system_error>

#include "renderer/RenderDirector.h"
#include "foundation/time/Scheduler.h"
#include "foundation/io/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/ImageDecodeAhead.h"
#include "renderer/Texture2D.h"

namespace e2d {

namespace {

// One report line is formatted into a buffer of this size; longer keys are cut.
constexpr std::size_t kReportLineSize = 4096;

// Falls back to the name unchanged when no FileUtils instance exists. If the file layer returns an
// empty string, callers treat it as "not found".
std::string fullPathOf(const std::string& name)
{
    FileUtils* files = FileUtils::getInstance();
    return files != nullptr ? files->fullPathForFilename(name) : name;
}

} // namespace

TextureCache::TextureCache() = default;

// The order matters: stop the loader first so nothing else touches the queues, then unschedule the
// handler, then free what is left.
TextureCache::~TextureCache()
{
    // A joinable thread destroyed aborts the program.
    waitForQuit();
    // A nonzero count means the per-frame handler is still scheduled on this cache.
    if (_asyncRefCount > 0)
        unscheduleHandler();

    // Once the loader has been joined, nothing else reads these queues, so they are freed without
    // locking. Each ImageInfo owns its AsyncStruct and one reference to its image.
    for (AsyncStruct* request : _asyncStructQueue)
        delete request;
    _asyncStructQueue.clear();
    for (ImageInfo* result : _imageInfoQueue)
    {
        if (result->image != nullptr)
            result->image->release();
        delete result->asyncStruct;
        delete result;
    }
    _imageInfoQueue.clear();

    // Each map entry holds exactly one reference, taken when the texture was made.
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
}

std::string TextureCache::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<TextureCache | Number of textures = %d>",
                  static_cast<int>(_textures.size()));
    return text;
}

// Reads without _resultMutex, because only the frame thread writes the map. The lock exists so the
// loader's reads are consistent.
Texture2D* TextureCache::findTexture(const std::string& key) const
{
    const auto it = _textures.find(key);
    return it != _textures.end() ? it->second : nullptr;
}

// On success the caller receives the texture's initial reference. On failure that reference is
// dropped and null is returned.
Texture2D* TextureCache::makeTexture(Image* image)
{
    auto* texture = new Texture2D();
    if (texture->initWithImage(image))
        return texture;
    texture->release();
    return nullptr;
}

Texture2D* TextureCache::addImage(const std::string& path)
{
    const std::string fullPath = fullPathOf(path);
    if (fullPath.empty())
        return nullptr;
    if (Texture2D* texture = findTexture(fullPath))
        return texture;

    Image* image = nullptr;
    // If a pending early decode holds the file, its result is used. If take then yields null, the
    // function returns null without trying an ordinary decode.
    if (ImageDecodeAhead::holds(fullPath))
    {
        image = ImageDecodeAhead::take(fullPath);
        if (image == nullptr)
            return nullptr;
    }
    else
    {
        image = new Image();
        if (!image->initWithImageFile(fullPath))
        {
            image->release();
            return nullptr;
        }
    }
    // The texture's first reference becomes the map's.
    Texture2D* texture = makeTexture(image);
    if (texture != nullptr)
    {
        // The lock is held only around the write, so isKnownToLoader sees the new entry and the
        // result queue as one state.
        std::lock_guard<std::mutex> lock(_resultMutex);
        _textures[fullPath] = texture;
    }
    // Drops this function's reference to the image whether or not the texture was made.
    image->release();
    return texture;
}

// Three loops in order: pick and size the jobs, start helper threads, then make textures on the
// calling thread as pictures finish. fullPaths keeps one entry per input path, so the result lines
// up with the input even when paths repeat or fail.
std::vector<Texture2D*> TextureCache::addImages(const std::vector<std::string>& paths)
{
    // One decoding job a file that is not cached yet; sizes on disk order them.
    struct Job
    {
        std::string fullPath;
        off_t bytes = 0;
        Image* image = nullptr;
        bool decoded = false;
    };
    std::vector<std::string> fullPaths;
    std::vector<Job> jobs;
    // Files whose decoding was started ahead (at launch): taken, not decoded again.
    std::vector<std::string> aheadPaths;
    for (const std::string& path : paths)
    {
        fullPaths.push_back(fullPathOf(path));
        const std::string& fullPath = fullPaths.back();
        // Skips paths that resolve to nothing, are already cached, or were already seen as a job
        // or an early decode. A path listed twice is decoded only once.
        if (fullPath.empty() || findTexture(fullPath) != nullptr ||
            std::any_of(jobs.begin(), jobs.end(),
                        [&fullPath](const Job& job) { return job.fullPath == fullPath; }) ||
            std::find(aheadPaths.begin(), aheadPaths.end(), fullPath) != aheadPaths.end())
            continue;
        if (ImageDecodeAhead::holds(fullPath))
        {
            aheadPaths.push_back(fullPath);
            continue;
        }
        Job job;
        job.fullPath = fullPath;
        struct stat status;
        // If stat fails, bytes stays 0, so the file sorts after every sized file.
        if (::stat(fullPath.c_str(), &status) == 0)
            job.bytes = status.st_size;
        jobs.push_back(job);
    }
    // The largest first: its decoding is the longest, and the others fit beside it.
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const Job& a, const Job& b) { return a.bytes > b.bytes; });

    // mutex guards nextJob and each job's image and decoded fields. ready is signalled after each
    // finished decode.
    std::mutex mutex;
    std::condition_variable ready;
    std::size_t nextJob = 0;
    // Claims the next job under the lock, decodes with the lock released, then publishes the
    // result under the lock. Returns false once every job is claimed. jobs is not resized after
    // this point, so the Job references stay valid.
    const auto decodeNext = [&jobs, &mutex, &ready, &nextJob]() {
        std::unique_lock<std::mutex> lock(mutex);
        if (nextJob == jobs.size())
            return false;
        Job& job = jobs[nextJob++];
        lock.unlock();
        auto* image = new Image();
        // A full path: the decoding touches no cache of the file layer.
        if (!image->initWithImageFileThreadSafe(job.fullPath))
        {
            image->release();
            image = nullptr;
        }
        lock.lock();
        job.image = image;
        job.decoded = true;
        ready.notify_all();
        return true;
    };

    std::vector<std::thread> workers;
    // hardware_concurrency may return 0, so max guarantees at least one processor.
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread also decodes, so one fewer helper is started. Example: 8 processors and 3
    // jobs give min 3 minus 1, so 2 helpers plus the caller. With 1 job or 0 jobs, no helper is
    // started.
    const std::size_t helpers = std::min(processors, jobs.size()) - (jobs.empty() ? 0 : 1);
    for (std::size_t i = 0; i < helpers; ++i)
    {
        try
        {
            workers.emplace_back([&decodeNext]() {
                while (decodeNext())
                {
                }
            });
        }
        catch (const std::system_error&)
        {
            break; // no more threads: fewer helpers, or this thread alone
        }
    }

    // Always releases the image, even when no texture could be made.
    const auto makeAndKeep = [this](Image* image, const std::string& fullPath) {
        if (Texture2D* texture = makeTexture(image))
        {
            std::lock_guard<std::mutex> lock(_resultMutex);
            _textures[fullPath] = texture;
        }
        image->release();
    };
    // The pictures decoded ahead first: the helpers decode the others meanwhile.
    for (const std::string& fullPath : aheadPaths)
        if (Image* image = ImageDecodeAhead::take(fullPath))
            makeAndKeep(image, fullPath);

    // Here: make the texture of every decoded picture, else decode one more, else wait.
    for (std::size_t made = 0; made < jobs.size();)
    {
        // made counts jobs taken, failed decodes included, so the loop ends after exactly
        // jobs.size() results.
        Job* decoded = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            const auto waiting = [&jobs]() {
                return std::find_if(jobs.begin(), jobs.end(),
                                    [](const Job& job) { return job.decoded; });
            };
            auto it = waiting();
            // When nothing is ready but jobs are still unclaimed, the caller decodes one itself
            // rather than sitting idle. It unlocks first because decodeNext takes the same mutex,
            // and continue leaves made unchanged.
            if (it == jobs.end() && nextJob < jobs.size())
            {
                lock.unlock();
                decodeNext();
                continue;
            }
            // Here every job is claimed, so the caller waits until a helper publishes one. The
            // predicate rescans and stores the found job in it.
            ready.wait(lock, [&]() { return (it = waiting()) != jobs.end(); });
            // Clearing decoded stops find_if from returning this job again. The Job entry stays in
            // place.
            it->decoded = false; // taken
            decoded = &*it;
        }
        ++made;
        if (decoded->image == nullptr)
            continue;
        makeAndKeep(decoded->image, decoded->fullPath);
        // makeAndKeep released the image, so the pointer is cleared.
        decoded->image = nullptr;
    }
    // By now every job has been claimed, so each helper's next decodeNext returns false and the
    // thread ends. Joining is required before the locals the helpers reference go away.
    for (std::thread& worker : workers)
        worker.join();
    std::vector<Texture2D*> textures;
    // Looks up every input after all textures are made. Duplicate paths therefore share one
    // pointer, and a failed decode gives null.
    for (const std::string& fullPath : fullPaths)
        textures.push_back(fullPath.empty() ? nullptr : findTexture(fullPath));
    return textures;
}

// The key is used exactly as passed, with no path resolution. The caller keeps its own reference
// to the image.
Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    if (Texture2D* texture = findTexture(key))
        return texture;
    Texture2D* texture = makeTexture(image);
    if (texture == nullptr)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(_resultMutex);
        _textures[key] = texture;
    }
    // Kept alive through the frame even if the entry goes; the map's is the lasting reference.
    texture->retain();
    texture->autorelease();
    return texture;
}

// On a cache hit the callback runs synchronously and neither the thread, the handler nor the count
// is touched.
void TextureCache::addImageAsync(const std::string& path, const TextureCallback& callback)
{
    const std::string fullPath = fullPathOf(path);
    if (Texture2D* texture = findTexture(fullPath))
    {
        if (callback)
            callback(texture);
        return;
    }

    // The loader starts lazily. _needQuit is reset so a loader started after waitForQuit does not
    // exit at once.
    if (_loadingThread == nullptr)
    {
        _needQuit = false;
        _loadingThread = new std::thread(&TextureCache::loadImage, this);
    }

    if (_asyncRefCount == 0)
    {
        // Scheduled with interval 0, so the handler runs every frame. It is unscheduled in
        // addImageAsyncCallBack when the count returns to 0.
        RenderDirector::getInstance()->getScheduler()->schedule(
            E2D_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this, 0.0f, false);
    }
    ++_asyncRefCount;

    auto* request = new AsyncStruct{fullPath, callback};
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // Pushed under the same lock the loader tests its wait predicate with, so the notify below
        // cannot be missed.
        _asyncStructQueue.push_back(request);
    }
    _sleepCondition.notify_one();
}

// Only searches results already decoded. A request still waiting in _asyncStructQueue keeps its
// callback. The result is still handed over and still lowers the count.
void TextureCache::unbindImageAsync(const std::string& filename)
{
    const std::string fullPath = fullPathOf(filename);
    std::lock_guard<std::mutex> lock(_resultMutex);
    for (ImageInfo* result : _imageInfoQueue)
    {
        if (result->asyncStruct->filename == fullPath)
        {
            result->asyncStruct->callback = nullptr;
            return;
        }
    }
}

void TextureCache::unbindAllImageAsync()
{
    std::lock_guard<std::mutex> lock(_resultMutex);
    for (ImageInfo* result : _imageInfoQueue)
        result->asyncStruct->callback = nullptr;
}

// Example: two requests for one file. The first decodes and its result waits; the second then
// finds that result, skips decoding and is marked known. The handler makes the texture from the
// first, and the second finds it in the map.
bool TextureCache::isKnownToLoader(const std::string& fullPath)
{
    std::lock_guard<std::mutex> lock(_resultMutex);
    if (_textures.count(fullPath) != 0)
        return true;
    // A result that failed to decode does not count: this request tries again itself.
    for (const ImageInfo* result : _imageInfoQueue)
    {
        if (result->asyncStruct->filename == fullPath &&
            (result->image != nullptr || result->known))
            return true;
    }
    return false;
}

void TextureCache::loadImage()
{
    for (;;)
    {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // Returns from the wait only with work or a quit request. It breaks only when the
            // queue is empty, so queued requests are drained before quitting.
            _sleepCondition.wait(lock, [this] { return !_asyncStructQueue.empty() || _needQuit; });
            if (_asyncStructQueue.empty())
                break;
            request = _asyncStructQueue.front();
            _asyncStructQueue.pop_front();
        }

        Image* image = nullptr;
        // Called without _requestMutex, so new requests can be queued while this file is checked
        // and decoded.
        const bool known = isKnownToLoader(request->filename);
        if (!known)
        {
            // Made with new: the autorelease pool belongs to the frame thread.
            image = new Image();
            // Counts every decode attempt, including failed ones.
            ++_decodedImages;
            if (!image->initWithImageFileThreadSafe(request->filename))
            {
                // The result still goes out, so the callback runs and the count goes down.
                image->release();
                image = nullptr;
            }
        }

        auto* result = new ImageInfo();
        result->asyncStruct = request;
        result->image = image;
        result->known = known;
        // The lock is held until the end of the iteration, covering the push.
        std::lock_guard<std::mutex> lock(_resultMutex);
        _imageInfoQueue.push_back(result);
    }
}

void TextureCache::addImageAsyncCallBack(float /*dt*/)
{
    ImageInfo* result = nullptr;
    Texture2D* texture = nullptr;
    {
        // Held until the texture is in the map, so the loader never finds the file in neither
        // place and decodes it again.
        std::lock_guard<std::mutex> lock(_resultMutex);
        if (_imageInfoQueue.empty())
            return;
        result = _imageInfoQueue.front();
        _imageInfoQueue.pop_front();

        const std::string& fullPath = result->asyncStruct->filename;
        // A texture already in the map wins, and result->image is only released below.
        texture = findTexture(fullPath);
        // One texture per file: a fresh decode of a file already cached is dropped.
        if (texture == nullptr && result->image != nullptr)
        {
            texture = makeTexture(result->image);
            if (texture != nullptr)
            {
                _textures[fullPath] = texture;
                texture->retain();
                texture->autorelease();
            }
        }
    }

    // The texture the loader counted on was dropped from the map meanwhile: the file decodes
    // fine, so it is loaded here rather than reported as missing.
    if (texture == nullptr && result->known)
        texture = addImage(result->asyncStruct->filename);

    // Runs after _resultMutex is released. A callback that calls addImage, which takes that
    // non-recursive mutex, does not lock it twice.
    if (result->asyncStruct->callback)
        result->asyncStruct->callback(texture);

    // Releases the loader's reference. Any texture has already been made from the image.
    if (result->image != nullptr)
        result->image->release();
    delete result->asyncStruct;
    delete result;

    // Counts every handed-over result, whatever the outcome, matching the increment in
    // addImageAsync.
    --_asyncRefCount;
    if (_asyncRefCount == 0)
        unscheduleHandler();
}

void TextureCache::unscheduleHandler()
{
    // Does nothing when peekInstance returns null.
    if (RenderDirector* director = RenderDirector::peekInstance())
    {
        director->getScheduler()->unschedule(
            E2D_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
    }
}

// Exact key first, so keys given to addImage(image, key) are found unchanged. Otherwise the key is
// resolved as a path.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    if (Texture2D* texture = findTexture(key))
        return texture;
    return findTexture(fullPathOf(key));
}

// Looks up outside the lock, since only the frame thread writes the map. Erases under the lock and
// releases after it.
void TextureCache::removeTextureForKey(const std::string& key)
{
    auto it = _textures.find(key);
    if (it == _textures.end())
        it = _textures.find(fullPathOf(key));
    if (it == _textures.end())
        return;
    Texture2D* texture = it->second;
    {
        std::lock_guard<std::mutex> lock(_resultMutex);
        _textures.erase(it);
    }
    texture->release();
}

void TextureCache::removeUnusedTextures()
{
    std::vector<Texture2D*> unused;
    {
        std::lock_guard<std::mutex> lock(_resultMutex);
        for (auto it = _textures.begin(); it != _textures.end();)
        {
            // A count of 1 means only the map's own reference remains.
            if (it->second->getReferenceCount() == 1)
            {
                unused.push_back(it->second);
                it = _textures.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    // Released outside the lock, so texture destruction never runs while the loader can be
    // blocked.
    for (Texture2D* texture : unused)
        texture->release();
}

void TextureCache::removeAllTextures()
{
    std::unordered_map<std::string, Texture2D*> textures;
    {
        std::lock_guard<std::mutex> lock(_resultMutex);
        // Swapping under the lock empties the map in one step for the loader. The releases then
        // happen without the lock.
        textures.swap(_textures);
    }
    for (auto& entry : textures)
        entry.second->release();
}

void TextureCache::waitForQuit()
{
    {
        // Set under the loader's lock: between its test and its wait the flag cannot change.
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    // Only the loader waits on this condition, so notify_one is enough.
    _sleepCondition.notify_one();
    // Joined and then deleted. Resetting the pointer lets a later addImageAsync start a fresh
    // loader.
    if (_loadingThread == nullptr)
        return;
    if (_loadingThread->joinable())
        _loadingThread->join();
    delete _loadingThread;
    _loadingThread = nullptr;
}

// Copies the numbers into rows first, so formatting does not depend on Texture2D.
std::string TextureCache::getCachedTextureInfo() const
{
    std::vector<TextureInfoRow> rows;
    rows.reserve(_textures.size());
    for (const auto& entry : _textures)
    {
        const Texture2D* texture = entry.second;
        TextureInfoRow row;
        row.key = entry.first;
        row.referenceCount = texture->getReferenceCount();
        row.name = texture->getName();
        row.width = texture->getPixelsWide();
        row.height = texture->getPixelsHigh();
        row.bitsPerPixel = texture->getBitsPerPixelForFormat();
        rows.push_back(std::move(row));
    }
    return formatCachedTextureInfo(rows);
}

std::string TextureCache::formatCachedTextureInfo(const std::vector<TextureInfoRow>& rows)
{
    std::string report;
    std::uint64_t totalBytes = 0;
    char line[kReportLineSize];
    for (const TextureInfoRow& row : rows)
    {
        // Negative sizes count as 0. Example: 256 x 256 at 32 bpp gives 2,097,152 bits; bits >> 13
        // is 256 KB, and 262,144 bytes are added to the total.
        const std::uint64_t bits = static_cast<std::uint64_t>(row.width > 0 ? row.width : 0) *
                                   row.bitsPerPixel *
                                   static_cast<std::uint64_t>(row.height > 0 ? row.height : 0);
        std::snprintf(line, sizeof line,
                      "\"%s\" rc=%u id=%u %d x %d @ %u bpp => %" PRIu64 " KB\n", row.key.c_str(),
                      row.referenceCount, row.name, row.width, row.height, row.bitsPerPixel,
                      bits >> 13);
        report += line;
        totalBytes += bits >> 3;
    }
    // totalBytes >> 10 gives KB. The factor 9.536743e-7 is 1/1048576, which turns bytes into MB.
    std::snprintf(line, sizeof line,
                  "TextureCache dumpDebugInfo: %ld textures, for %" PRIu64 " KB (%.2f MB)\n",
                  static_cast<long>(rows.size()), totalBytes >> 10,
                  static_cast<double>(static_cast<float>(totalBytes) * 9.536743e-7f));
    report += line;
    return report;
}

} // namespace e2d
