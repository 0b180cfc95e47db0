/*
 * Builds the eighteen built-in shader programs once and hands them out by key through one lazily
 * created shared cache. The first getInstance creates the cache and runs each row of
 * kBuiltInPrograms through loadDefaultGLProgram, storing every program under its row's key. The
 * map holds one reference per program, which the destructor releases. destroyInstance forgets the
 * shared pointer before releasing, so the next getInstance builds a fresh cache. A lookup by a
 * missing key logs and returns null.
 */
#include "renderer/GLProgramCache.h"

#include "foundation/base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/Shaders.h"

namespace e2d {

namespace {

GLProgramCache* s_sharedGLProgramCache = nullptr;

// One row of the built-in table: the program's key and the addresses of its vertex and fragment
// source pointers, which are dereferenced only when the program is built.
struct BuiltInProgram
{
    const char* key;
    const char* const* vertexSource;
    const char* const* fragmentSource;
};

// By type number. Pointers to the source constants: they are defined in another file, so their
// values are not constant here.
const BuiltInProgram kBuiltInPrograms[GLProgramCache::kTypeMax] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &shaders::positionTextureColorVert,
     &shaders::textureColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &shaders::positionTextureColorNoMVPVert,
     &shaders::textureColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &shaders::positionTextureColorVert,
     &shaders::textureColorAlphaTestFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
     &shaders::positionTextureColorNoMVPVert, &shaders::textureColorAlphaTestFrag},
    {GLProgram::SHADER_NAME_POSITION_COLOR, &shaders::positionColorVert, &shaders::colorFrag},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &shaders::positionTextureColorNoMVPVert,
     &shaders::colorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, &shaders::positionTextureVert,
     &shaders::textureFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &shaders::positionTextureVert,
     &shaders::textureUColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &shaders::positionTextureColorVert,
     &shaders::textureA8ColorFrag},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, &shaders::positionUColorVert, &shaders::colorFrag},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR,
     &shaders::positionColorLengthTextureVert, &shaders::colorLengthTextureFrag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &shaders::positionTextureColorVert,
     &shaders::labelDistanceFieldNormalFrag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &shaders::positionTextureColorVert,
     &shaders::labelDistanceFieldGlowFrag},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, &shaders::positionTextureColorVert,
     &shaders::labelNormalFrag},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, &shaders::positionTextureColorVert,
     &shaders::labelOutlineFrag},
    {GLProgram::SHADER_3D_POSITION, &shaders::position3DVert, &shaders::color3DFrag},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, &shaders::position3DVert, &shaders::texture3DFrag},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &shaders::skinPosition3DVert,
     &shaders::texture3DFrag},
};

} // namespace

GLProgramCache* GLProgramCache::getInstance()
{
    if (!s_sharedGLProgramCache)
    {
        s_sharedGLProgramCache = new GLProgramCache();
        // Loading starts only after the pointer is stored, so a getInstance reached while loading
        // returns this half-filled cache rather than creating a second one.
        s_sharedGLProgramCache->loadDefaultGLPrograms();
    }
    return s_sharedGLProgramCache;
}

GLProgramCache* GLProgramCache::peekInstance()
{
    return s_sharedGLProgramCache;
}

void GLProgramCache::destroyInstance()
{
    GLProgramCache* cache = s_sharedGLProgramCache;
    // Clearing first means peekInstance already returns null while the old cache is being
    // released.
    s_sharedGLProgramCache = nullptr;
    if (cache)
        cache->release();
}

GLProgramCache::~GLProgramCache()
{
    // Each value carries the reference from its `new` in loadDefaultGLPrograms; releasing it here
    // gives that reference back.
    for (auto& entry : _programs)
        entry.second->release();
    _programs.clear();
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const
{
    const auto it = _programs.find(key);
    if (it == _programs.end())
    {
        // Every miss is logged, and the caller gets null with no reference taken.
        log("GLProgramCache: no program \"%s\"", key.c_str());
        return nullptr;
    }
    return it->second;
}

const char* GLProgramCache::getKeyForType(int type)
{
    // For example, type 3 gives SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, while -1 or 18
    // (kTypeMax) gives null.
    return type >= 0 && type < kTypeMax ? kBuiltInPrograms[type].key : nullptr;
}

void GLProgramCache::loadDefaultGLPrograms()
{
    for (int type = 0; type < kTypeMax; ++type)
    {
        GLProgram* program = new GLProgram();
        loadDefaultGLProgram(program, type);
        // The result of the build is ignored, so a broken program is still stored. emplace fails
        // only on a key that is already present; the earlier program is then kept and the new one
        // released.
        if (!_programs.emplace(kBuiltInPrograms[type].key, program).second)
            program->release();
    }
}

bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type)
{
    if (!program || type < 0 || type >= kTypeMax)
        return false;
    const BuiltInProgram& builtIn = kBuiltInPrograms[type];

    // The compile result is held rather than returned at once, so binding, linking and
    // updateUniforms still run and the flags and built-in locations are filled even for a broken
    // program.
    const bool compiled = program->initWithByteArrays(*builtIn.vertexSource,
                                                      *builtIn.fragmentSource);
    // These bindings must come before link, because GL applies attribute locations only when a
    // program is linked.
    if (type == kTypePositionUColor)
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    // The draw node feeds texture coordinates at the predefined location; GL would otherwise
    // be free to put this lower-case name anywhere.
    if (type == kTypePositionLengthTextureColor)
        program->bindAttribLocation("a_texcoord", GLProgram::VERTEX_ATTRIB_TEX_COORD);
    const bool linked = program->link();
    program->updateUniforms();

    // A compile failure is the one reported, even when the link also fails.
    if (!compiled || !linked)
    {
        log("GLProgramCache: built-in program \"%s\" is broken: %s", builtIn.key,
            compiled ? "it does not link" : "a shader does not compile");
        return false;
    }
    return true;
}

} // namespace e2d
