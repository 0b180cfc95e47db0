/*
 * Drives one level of stencil clipping through raw GL calls. enterVisit and leaveVisit move the
 * shared visit depth at visit time. At render time beforeShape takes a layer bit and saves the
 * stencil and depth state. It then clears or sets the bit with a full-viewport rect and arms the
 * shape to write it. afterShape switches to testing this bit and every lower one. restore puts the
 * saved state back and frees the layer. The three render calls must run in that order, once each
 * per frame.
 */
#include "renderer/StencilLevel.h"

#include "foundation/base/Log.h"
#include "renderer/RenderDirector.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vec2.h"
#include "renderer/DrawPrimitives.h"
#include "renderer/StencilLayers.h"

namespace e2d {

namespace {

// Reads one integer state value and hands it back as the unsigned GL type the saved fields use.
GLenum getEnum(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<GLenum>(value);
}

} // namespace

StencilLevel::StencilLevel()
    : _savedStencilEnabled(GL_FALSE),
      _savedWriteMask(~0u),
      _savedFunc(GL_ALWAYS),
      _savedRef(0),
      _savedValueMask(~0u),
      _savedFail(GL_KEEP),
      _savedPassDepthFail(GL_KEEP),
      _savedPassDepthPass(GL_KEEP),
      _savedDepthWriteMask(GL_TRUE),
      _layerMask(0),
      _layerMaskAndBelow(0),
      _missingBitLogged(false)
{
}

bool StencilLevel::enterVisit(const char* owner)
{
    const bool hasBit = StencilLayers::enterVisit();
    // The message is logged at most once per StencilLevel, however many frames it finds no bit.
    if (!hasBit && !_missingBitLogged)
    {
        _missingBitLogged = true;
        log("%s: no stencil bit is left for nesting level %d (the stencil buffer has %d); its "
            "stencil is not drawn and its children are clipped by the outer levels only",
            owner, StencilLayers::getVisitDepth() - 1, StencilLayers::getStencilBits());
    }
    return hasBit;
}

void StencilLevel::leaveVisit()
{
    StencilLayers::leaveVisit();
}

void StencilLevel::beforeShape(bool inverted)
{
    const int layer = StencilLayers::pushLayer();
    // For layer 2 the mask is 4 (binary 100) and mask-and-below is 4 | 3 = 7.
    _layerMask = 1u << layer;
    _layerMaskAndBelow = _layerMask | (_layerMask - 1u);

    _savedStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    _savedWriteMask = getEnum(GL_STENCIL_WRITEMASK);
    _savedFunc = getEnum(GL_STENCIL_FUNC);
    GLint ref = 0;
    glGetIntegerv(GL_STENCIL_REF, &ref);
    _savedRef = ref;
    _savedValueMask = getEnum(GL_STENCIL_VALUE_MASK);
    _savedFail = getEnum(GL_STENCIL_FAIL);
    _savedPassDepthFail = getEnum(GL_STENCIL_PASS_DEPTH_FAIL);
    _savedPassDepthPass = getEnum(GL_STENCIL_PASS_DEPTH_PASS);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(_layerMask);

    // Depth writes stay off through both the clearing rect and the shape, so neither leaves depth
    // behind.
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_savedDepthWriteMask);
    glDepthMask(GL_FALSE);

    // Every fragment fails the test, so only the level's bit changes: all set (inverted) or all
    // clear (normal), over the whole viewport.
    glStencilFunc(GL_NEVER, static_cast<GLint>(_layerMask), _layerMask);
    glStencilOp(inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);

    // With both matrices at identity, the rect from (−1, −1) to (1, 1) covers all of clip space,
    // so the whole viewport.
    RenderDirector* director = RenderDirector::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    DrawPrimitives::drawSolidRect(Vec2(-1.0f, -1.0f), Vec2(1.0f, 1.0f), Color4F(1, 1, 1, 1));
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // The shape's fragments write the bit (clear it when inverted) and nothing else.
    glStencilFunc(GL_NEVER, static_cast<GLint>(_layerMask), _layerMask);
    glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilLevel::afterShape()
{
    glDepthMask(_savedDepthWriteMask);
    // For layer 2 a fragment passes only where stencil & 7 equals 7, meaning bits 0, 1 and 2 are
    // all set.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_layerMaskAndBelow), _layerMaskAndBelow);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilLevel::restore()
{
    glStencilFunc(_savedFunc, _savedRef, _savedValueMask);
    glStencilOp(_savedFail, _savedPassDepthFail, _savedPassDepthPass);
    glStencilMask(_savedWriteMask);
    // The test is switched off only when it was off before beforeShape; otherwise it stays enabled
    // as found.
    if (!_savedStencilEnabled)
        glDisable(GL_STENCIL_TEST);
    // The layer is given back last, so the next sibling level at this depth reuses the same bit.
    StencilLayers::popLayer();
}

} // namespace e2d
