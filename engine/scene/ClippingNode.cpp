#include "scene/ClippingNode.h"

#include <new>

#include "core/base/Log.h"
#include "core/frame/Director.h"
#include "core/math/Color.h"
#include "renderer/DrawPrimitives.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/Renderer.h"
#include "renderer/StencilLayers.h"

namespace e2d {

namespace {

void setProgramForAllChildren(Node* node, GLProgram* program)
{
    node->setGLProgram(program);
    for (Node* child : node->getChildren())
        setProgramForAllChildren(child, program);
}

GLenum getEnum(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<GLenum>(value);
}

} // namespace

ClippingNode* ClippingNode::create()
{
    return create(nullptr);
}

ClippingNode* ClippingNode::create(Node* stencil)
{
    auto* node = new (std::nothrow) ClippingNode();
    if (node && node->init(stencil))
    {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ClippingNode::ClippingNode()
    : _stencil(nullptr),
      _alphaThreshold(1.0f),
      _inverted(false),
      _currentStencilEnabled(GL_FALSE),
      _currentStencilWriteMask(~0u),
      _currentStencilFunc(GL_ALWAYS),
      _currentStencilRef(0),
      _currentStencilValueMask(~0u),
      _currentStencilFail(GL_KEEP),
      _currentStencilPassDepthFail(GL_KEEP),
      _currentStencilPassDepthPass(GL_KEEP),
      _currentDepthWriteMask(GL_TRUE),
      _layerMask(0),
      _layerMaskAndBelow(0),
      _alphaValueLocation(-1),
      _missingBitLogged(false)
{
    // Bound once, capturing only the node: nothing is allocated per frame.
    _beforeVisitCmd.func = [this]() { onBeforeVisit(); };
    _afterDrawStencilCmd.func = [this]() { onAfterDrawStencil(); };
    _afterVisitCmd.func = [this]() { onAfterVisit(); };
}

ClippingNode::~ClippingNode()
{
    if (_stencil)
    {
        _stencil->stopAllActions();
        _stencil->release();
    }
}

bool ClippingNode::init()
{
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil)
{
    if (!Node::init())
        return false;
    if (stencil)
        stencil->retain();
    if (_stencil)
        _stencil->release();
    _stencil = stencil;
    _alphaThreshold = 1.0f;
    _inverted = false;
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    if (stencil)
        stencil->retain();
    if (_stencil)
        _stencil->release();
    _stencil = stencil;
}

void ClippingNode::setAlphaThreshold(float alphaThreshold)
{
    _alphaThreshold = alphaThreshold;
}

void ClippingNode::setInverted(bool inverted)
{
    _inverted = inverted;
}

void ClippingNode::onEnter()
{
    Node::onEnter();
    if (_stencil)
        _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    if (_stencil)
        _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart()
{
    if (_stencil)
        _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    if (_stencil)
        _stencil->onExit();
    Node::onExit();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Decided before anything is queued: a level without a bit of its own queues no stencil and
    // leaves its children to the enclosing levels' test.
    const bool hasBit = StencilLayers::enterVisit();
    if (!hasBit && !_missingBitLogged)
    {
        _missingBitLogged = true;
        log("ClippingNode: no stencil bit is left for nesting level %d (the stencil buffer has "
            "%d); its stencil is not drawn and its children are clipped by the outer levels only",
            StencilLayers::getVisitDepth() - 1, StencilLayers::getStencilBits());
    }

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    if (hasBit)
    {
        _beforeVisitCmd.init(_globalZOrder);
        renderer->addCommand(&_beforeVisitCmd);

        if (_alphaThreshold < 1.0f && _stencil)
        {
            GLProgram* program = GLProgramCache::getInstance()->getGLProgram(
                GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
            if (program)
            {
                _alphaValueLocation =
                    program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
                program->use();
                program->setUniformLocationWith1f(_alphaValueLocation, _alphaThreshold);
                setProgramForAllChildren(_stencil, program);
            }
        }

        if (_stencil)
            _stencil->visit(renderer, _modelViewTransform, flags);

        _afterDrawStencilCmd.init(_globalZOrder);
        renderer->addCommand(&_afterDrawStencilCmd);
    }

    if (!_children.empty())
    {
        sortAllChildren();
        ptrdiff_t i = 0;
        for (; i < _children.size(); ++i)
        {
            Node* child = _children.at(i);
            if (child && child->getLocalZOrder() < 0)
                child->visit(renderer, _modelViewTransform, flags);
            else
                break;
        }
        draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i)
        {
            Node* child = _children.at(i);
            if (child)
                child->visit(renderer, _modelViewTransform, flags);
        }
    }
    else
    {
        draw(renderer, _modelViewTransform, flags);
    }

    if (hasBit)
    {
        _afterVisitCmd.init(_globalZOrder);
        renderer->addCommand(&_afterVisitCmd);
    }

    renderer->popGroup();
    StencilLayers::leaveVisit();

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ClippingNode::onBeforeVisit()
{
    const int layer = StencilLayers::pushLayer();
    _layerMask = 1u << layer;
    _layerMaskAndBelow = _layerMask | (_layerMask - 1u);

    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    _currentStencilWriteMask = getEnum(GL_STENCIL_WRITEMASK);
    _currentStencilFunc = getEnum(GL_STENCIL_FUNC);
    GLint ref = 0;
    glGetIntegerv(GL_STENCIL_REF, &ref);
    _currentStencilRef = ref;
    _currentStencilValueMask = getEnum(GL_STENCIL_VALUE_MASK);
    _currentStencilFail = getEnum(GL_STENCIL_FAIL);
    _currentStencilPassDepthFail = getEnum(GL_STENCIL_PASS_DEPTH_FAIL);
    _currentStencilPassDepthPass = getEnum(GL_STENCIL_PASS_DEPTH_PASS);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(_layerMask);

    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    glDepthMask(GL_FALSE);

    // Every fragment fails the test, so only the level's bit changes: all set (inverted) or all
    // clear (normal), over the whole viewport.
    glStencilFunc(GL_NEVER, static_cast<GLint>(_layerMask), _layerMask);
    glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);

    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    DrawPrimitives::drawSolidRect(Vec2(-1.0f, -1.0f), Vec2(1.0f, 1.0f), Color4F(1, 1, 1, 1));
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // The stencil's fragments write the bit (cleared when inverted) and nothing else.
    glStencilFunc(GL_NEVER, static_cast<GLint>(_layerMask), _layerMask);
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);

    if (_alphaThreshold < 1.0f && _stencil)
    {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
        if (program)
        {
            program->use();
            program->setUniformLocationWith1f(_alphaValueLocation, _alphaThreshold);
        }
    }
}

void ClippingNode::onAfterDrawStencil()
{
    glDepthMask(_currentDepthWriteMask);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_layerMaskAndBelow), _layerMaskAndBelow);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterVisit()
{
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled)
        glDisable(GL_STENCIL_TEST);
    StencilLayers::popLayer();
}

} // namespace e2d
