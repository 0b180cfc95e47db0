#pragma once

#include <string>

#include "foundation/math/Rect.h"
#include "renderer/QuadCommand.h"
#include "renderer/V3F_C4B_T2F_Quad.h"
#include "scene/ParticleSystem.h"

namespace e2d {

/**
 * The drawing side of a particle system: one textured quad per particle slot, rewritten for every
 * live particle during each update and drawn with one quad command, so a whole effect is one
 * batched draw (more than the renderer's shared array holds is drawn in runs). Only positions and
 * colours change per particle; texture coordinates span the texture (or a rectangle of it).
 */
class ParticleSystemQuad : public ParticleSystem
{
public:
    /** The emitter of the particle list; null (logged) when the list cannot be read or is
     *  refused. */
    static ParticleSystemQuad* create(const std::string& listFile);
    /** An emitter of 150 particles with nothing set; null when `init` fails. */
    static ParticleSystemQuad* create();
    /** An emitter of `numberOfParticles` with nothing set; null when refused. */
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystemQuad() override;

    /** The slots and their zeroed quads, the projection-only textured program; the white texture
     *  until another is set. */
    bool initWithTotalParticles(int numberOfParticles) override;

    /** The whole texture (content size in points); null means the white texture. */
    void setTexture(Texture2D* texture) override;
    /** A texture with the GL name of the current one only recomputes the coordinates. */
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    /** Every quad's coordinates span the rectangle, given in points, of the texture; v grows
     *  downwards, so the image's top row lands on the quad's top edge. */
    void initTexCoordsWithRect(const Rect& rect);

    /** Growing makes room for both arrays (zeroed); a growth that fails keeps the old capacity
     *  and particles (logged). Every accepted total restarts the system. */
    void setTotalParticles(int totalParticles) override;

    /** The quads, one per slot; the first getParticleIndex() hold the live particles. */
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }

    using ParticleSystem::draw;
    /** One quad command for the live particles; nothing without one. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    /** "<ParticleSystemQuad | Tag = %d, Total Particles = %d>" */
    std::string getDescription() const override;

protected:
    ParticleSystemQuad();

    void updateQuadWithParticle(Particle* particle, const Vec2& newPosition) override;
    void postStep() override;

    V3F_C4B_T2F_Quad* _quads;
    QuadCommand _quadCommand;

private:
    ParticleSystemQuad(const ParticleSystemQuad&) = delete;
    ParticleSystemQuad& operator=(const ParticleSystemQuad&) = delete;
};

} // namespace e2d
