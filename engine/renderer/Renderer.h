#pragma once

#include "platform/linux/GL.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/types.h>
#include <vector>

#include "foundation/math/Mat4.h"
#include "renderer/RenderCommand.h"
#include "foundation/math/Size.h"
#include "renderer/V3F_C4B_T2F_Quad.h"

namespace e2d {

class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class RenderCommand;

/**
 * The commands of one render queue in three lists by global order: below 0, 0 (or not a number)
 * and above 0, each in arrival order until sorted. Read by position, the queue runs through the
 * negative, the zero and the positive list. Clearing keeps the lists' storage for the next frame.
 */
class RenderQueue
{
public:
    /** A command of a list with its sort key: the global order mapped to an unsigned integer of
     *  the same order, and the arrival number among the queue's commands. */
    struct Entry
    {
        std::uint32_t orderKey;
        std::uint32_t arrival;
        RenderCommand* command;
    };
    /** The lists in reading order; the middle one holds global order 0 and is never sorted. */
    static constexpr int PART_COUNT = 3;
    static constexpr int ZERO_PART = 1;

    void push_back(RenderCommand* command)
    {
        const float order = command->getGlobalOrder();
        if (order < 0.0f)
            _parts[0].push_back(Entry{orderKey(order), _arrivals, command});
        else if (order > 0.0f)
            _parts[2].push_back(Entry{orderKey(order), _arrivals, command});
        else
            _parts[1].push_back(Entry{0, 0, command}); // never sorted: no key
        ++_arrivals;
    }
    ssize_t size() const;
    /** Sorts the negative and positive lists by global order; equal orders keep their arrival
     *  order. The zero list is never sorted. `scratch` serves large lists; it only ever grows,
     *  so a steady frame allocates nothing. */
    void sort(std::vector<Entry>& scratch);
    /** The negative (0), zero (1) and positive (2) list. */
    const std::vector<Entry>& part(int index) const { return _parts[index]; }
    void clear();

    /** An unsigned key in the order of the float: for orders above 0 their bits already are;
     *  below 0 the bits grow with the magnitude, so they are inverted. */
    static std::uint32_t orderKey(float order)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &order, sizeof bits);
        return order < 0.0f ? ~bits : bits;
    }

private:
    std::vector<Entry> _parts[PART_COUNT];
    std::uint32_t _arrivals = 0;
};

/**
 * Turns the frame's render commands into GL draws. The quads of quad commands go into one shared
 * vertex buffer of VBO_SIZE quads (those in node space transformed on the CPU on the way, those in
 * world space copied) and each run of equal material ids is drawn with one glDrawElements;
 * custom, batch, group and mesh commands end a run. Render queue 0 is drawn first; group
 * commands draw their own queues at their place. The director owns the renderer;
 * frame thread only. Nothing is drawn before `initGLView`. A steady frame allocates nothing.
 */
class Renderer
{
public:
    /** Quads in the shared array: the largest count whose indices fit in 16 bits (65536 / 6). */
    static constexpr int VBO_SIZE = 10922;
    static constexpr int DEFAULT_RENDER_QUEUE = 0;
    static constexpr int BATCH_QUADCOMMAND_RESERVE_SIZE = 64;

    /** Writes the two triangles of each of `quadCount` quads, six indices a quad (4i, 4i+1, 4i+2,
     *  4i+3, 4i+2, 4i+1), as both the renderer and texture atlases draw them. */
    static void fillQuadIndices(GLushort* indices, std::size_t quadCount);

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /** Fills the index array and makes the GL buffers (and the VAO when the configuration
     *  reports VAO support); from then on frames are drawn. */
    void initGLView();

    /** Appends to the render queue on top of the group stack (a null command is refused). */
    void addCommand(RenderCommand* command)
    {
        if (command == nullptr)
        {
            refuseNullCommand();
            return;
        }
        _renderGroups[static_cast<std::size_t>(_commandGroupStack.back())].push_back(command);
    }
    /** Later commands go into `renderQueueID` until the matching popGroup. An id that is not a
     *  render queue is refused (logged): commands keep going where they went, and the matching
     *  popGroup stays balanced. */
    void pushGroup(int renderQueueID);
    /** Queue 0 stays at the bottom of the stack: popping it is ignored (logged). */
    void popGroup();
    /** A new empty render queue; its id. Called by the group command manager. */
    int createRenderQueue();

    /** Sorts, draws and forgets every queued command (before initGLView it only forgets). */
    void render();
    /** Forgets every queued command without drawing. */
    void clean();

    /** Draw calls and drawn indices of the frame being (or last) rendered. */
    ssize_t getDrawnBatches() const { return _drawnBatches; }
    ssize_t getDrawnVertices() const { return _drawnVertices; }
    /** Code that issues its own draws adds to the counters. */
    void addDrawnBatches(ssize_t number) { _drawnBatches += number; }
    void addDrawnVertices(ssize_t number) { _drawnVertices += number; }

    /** Whether a box of `size` under `transform` overlaps the director's window (strictly). */
    bool checkVisibility(const Mat4& transform, const Size& size);
    /** The director's window size in points (zero without a director), as the visibility
     *  tests take it. Inline: every moving sprite asks for it. */
    static const Size& getWinSize() { return *s_winSize; }
    /** Where getWinSize reads: the director's own size while there is a director, else null
     *  (zero). */
    static void setWinSizeSource(const Size* winSize);
    /** Whether the box around a quad in world space overlaps the director's window (strictly). */
    bool checkVisibility(const V3F_C4B_T2F_Quad& worldQuad) const;
    /** Whether the box from left to right and bottom to top, in world space, overlaps a window
     *  of that size at the origin (strictly: a box that only touches an edge covers no pixel). */
    static bool isBoxOnScreen(float left, float right, float bottom, float top, const Size& window)
    {
        return left < window.width && right > 0.0f && bottom < window.height && top > 0.0f;
    }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    int getRenderQueueCount() const { return static_cast<int>(_renderGroups.size()); }
    bool isGLViewAssigned() const { return _glViewAssigned; }
    /** Whether the quads go through the VAO path (decided by initGLView). */
    bool usesVAO() const { return _quadVAO != 0; }

private:
    static const Size* s_winSize;

    /** Part of a quad command in the shared array: a whole command, or one run of a command too
     *  large for the array. */
    struct BatchedQuads
    {
        BatchedQuads(QuadCommand* command_, const V3F_C4B_T2F_Quad* quads_, ssize_t quadCount_,
                     bool fetchAhead_)
            : command(command_), quads(quads_), quadCount(quadCount_), fetchAhead(fetchAhead_)
        {
        }
        QuadCommand* command;
        const V3F_C4B_T2F_Quad* quads;
        ssize_t quadCount;
        // From a sorted list, in no order of memory: the quads are fetched a distance ahead.
        bool fetchAhead;
    };

    /** One draw call of the shared array: its quads, after the material of `material` is set
     *  up (null: the run goes on with the material in use). */
    struct QuadRun
    {
        QuadCommand* material;
        ssize_t quadCount;
    };

    static void refuseNullCommand();
    void visitRenderQueue(int renderQueueID);
    void visitCommand(RenderCommand* command, bool sorted);
    void processQuadCommand(QuadCommand* command, bool sorted);
    void processMeshCommand(MeshCommand* command);
    void appendQuads(QuadCommand* command, ssize_t first, ssize_t count, bool sorted);
    void drawBatchedQuads();
    /** Writes the batched quads, in world space, one after the other from `target`, and finds
     *  the draw calls that draw them. */
    void writeBatchedQuads(V3F_C4B_T2F_Quad* target);
    template <bool kFetchAhead>
    void writeBatchedQuadsOf(V3F_C4B_T2F_Quad* target);
    /** Loads the vertex buffer with the batched quads: written straight into a mapping of it
     *  when the driver offers one, else through the shared array. */
    void uploadQuads();
    void drawQuadRange(ssize_t start, ssize_t count);
    void flush();
    void closeMeshRun()
    {
        if (_lastBatchedMeshCommand != nullptr)
            endMeshRun();
    }
    void endMeshRun();
    void releaseGLObjects();

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    std::vector<RenderQueue::Entry> _sortScratch;
    // One flag per render queue: a group that (directly or not) contains itself is not entered
    // again.
    std::vector<bool> _visiting;

    std::uint32_t _lastMaterialID = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<BatchedQuads> _batchedQuadCommands;
    // Whether any of them is to be fetched ahead when written out.
    bool _batchesFetchAhead = false;
    // The draw calls of the batched quads, found as they are written out, and the material in
    // use after them.
    std::vector<QuadRun> _quadRuns;
    std::uint32_t _runsLastMaterialID = 0;

    // The shared array: the vertex buffer's first contents, and the quads on their way to it when
    // the buffer cannot be mapped.
    std::unique_ptr<V3F_C4B_T2F_Quad[]> _quads;
    std::unique_ptr<GLushort[]> _indices;

    GLuint _quadVAO = 0;
    GLuint _buffersVBO[2] = {0, 0};
    ssize_t _numQuads = 0;
    bool _glViewAssigned = false;
    bool _canMapBuffer = false;
    bool _mapFailureLogged = false;

    ssize_t _drawnBatches = 0;
    ssize_t _drawnVertices = 0;

    GroupCommandManager* _groupCommandManager = nullptr;
};

} // namespace e2d
