#include "renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/Configuration.h"
#include "foundation/base/Log.h"
#include "renderer/RenderDirector.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/GroupCommandManager.h"
#include "renderer/MeshCommand.h"
#include "renderer/QuadCommand.h"

namespace e2d {

namespace {

constexpr int kIndicesPerQuad = 6;
constexpr int kVerticesPerQuad = 4;
constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);
constexpr GLsizeiptr kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
// Group queues nest: room for a few levels before the stack ever grows.
constexpr std::size_t kGroupStackReserve = 16;

/** The shared vertex buffer's layout, bound to the predefined attribute locations. */
void setQuadAttribPointers()
{
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

// Sorted queues visit commands (and their quads) in an order unrelated to where they live in
// memory: fetching them a few commands ahead hides most of the cache misses of large frames.
constexpr ssize_t kPrefetchDistance = 8;

static_assert(sizeof(QuadCommand) <= 128 && sizeof(V3F_C4B_T2F_Quad) <= 128,
              "three prefetched lines cover a command or a quad");

/** The cache lines of an object of `bytes` (at most 128) wherever it starts. Always inlined:
 *  GCC takes a function that only prefetches for one without effects and drops its calls. */
__attribute__((always_inline)) inline void prefetchLines(const void* address, std::size_t bytes)
{
    const char* first = static_cast<const char*>(address);
    __builtin_prefetch(first);
    __builtin_prefetch(first + 64);
    __builtin_prefetch(first + bytes - 1);
}

bool byKeyThenArrival(const RenderQueue::Entry& left, const RenderQueue::Entry& right)
{
    if (left.orderKey != right.orderKey)
        return left.orderKey < right.orderKey;
    return left.arrival < right.arrival;
}

// Below this many commands a comparison sort is cheaper than four counting passes.
constexpr std::size_t kRadixSortMinimum = 256;

/**
 * Sorts by order key, keeping the arrival order among equal keys. Large lists go through a
 * least-significant-digit radix sort (four stable passes over the key's bytes, ping-ponging with
 * `scratch`): random orders make a comparison sort mispredict on almost every comparison. Small
 * lists use std::sort on (key, arrival), which needs no buffer.
 */
void sortEntries(std::vector<RenderQueue::Entry>& list, std::vector<RenderQueue::Entry>& scratch)
{
    const std::size_t count = list.size();
    if (count < 2)
        return;
    if (count < kRadixSortMinimum)
    {
        std::sort(list.begin(), list.end(), byKeyThenArrival);
        return;
    }
    if (scratch.size() < count)
        scratch.resize(count);

    RenderQueue::Entry* from = list.data();
    RenderQueue::Entry* to = scratch.data();
    for (int shift = 0; shift < 32; shift += 8)
    {
        std::size_t offsets[256] = {};
        for (std::size_t i = 0; i < count; ++i)
            ++offsets[(from[i].orderKey >> shift) & 0xFFu];
        // A byte that all keys share leaves the order as it is.
        if (offsets[(from[0].orderKey >> shift) & 0xFFu] == count)
            continue;
        std::size_t total = 0;
        for (std::size_t& offset : offsets)
        {
            const std::size_t bucket = offset;
            offset = total;
            total += bucket;
        }
        for (std::size_t i = 0; i < count; ++i)
            to[offsets[(from[i].orderKey >> shift) & 0xFFu]++] = from[i];
        std::swap(from, to);
    }
    if (from != list.data())
        std::memcpy(list.data(), from, count * sizeof(RenderQueue::Entry));
}

} // namespace

// RenderQueue

ssize_t RenderQueue::size() const
{
    return static_cast<ssize_t>(_parts[0].size() + _parts[1].size() + _parts[2].size());
}

void RenderQueue::sort(std::vector<Entry>& scratch)
{
    sortEntries(_parts[0], scratch);
    sortEntries(_parts[2], scratch);
}

void RenderQueue::clear()
{
    for (std::vector<Entry>& list : _parts)
        list.clear();
    _arrivals = 0;
}

// Renderer

Renderer::Renderer()
    : _quads(new V3F_C4B_T2F_Quad[VBO_SIZE]()),
      _indices(new GLushort[VBO_SIZE * kIndicesPerQuad]())
{
    _groupCommandManager = new GroupCommandManager(this);
    _commandGroupStack.reserve(kGroupStackReserve);
    _commandGroupStack.push_back(DEFAULT_RENDER_QUEUE);
    _renderGroups.emplace_back();
    _visiting.push_back(false);
    _batchedQuadCommands.reserve(BATCH_QUADCOMMAND_RESERVE_SIZE);
    _quadRuns.reserve(BATCH_QUADCOMMAND_RESERVE_SIZE);
}

Renderer::~Renderer()
{
    _renderGroups.clear();
    _groupCommandManager->release();
    releaseGLObjects();
}

void Renderer::releaseGLObjects()
{
    if (!_glViewAssigned)
        return;
    glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_quadVAO != 0)
    {
        glDeleteVertexArraysOES(1, &_quadVAO);
        _quadVAO = 0;
        GLStateCache::bindVAO(0);
    }
    _glViewAssigned = false;
}

void Renderer::fillQuadIndices(GLushort* indices, std::size_t quadCount)
{
    for (std::size_t i = 0; i < quadCount; ++i)
    {
        GLushort* index = indices + i * 6;
        const auto first = static_cast<GLushort>(i * 4);
        index[0] = first;
        index[1] = static_cast<GLushort>(first + 1);
        index[2] = static_cast<GLushort>(first + 2);
        index[3] = static_cast<GLushort>(first + 3);
        index[4] = static_cast<GLushort>(first + 2);
        index[5] = static_cast<GLushort>(first + 1);
    }
}

void Renderer::initGLView()
{
    // Adopting another view replaces the buffers instead of leaking the first ones.
    releaseGLObjects();

    fillQuadIndices(_indices.get(), VBO_SIZE);

    const GLsizeiptr quadBytes = kQuadBytes * VBO_SIZE;
    const GLsizeiptr indexBytes = sizeof(GLushort) * VBO_SIZE * kIndicesPerQuad;
    Configuration* configuration = Configuration::getInstance();

    if (configuration->supportsShareableVAO())
    {
        glGenVertexArraysOES(1, &_quadVAO);
        GLStateCache::bindVAO(_quadVAO);

        glGenBuffers(2, _buffersVBO);
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, quadBytes, _quads.get(), GL_DYNAMIC_DRAW);
        // These enables belong to the VAO; the cache's mask describes VAO 0.
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        setQuadAttribPointers();

        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, _indices.get(), GL_STATIC_DRAW);

        GLStateCache::bindVAO(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    else
    {
        glGenBuffers(2, _buffersVBO);
        GLStateCache::bindVAO(0);

        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, quadBytes, _quads.get(), GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);

        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, _indices.get(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Mesa hands out entry points for any name: the extension must be listed too.
    _canMapBuffer = configuration->checkForGLExtension("GL_OES_mapbuffer") &&
                    gl::isResolved(GLFunction::MapBufferOES) &&
                    gl::isResolved(GLFunction::UnmapBufferOES);
    _glViewAssigned = true;
}

void Renderer::refuseNullCommand()
{
    log("Renderer::addCommand: a null command is refused");
}

void Renderer::pushGroup(int renderQueueID)
{
    if (renderQueueID < 0 || renderQueueID >= getRenderQueueCount())
    {
        log("Renderer::pushGroup: %d is not a render queue; refused", renderQueueID);
        // The current queue again, so that the caller's matching popGroup stays balanced.
        _commandGroupStack.push_back(_commandGroupStack.back());
        return;
    }
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup()
{
    if (_commandGroupStack.size() <= 1)
    {
        log("Renderer::popGroup: only the default render queue is left; ignored");
        return;
    }
    _commandGroupStack.pop_back();
}

int Renderer::createRenderQueue()
{
    _renderGroups.emplace_back();
    _visiting.push_back(false);
    return getRenderQueueCount() - 1;
}

void Renderer::render()
{
    if (_glViewAssigned)
    {
        _drawnBatches = 0;
        _drawnVertices = 0;
        for (RenderQueue& queue : _renderGroups)
            queue.sort(_sortScratch);
        visitRenderQueue(DEFAULT_RENDER_QUEUE);
        flush();
    }
    clean();
}

void Renderer::clean()
{
    for (RenderQueue& queue : _renderGroups)
        queue.clear();
    _batchedQuadCommands.clear();
    _batchesFetchAhead = false;
    _numQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::visitRenderQueue(int renderQueueID)
{
    if (renderQueueID < 0 || renderQueueID >= getRenderQueueCount())
    {
        log("Renderer: group command for render queue %d, which does not exist; skipped",
            renderQueueID);
        return;
    }
    const auto queueIndex = static_cast<std::size_t>(renderQueueID);
    if (_visiting[queueIndex])
    {
        log("Renderer: render queue %d contains its own group command; skipped", renderQueueID);
        return;
    }
    _visiting[queueIndex] = true;

    // The lengths are taken when the visit starts; the queue is looked up afresh for every
    // command, since a command may add queues (and move them) while it executes.
    ssize_t sizes[RenderQueue::PART_COUNT];
    for (int part = 0; part < RenderQueue::PART_COUNT; ++part)
        sizes[part] = static_cast<ssize_t>(_renderGroups[queueIndex].part(part).size());
    for (int part = 0; part < RenderQueue::PART_COUNT; ++part)
    {
        const ssize_t size = sizes[part];
        // Sorted lists visit commands in an order unrelated to where they live: each is fetched
        // a distance ahead. The zero list keeps the order in which the tree queued them, which is
        // near their order in memory. Quads are fetched ahead when they are written out.
        const bool sorted = part != RenderQueue::ZERO_PART;
        const RenderQueue::Entry* entries = _renderGroups[queueIndex].part(part).data();
        for (ssize_t i = 0; i < size; ++i)
        {
            if (sorted && i + kPrefetchDistance < size)
                prefetchLines(entries[i + kPrefetchDistance].command, sizeof(QuadCommand));
            RenderCommand* command = entries[i].command;
            // A sprite's command, which fits, goes straight in; nothing runs that could change
            // the queues.
            if (command->getType() == RenderCommand::Type::QUAD &&
                _lastBatchedMeshCommand == nullptr)
            {
                auto* quads = static_cast<QuadCommand*>(command);
                if (quads->getQuadCount() == 1 && _numQuads < VBO_SIZE &&
                    quads->getQuads() != nullptr && quads->getGLProgramState() != nullptr)
                {
                    _batchedQuadCommands.emplace_back(quads, quads->getQuads(), 1, sorted);
                    _batchesFetchAhead |= sorted;
                    ++_numQuads;
                    continue;
                }
            }
            visitCommand(command, sorted);
            entries = _renderGroups[queueIndex].part(part).data();
        }
    }

    _visiting[queueIndex] = false;
}

void Renderer::visitCommand(RenderCommand* command, bool sorted)
{
    switch (command->getType())
    {
    case RenderCommand::Type::QUAD:
        closeMeshRun();
        processQuadCommand(static_cast<QuadCommand*>(command), sorted);
        break;
    case RenderCommand::Type::CUSTOM:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::GROUP:
        flush();
        visitRenderQueue(static_cast<GroupCommand*>(command)->getRenderQueueID());
        break;
    case RenderCommand::Type::MESH:
        processMeshCommand(static_cast<MeshCommand*>(command));
        break;
    default:
        break;
    }
}

void Renderer::processQuadCommand(QuadCommand* command, bool sorted)
{
    const ssize_t count = command->getQuadCount();
    if (count <= 0 || command->getQuads() == nullptr || command->getGLProgramState() == nullptr)
    {
        log("Renderer: a quad command with %lld quads, quads %p and program state %p is skipped",
            static_cast<long long>(count), static_cast<void*>(command->getQuads()),
            static_cast<void*>(command->getGLProgramState()));
        return;
    }
    // A command larger than the shared array goes in runs of at most VBO_SIZE quads, in order.
    for (ssize_t first = 0; first < count; first += VBO_SIZE)
    {
        const ssize_t run = std::min<ssize_t>(VBO_SIZE, count - first);
        if (_numQuads + run > VBO_SIZE)
            drawBatchedQuads();
        appendQuads(command, first, run, sorted);
    }
}

void Renderer::appendQuads(QuadCommand* command, ssize_t first, ssize_t count, bool sorted)
{
    // The quads are read once, when the batch is drawn: straight into the vertex buffer.
    _batchedQuadCommands.emplace_back(command, command->getQuads() + first, count, sorted);
    _batchesFetchAhead |= sorted;
    _numQuads += count;
}

template <bool kFetchAhead>
void Renderer::writeBatchedQuadsOf(V3F_C4B_T2F_Quad* target)
{
    // The draw calls are found on the way: a run ends where the material changes (or has none).
    _quadRuns.clear();
    std::uint32_t lastMaterialID = _lastMaterialID;
    QuadCommand* runMaterial = nullptr; // null: the run goes on with the material in use
    ssize_t runQuads = 0;
    bool runStarted = false;
    const std::size_t batches = _batchedQuadCommands.size();
    for (std::size_t b = 0; b < batches; ++b)
    {
        if (kFetchAhead && b + kPrefetchDistance < batches)
        {
            const BatchedQuads& ahead = _batchedQuadCommands[b + kPrefetchDistance];
            if (ahead.fetchAhead)
                prefetchLines(ahead.quads, sizeof(V3F_C4B_T2F_Quad));
        }
        const BatchedQuads& batched = _batchedQuadCommands[b];
        QuadCommand* command = batched.command;
        const V3F_C4B_T2F_Quad* source = batched.quads;
        const auto count = static_cast<std::size_t>(batched.quadCount);
        const std::uint32_t materialID = command->getMaterialID();
        if (materialID == 0 || materialID != lastMaterialID)
        {
            if (runStarted || runQuads > 0)
                _quadRuns.push_back(QuadRun{runMaterial, runQuads});
            runMaterial = command;
            runQuads = 0;
            runStarted = true;
            lastMaterialID = materialID;
        }
        runQuads += batched.quadCount;
        if (command->isWorldSpace())
        {
            // One quad (a sprite's) is copied inline, without the loop.
            if (count == 1)
                std::memcpy(target, source, sizeof(V3F_C4B_T2F_Quad));
            else
                copyQuads(target, source, count);
        }
        else
        {
            // Mat4::transformPoint's arithmetic, term for term (so the results are the same),
            // written out. The target may be a write-only mapping: it is written, never read.
            const float* m = command->getModelView().m;
            const auto transform = [m](Vec3& point) {
                const float x = point.x;
                const float y = point.y;
                const float z = point.z;
                point.x = m[0] * x + m[4] * y + m[8] * z + m[12] * 1.0f;
                point.y = m[1] * x + m[5] * y + m[9] * z + m[13] * 1.0f;
                point.z = m[2] * x + m[6] * y + m[10] * z + m[14] * 1.0f;
            };
            for (std::size_t i = 0; i < count; ++i)
            {
                V3F_C4B_T2F_Quad quad = source[i];
                transform(quad.tl.vertices);
                transform(quad.bl.vertices);
                transform(quad.tr.vertices);
                transform(quad.br.vertices);
                std::memcpy(&target[i], &quad, sizeof quad);
            }
        }
        target += count;
    }
    if (runStarted || runQuads > 0)
        _quadRuns.push_back(QuadRun{runMaterial, runQuads});
    _runsLastMaterialID = lastMaterialID;
}

void Renderer::writeBatchedQuads(V3F_C4B_T2F_Quad* target)
{
    // Quads queued in tree order lie near each other in memory: the loop without the look-ahead.
    if (_batchesFetchAhead)
        writeBatchedQuadsOf<true>(target);
    else
        writeBatchedQuadsOf<false>(target);
}

void Renderer::processMeshCommand(MeshCommand* command)
{
    drawBatchedQuads();
    _lastMaterialID = 0;

    if (_lastBatchedMeshCommand != nullptr &&
        _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID())
    {
        command->batchDraw();
        return;
    }
    closeMeshRun();
    command->preBatchDraw();
    command->batchDraw();
    _lastBatchedMeshCommand = command;
}

void Renderer::flush()
{
    drawBatchedQuads();
    _lastMaterialID = 0;
    closeMeshRun();
}

void Renderer::endMeshRun()
{
    _lastBatchedMeshCommand->postBatchDraw();
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::uploadQuads()
{
    const GLsizeiptr bytes = kQuadBytes * static_cast<GLsizeiptr>(_numQuads);
    if (_quadVAO != 0 && _canMapBuffer)
    {
        // Orphaning first lets the driver hand out fresh storage instead of waiting for the GPU.
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
        void* mapped = glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        if (mapped != nullptr)
        {
            writeBatchedQuads(static_cast<V3F_C4B_T2F_Quad*>(mapped));
            // GL_FALSE: the store was lost while mapped and must be loaded again.
            if (glUnmapBufferOES(GL_ARRAY_BUFFER) == GL_TRUE)
                return;
        }
        if (!_mapFailureLogged)
        {
            log("Renderer: mapping the vertex buffer failed; loading it with glBufferData "
                "instead");
            _mapFailureLogged = true;
        }
    }
    writeBatchedQuads(_quads.get());
    glBufferData(GL_ARRAY_BUFFER, bytes, _quads.get(), GL_DYNAMIC_DRAW);
}

void Renderer::drawQuadRange(ssize_t start, ssize_t count)
{
    const ssize_t indices = count * kIndicesPerQuad;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const GLvoid*>(static_cast<std::uintptr_t>(
                       start * kIndicesPerQuad * static_cast<ssize_t>(sizeof(GLushort)))));
    ++_drawnBatches;
    _drawnVertices += indices;
}

void Renderer::drawBatchedQuads()
{
    if (_numQuads < 1 || _batchedQuadCommands.empty())
        return;

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    uploadQuads();
    if (_quadVAO != 0)
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GLStateCache::bindVAO(_quadVAO);
    }
    else
    {
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setQuadAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    }

    ssize_t start = 0;
    for (const QuadRun& run : _quadRuns)
    {
        if (run.material != nullptr)
            run.material->useMaterial();
        if (run.quadCount > 0)
        {
            drawQuadRange(start, run.quadCount);
            start += run.quadCount;
        }
    }
    _lastMaterialID = _runsLastMaterialID;

    if (_quadVAO != 0)
    {
        GLStateCache::bindVAO(0);
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // lastMaterialID stays: a run split only by a full array needs no new set-up.
    _batchedQuadCommands.clear();
    _batchesFetchAhead = false;
    _numQuads = 0;
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    const Size winSize = getWinSize();
    const float screenHalfWidth = winSize.width / 2.0f;
    const float screenHalfHeight = winSize.height / 2.0f;

    const float hSizeX = size.width / 2.0f;
    const float hSizeY = size.height / 2.0f;

    Vec4 centre;
    transform.transformVector(Vec4(hSizeX, hSizeY, 0.0f, 1.0f), &centre);
    const float centreX = centre.x - screenHalfWidth;
    const float centreY = centre.y - screenHalfHeight;

    const float* m = transform.m;
    const float wshw = std::max(std::fabs(hSizeX * m[0] + hSizeY * m[4]),
                                std::fabs(hSizeX * m[0] - hSizeY * m[4]));
    const float wshh = std::max(std::fabs(hSizeX * m[1] + hSizeY * m[5]),
                                std::fabs(hSizeX * m[1] - hSizeY * m[5]));

    return std::fabs(centreX) - wshw < screenHalfWidth &&
           std::fabs(centreY) - wshh < screenHalfHeight;
}

const Size* Renderer::s_winSize = &Size::ZERO;

void Renderer::setWinSizeSource(const Size* winSize)
{
    s_winSize = winSize != nullptr ? winSize : &Size::ZERO;
}

bool Renderer::checkVisibility(const V3F_C4B_T2F_Quad& worldQuad) const
{
    const Size winSize = getWinSize();
    const Vec3& a = worldQuad.tl.vertices;
    const Vec3& b = worldQuad.bl.vertices;
    const Vec3& c = worldQuad.tr.vertices;
    const Vec3& d = worldQuad.br.vertices;
    return isBoxOnScreen(std::min(std::min(a.x, b.x), std::min(c.x, d.x)),
                         std::max(std::max(a.x, b.x), std::max(c.x, d.x)),
                         std::min(std::min(a.y, b.y), std::min(c.y, d.y)),
                         std::max(std::max(a.y, b.y), std::max(c.y, d.y)), winSize);
}

} // namespace e2d
