/*
 * Builds the process-wide configuration registry. getInstance creates it lazily and stores the
 * build keys via init. gatherGPUInfo needs a current GL context; it queries strings, limits and
 * extension support into both typed fields and the "gl." keys of the value map. parseGLExtensions
 * sets its flags by substring search, so a name that is a prefix of another listed name counts as
 * present. destroyInstance releases the registry, and the next getInstance builds a fresh one
 * without GPU keys.
 */
#include "platform/Configuration.h"

#include <new>

#include "foundation/base/Version.h"
#include "platform/linux/GL.h"

#ifndef GL_MAX_SAMPLES_APPLE
// Defined here when the GL headers lack the constant, so the multisample query still compiles.
#define GL_MAX_SAMPLES_APPLE 0x8D57
#endif

namespace e2d {

Configuration* Configuration::s_sharedConfiguration = nullptr;

namespace {

std::string glString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    // A null result (for example with no current context) is stored as an empty string, so nothing
    // dereferences null.
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

bool contains(const std::string& text, const char* name)
{
    return text.find(name) != std::string::npos;
}

} // namespace

Configuration::GLExtensionSupport Configuration::parseGLExtensions(const std::string& extensions)
{
    GLExtensionSupport support;
    support.etc1 = contains(extensions, "GL_OES_compressed_ETC1_RGB8_texture");
    support.s3tc = contains(extensions, "GL_EXT_texture_compression_s3tc");
    support.atitc = contains(extensions, "GL_AMD_compressed_ATC_texture");
    support.pvrtc = contains(extensions, "GL_IMG_texture_compression_pvrtc");
    support.bgra8888 = contains(extensions, "GL_IMG_texture_format_BGRA888");
    support.discardFramebuffer = contains(extensions, "GL_EXT_discard_framebuffer");
    // The bare suffix matches any vendor's prefix, for example both GL_OES_ and GL_APPLE_
    // variants.
    support.vertexArrayObject = contains(extensions, "vertex_array_object");
    return support;
}

Configuration* Configuration::getInstance()
{
    if (!s_sharedConfiguration)
    {
        // With nothrow, a failed allocation makes getInstance return null, and a later call tries
        // again.
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration)
            s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance()
{
    if (s_sharedConfiguration)
    {
        // The registry is released rather than deleted because its lifetime goes through the
        // reference count.
        s_sharedConfiguration->release();
        s_sharedConfiguration = nullptr;
    }
}

Configuration::~Configuration() = default;

bool Configuration::init()
{
    _valueDict["e2d.version"] = Value(e2dVersion());
    _valueDict["e2d.compiled_with_profiler"] = Value(false);
    _valueDict["e2d.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["e2d.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo()
{
    _valueDict["gl.vendor"] = Value(glString(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(glString(GL_RENDERER));
    _valueDict["gl.version"] = Value(glString(GL_VERSION));

    _glExtensions = glString(GL_EXTENSIONS);

    // Zeroing first means a failed query stores 0 instead of the value from an earlier call.
    _maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize);
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);

    _maxTextureUnits = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &_maxTextureUnits);
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);

    // Errors raised before this point are someone else's; clear them so that a rejection of
    // the multisample query below is not mistaken for theirs, nor theirs for it.
    // Bounded: a lost context may report its loss on every call.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    _maxSamplesAllowed = 0;
    glGetIntegerv(GL_MAX_SAMPLES_APPLE, &_maxSamplesAllowed);
    // A driver without the Apple multisample enum rejects it. Reading the error here consumes it,
    // so none is left behind, and the limit counts as 0.
    if (glGetError() != GL_NO_ERROR)
        _maxSamplesAllowed = 0;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    const GLExtensionSupport support = parseGLExtensions(_glExtensions);

    _supportsETC1 = support.etc1;
    _valueDict["gl.supports_ETC1"] = Value(_supportsETC1);
    _supportsS3TC = support.s3tc;
    _valueDict["gl.supports_S3TC"] = Value(_supportsS3TC);
    _supportsATITC = support.atitc;
    _valueDict["gl.supports_ATITC"] = Value(_supportsATITC);
    _supportsPVRTC = support.pvrtc;
    _valueDict["gl.supports_PVRTC"] = Value(_supportsPVRTC);

    // NPOT support is assumed, not queried.
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(_supportsNPOT);

    _supportsBGRA8888 = support.bgra8888;
    _valueDict["gl.supports_BGRA8888"] = Value(_supportsBGRA8888);
    _supportsDiscardFramebuffer = support.discardFramebuffer;
    _valueDict["gl.supports_discard_framebuffer"] = Value(_supportsDiscardFramebuffer);
    // The OES entry points are the only ones used, and Mesa hands out stubs for any name: the
    // OES extension must be listed and every one of its entry points resolved.
    _supportsShareableVAO = contains(_glExtensions, "GL_OES_vertex_array_object") &&
                            gl::isResolved(GLFunction::GenVertexArraysOES) &&
                            gl::isResolved(GLFunction::BindVertexArrayOES) &&
                            gl::isResolved(GLFunction::DeleteVertexArraysOES) &&
                            gl::isResolved(GLFunction::IsVertexArrayOES);
    _valueDict["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);
}

bool Configuration::checkForGLExtension(const std::string& searchName) const
{
    // This is the same plain substring test as parseGLExtensions, so a prefix of a longer
    // extension name also matches.
    return _glExtensions.find(searchName) != std::string::npos;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto it = _valueDict.find(key);
    return it != _valueDict.end() ? it->second : defaultValue;
}

std::string Configuration::getInfo() const
{
    // Wraps the map in a Value to reuse that type's description format.
    return Value(_valueDict).getDescription();
}

} // namespace e2d
