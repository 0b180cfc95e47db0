/*
 * Keeps, per GL program, the values of its user uniforms and the feed of each of its vertex
 * attributes, and replays them onto GL before a draw. GLProgramStateCache makes one GLProgramState
 * per program on first request and holds one reference to it. init retains the program and builds
 * one UniformValue per user uniform, keyed by location and reached by name, and one disabled
 * VertexAttribValue per attribute. Setters only store; nothing reaches GL until apply, which makes
 * the program current, sets the built-ins, enables the attribute mask through GLStateCache, then
 * applies attributes and uniforms in that order. Each value is either in value mode or callback
 * mode, and each setter switches the mode.
 */
#include "renderer/GLProgramState.h"

#include <new>

#include "foundation/base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

namespace e2d {

namespace {

// Created by the first getInstance and cleared by destroyInstance; peekInstance reads it without
// creating one.
GLProgramStateCache* s_sharedGLProgramStateCache = nullptr;

} // namespace

// UniformValue

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram)
{
}

void UniformValue::apply()
{
    // Callback mode wins over any stored value: the callback receives the program and the uniform
    // record and must set the uniform itself, and a null callback sets nothing.
    if (_useCallback)
    {
        if (_callback)
            _callback(_glprogram, _uniform);
        return;
    }
    // A value made by the default constructor has neither record, so it sets nothing.
    if (!_uniform || !_glprogram)
        return;

    const GLint location = _uniform->location;
    // The GL type of the record decides which union member is read; a type not listed here, such
    // as GL_INT_VEC2, sets nothing. A value never set sends zeroes because the union starts
    // zeroed.
    switch (_uniform->type)
    {
    case GL_INT:
        _glprogram->setUniformLocationWith1i(location, _value.intValue);
        break;
    case GL_FLOAT:
        _glprogram->setUniformLocationWith1f(location, _value.floatValue);
        break;
    case GL_FLOAT_VEC2:
        _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
        break;
    case GL_FLOAT_VEC3:
        _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1],
                                             _value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1],
                                             _value.v4Value[2], _value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4:
        _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
        break;
    // A sampler takes its unit number as its int value and also binds the texture on that unit
    // through the state cache, which skips the bind when that texture is already cached there.
    case GL_SAMPLER_2D:
        _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
        GLStateCache::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
        break;
    default:
        break;
    }
}

void UniformValue::useValue()
{
    // Every value setter calls this first, so for example setInt after setCallback switches the
    // uniform back to its stored value.
    _useCallback = false;
    _callback = nullptr;
}

void UniformValue::setInt(int value)
{
    useValue();
    _value.intValue = value;
}

void UniformValue::setFloat(float value)
{
    useValue();
    _value.floatValue = value;
}

void UniformValue::setVec2(const Vec2& value)
{
    useValue();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value)
{
    useValue();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value)
{
    useValue();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value)
{
    useValue();
    // All 16 floats are copied in the order of Mat4::m and later sent as one matrix.
    for (int i = 0; i < 16; ++i)
        _value.matrixValue[i] = value.m[i];
}

void UniformValue::setTexture(GLuint textureId, GLuint textureUnit)
{
    useValue();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

void UniformValue::setCallback(const Callback& callback)
{
    // Assigning destroys the earlier callback.
    _callback = callback;
    _useCallback = true;
}

// VertexAttribValue

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib)
{
}

void VertexAttribValue::apply()
{
    // A description never given a pointer or a callback stays disabled and issues no GL call.
    if (!_enabled || !_vertexAttrib)
        return;
    if (_useCallback)
    {
        if (_callback)
            _callback(_vertexAttrib);
        return;
    }
    // The pointer is passed through unchanged; GL reads it as a client address or as an offset
    // into the bound array buffer.
    glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                          _pointer.stride, _pointer.pointer);
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer)
{
    _useCallback = false;
    _callback = nullptr;
    // Setting a pointer is what enables an attribute; nothing in this class disables one again.
    _enabled = true;
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
}

void VertexAttribValue::setCallback(const Callback& callback)
{
    _callback = callback;
    _useCallback = true;
    _enabled = true;
}

// GLProgramState

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& key)
{
    // Null when the program cache has no program under the key, so no state is made for a missing
    // program.
    GLProgram* glprogram = GLProgramCache::getInstance()->getGLProgram(key);
    return glprogram ? GLProgramStateCache::getInstance()->getGLProgramState(glprogram) : nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram)
{
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

GLProgramState::~GLProgramState()
{
    // Balances the retain in init.
    if (_glprogram)
        _glprogram->release();
}

bool GLProgramState::init(GLProgram* glprogram)
{
    // init expects a non-null program; the cache refuses null before it gets here.
    _glprogram = glprogram;
    _glprogram->retain();

    // One description per attribute name, each disabled until a setter enables it.
    for (const auto& entry : glprogram->getVertexAttribs())
        _attributes.emplace(entry.first, VertexAttribValue(glprogram->getVertexAttrib(entry.first)));

    // Only user uniforms get values here; built-ins are set by setUniformsForBuiltins in
    // applyGLProgram.
    for (const auto& entry : glprogram->getUserUniforms())
    {
        const GLint location = entry.second.location;
        // Keyed by location, with the name map leading from name to location; emplace keeps the
        // first value, so two names with one location would share it.
        _uniforms.emplace(location, UniformValue(glprogram->getUniform(entry.first), glprogram));
        _uniformsByName[entry.first] = location;
    }
    return true;
}

void GLProgramState::apply(const Mat4& modelView)
{
    // The order matters: the program must be current before uniform values are sent, since
    // glUniform writes to the current program.
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    // True only until the first apply: the records are read again from the program, and the
    // attribute mask is rebuilt from the enabled descriptions.
    if (_uniformAttributeValueDirty)
    {
        for (const auto& entry : _uniformsByName)
            _uniforms[entry.second].setUniform(_glprogram->getUniform(entry.first));

        _vertexAttribsFlags = 0;
        for (auto& entry : _attributes)
        {
            VertexAttrib* record = _glprogram->getVertexAttrib(entry.first);
            entry.second.setVertexAttrib(record);
            // Indices of 32 or more cannot fit the 32-bit mask and are left out. Example: enabled
            // attributes at indices 0 and 2 give a mask of 5.
            if (record && entry.second.isEnabled() && record->index < 32)
                _vertexAttribsFlags |= 1u << record->index;
        }
        _uniformAttributeValueDirty = false;
    }
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    // With an empty mask nothing is enabled, disabled or pointed, so arrays enabled by an earlier
    // draw stay as they were.
    if (_vertexAttribsFlags == 0)
        return;
    // A caller passing false must have enabled the mask through GLStateCache itself.
    if (applyAttribFlags)
        GLStateCache::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes)
        entry.second.apply();
}

void GLProgramState::applyUniforms()
{
    // Every user uniform is sent on each apply; the program's value cache decides what actually
    // reaches GL.
    for (auto& entry : _uniforms)
        entry.second.apply();
}

UniformValue* GLProgramState::getUniformValue(const std::string& name)
{
    // Two lookups, name to location and then location to value; an unknown name gives null, and
    // every setter then does nothing.
    const auto it = _uniformsByName.find(name);
    if (it == _uniformsByName.end())
        return nullptr;
    const auto value = _uniforms.find(it->second);
    return value == _uniforms.end() ? nullptr : &value->second;
}

VertexAttribValue* GLProgramState::findVertexAttribValue(const std::string& name)
{
    const auto it = _attributes.find(name);
    return it == _attributes.end() ? nullptr : &it->second;
}

const VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name) const
{
    const auto it = _attributes.find(name);
    return it == _attributes.end() ? nullptr : &it->second;
}

void GLProgramState::setUniformInt(const std::string& name, int value)
{
    if (UniformValue* v = getUniformValue(name))
        v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& name, float value)
{
    if (UniformValue* v = getUniformValue(name))
        v->setFloat(value);
}

void GLProgramState::setUniformVec2(const std::string& name, const Vec2& value)
{
    if (UniformValue* v = getUniformValue(name))
        v->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& name, const Vec3& value)
{
    if (UniformValue* v = getUniformValue(name))
        v->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& name, const Vec4& value)
{
    if (UniformValue* v = getUniformValue(name))
        v->setVec4(value);
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value)
{
    if (UniformValue* v = getUniformValue(name))
        v->setMat4(value);
}

void GLProgramState::setUniformTexture(const std::string& name, GLuint textureId,
                                       GLuint textureUnit)
{
    if (UniformValue* v = getUniformValue(name))
        v->setTexture(textureId, textureUnit);
}

void GLProgramState::setUniformCallback(const std::string& name,
                                        const UniformValue::Callback& callback)
{
    if (UniformValue* v = getUniformValue(name))
        v->setCallback(callback);
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride,
                                            const GLvoid* pointer)
{
    // An attribute name the program does not have is ignored.
    if (VertexAttribValue* value = findVertexAttribValue(name))
    {
        value->setPointer(size, type, normalized, stride, pointer);
        markAttributeEnabled(*value);
    }
}

void GLProgramState::setVertexAttribCallback(const std::string& name,
                                             const VertexAttribValue::Callback& callback)
{
    if (VertexAttribValue* value = findVertexAttribValue(name))
    {
        value->setCallback(callback);
        markAttributeEnabled(*value);
    }
}

void GLProgramState::markAttributeEnabled(const VertexAttribValue& value)
{
    // The refresh that builds the mask runs only once, so the bit is set here.
    const VertexAttrib* record = value.getVertexAttrib();
    // Uses the same 32-bit limit as the rebuild in applyGLProgram; a null record leaves the mask
    // unchanged.
    if (record && record->index < 32)
        _vertexAttribsFlags |= 1u << record->index;
}

// GLProgramStateCache

GLProgramStateCache* GLProgramStateCache::getInstance()
{
    // Made lazily; after destroyInstance the next call makes a fresh, empty cache.
    if (!s_sharedGLProgramStateCache)
        s_sharedGLProgramStateCache = new GLProgramStateCache();
    return s_sharedGLProgramStateCache;
}

GLProgramStateCache* GLProgramStateCache::peekInstance()
{
    return s_sharedGLProgramStateCache;
}

void GLProgramStateCache::destroyInstance()
{
    GLProgramStateCache* cache = s_sharedGLProgramStateCache;
    // Cleared before the delete, so peekInstance returns null while the states are being released.
    s_sharedGLProgramStateCache = nullptr;
    delete cache;
}

GLProgramStateCache::~GLProgramStateCache()
{
    // Drops the cache's single reference; a state still retained elsewhere outlives the cache, and
    // its own destructor releases the program.
    for (auto& entry : _glProgramStates)
        entry.second->release();
    _glProgramStates.clear();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* glprogram)
{
    if (!glprogram)
    {
        log("GLProgramStateCache: a null program has no state");
        return nullptr;
    }
    // Keyed by the program pointer, so every request for one program returns the same shared
    // state.
    const auto it = _glProgramStates.find(glprogram);
    if (it != _glProgramStates.end())
        return it->second;

    // nothrow turns an allocation failure into a null result instead of an exception.
    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (!state)
        return nullptr;
    // The state's initial reference becomes the cache's reference, released by the cache's
    // destructor.
    state->init(glprogram);
    _glProgramStates[glprogram] = state;
    return state;
}

} // namespace e2d
