/*
 * Compiles and links one GL program and keeps its locations and its last uniform values.
 * initWithByteArrays compiles each given source behind a precision line and the engine's uniform
 * block, then attaches the shaders; link binds the predefined attribute slots, links, records the
 * active attributes and user uniforms, and deletes the shaders either way. updateUniforms looks up
 * the built-in uniform locations, sets flags for the ones the program uses, and points each
 * sampler at its texture unit. Every uniform setter goes through a byte cache keyed by location,
 * so GL is called only when a value changes.
 */
#include "renderer/GLProgram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <uthash.h>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "renderer/RenderDirector.h"
#include "renderer/GLStateCache.h"

namespace e2d {

/** The last bytes written to one uniform location. */
struct UniformCacheEntry
{
    // The key of the uthash table, giving one entry per location.
    GLint location;
    // The byte count of the last write; a write of another length replaces the buffer.
    std::size_t size;
    // A malloc'd copy, freed by clearUniformCache or when the length changes.
    unsigned char* bytes;
    // uthash's link, which makes this struct an entry of _hashForUniforms.
    UT_hash_handle hh;
};

const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP =
    "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST =
    "ShaderPositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR =
    "ShaderPositionLengthTextureColor";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* const GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* const GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";

const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "E2D_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "E2D_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "E2D_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_TIME = "E2D_Time";
const char* const GLProgram::UNIFORM_NAME_SIN_TIME = "E2D_SinTime";
const char* const GLProgram::UNIFORM_NAME_COS_TIME = "E2D_CosTime";
const char* const GLProgram::UNIFORM_NAME_RANDOM01 = "E2D_Random01";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "E2D_Texture0";
const char* const GLProgram::UNIFORM_NAME_SAMPLER1 = "E2D_Texture1";
const char* const GLProgram::UNIFORM_NAME_SAMPLER2 = "E2D_Texture2";
const char* const GLProgram::UNIFORM_NAME_SAMPLER3 = "E2D_Texture3";
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "E2D_alpha_value";

const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";

const char* const GLProgram::VERTEX_PRECISION_LINE = "precision highp float;\n";
const char* const GLProgram::FRAGMENT_PRECISION_LINE = "precision mediump float;\n";
// Prepended to every shader source between the precision line and the caller's source, so shaders
// use these names without declaring them and must not declare them again.
const char* const GLProgram::UNIFORM_BLOCK = "uniform mat4 E2D_PMatrix;\n"
                                             "uniform mat4 E2D_MVMatrix;\n"
                                             "uniform mat4 E2D_MVPMatrix;\n"
                                             "uniform vec4 E2D_Time;\n"
                                             "uniform vec4 E2D_SinTime;\n"
                                             "uniform vec4 E2D_CosTime;\n"
                                             "uniform vec4 E2D_Random01;\n"
                                             "uniform sampler2D E2D_Texture0;\n"
                                             "uniform sampler2D E2D_Texture1;\n"
                                             "uniform sampler2D E2D_Texture2;\n"
                                             "uniform sampler2D E2D_Texture3;\n"
                                             "//E2D INCLUDES END\n"
                                             "\n";

namespace {

// Indexed by the UNIFORM_* constants, so the order must match theirs; updateUniforms looks the
// names up in this order.
const char* const kBuiltInUniformNames[GLProgram::UNIFORM_MAX] = {
    GLProgram::UNIFORM_NAME_P_MATRIX,  GLProgram::UNIFORM_NAME_MV_MATRIX,
    GLProgram::UNIFORM_NAME_MVP_MATRIX, GLProgram::UNIFORM_NAME_TIME,
    GLProgram::UNIFORM_NAME_SIN_TIME,  GLProgram::UNIFORM_NAME_COS_TIME,
    GLProgram::UNIFORM_NAME_RANDOM01,  GLProgram::UNIFORM_NAME_SAMPLER0,
    GLProgram::UNIFORM_NAME_SAMPLER1,  GLProgram::UNIFORM_NAME_SAMPLER2,
    GLProgram::UNIFORM_NAME_SAMPLER3,
};

// Entry i is bound to attribute slot i at link, so the order must match the VERTEX_ATTRIB_*
// constants.
const char* const kPredefinedAttributeNames[GLProgram::VERTEX_ATTRIB_MAX] = {
    GLProgram::ATTRIBUTE_NAME_POSITION,
    GLProgram::ATTRIBUTE_NAME_COLOR,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD,
    GLProgram::ATTRIBUTE_NAME_NORMAL,
};

// Uniforms starting with this are engine built-ins and are left out of the user uniform table.
constexpr const char* kEnginePrefix = "E2D_";

/** A GL info log as one line: line breaks become "; ", trailing ones are dropped. */
std::string oneLine(std::string text)
{
    // Trailing newlines, carriage returns, spaces and NULs are trimmed, so "0:3: error\n\n"
    // becomes "0:3: error"; a log that is all blank gives the placeholder.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '\0'))
        text.pop_back();
    if (text.empty())
        return "(GL gave no log)";
    std::string out;
    out.reserve(text.size());
    // Inner newlines become "; " and carriage returns are dropped, so "a\r\nb" becomes "a; b".
    for (char c : text)
    {
        if (c == '\n')
            out += "; ";
        else if (c != '\r')
            out += c;
    }
    return out;
}

std::string shaderInfoLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return oneLine({});
    // The buffer is one byte longer than GL's length and starts zeroed, so it stays terminated
    // whatever GL writes.
    std::vector<GLchar> text(static_cast<std::size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return oneLine(text.data());
}

std::string programInfoLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return oneLine({});
    std::vector<GLchar> text(static_cast<std::size_t>(length) + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    return oneLine(text.data());
}

} // namespace

GLProgram::GLProgram()
{
    // Locations stay 0 until updateUniforms reads the real ones.
    for (GLint& location : _builtInUniforms)
        location = 0;
}

GLProgram::~GLProgram()
{
    // link normally deletes the shaders already; these deletes cover a program that was never
    // linked.
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program)
        GLStateCache::deleteProgram(_program);
    clearUniformCache();
}

bool GLProgram::initWithByteArrays(const char* vertexSource, const char* fragmentSource)
{
    // The program object is created before compiling, so after a failed compile it, and any shader
    // made so far, are still held and are deleted by the destructor.
    _program = glCreateProgram();
    _vertShader = _fragShader = 0;

    // A null source is skipped and gives a program without that stage, while a source that fails
    // to compile stops here with false.
    if (vertexSource && !compileShader(&_vertShader, GL_VERTEX_SHADER, vertexSource))
        return false;
    if (fragmentSource && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fragmentSource))
        return false;

    if (_vertShader)
        glAttachShader(_program, _vertShader);
    if (_fragShader)
        glAttachShader(_program, _fragShader);

    // Cached values belong to the previous link's locations, so they are dropped before this
    // program is linked.
    clearUniformCache();
    return true;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source)
{
    if (!source)
        return false;
    // The three strings compile as one text: the stage's precision line, the built-in uniform
    // block, then the caller's source. Error line numbers therefore include the lines added before
    // the caller's source.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? VERTEX_PRECISION_LINE : FRAGMENT_PRECISION_LINE,
        UNIFORM_BLOCK,
        source,
    };
    *shader = glCreateShader(type);
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    // After a failure the shader object stays in *shader, for link or the destructor to delete.
    if (status == GL_TRUE)
        return true;
    log("GLProgram: the %s shader does not compile: %s",
        type == GL_VERTEX_SHADER ? "vertex" : "fragment", shaderInfoLog(*shader).c_str());
    return false;
}

void GLProgram::bindAttribLocation(const std::string& name, GLuint index)
{
    // Takes effect only at the next link, which also binds the predefined attribute names to their
    // fixed slots.
    glBindAttribLocation(_program, index, name.c_str());
}

bool GLProgram::link()
{
    // Binding before linking gives position, color, texCoord and normal the slots named by the
    // VERTEX_ATTRIB_* constants, whatever order the shader declares them in.
    for (GLuint i = 0; i < VERTEX_ATTRIB_MAX; ++i)
        glBindAttribLocation(_program, i, kPredefinedAttributeNames[i]);

    glLinkProgram(_program);

    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    const bool linked = status == GL_TRUE;
    if (linked)
    {
        // Active attributes and uniforms can be queried only once the program has linked.
        recordAttributes();
        recordUniforms();
    }
    else
    {
        // A failed link leaves no names from an earlier link behind.
        _vertexAttribs.clear();
        _userUniforms.clear();
        log("GLProgram: program %u does not link: %s", _program, programInfoLog(_program).c_str());
    }

    // The shaders are deleted whatever the outcome; GL frees shaders that are still attached only
    // when the program itself is deleted.
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    return linked;
}

void GLProgram::recordAttributes()
{
    _vertexAttribs.clear();
    GLint count = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &count);
    if (count <= 0)
        return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength <= 0)
        return;

    // maxLength counts the terminator; the extra byte and the clamp below keep each name
    // terminated inside the buffer.
    std::vector<GLchar> name(static_cast<std::size_t>(maxLength) + 1);
    for (GLint i = 0; i < count; ++i)
    {
        VertexAttrib attribute;
        GLsizei length = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), maxLength, &length, &attribute.size,
                          &attribute.type, name.data());
        name[static_cast<std::size_t>(length < maxLength ? length : maxLength)] = '\0';
        attribute.name = name.data();
        // The slot comes from glGetAttribLocation, not the loop index, because active-attribute
        // indices are not attribute slots.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::recordUniforms()
{
    _userUniforms.clear();
    GLint count = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    if (count <= 0)
        return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength <= 0)
        return;

    std::vector<GLchar> buffer(static_cast<std::size_t>(maxLength) + 1);
    for (GLint i = 0; i < count; ++i)
    {
        Uniform uniform;
        GLsizei length = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxLength, &length, &uniform.size,
                           &uniform.type, buffer.data());
        buffer[static_cast<std::size_t>(length < maxLength ? length : maxLength)] = '\0';
        std::string name = buffer.data();
        // Engine built-ins such as E2D_MVPMatrix are skipped here; updateUniforms handles them.
        if (name.compare(0, std::strlen(kEnginePrefix), kEnginePrefix) == 0)
            continue;
        // GL reports an array as "name[0]"; it is recorded under its bare name.
        if (uniform.size > 1 && maxLength > 3)
        {
            // rfind takes the last bracket, so "u_lights[0]" becomes "u_lights", and the location
            // looked up for the bare name is that of element 0.
            const std::string::size_type bracket = name.rfind('[');
            if (bracket != std::string::npos)
                name.erase(bracket);
        }
        uniform.name = name;
        uniform.location = glGetUniformLocation(_program, name.c_str());
        _userUniforms[name] = uniform;
    }
}

void GLProgram::updateUniforms()
{
    // GL returns -1 for a built-in the program does not use, which turns its flag off below.
    for (int i = 0; i < UNIFORM_MAX; ++i)
        _builtInUniforms[i] = glGetUniformLocation(_program, kBuiltInUniformNames[i]);

    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    // Any one of the three time uniforms turns on the time block, which then sets all three.
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // glUniform1i writes to the program in use, so this program must be in use before the sampler
    // writes below.
    use();

    // Sampler N reads texture unit N, so E2D_Texture2 uses unit 2. The writes go through the
    // cache, so running updateUniforms again writes nothing new.
    for (int unit = 0; unit < 4; ++unit)
    {
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1)
            setUniformLocationWith1i(location, unit);
    }
}

void GLProgram::use()
{
    GLStateCache::useProgram(_program);
}

GLint GLProgram::getUniformLocation(const std::string& name) const
{
    // Asks GL on every call; unlike getUniform, this also finds built-ins and single array
    // elements.
    return glGetUniformLocation(_program, name.c_str());
}

GLint GLProgram::getBuiltInUniformLocation(int index) const
{
    // An index outside 0 to UNIFORM_MAX−1 gives -1, the same as an unused built-in.
    return index >= 0 && index < UNIFORM_MAX ? _builtInUniforms[index] : -1;
}

Uniform* GLProgram::getUniform(const std::string& name)
{
    const auto it = _userUniforms.find(name);
    // Pointers into the map stay valid until the next link clears it.
    return it == _userUniforms.end() ? nullptr : &it->second;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name)
{
    const auto it = _vertexAttribs.find(name);
    return it == _vertexAttribs.end() ? nullptr : &it->second;
}

bool GLProgram::updateUniformCache(GLint location, const void* data, std::size_t bytes)
{
    // A negative location never reaches GL: the setter gets false and skips its call.
    if (location < 0)
        return false;

    UniformCacheEntry* entry = nullptr;
    HASH_FIND_INT(_hashForUniforms, &location, entry);
    if (entry)
    {
        // Same length and same bytes mean GL already holds this value, so the call is skipped.
        if (entry->size == bytes && std::memcmp(entry->bytes, data, bytes) == 0)
            return false;
        // A write of another size replaces the entry's bytes rather than overrunning them.
        if (entry->size != bytes)
        {
            // malloc(0) may return null, so an empty write still gets one byte.
            unsigned char* resized = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
            if (!resized)
                return true;
            std::free(entry->bytes);
            entry->bytes = resized;
            entry->size = bytes;
        }
        std::memcpy(entry->bytes, data, bytes);
        return true;
    }

    // The first write to a location makes a new entry holding a copy of the bytes.
    entry = static_cast<UniformCacheEntry*>(std::calloc(1, sizeof(UniformCacheEntry)));
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
    if (!entry || !copy)
    {
        // Without an entry the write still reaches GL; it is only not remembered.
        std::free(entry);
        std::free(copy);
        return true;
    }
    std::memcpy(copy, data, bytes);
    entry->location = location;
    entry->size = bytes;
    entry->bytes = copy;
    // The table is keyed on the int value of the location field.
    HASH_ADD_INT(_hashForUniforms, location, entry);
    return true;
}

void GLProgram::clearUniformCache()
{
    UniformCacheEntry* entry = nullptr;
    UniformCacheEntry* next = nullptr;
    // HASH_ITER keeps the next entry aside, so the current one can be deleted inside the loop.
    HASH_ITER(hh, _hashForUniforms, entry, next)
    {
        HASH_DEL(_hashForUniforms, entry);
        std::free(entry->bytes);
        std::free(entry);
    }
    _hashForUniforms = nullptr;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    // Each setter packs its values into one byte block for the cache and calls GL only when the
    // cache reports a change: setting 3 twice at one location calls glUniform1i once.
    if (updateUniformCache(location, &i1, sizeof i1))
        glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformCache(location, &f1, sizeof f1))
        glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    const GLfloat values[] = {f1, f2};
    if (updateUniformCache(location, values, sizeof values))
        glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3)
{
    const GLfloat values[] = {f1, f2, f3};
    if (updateUniformCache(location, values, sizeof values))
        glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3,
                                         GLfloat f4)
{
    const GLfloat values[] = {f1, f2, f3, f4};
    if (updateUniformCache(location, values, sizeof values))
        glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfVec4)
{
    if (!floats)
        return;
    // The cache compares 16 bytes per vec4, so two vec4s compare 32 bytes.
    if (updateUniformCache(location, floats, sizeof(GLfloat) * 4 * numberOfVec4))
        glUniform4fv(location, static_cast<GLsizei>(numberOfVec4), floats);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices,
                                                unsigned int numberOfMatrices)
{
    if (!matrices)
        return;
    // The cache compares 64 bytes per matrix. The matrices are passed untransposed, since OpenGL
    // ES 2.0 accepts only GL_FALSE for transpose.
    if (updateUniformCache(location, matrices, sizeof(GLfloat) * 16 * numberOfMatrices))
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrices);
}

void GLProgram::setUniformsForBuiltins()
{
    const RenderDirector* director = RenderDirector::peekInstance();
    // The model-view comes from the director's stack, or is the identity when there is no
    // director.
    setUniformsForBuiltins(director ? director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW)
                                    : Mat4::IDENTITY);
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView)
{
    // Without a director there are no stacks or frames to read: identity and time 0.
    const RenderDirector* director = RenderDirector::peekInstance();
    const Mat4 projection =
        director ? director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) : Mat4::IDENTITY;

    if (_flags.usesP)
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    if (_flags.usesMV)
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    if (_flags.usesMVP)
    {
        Mat4 modelViewProjection;
        // The product is projection × model-view, in that order, so the model-view moves a vertex
        // first.
        Mat4::multiply(projection, modelView, &modelViewProjection);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX],
                                        modelViewProjection.m, 1);
    }
    if (_flags.usesTime)
    {
        // Time is frames × interval, not wall-clock time: 120 frames at 1/60 s give 2 s, so
        // E2D_Time = (0.2, 2, 4, 8) and E2D_SinTime = (0.25, 0.5, 1, sin 2).
        const double seconds =
            director ? director->getTotalFrames() * director->getAnimationInterval() : 0.0;
        const float time = static_cast<float>(seconds);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2.0f,
                                 time * 4.0f);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time * 0.125f, time * 0.25f,
                                 time * 0.5f, std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time * 0.125f, time * 0.25f,
                                 time * 0.5f, std::cos(time));
    }
    if (_flags.usesRandom)
    {
        // rand() ranges over 0 to RAND_MAX, so each value falls between 0 and 1 inclusive.
        const float scale = 1.0f / static_cast<float>(RAND_MAX);
        // Separate statements: the calls happen first to last.
        const float r0 = static_cast<float>(std::rand()) * scale;
        const float r1 = static_cast<float>(std::rand()) * scale;
        const float r2 = static_cast<float>(std::rand()) * scale;
        const float r3 = static_cast<float>(std::rand()) * scale;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], r0, r1, r2, r3);
    }
}

std::string GLProgram::getDescription() const
{
    // %08zX prints the object's address in hex, padded to at least 8 digits.
    return StringUtils::format(
        "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
        reinterpret_cast<std::size_t>(this), static_cast<int>(_program),
        static_cast<int>(_vertShader), static_cast<int>(_fragShader));
}

} // namespace e2d
