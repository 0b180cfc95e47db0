/*
 * Keeps a CPU array of quads and a matching index array, mirrors them into two GL buffers and
 * draws any run of them with one glDrawElements. initWithTexture allocates the arrays, fills the
 * indices and picks the VAO path or the plain-buffer path for good; resizeCapacity reallocates and
 * respecifies the stores through mapBuffers. Edits only touch the array and set _dirty.
 * drawNumberOfQuads turns _dirty into a reset of _uploadedQuads, uploads just the missing prefix
 * through uploadQuadsUpTo, then draws. resizeCapacity and the drawing path both need
 * initWithTypeTexture to have succeeded first.
 */
#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Configuration.h"
#include "foundation/base/Log.h"
#include "renderer/RenderDirector.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace e2d {

namespace {

constexpr ssize_t kQuadBytes = static_cast<ssize_t>(sizeof(V3F_C4B_T2F_Quad));
constexpr ssize_t kIndicesPerQuad = 6;
// Six 2-byte indices make 12 bytes per quad, so drawing from quad 10 starts 120 bytes into the
// element buffer.
constexpr ssize_t kIndexBytesPerQuad = kIndicesPerQuad * static_cast<ssize_t>(sizeof(GLushort));
constexpr GLsizei kVertexStride = static_cast<GLsizei>(sizeof(V3F_C4B_T2F));

// Reads from whatever buffer is bound to GL_ARRAY_BUFFER, so that buffer must be bound first; on
// the VAO path the VAO records the pointers once.
void setQuadAttribPointers()
{
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE normalises the colour bytes, so 0 to 255 reach the shader as 0.0 to 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE,
                          kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

// Zero is accepted and gives an atlas with no arrays at all.
bool capacityAllowed(ssize_t capacity, const char* operation)
{
    if (capacity >= 0 && capacity <= TextureAtlas::MAX_CAPACITY)
        return true;
    log("TextureAtlas: %s refused: capacity %lld is outside 0 to %lld", operation,
        static_cast<long long>(capacity), static_cast<long long>(TextureAtlas::MAX_CAPACITY));
    return false;
}

} // namespace

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas()
{
    freeArrays();
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0)
        glDeleteBuffers(2, _buffersVBO);
    if (_VAOname != 0)
    {
        // Unbound through the cache first, so it never keeps a deleted name.
        GLStateCache::bindVAO(0);
        glDeleteVertexArraysOES(1, &_VAOname);
    }
    if (_texture != nullptr)
        _texture->release();
}

std::string TextureAtlas::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<TextureAtlas | totalQuads = %d>",
                  static_cast<int>(_totalQuads));
    return text;
}

void TextureAtlas::freeArrays()
{
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (!capacityAllowed(capacity, "initWithTexture"))
        return false;
    // A non-zero vertex buffer name is the mark of an initialised atlas; a second init is refused
    // and nothing is reallocated.
    if (_buffersVBO[0] != 0)
    {
        log("TextureAtlas: initWithTexture refused: the atlas is already initialised");
        return false;
    }

    _capacity = capacity;
    _totalQuads = 0;
    setTexture(texture);

    // With capacity 0 both arrays stay null and the GL stores below get zero bytes.
    if (capacity > 0)
    {
        _quads = static_cast<V3F_C4B_T2F_Quad*>(
            std::calloc(static_cast<std::size_t>(capacity), sizeof(V3F_C4B_T2F_Quad)));
        _indices = static_cast<GLushort*>(
            std::calloc(static_cast<std::size_t>(capacity * kIndicesPerQuad), sizeof(GLushort)));
        // calloc leaves fresh quads zeroed. On failure the texture retained above is released and
        // no GL object exists yet, so the atlas is as before and init may be tried again.
        if (_quads == nullptr || _indices == nullptr)
        {
            freeArrays();
            setTexture(nullptr);
            _capacity = 0;
            return false;
        }
    }
    setupIndices();

    Configuration* configuration = Configuration::getInstance();
    // Mesa hands out entry points for any name: the extension must be listed too.
    _canMapBuffer = configuration->checkForGLExtension("GL_OES_mapbuffer") &&
                    gl::isResolved(GLFunction::MapBufferOES) &&
                    gl::isResolved(GLFunction::UnmapBufferOES);

    // The VAO records the attribute enables, the pointers and the element-buffer binding, so each
    // draw only binds it.
    if (configuration->supportsShareableVAO())
    {
        glGenVertexArraysOES(1, &_VAOname);
        GLStateCache::bindVAO(_VAOname);

        glGenBuffers(2, _buffersVBO);
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, kQuadBytes * _capacity, _quads, GL_DYNAMIC_DRAW);
        // These enables belong to the VAO; the cache's mask describes VAO 0.
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setQuadAttribPointers();

        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, kIndexBytesPerQuad * _capacity, _indices,
                     GL_STATIC_DRAW);

        // The element-buffer binding is VAO state: the VAO goes first, or it would lose it.
        GLStateCache::bindVAO(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    else
    {
        // Without a VAO the enables and pointers are set again at every draw.
        glGenBuffers(2, _buffersVBO);
        mapBuffers();
    }

    // Nothing counts as uploaded, so the first draw sends the quads it needs.
    _uploadedQuads = 0;
    _dirty = true;
    return true;
}

// The index array holds capacity × 6 entries for fillQuadIndices to write.
void TextureAtlas::setupIndices()
{
    Renderer::fillQuadIndices(_indices, static_cast<std::size_t>(_capacity));
}

// Reallocates both stores at the current capacity and copies the whole arrays; the VAO refers to
// the buffer names, so it stays valid across this.
void TextureAtlas::mapBuffers()
{
    // With a VAO bound the element-buffer binding below would change it.
    GLStateCache::bindVAO(0);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, kQuadBytes * _capacity, _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, kIndexBytesPerQuad * _capacity, _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    // Passing the current texture changes no reference count.
    if (texture == _texture)
        return;
    if (texture != nullptr)
        texture->retain();
    if (_texture != nullptr)
        _texture->release();
    _texture = texture;
}

// Always marks dirty, as the caller may write any quad; the next draw resends from quad 0.
V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    _dirty = true;
    return _quads;
}

// Clearing the flag leaves _uploadedQuads as it is, so the next draw sends only quads past that
// prefix.
void TextureAtlas::setDirty(bool dirty)
{
    _dirty = dirty;
}

void TextureAtlas::refuseUpdate(ssize_t index) const
{
    log("TextureAtlas: updateQuad at %lld ignored (capacity %lld)", static_cast<long long>(index),
        static_cast<long long>(_capacity));
}

// With 3 quads in use and index 1, quads 1 and 2 move to 2 and 3, the new quad lands at 1 and the
// total becomes 4. Index equal to the total appends with a zero-byte move.
void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    if (quad == nullptr || index < 0 || index > _totalQuads || _totalQuads >= _capacity)
    {
        log("TextureAtlas: insertQuad at %lld ignored (%lld quads in use, capacity %lld)",
            static_cast<long long>(index), static_cast<long long>(_totalQuads),
            static_cast<long long>(_capacity));
        return;
    }
    std::memmove(&_quads[index + 1], &_quads[index],
                 static_cast<std::size_t>(_totalQuads - index) * sizeof(V3F_C4B_T2F_Quad));
    ++_totalQuads;
    _quads[index] = *quad;
    _dirty = true;
}

// With 4 in use and index 1, quads 2 and 3 move to 1 and 2; slot 3 keeps a stale copy outside the
// quads in use.
void TextureAtlas::removeQuadAtIndex(ssize_t index)
{
    if (index < 0 || index >= _totalQuads)
    {
        log("TextureAtlas: removeQuadAtIndex %lld ignored (%lld quads in use)",
            static_cast<long long>(index), static_cast<long long>(_totalQuads));
        return;
    }
    std::memmove(&_quads[index], &_quads[index + 1],
                 static_cast<std::size_t>(_totalQuads - index - 1) * sizeof(V3F_C4B_T2F_Quad));
    --_totalQuads;
    _dirty = true;
}

// Neither _dirty nor _uploadedQuads changes, so raising the count again without editing the quads
// draws what the GPU already holds.
void TextureAtlas::removeAllQuads()
{
    _totalQuads = 0;
}

// Negative amounts shrink: 5 in use and −7 gives −2, which is refused. Does not mark dirty; quads
// written through getQuads already did.
void TextureAtlas::increaseTotalQuadsWith(ssize_t amount)
{
    const ssize_t total = _totalQuads + amount;
    if (total < 0 || total > _capacity)
    {
        log("TextureAtlas: increaseTotalQuadsWith %lld ignored (%lld quads in use, capacity %lld)",
            static_cast<long long>(amount), static_cast<long long>(_totalQuads),
            static_cast<long long>(_capacity));
        return;
    }
    _totalQuads = total;
}

bool TextureAtlas::resizeCapacity(ssize_t newCapacity)
{
    if (!capacityAllowed(newCapacity, "resizeCapacity"))
        return false;
    // Answers true for an unchanged capacity even on an atlas that was never initialised.
    if (newCapacity == _capacity)
        return true;
    if (_buffersVBO[0] == 0)
    {
        log("TextureAtlas: resizeCapacity refused: the atlas is not initialised");
        return false;
    }

    const ssize_t oldCapacity = _capacity;
    _totalQuads = _totalQuads < newCapacity ? _totalQuads : newCapacity;
    _capacity = newCapacity;

    if (newCapacity == 0)
    {
        freeArrays();
    }
    else
    {
        const auto quadBytes = static_cast<std::size_t>(newCapacity) * sizeof(V3F_C4B_T2F_Quad);
        const auto indexBytes = static_cast<std::size_t>(newCapacity * kIndexBytesPerQuad);
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, quadBytes));
        auto* indices = static_cast<GLushort*>(std::realloc(_indices, indexBytes));
        // The atlas is left empty at capacity 0 but keeps its GL buffers, so a later resize can
        // still run.
        if (quads == nullptr || indices == nullptr)
        {
            // A failed realloc leaves the old block; each array is freed exactly once.
            std::free(quads != nullptr ? quads : _quads);
            std::free(indices != nullptr ? indices : _indices);
            _quads = nullptr;
            _indices = nullptr;
            _capacity = 0;
            _totalQuads = 0;
            _uploadedQuads = 0;
            return false;
        }
        _quads = quads;
        _indices = indices;
        // realloc leaves the new tail undefined: growing 4 to 6 zeroes slots 4 and 5.
        if (newCapacity > oldCapacity)
        {
            std::fill(&_quads[oldCapacity], &_quads[newCapacity], V3F_C4B_T2F_Quad());
        }
    }

    // Both paths need the stores respecified at the new size, since draws index up to the
    // capacity.
    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads()
{
    drawNumberOfQuads(_totalQuads, 0);
}

// The caller binds the vertex buffer first. Mapping is tried only on the VAO path and only when
// nothing is uploaded, and then it writes the whole prefix.
void TextureAtlas::uploadQuadsUpTo(ssize_t quadCount)
{
    if (_uploadedQuads == 0 && _VAOname != 0 && _canMapBuffer)
    {
        // Orphaning first lets the driver hand out fresh storage instead of waiting for the GPU
        // to finish with the last frame's.
        glBufferData(GL_ARRAY_BUFFER, kQuadBytes * _capacity, nullptr, GL_DYNAMIC_DRAW);
        void* mapped = glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        if (mapped != nullptr)
        {
            copyQuads(static_cast<V3F_C4B_T2F_Quad*>(mapped), _quads,
                      static_cast<std::size_t>(quadCount));
            // GL_FALSE: the store was lost while mapped and must be loaded again.
            if (glUnmapBufferOES(GL_ARRAY_BUFFER) == GL_TRUE)
            {
                _uploadedQuads = quadCount;
                return;
            }
        }
        // One flag shared by every atlas, so the fallback is logged once per process.
        static bool s_mapFailureLogged = false;
        if (!s_mapFailureLogged)
        {
            log("TextureAtlas: mapping the vertex buffer failed; loading it with glBufferSubData "
                "instead");
            s_mapFailureLogged = true;
        }
    }
    // Sends only the missing part: with 10 uploaded and quadCount 25, 15 quads go from byte 10 ×
    // kQuadBytes. After a failed map _uploadedQuads is still 0, so the orphaned store gets the
    // whole prefix.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(_uploadedQuads * kQuadBytes),
                    (quadCount - _uploadedQuads) * kQuadBytes, &_quads[_uploadedQuads]);
    _uploadedQuads = quadCount;
}

void TextureAtlas::drawNumberOfQuads(ssize_t count, ssize_t start)
{
    if (count == 0)
        return;
    // Comparing start with capacity minus count avoids overflowing start + count: capacity 8,
    // count 3 and start 6 fails because 6 > 5.
    if (count < 0 || start < 0 || start > _capacity - count || _quads == nullptr)
    {
        log("TextureAtlas: drawing %lld quads from %lld refused (capacity %lld)",
            static_cast<long long>(count), static_cast<long long>(start),
            static_cast<long long>(_capacity));
        return;
    }

    GLStateCache::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);

    if (_dirty)
    {
        _uploadedQuads = 0;
        _dirty = false;
    }
    // For start 4 and count 3, quads 0 to 6 must be current; the indices begin 48 bytes in and 18
    // are drawn.
    const ssize_t needed = start + count;
    const bool upload = needed > _uploadedQuads;
    const auto* indexOffset = reinterpret_cast<const GLvoid*>(
        static_cast<std::uintptr_t>(start * kIndexBytesPerQuad));
    const auto indexCount = static_cast<GLsizei>(count * kIndicesPerQuad);

    if (_VAOname != 0)
    {
        // The array-buffer binding is not VAO state, so the vertex buffer is bound only while
        // uploading.
        if (upload)
        {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            uploadQuadsUpTo(needed);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        GLStateCache::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indexOffset);
        // VAO 0 is bound back because the cache's attribute mask describes VAO 0.
        GLStateCache::bindVAO(0);
    }
    else
    {
        // The pointers are set after binding the vertex buffer and again at every draw, since
        // other code may change them between draws.
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (upload)
            uploadQuadsUpTo(needed);
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setQuadAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indexOffset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    if (RenderDirector* director = RenderDirector::peekInstance())
    {
        if (Renderer* renderer = director->getRenderer())
        {
            renderer->addDrawnBatches(1);
            // The vertex count is the index count, six per quad.
            renderer->addDrawnVertices(count * kIndicesPerQuad);
        }
    }
}

} // namespace e2d
