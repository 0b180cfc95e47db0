#pragma once

#include <string>
#include <unordered_map>

#include "foundation/base/Ref.h"

namespace e2d {

class GLProgram;

/**
 * The registry of shader programs by key. The first `getInstance` builds the 18 built-in
 * programs (keys GLProgram::SHADER_NAME_* and SHADER_3D_*); the director's purge destroys it.
 * A built-in whose shaders fail is still registered (callers never expect null) and the reason
 * is logged with its key.
 */
class GLProgramCache : public Ref
{
public:
    /** The built-in program types, in build order. */
    enum Type
    {
        kTypePositionTextureColor = 0,
        kTypePositionTextureColorNoMVP,
        kTypePositionTextureColorAlphaTest,
        kTypePositionTextureColorAlphaTestNoMV,
        kTypePositionColor,
        kTypePositionColorNoMVP,
        kTypePositionTexture,
        kTypePositionTextureUColor,
        kTypePositionTextureA8Color,
        kTypePositionUColor,
        kTypePositionLengthTextureColor,
        kTypeLabelDistanceFieldNormal,
        kTypeLabelDistanceFieldGlow,
        kTypeLabelNormal,
        kTypeLabelOutline,
        kType3DPosition,
        kType3DPositionTexture,
        kType3DSkinPositionTexture,
        kTypeMax,
    };

    /** The cache, built with every built-in program on first call. */
    static GLProgramCache* getInstance();
    /** The cache if it exists, without building it. */
    static GLProgramCache* peekInstance();
    /** Releases the cache (and its references to the programs) and forgets it. */
    static void destroyInstance();

    ~GLProgramCache() override;

    /** The program under `key`, or null. No reference is taken for the caller. */
    GLProgram* getGLProgram(const std::string& key) const;
    /** The key of built-in type `type`, or null for a type out of range. */
    static const char* getKeyForType(int type);

    void loadDefaultGLPrograms();
    /** Initialises, links and updates `program` as built-in type `type`; nothing for a type of
     *  kTypeMax or above. False when it does not compile or link (logged with its key). */
    bool loadDefaultGLProgram(GLProgram* program, int type);

private:
    GLProgramCache() = default;

    std::unordered_map<std::string, GLProgram*> _programs;
};

} // namespace e2d
