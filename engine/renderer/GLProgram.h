#pragma once

#include "platform/linux/GL.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "foundation/base/Ref.h"
#include "foundation/math/Mat4.h"

namespace e2d {

/** One active uniform of a program; arrays are recorded once under their bare name. */
struct Uniform
{
    GLint location = -1;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

/** One active vertex attribute of a program; `index` is its location. */
struct VertexAttrib
{
    GLuint index = 0;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

struct UniformCacheEntry;

/**
 * One linked GLSL ES program. Each shader gets the engine's precision line and E2D_ uniform block
 * in front of its source; the four predefined attributes are bound to locations 0-3 before every
 * link. Every uniform write goes through a per-location byte cache, so writing the value a
 * location already holds costs no GL call.
 *
 * Build: construct, `initWithByteArrays`, any `bindAttribLocation`, `link`, `updateUniforms`.
 */
class GLProgram : public Ref
{
public:
    /** Locations of the predefined attributes. */
    enum
    {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR = 1,
        VERTEX_ATTRIB_TEX_COORD = 2,
        VERTEX_ATTRIB_NORMAL = 3,
        VERTEX_ATTRIB_MAX = 4,
    };

    /** Indices of the built-in uniforms. */
    enum
    {
        UNIFORM_P_MATRIX = 0,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Keys of the built-in programs, in build order (type 0 to 17).
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_3D_POSITION;
    static const char* const SHADER_3D_POSITION_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_TEXTURE;

    // Built-in uniform names, by the indices above; then the alpha-test threshold.
    static const char* const UNIFORM_NAME_P_MATRIX;
    static const char* const UNIFORM_NAME_MV_MATRIX;
    static const char* const UNIFORM_NAME_MVP_MATRIX;
    static const char* const UNIFORM_NAME_TIME;
    static const char* const UNIFORM_NAME_SIN_TIME;
    static const char* const UNIFORM_NAME_COS_TIME;
    static const char* const UNIFORM_NAME_RANDOM01;
    static const char* const UNIFORM_NAME_SAMPLER0;
    static const char* const UNIFORM_NAME_SAMPLER1;
    static const char* const UNIFORM_NAME_SAMPLER2;
    static const char* const UNIFORM_NAME_SAMPLER3;
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE;

    // Predefined attribute names, by the locations above.
    static const char* const ATTRIBUTE_NAME_POSITION;
    static const char* const ATTRIBUTE_NAME_COLOR;
    static const char* const ATTRIBUTE_NAME_TEX_COORD;
    static const char* const ATTRIBUTE_NAME_NORMAL;

    /** The two lines in front of a vertex or a fragment source, and the uniform block after
     *  them (ending "//E2D INCLUDES END" and an empty line). */
    static const char* const VERTEX_PRECISION_LINE;
    static const char* const FRAGMENT_PRECISION_LINE;
    static const char* const UNIFORM_BLOCK;

    /** Flags set by `updateUniforms`: which built-ins the program uses. */
    struct Flags
    {
        bool usesTime = false;
        bool usesMVP = false;
        bool usesMV = false;
        bool usesP = false;
        bool usesRandom = false;
    };

    GLProgram();
    ~GLProgram() override;

    /** Creates the program and compiles and attaches each given shader (a null source is left
     *  out). False, with the compiler's log in one line, when a given shader does not compile. */
    bool initWithByteArrays(const char* vertexSource, const char* fragmentSource);
    void bindAttribLocation(const std::string& name, GLuint index);
    /** Binds the predefined attributes, links, records the active attributes and user uniforms
     *  and deletes the shader objects. False, with GL's log in one line, when linking fails. */
    bool link();
    /** Finds the built-in uniforms, sets the flags, makes the program current and points the
     *  samplers E2D_Texture0-3 at units 0-3. */
    void updateUniforms();
    /** Makes the program current through the state cache. */
    void use();

    GLuint getProgram() const { return _program; }
    /** Asked from GL each time. */
    GLint getUniformLocation(const std::string& name) const;
    /** The location of built-in uniform `index` (UNIFORM_*), −1 when the program lacks it. */
    GLint getBuiltInUniformLocation(int index) const;
    const Flags& getFlags() const { return _flags; }

    /** The recorded user uniform (names not beginning "E2D_") or null. */
    Uniform* getUniform(const std::string& name);
    /** The recorded active attribute or null. */
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const
    {
        return _vertexAttribs;
    }

    // Uniform setters: each writes through the value cache and calls GL only on a change.
    // Location −1 (a name the program lacks) does nothing.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    /** `numberOfVec4` vec4 values from `floats`. */
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfVec4);
    /** `numberOfMatrices` column-major 4×4 matrices from `matrices`. */
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices,
                                         unsigned int numberOfMatrices);

    /** Projection, model-view (the director's top), their product, time and random vectors, as
     *  the flags ask. */
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    /** "<GLProgram = 0012ABCD | Program = 3, VertexShader = 0, FragmentShader = 0>" */
    virtual std::string getDescription() const;

private:
    bool compileShader(GLuint* shader, GLenum type, const char* source);
    /** True when the bytes differ from the location's cached ones (the cache then holds them);
     *  false for location < 0 or the same bytes. */
    bool updateUniformCache(GLint location, const void* data, std::size_t bytes);
    void clearUniformCache();
    void recordAttributes();
    void recordUniforms();

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX];
    UniformCacheEntry* _hashForUniforms = nullptr;
    Flags _flags;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
};

} // namespace e2d
