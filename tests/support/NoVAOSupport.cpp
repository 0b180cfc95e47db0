#include "support/NoVAOSupport.h"

#include <string>

#include "platform/Configuration.h"
#include "platform/linux/GL.h"
#include "renderer/Renderer.h"

namespace e2d_test {

namespace {

const GLubyte*(GL_APIENTRY* s_realGetString)(GLenum) = nullptr;

/** The real answer, with every vertex-array-object extension cut out of the extension list. */
const GLubyte* GL_APIENTRY getStringWithoutVAO(GLenum name)
{
    const GLubyte* text = s_realGetString(name);
    if (name != GL_EXTENSIONS || text == nullptr)
        return text;
    static std::string filtered;
    filtered = reinterpret_cast<const char*>(text);
    for (std::size_t at = filtered.find("vertex_array_object"); at != std::string::npos;
         at = filtered.find("vertex_array_object"))
        filtered.replace(at, 19, "no_vertex_arrays");
    return reinterpret_cast<const GLubyte*>(filtered.c_str());
}

void gatherWith(const GLubyte*(GL_APIENTRY* getString)(GLenum))
{
    e2d::gl::load();
    const auto saved = e2d::gl::entries.GetString;
    s_realGetString = saved;
    if (getString != nullptr)
        e2d::gl::entries.GetString = getString;
    e2d::Configuration::getInstance()->gatherGPUInfo();
    e2d::gl::entries.GetString = saved;
}

} // namespace

ScopedNoVAOSupport::ScopedNoVAOSupport()
{
    gatherWith(&getStringWithoutVAO);
}

ScopedNoVAOSupport::~ScopedNoVAOSupport()
{
    gatherWith(nullptr);
}

RendererOnPath::RendererOnPath(bool vao, e2d::Renderer* shared) : _renderer(shared)
{
    if (vao)
        return;
    _noVAO = std::make_unique<ScopedNoVAOSupport>();
    _own = std::make_unique<e2d::Renderer>();
    _own->initGLView();
    _renderer = _own.get();
}

// The renderer goes before VAOs are reported again.
RendererOnPath::~RendererOnPath() = default;

} // namespace e2d_test
