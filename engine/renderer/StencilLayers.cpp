/*
 * Keeps the stencil state shared by every nesting level in three file-level values: the cached bit
 * count (−1 until asked), the visit depth and the render-time layer. Decrements stop at 0 and −1.
 */
#include "renderer/StencilLayers.h"

#include "platform/linux/GL.h"

namespace e2d {

namespace {

int s_stencilBits = -1;
int s_visitDepth = 0;
int s_layer = -1;

} // namespace

int StencilLayers::getStencilBits()
{
    if (s_stencilBits < 0)
    {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        s_stencilBits = bits < 0 ? 0 : (bits > 32 ? 32 : bits);
    }
    return s_stencilBits;
}

bool StencilLayers::enterVisit()
{
    const int level = s_visitDepth++;
    // With 8 bits, depths 0 to 7 get true; the ninth nested level, depth 8, gets false.
    return level < getStencilBits();
}

void StencilLayers::leaveVisit()
{
    if (s_visitDepth > 0)
        --s_visitDepth;
}

int StencilLayers::getVisitDepth()
{
    return s_visitDepth;
}

int StencilLayers::pushLayer()
{
    return ++s_layer;
}

void StencilLayers::popLayer()
{
    if (s_layer >= 0)
        --s_layer;
}

int StencilLayers::getCurrentLayer()
{
    return s_layer;
}

void StencilLayers::reset()
{
    s_stencilBits = -1;
    s_visitDepth = 0;
    s_layer = -1;
}

} // namespace e2d
