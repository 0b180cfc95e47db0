/*
 * Builds the quad-drawing emitter. The create functions construct it, run one init and hand it
 * back autoreleased, or delete it when that fails. Initialisation pairs a zeroed quad array with
 * the base's particle slots, picks the textured program and falls back to the white texture. The
 * texture setters feed initTexCoordsWithRect, which writes one set of coordinates into every quad.
 * Each update writes vertices and colours for the live particles through updateQuadWithParticle,
 * and draw submits the first _particleIdx quads as one command.
 */
#include "scene/ParticleSystemQuad.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "scene/SceneDirector.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"

namespace e2d {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Hands out an initialised system autoreleased; otherwise deletes it (delete of null does
// nothing), so a failed init leaks nothing and the caller gets null.
ParticleSystemQuad* finish(ParticleSystemQuad* system, bool initialised)
{
    if (system && initialised)
    {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

} // namespace

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& listFile)
{
    auto* system = new (std::nothrow) ParticleSystemQuad();
    // The system is tested before init is called, because nothrow new yields null when memory runs
    // out.
    return finish(system, system && system->initWithFile(listFile));
}

ParticleSystemQuad* ParticleSystemQuad::create()
{
    auto* system = new (std::nothrow) ParticleSystemQuad();
    return finish(system, system && system->init());
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles)
{
    auto* system = new (std::nothrow) ParticleSystemQuad();
    return finish(system, system && system->initWithTotalParticles(numberOfParticles));
}

ParticleSystemQuad::ParticleSystemQuad() : _quads(nullptr)
{
}

ParticleSystemQuad::~ParticleSystemQuad()
{
    std::free(_quads);
    _quads = nullptr;
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles))
        return false;
    // The quad array is freed and remade on every init so that it matches the slot count; a count
    // of 0 leaves it null.
    std::free(_quads);
    _quads = nullptr;
    if (numberOfParticles > 0)
    {
        _quads = static_cast<V3F_C4B_T2F_Quad*>(
            std::calloc(static_cast<size_t>(numberOfParticles), sizeof(V3F_C4B_T2F_Quad)));
        if (!_quads)
        {
            log("ParticleSystemQuad: no memory for %d quads", numberOfParticles);
            return false;
        }
    }
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    // A texture that is already set is kept; otherwise the white one is set, which also writes
    // coordinates into the fresh quads.
    if (!_texture)
        setTexture(nullptr);
    return true;
}

void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    // Null becomes the white texture; if even that is missing, the base gets null and the quads'
    // coordinates are left as they were.
    if (!texture)
        texture = Sprite::getWhiteTexture();
    if (!texture)
    {
        ParticleSystem::setTexture(nullptr);
        return;
    }
    const Size size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0.0f, 0.0f, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect)
{
    if (!texture)
    {
        setTexture(nullptr);
        return;
    }
    // Comparing GL names means re-setting the same texture skips the base setter but still
    // recomputes the coordinates.
    if (!_texture || texture->getName() != _texture->getName())
        ParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect)
{
    // The rectangle is scaled to pixels and then divided by the texture's pixel size. Example: a
    // texture 32 points wide at scale 2 has 64 pixels, so the rectangle 0..32 becomes 0..64 pixels
    // and u runs 0..1.
    const float scale = SceneDirector::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale,
                    pointRect.size.width * scale, pointRect.size.height * scale);

    // Without a texture, the unscaled rectangle size is the divisor.
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture)
    {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }

    // v grows downwards in the image: its top row belongs on the quad's top edge.
    const float uLeft = rect.origin.x / wide;
    const float vTop = rect.origin.y / high;
    const float uRight = uLeft + rect.size.width / wide;
    const float vBottom = vTop + rect.size.height / high;

    // The loop ends at once when _quads is null, as it is for a count of 0.
    for (int i = 0; i < _allocatedParticles && _quads; ++i)
    {
        V3F_C4B_T2F_Quad& quad = _quads[i];
        quad.tl.texCoords = Tex2F(uLeft, vTop);
        quad.bl.texCoords = Tex2F(uLeft, vBottom);
        quad.tr.texCoords = Tex2F(uRight, vTop);
        quad.br.texCoords = Tex2F(uRight, vBottom);
    }
}

void ParticleSystemQuad::setTotalParticles(int totalParticles)
{
    // An out-of-range total is logged and ignored, and the system is left unchanged.
    if (!isTotalParticlesAllowed(totalParticles, "a total"))
        return;

    // Only growth reallocates; shrinking lowers the total and keeps every slot.
    if (totalParticles > _allocatedParticles)
    {
        const size_t count = static_cast<size_t>(totalParticles);
        auto* particles =
            static_cast<Particle*>(std::realloc(_particles, count * sizeof(Particle)));
        // Each array is adopted as soon as its realloc succeeds, because a successful realloc may
        // have moved or freed the old block.
        if (particles)
            _particles = particles;
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(
            std::realloc(_quads, count * sizeof(V3F_C4B_T2F_Quad)));
        if (quads)
            _quads = quads;
        if (!particles || !quads)
        {
            log("ParticleSystemQuad: no memory for %d particles; %d are kept", totalParticles,
                _allocatedParticles);
            return;
        }
        // Both grown arrays are zeroed whole, which discards the old particles; resetSystem below
        // restarts emission anyway.
        std::memset(static_cast<void*>(_particles), 0, count * sizeof(Particle));
        std::memset(static_cast<void*>(_quads), 0, count * sizeof(V3F_C4B_T2F_Quad));
        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;
        // The zeroing cleared the texture coordinates, so they are written again.
        if (_texture)
        {
            const Size size = _texture->getContentSize();
            initTexCoordsWithRect(Rect(0.0f, 0.0f, size.width, size.height));
        }
    }
    else
    {
        _totalParticles = totalParticles;
    }
    resetSystem();
}

void ParticleSystemQuad::updateQuadWithParticle(Particle* particle, const Vec2& newPosition)
{
    V3F_C4B_T2F_Quad& quad = _quads[_particleIdx];

    const Color4F& c = particle->color;
    // With opacityModifyRGB the colour is premultiplied: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0,
    // 0.5) before it is converted to bytes.
    const Color4B colour = _opacityModifyRGB
                               ? Color4B(Color4F(c.r * c.a, c.g * c.a, c.b * c.a, c.a))
                               : Color4B(c);
    quad.bl.colors = colour;
    quad.br.colors = colour;
    quad.tl.colors = colour;
    quad.tr.colors = colour;

    // The quad is a square of side `size`, centred on newPosition.
    const float size2 = particle->size / 2.0f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    // Unrotated particles skip the sine and cosine.
    if (particle->rotation != 0.0f)
    {
        const float x1 = -size2;
        const float y1 = -size2;
        const float x2 = size2;
        const float y2 = size2;
        // The rotation is negated and converted to radians. Example: 90 degrees gives cos 0 and
        // sin −1, so the bottom-left corner (−s, −s) lands at (−s, s) from the centre.
        const float r = -particle->rotation * kDegreesToRadians;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        quad.bl.vertices = Vec3(x1 * cr - y1 * sr + x, x1 * sr + y1 * cr + y, 0.0f);
        quad.br.vertices = Vec3(x2 * cr - y1 * sr + x, x2 * sr + y1 * cr + y, 0.0f);
        quad.tr.vertices = Vec3(x2 * cr - y2 * sr + x, x2 * sr + y2 * cr + y, 0.0f);
        quad.tl.vertices = Vec3(x1 * cr - y2 * sr + x, x1 * sr + y2 * cr + y, 0.0f);
    }
    else
    {
        quad.bl.vertices = Vec3(x - size2, y - size2, 0.0f);
        quad.br.vertices = Vec3(x + size2, y - size2, 0.0f);
        quad.tl.vertices = Vec3(x - size2, y + size2, 0.0f);
        quad.tr.vertices = Vec3(x + size2, y + size2, 0.0f);
    }
}

void ParticleSystemQuad::postStep()
{
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    // Nothing is queued when the last update wrote no particle or when there is no texture at all.
    if (_particleIdx < 1 || !_texture)
        return;
    // All live quads go into one command with the system's blend and global Z order, so the effect
    // draws as one batch.
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads,
                      _particleIdx, transform);
    renderer->addCommand(&_quadCommand);
}

std::string ParticleSystemQuad::getDescription() const
{
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag,
                               _totalParticles);
}

} // namespace e2d
