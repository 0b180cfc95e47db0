// Takes arbitrary bytes as a particle list: reads it as a property list, builds an emitter from
// it (texture names miss in an empty resource folder; embedded textures load), shrinks and grows
// its total, runs 30 updates of 1/60 s and draws it once, headless. Whatever the bytes: the
// emitter is refused or keeps its particles within 0..total and its written quads within its
// slots, with no sanitizer report and bounded memory (run with -rss_limit_mb=2048).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "HeadlessWorld.h"
#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/Plist.h"
#include "foundation/math/Mat4.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/ParticleSystemQuad.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

/** Reaches the protected constructor: the target builds systems from dictionaries directly. */
class FuzzSystem : public e2d::ParticleSystemQuad
{
public:
    FuzzSystem() = default;
};

/** An empty resource folder (removed at exit) as the file layer's root and only search path,
 *  and the headless director, made once per process. */
struct Setup
{
    std::string resources;
    e2d_bench::HeadlessWorld* world = nullptr;

    Setup()
    {
        char pattern[] = "/tmp/fuzz_particle_list_XXXXXX";
        require(::mkdtemp(pattern) != nullptr);
        resources = pattern;
        e2d::FileUtilsLinux::setResourceRoot(resources);
        // Kept to the process's end: the director outlives every input.
        world = new e2d_bench::HeadlessWorld(16, 16);
        require(world->ready());
        e2d::FileUtils::getInstance()->setSearchPaths({resources + "/"});
    }
    ~Setup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(resources, ignored);
    }
};

void checkCounts(const e2d::ParticleSystem& system)
{
    require(system.getParticleCount() >= 0);
    require(system.getParticleCount() <= system.getTotalParticles());
    require(system.getParticleIndex() <= system.getAllocatedParticles());
    require(system.getTotalParticles() <= system.getAllocatedParticles());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;

    e2d::ValueMap list = e2d::plist::readMap(data, size);
    auto* system = new FuzzSystem();
    if (system->initWithDictionary(list, ""))
    {
        checkCounts(*system);
        const int total = system->getTotalParticles();
        system->setTotalParticles(total / 2);
        checkCounts(*system);
        system->setTotalParticles(total);
        checkCounts(*system);
        for (int i = 0; i < 30; ++i)
        {
            system->update(1.0f / 60.0f);
            checkCounts(*system);
        }
        e2d::Renderer* renderer = e2d::Director::getInstance()->getRenderer();
        system->visit(renderer, e2d::Mat4::IDENTITY, e2d::Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
    }
    system->release();
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    e2d::Director::getInstance()->getTextureCache()->removeUnusedTextures();
    return 0;
}
