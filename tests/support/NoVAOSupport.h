#pragma once

#include <memory>

namespace e2d {
class Renderer;
}

namespace e2d_test {

/**
 * While it lives the configuration answers that vertex array objects are not supported (it
 * re-reads the GL's facts with the VAO extension left out of the extension list); the real
 * answer comes back at destruction. A renderer made and initialised inside takes the plain path.
 * Free of GoogleTest, so the benchmarks use it too.
 */
class ScopedNoVAOSupport
{
public:
    ScopedNoVAOSupport();
    ~ScopedNoVAOSupport();
    ScopedNoVAOSupport(const ScopedNoVAOSupport&) = delete;
    ScopedNoVAOSupport& operator=(const ScopedNoVAOSupport&) = delete;
};

/**
 * The renderer that draws through one of the two quad paths: `shared` itself for the VAO path,
 * or for the plain path a renderer of its own, made and initialised while VAOs are reported
 * missing (which they stay while this lives).
 */
class RendererOnPath
{
public:
    RendererOnPath(bool vao, e2d::Renderer* shared);
    ~RendererOnPath();
    RendererOnPath(const RendererOnPath&) = delete;
    RendererOnPath& operator=(const RendererOnPath&) = delete;

    e2d::Renderer* get() const { return _renderer; }

private:
    std::unique_ptr<ScopedNoVAOSupport> _noVAO;
    std::unique_ptr<e2d::Renderer> _own;
    e2d::Renderer* _renderer;
};

} // namespace e2d_test
