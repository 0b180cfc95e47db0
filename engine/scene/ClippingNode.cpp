#include "scene/ClippingNode.h"

#include <new>

#include "core/frame/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/Renderer.h"

namespace e2d {

namespace {

void setProgramForAllChildren(Node* node, GLProgram* program)
{
    node->setGLProgram(program);
    for (Node* child : node->getChildren())
        setProgramForAllChildren(child, program);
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
      _alphaValueLocation(-1)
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
    const bool hasBit = _stencilLevel.enterVisit("ClippingNode");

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
    _stencilLevel.leaveVisit();

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ClippingNode::onBeforeVisit()
{
    _stencilLevel.beforeShape(_inverted);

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
    _stencilLevel.afterShape();
}

void ClippingNode::onAfterVisit()
{
    _stencilLevel.restore();
}

} // namespace e2d
