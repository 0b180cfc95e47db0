/*
 * Collects polygons as triangles in a realloc-grown client array and draws them all with one
 * glDrawArrays from a custom render command. Each drawPolygon appends 9n - 6 vertices for n
 * corners and marks the node dirty. The queued callback uploads the whole array only when dirty,
 * then binds either the vertex array object set up in init or freshly pointed attributes. draw
 * only records the transform and queues the command, so what is drawn is whatever the array holds
 * when the renderer runs the callback.
 */
#include "scene/DrawNode.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/Configuration.h"
#include "foundation/base/Log.h"
#include "scene/SceneDirector.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace e2d {

namespace {

// The buffer's size in bytes is passed to GL as one int's worth.
constexpr std::int64_t kMaxVertices = INT_MAX / static_cast<std::int64_t>(sizeof(V2F_C4B_T2F));

// Turns a vector a quarter turn counterclockwise: (1, 0) becomes (0, 1).
Vec2 perpendicular(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

float dot(const Vec2& a, const Vec2& b)
{
    return a.x * b.x + a.y * b.y;
}

// Packs one vertex; the texture coordinate carries the edge normal whose length the program's fade
// reads.
V2F_C4B_T2F vertex(const Vec2& position, const Color4B& colour, const Vec2& texCoord)
{
    V2F_C4B_T2F v;
    v.vertices = position;
    v.colors = colour;
    v.texCoords = Tex2F(texCoord.x, texCoord.y);
    return v;
}

} // namespace

DrawNode* DrawNode::create()
{
    auto* node = new (std::nothrow) DrawNode();
    if (node && node->init())
    {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

DrawNode::DrawNode()
    : _vao(0),
      _vbo(0),
      _bufferCapacity(0),
      _bufferCount(0),
      _buffer(nullptr),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _dirty(false)
{
    // Bound once: the callback reads the transform the draw stored.
    _customCommand.func = [this]() { onDraw(); };
}

DrawNode::~DrawNode()
{
    std::free(_buffer);
    _buffer = nullptr;
    if (_vbo != 0)
        glDeleteBuffers(1, &_vbo);
    if (_vao != 0)
    {
        // Unbound through the cache first, so it never keeps a deleted name.
        GLStateCache::bindVAO(0);
        glDeleteVertexArraysOES(1, &_vao);
    }
}

bool DrawNode::init()
{
    if (!Node::init())
        return false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // From empty, room grows to exactly 512: 0 plus the larger of 0 and 512.
    if (!ensureCapacity(DEFAULT_CAPACITY))
        return false;

    // Without vertex array objects the attributes are pointed on every draw instead of being
    // recorded once here.
    if (Configuration::getInstance()->supportsShareableVAO())
    {
        glGenVertexArraysOES(1, &_vao);
        GLStateCache::bindVAO(_vao);
    }
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Sized by capacity, not by the vertices in use, so the GL buffer matches the client array.
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * _bufferCapacity, _buffer,
                 GL_STREAM_DRAW);
    if (_vao != 0)
    {
        // Recorded in the vertex array object; the cache's mask belongs to object 0.
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        pointAttributes();
        GLStateCache::bindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    _dirty = true;
    return true;
}

void DrawNode::pointAttributes()
{
    constexpr GLsizei kStride = sizeof(V2F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, texCoords)));
}

// Sums in 64 bits so a large count cannot overflow. With 500 of 512 in use and 100 asked, 600
// exceeds 512 and room becomes 512 + max(512, 100) = 1024; asking 2000 instead gives 512 + 2000 =
// 2512. A negative count is refused, and a failed realloc keeps the old array.
bool DrawNode::ensureCapacity(int count)
{
    if (count < 0)
        return false;
    const std::int64_t needed = static_cast<std::int64_t>(_bufferCount) + count;
    if (needed <= _bufferCapacity)
        return true;
    const std::int64_t capacity =
        static_cast<std::int64_t>(_bufferCapacity) + std::max<std::int64_t>(_bufferCapacity, count);
    if (capacity > kMaxVertices)
    {
        log("DrawNode: room for %lld vertices refused: at most %lld fit one buffer",
            static_cast<long long>(capacity), static_cast<long long>(kMaxVertices));
        return false;
    }
    auto* grown = static_cast<V2F_C4B_T2F*>(
        std::realloc(_buffer, static_cast<std::size_t>(capacity) * sizeof(V2F_C4B_T2F)));
    if (grown == nullptr)
    {
        log("DrawNode: no memory for %lld vertices", static_cast<long long>(capacity));
        return false;
    }
    _buffer = grown;
    _bufferCapacity = static_cast<int>(capacity);
    return true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor,
                           float borderWidth, const Color4F& borderColor)
{
    if (verts == nullptr || count < 3)
    {
        log("DrawNode: a polygon needs at least 3 corners (%d given%s); ignored", count,
            verts == nullptr ? ", no corner list" : "");
        return;
    }
    // The fan needs 3(n - 2) vertices and the edge bands 6n, together 9n - 6: a quadrilateral
    // takes 6 + 24 = 30.
    const std::int64_t vertexCount = 9 * static_cast<std::int64_t>(count) - 6;
    // Keeps the new total within an int before ensureCapacity sees it; on either refusal nothing
    // is appended.
    if (vertexCount > INT_MAX - _bufferCount)
    {
        log("DrawNode: a polygon of %d corners needs more vertices than can be counted; ignored",
            count);
        return;
    }
    if (!ensureCapacity(static_cast<int>(vertexCount)))
        return;

    struct ExtrudeVerts
    {
        Vec2 offset;
        Vec2 normal;
    };
    // Per corner, offset is the sum of the two edge normals divided by 1 plus their dot product,
    // so its projection on each normal is 1; normal is the outgoing edge's. For corners (0,0),
    // (1,0), (1,1), the corner at (1,0) has normals (0,1) and (-1,0) with dot 0, so its offset is
    // (-1, 1).
    std::vector<ExtrudeVerts> extrude(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const Vec2 v0 = verts[(i - 1 + count) % count];
        const Vec2 v1 = verts[i];
        const Vec2 v2 = verts[(i + 1) % count];
        const Vec2 n1 = perpendicular(v1 - v0).getNormalized();
        const Vec2 n2 = perpendicular(v2 - v1).getNormalized();
        const double factor = 1.0 / (static_cast<double>(dot(n1, n2)) + 1.0);
        const Vec2 offset(static_cast<float>((n1.x + n2.x) * factor),
                          static_cast<float>((n1.y + n2.y) * factor));
        extrude[static_cast<std::size_t>(i)] = {offset, n2};
    }

    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // Without a border the fan is pulled in by half an offset and meets the inner side of the
    // half-point band; with a border it reaches the corners and the border straddles them.
    const float inset = outline ? 0.0f : 0.5f;
    const Color4B fill(fillColor);
    const Color4B border(borderColor);
    const Vec2 noLength(0.0f, 0.0f);

    V2F_C4B_T2F* cursor = _buffer + _bufferCount;
    for (int i = 0; i < count - 2; ++i)
    {
        const Vec2 inner0 = verts[0] - extrude[0].offset * inset;
        const Vec2 inner1 = verts[i + 1] - extrude[static_cast<std::size_t>(i + 1)].offset * inset;
        const Vec2 inner2 = verts[i + 2] - extrude[static_cast<std::size_t>(i + 2)].offset * inset;
        *cursor++ = vertex(inner0, fill, noLength);
        *cursor++ = vertex(inner1, fill, noLength);
        *cursor++ = vertex(inner2, fill, noLength);
    }

    for (int i = 0; i < count; ++i)
    {
        const int j = (i + 1) % count;
        const Vec2 v0 = verts[i];
        const Vec2 v1 = verts[j];
        const Vec2 n0 = extrude[static_cast<std::size_t>(i)].normal;
        const Vec2 offset0 = extrude[static_cast<std::size_t>(i)].offset;
        const Vec2 offset1 = extrude[static_cast<std::size_t>(j)].offset;
        // Two triangles per edge, inner0-inner1-outer1 and inner0-outer0-outer1, reach offset
        // times the width on both sides of the edge. The inner rim carries -n0 and the outer rim
        // n0 as texture coordinates, so the coordinate's length is 1 at both rims and shorter
        // between them.
        if (outline)
        {
            const Vec2 inner0 = v0 - offset0 * borderWidth;
            const Vec2 inner1 = v1 - offset1 * borderWidth;
            const Vec2 outer0 = v0 + offset0 * borderWidth;
            const Vec2 outer1 = v1 + offset1 * borderWidth;
            *cursor++ = vertex(inner0, border, -n0);
            *cursor++ = vertex(inner1, border, -n0);
            *cursor++ = vertex(outer1, border, n0);
            *cursor++ = vertex(inner0, border, -n0);
            *cursor++ = vertex(outer0, border, n0);
            *cursor++ = vertex(outer1, border, n0);
        }
        else
        {
            // The band reaches half an offset each way; only its outer rim carries the normal, so
            // the coordinate's length runs from 0 on the inside to 1 on the outside.
            const Vec2 inner0 = v0 - offset0 * 0.5f;
            const Vec2 inner1 = v1 - offset1 * 0.5f;
            const Vec2 outer0 = v0 + offset0 * 0.5f;
            const Vec2 outer1 = v1 + offset1 * 0.5f;
            *cursor++ = vertex(inner0, fill, noLength);
            *cursor++ = vertex(inner1, fill, noLength);
            *cursor++ = vertex(outer1, fill, n0);
            *cursor++ = vertex(inner0, fill, noLength);
            *cursor++ = vertex(outer0, fill, n0);
            *cursor++ = vertex(outer1, fill, n0);
        }
    }

    // Counted only after every vertex is written, so a refused polygon leaves the count untouched.
    _bufferCount += static_cast<int>(vertexCount);
    _dirty = true;
}

void DrawNode::clear()
{
    _bufferCount = 0;
    _dirty = true;
}

// Only queues the command. The transform is stored for the callback, which runs later when the
// renderer processes its queue, and the same command object is reused each frame.
void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    _customCommand.init(_globalZOrder);
    _drawTransform = transform;
    renderer->addCommand(&_customCommand);
}

void DrawNode::onDraw()
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(_drawTransform);
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);

    // Uploads the whole capacity, so an array that has grown also resizes the GL buffer.
    if (_dirty)
    {
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * _bufferCapacity, _buffer,
                     GL_STREAM_DRAW);
        _dirty = false;
    }
    if (_vao != 0)
    {
        GLStateCache::bindVAO(_vao);
    }
    else
    {
        // With no vertex array object, the cache enables the three attributes and they are pointed
        // into this buffer on each draw.
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        pointAttributes();
    }

    // With no polygons this draws zero vertices but still counts one batch below.
    glDrawArrays(GL_TRIANGLES, 0, _bufferCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Client-side arrays elsewhere read through vertex array object 0.
    if (_vao != 0)
        GLStateCache::bindVAO(0);

    Renderer* renderer = SceneDirector::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(_bufferCount);
}

} // namespace e2d
