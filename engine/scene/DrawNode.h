#pragma once

#include "platform/linux/GL.h"

#include <cstdint>

#include "foundation/math/BlendFunc.h"
#include "foundation/math/Color.h"
#include "foundation/math/Mat4.h"
#include "foundation/math/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/V3F_C4B_T2F_Quad.h"
#include "scene/Node.h"

namespace e2d {

/**
 * Filled polygons, each with an optional border, drawn from one growing list of triangles in one
 * GL draw per frame. The triangles are kept in client memory and mirrored in a GL buffer that is
 * filled again only on the first draw after a change. Polygons accumulate until `clear`; the
 * storage only grows (at least doubling), so appending is amortised constant time.
 *
 * The program fades fragments whose texture coordinates are longer than 1: each edge gets a thin
 * band whose outer side carries the edge's normal, which smooths the border.
 */
class DrawNode : public Node
{
public:
    /** The vertices room is made for at first. */
    static constexpr int DEFAULT_CAPACITY = 512;

    /** Null when `init` fails. */
    static DrawNode* create();

    /** Frees the vertices, deletes the buffer and (when used) the vertex array object. */
    ~DrawNode() override;

    /** The length-fading program, room for 512 vertices, the GL buffer (and vertex array object
     *  when the driver has them). */
    bool init() override;

    /**
     * Appends the polygon's triangles: a fan from corner 0 in the fill colour and two triangles
     * per edge, in the border colour across twice the border width, or without a border (alpha or
     * width 0) a half-point band in the fill colour. Fewer than 3 corners, null corners, or more
     * vertices than one int can count are ignored with a log line. Colour channels outside 0..1
     * saturate (NaN reads as 0).
     */
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    /** Forgets every polygon; the storage is kept. */
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    /** Vertices in use (a multiple of 3: a list of triangles) and vertices room is made for. */
    int getVertexCount() const { return _bufferCount; }
    int getCapacity() const { return _bufferCapacity; }
    const V2F_C4B_T2F* getVertices() const { return _buffer; }
    bool usesVAO() const { return _vao != 0; }

    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    DrawNode();

    /** Makes room for `count` more vertices: the capacity grows by itself or by the request,
     *  whichever is larger. False (logged) when that cannot be had. */
    bool ensureCapacity(int count);
    /** The command's callback, with what the last draw stored. */
    void onDraw();

    GLuint _vao;
    GLuint _vbo;
    int _bufferCapacity;
    int _bufferCount;
    V2F_C4B_T2F* _buffer;
    BlendFunc _blendFunc;
    CustomCommand _customCommand;
    bool _dirty;
    Mat4 _drawTransform;

private:
    /** Points the three attributes into the bound buffer. */
    static void pointAttributes();

    DrawNode(const DrawNode&) = delete;
    DrawNode& operator=(const DrawNode&) = delete;
};

} // namespace e2d
