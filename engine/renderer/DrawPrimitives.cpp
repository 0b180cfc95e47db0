/*
 * Draws filled polygons straight to GL with one shared program, found on first use and kept
 * retained until free releases it. Each draw sets the program's built-in matrices and colour
 * uniform, points the position attribute at the caller's array, draws a fan, and adds one batch
 * and its vertices to the renderer's counts.
 */
#include "renderer/DrawPrimitives.h"

#include "platform/linux/GL.h"

#include "foundation/base/Log.h"
#include "renderer/RenderDirector.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace e2d {
namespace DrawPrimitives {

namespace {

static_assert(sizeof(Vec2) == 2 * sizeof(GLfloat), "points are read as tightly packed float pairs");

bool s_initialized = false;
GLProgram* s_shader = nullptr;
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;

void lazyInit()
{
    if (s_initialized)
        return;
    s_shader = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    // When the cache has no such program, nothing is marked as initialised, so the next draw looks
    // it up again.
    if (s_shader == nullptr)
        return;
    // The retain keeps the shared program referenced until free releases it.
    s_shader->retain();
    s_colorLocation = s_shader->getUniformLocation("u_color");
    s_pointSizeLocation = s_shader->getUniformLocation("u_pointSize");
    s_initialized = true;
}

} // namespace

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    // The corners go round in order (origin, same row, destination, same column), which a fan
    // needs to cover the rectangle.
    const Vec2 vertices[] = {
        origin,
        Vec2(destination.x, origin.y),
        destination,
        Vec2(origin.x, destination.y),
    };
    drawSolidPoly(vertices, 4, color);
}

void drawSolidPoly(const Vec2* points, unsigned int numberOfPoints, const Color4F& color)
{
    if (points == nullptr && numberOfPoints > 0)
    {
        log("DrawPrimitives::drawSolidPoly: no points for %u vertices; nothing drawn",
            numberOfPoints);
        return;
    }
    lazyInit();
    if (s_shader == nullptr)
        return;

    s_shader->use();
    s_shader->setUniformsForBuiltins();
    s_shader->setUniformLocationWith4fv(s_colorLocation, &color.r, 1);

    // A client-side array: every engine path leaves GL_ARRAY_BUFFER unbound after drawing.
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    // A fan of n points makes n−2 triangles, so a count below 3 draws nothing but is still counted
    // as a batch.
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(numberOfPoints));

    if (RenderDirector* director = RenderDirector::peekInstance())
    {
        if (Renderer* renderer = director->getRenderer())
        {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(numberOfPoints);
        }
    }
}

void free()
{
    if (s_shader != nullptr)
    {
        s_shader->release();
        s_shader = nullptr;
    }
    s_colorLocation = -1;
    s_pointSizeLocation = -1;
    s_initialized = false;
}

GLProgram* getProgram()
{
    return s_shader;
}

} // namespace DrawPrimitives
} // namespace e2d
