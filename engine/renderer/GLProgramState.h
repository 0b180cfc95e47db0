#pragma once

#include "platform/linux/GL.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "foundation/base/Ref.h"
#include "foundation/math/Mat4.h"
#include "foundation/math/Vec2.h"
#include "foundation/math/Vec3.h"
#include "foundation/math/Vec4.h"

namespace e2d {

class GLProgram;
struct Uniform;
struct VertexAttrib;

/** The value of one user uniform: stored bytes (zero until set) or a callback. */
class UniformValue
{
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue() = default;
    UniformValue(Uniform* uniform, GLProgram* glprogram);

    /** Writes the value through the program's value cache, by the uniform's GL type (a sampler
     *  also binds its texture on its unit through the state cache), or calls the callback. */
    void apply();

    void setInt(int value);
    void setFloat(float value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    /** For a sampler: the texture name and the unit (below 16) it is bound on. */
    void setTexture(GLuint textureId, GLuint textureUnit);
    /** Replaces (and so destroys) any earlier callback. */
    void setCallback(const Callback& callback);

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }
    bool usesCallback() const { return _useCallback; }

private:
    /** Leaves callback mode, dropping the callback. */
    void useValue();

    Uniform* _uniform = nullptr;
    GLProgram* _glprogram = nullptr;
    bool _useCallback = false;
    // The bytes come first so that the empty initialiser zeroes all of them.
    union
    {
        unsigned char bytes[64];
        int intValue;
        float floatValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct
        {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
    } _value{};
    Callback _callback;
};

/** How one vertex attribute is fed: a client-side or buffer pointer, or a callback. */
class VertexAttribValue
{
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue() = default;
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);

    /** Nothing when disabled; otherwise the callback or glVertexAttribPointer. */
    void apply();

    /** Enables the attribute with this pointer description (leaves callback mode). */
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                    const GLvoid* pointer);
    /** Enables the attribute in callback mode (replaces any earlier callback). */
    void setCallback(const Callback& callback);

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* vertexAttrib) { _vertexAttrib = vertexAttrib; }
    bool isEnabled() const { return _enabled; }

private:
    VertexAttrib* _vertexAttrib = nullptr;
    bool _useCallback = false;
    bool _enabled = false;
    struct
    {
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        const GLvoid* pointer = nullptr;
    } _pointer;
    Callback _callback;
};

/**
 * The uniform values and attribute descriptions of one program, applied with it before drawing.
 * One state per program (through GLProgramStateCache), shared by every node that uses it. Names
 * the program does not have are ignored by every setter.
 */
class GLProgramState : public Ref
{
public:
    /** The cached state of the built-in program `key`, or null when no program has that key. */
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& key);
    /** The cached state of `glprogram` (null for null). */
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);

    ~GLProgramState() override;

    /** `applyGLProgram`, `applyAttributes(true)`, `applyUniforms`. */
    void apply(const Mat4& modelView);
    /** Makes the program current and sets its built-ins with `modelView`. The first call also
     *  re-reads the program's records and rebuilds the attribute mask. */
    void applyGLProgram(const Mat4& modelView);
    /** With a mask other than 0: enables exactly its attributes (when `applyAttribFlags`) and
     *  applies every attribute description. A mask of 0 touches no GL state. */
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(const std::string& name, const Vec2& value);
    void setUniformVec3(const std::string& name, const Vec3& value);
    void setUniformVec4(const std::string& name, const Vec4& value);
    void setUniformMat4(const std::string& name, const Mat4& value);
    void setUniformTexture(const std::string& name, GLuint textureId, GLuint textureUnit);
    void setUniformCallback(const std::string& name, const UniformValue::Callback& callback);

    /** Feeds the attribute from this pointer (enables it and sets its mask bit). */
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                GLboolean normalized, GLsizei stride, const GLvoid* pointer);
    /** Lets the callback feed the attribute (enables it and sets its mask bit). */
    void setVertexAttribCallback(const std::string& name,
                                 const VertexAttribValue::Callback& callback);

    GLProgram* getGLProgram() const { return _glprogram; }
    /** The number of user uniforms (names not beginning "E2D_"). */
    std::size_t getUniformCount() const { return _uniforms.size(); }
    std::uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    std::size_t getVertexAttribCount() const { return _attributes.size(); }
    /** The value of the user uniform `name`, or null. */
    UniformValue* getUniformValue(const std::string& name);
    /** The description of the attribute `name`, or null. Read-only: the setters above also
     *  keep the attribute mask. */
    const VertexAttribValue* getVertexAttribValue(const std::string& name) const;

private:
    friend class GLProgramStateCache;

    GLProgramState() = default;
    bool init(GLProgram* glprogram);
    VertexAttribValue* findVertexAttribValue(const std::string& name);
    void markAttributeEnabled(const VertexAttribValue& value);

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
};

/** One program state per program; holds one reference to each. Made on first use; the
 *  director's purge destroys it. */
class GLProgramStateCache
{
public:
    static GLProgramStateCache* getInstance();
    /** The cache if it exists, without making one. */
    static GLProgramStateCache* peekInstance();
    /** Releases every state and forgets the cache. */
    static void destroyInstance();

    /** The state of `glprogram`, made on first request; null for a null program (logged). */
    GLProgramState* getGLProgramState(GLProgram* glprogram);

    ~GLProgramStateCache();

private:
    GLProgramStateCache() = default;

    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

} // namespace e2d
