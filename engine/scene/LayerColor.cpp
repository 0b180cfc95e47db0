/*
 * Fills a rectangle with one colour per corner and draws it through the renderer's command queue.
 * Init fixes the corner layout, setContentSize moves the far corners, and updateColor copies the
 * displayed colour and opacity into the corner colours. Each draw transforms the corners on the
 * CPU, stores the transform it was given and queues the one custom command. The renderer later
 * runs onDraw, which hands the stored corners and colours to GL, so onDraw sees whatever the
 * arrays hold when the command runs.
 */
#include "scene/LayerColor.h"

#include "platform/linux/GL.h"

#include "foundation/base/StringFormat.h"
#include "scene/SceneDirector.h"
#include "foundation/math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace e2d {

// Each factory autoreleases the layer when init succeeds, and deletes it and returns null when
// init fails.
LayerColor* LayerColor::create()
{
    LayerColor* layer = new LayerColor();
    if (layer->init())
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    LayerColor* layer = new LayerColor();
    if (layer->initWithColor(color, width, height))
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color)
{
    LayerColor* layer = new LayerColor();
    if (layer->initWithColor(color))
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor::LayerColor() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED), _drawFlags(0)
{
    // Bound once: the callback reads the transform from the members the draw sets.
    _customCommand.func = [this]() { onDraw(); };
}

LayerColor::~LayerColor()
{
}

bool LayerColor::init()
{
    const Size& winSize = SceneDirector::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), winSize.width, winSize.height);
}

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size& winSize = SceneDirector::getInstance()->getWinSize();
    return initWithColor(color, winSize.width, winSize.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    setContentSize(SceneDirector::getInstance()->getWinSize());

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;

    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;

    // The zeroing matters because setContentSize writes only the far components. Corner 0 stays at
    // (0,0), corner 1 keeps y 0 and corner 2 keeps x 0.
    for (Vec2& vertex : _squareVertices)
        vertex = Vec2(0.0f, 0.0f);

    // Because updateColor is virtual, a subclass's override runs here, so a subclass sets the
    // fields it reads before calling this init.
    updateColor();
    setContentSize(Size(width, height));

    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const
{
    return StringUtils::format("<LayerColor | Tag = %d>", _tag);
}

void LayerColor::setContentSize(const Size& size)
{
    // For a 100 × 50 size the corners become (0,0), (100,0), (0,50) and (100,50), the order the
    // triangle strip needs.
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::updateColor()
{
    // For example, colour (255, 128, 0) at opacity 128 gives (1, 0.502, 0, 0.502) at every corner.
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f,
                        _displayedColor.b / 255.0f, _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors)
        corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // The command is initialised again each frame with the current global z so the renderer sorts
    // it. The transform and flags are stored for onDraw because the command runs after draw
    // returns.
    _customCommand.init(_globalZOrder);
    _drawTransform = transform;
    _drawFlags = flags;
    renderer->addCommand(&_customCommand);

    for (int i = 0; i < 4; ++i)
    {
        // Each corner goes through the model-view matrix here because the shader applies no MVP
        // and needs eye-space positions; dividing by w brings the homogeneous result back to three
        // components.
        Vec4 position(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        _modelViewTransform.transformVector(&position);
        _noMVPVertices[i] = Vec3(position.x / position.w, position.y / position.w,
                                 position.z / position.w);
    }
}

void LayerColor::onDraw()
{
    GLProgram* program = getGLProgram();
    if (program == nullptr)
        return;
    program->use();
    program->setUniformsForBuiltins(_drawTransform);

    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION
                                      | GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);
    // The pointers are client memory: with a buffer bound GL would read them as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                          _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0,
                          _squareColors);

    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);

    // The four vertices in corner order make two triangles, (0,1,2) and (1,2,3), which together
    // cover the rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    Renderer* renderer = SceneDirector::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

void LayerColor::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
}

const BlendFunc& LayerColor::getBlendFunc() const
{
    return _blendFunc;
}

} // namespace e2d
