/*
 * Draws its children clipped by a stencil node that it holds retained, outside its child list.
 * visit hands the clipper two closures, one that draws the stencil and one that draws the
 * children. The callback given at construction runs onBeforeVisit, which prepares the stencil
 * level with the inverted flag. When the alpha threshold is below 1, the stencil subtree is
 * switched to an alpha-test program carrying the threshold as a uniform.
 */
#include "scene/ClippingNode.h"

#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"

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
      _stencilClipper("ClippingNode", [this]() { onBeforeVisit(); }),
      _alphaValueLocation(-1)
{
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
    retainInto(_stencil, stencil);
    _alphaThreshold = 1.0f;
    _inverted = false;
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    retainInto(_stencil, stencil);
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
    // The stencil is not a child, so enter and exit events are forwarded to it by hand: after the
    // node on the way in, and before it on the way out.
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
    // An invisible node draws neither its stencil nor its children.
    if (!_visible)
        return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    pushModelView();
    _stencilClipper.queue(
        renderer, _globalZOrder,
        [&]() {
            if (_alphaThreshold < 1.0f && _stencil)
            {
                GLProgram* program = GLProgramCache::getInstance()->getGLProgram(
                    GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
                if (program)
                {
                    // The uniform location is looked up and stored here, and onBeforeVisit reuses
                    // it. The program is then applied to every node under the stencil,
                    // recursively.
                    _alphaValueLocation =
                        program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
                    program->use();
                    program->setUniformLocationWith1f(_alphaValueLocation, _alphaThreshold);
                    setProgramForAllChildren(_stencil, program);
                }
            }
            if (_stencil)
                _stencil->visit(renderer, _modelViewTransform, flags);
        },
        [&]() {
            // Children are sorted, when there are any, before they are visited.
            if (!_children.empty())
                sortAllChildren();
            visitChildrenAroundSelf(renderer, flags);
        });
    popModelView();
}

void ClippingNode::onBeforeVisit()
{
    // The level is set up with the inverted flag before the threshold uniform is refreshed.
    _stencilClipper.level().beforeShape(_inverted);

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

} // namespace e2d
