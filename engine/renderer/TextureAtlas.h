#pragma once

#include "platform/linux/GL.h"

#include <string>
#include <sys/types.h>

#include "foundation/base/Ref.h"
#include "renderer/V3F_C4B_T2F_Quad.h"

namespace e2d {

class Texture2D;

/**
 * A growable array of quads over one texture with its index and vertex buffers, drawing any run
 * of them with one indexed draw call. Owners edit the quads in place; the atlas uploads lazily at
 * the next draw, and only what that draw needs beyond what the GPU already holds.
 *
 * Indices are 16-bit, so at most MAX_CAPACITY quads. Edits outside the capacity or the quads in
 * use are ignored with a log line. Frame thread only (GL). The GL path (vertex array object or
 * plain buffers) is chosen once, at initWithTexture.
 */
class TextureAtlas : public Ref
{
public:
    /** Quad 16,383 uses vertex 65,535, the last a 16-bit index can name. */
    static constexpr ssize_t MAX_CAPACITY = 16384;

    TextureAtlas();
    ~TextureAtlas() override;

    /** "<TextureAtlas | totalQuads = %d>" */
    virtual std::string getDescription() const;

    /** Room for `capacity` zeroed quads (0 to MAX_CAPACITY) over the texture (retained). */
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    /** Retains the new texture and releases the old one. */
    void setTexture(Texture2D* texture);

    /** The quad array for editing in place; the next draw uploads it again. */
    V3F_C4B_T2F_Quad* getQuads();
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty);

    /** Copies the quad into slot `index` (below the capacity); the quads in use grow to cover
     *  it. */
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
    {
        // Inline: batched sprites rewrite their quads here every frame they move.
        if (quad == nullptr || index < 0 || index >= _capacity)
        {
            refuseUpdate(index);
            return;
        }
        if (index + 1 > _totalQuads)
            _totalQuads = index + 1;
        _quads[index] = *quad;
        _dirty = true;
    }
    /** Moves the quads from `index` (at most the quads in use) up one slot and copies the quad
     *  into the gap; needs a free slot. */
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    /** Moves the quads after `index` (below the quads in use) down one slot. */
    void removeQuadAtIndex(ssize_t index);
    /** No quad in use; the array keeps its content. */
    void removeAllQuads();
    /** Adds `amount` to the quads in use (their content is the owner's affair); the total stays
     *  within 0 and the capacity. */
    void increaseTotalQuadsWith(ssize_t amount);

    /** The arrays (and GL buffers) hold `newCapacity` quads (0 to MAX_CAPACITY); the quads in use
     *  are cut to it, surviving quads keep their content, new slots are zeroed. */
    bool resizeCapacity(ssize_t newCapacity);

    /** Draws the quads in use from quad 0 with the program and blend function already set. */
    void drawQuads();
    /** Draws `count` quads from quad `start` (both within the capacity). */
    void drawNumberOfQuads(ssize_t count, ssize_t start = 0);

    /** Leading quads whose current content the GPU holds (for tests). */
    ssize_t getUploadedQuads() const { return _uploadedQuads; }
    /** Whether the atlas draws through a vertex array object. */
    bool usesVAO() const { return _VAOname != 0; }

private:
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    void setupIndices();
    /** (Re)specifies both buffers at the capacity from the arrays, with no VAO bound. */
    void mapBuffers();
    /** Makes quads [0, quadCount) current in the vertex buffer. */
    void uploadQuadsUpTo(ssize_t quadCount);
    void refuseUpdate(ssize_t index) const;
    void freeArrays();

    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;

    // The GPU buffer's leading quads that match the array; a draw needing more uploads them.
    ssize_t _uploadedQuads = 0;
    bool _canMapBuffer = false;
};

} // namespace e2d
