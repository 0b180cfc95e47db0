#pragma once

#include <string>

#include "foundation/base/Ref.h"
#include "foundation/base/Value.h"

namespace e2d {

/**
 * The registry of build facts and GPU capabilities. Typed queries answer the renderer and the
 * texture code; keyed values (the build keys from the start, the "gl." keys once a GL context
 * has been looked at) feed the director's settings and the console's report.
 */
class Configuration : public Ref
{
public:
    /** The extensions the engine looks for, as read from one extension text. */
    struct GLExtensionSupport
    {
        bool etc1 = false;
        bool s3tc = false;
        bool atitc = false;
        bool pvrtc = false;
        bool bgra8888 = false;
        bool discardFramebuffer = false;
        /** Any vendor's vertex-array-object extension. */
        bool vertexArrayObject = false;
    };

    /** Plain substring search of each extension name in the text. */
    static GLExtensionSupport parseGLExtensions(const std::string& extensions);

    /** The registry, made on first use with only the build keys. */
    static Configuration* getInstance();
    static void destroyInstance();

    virtual ~Configuration();

    /** Stores the four build keys. */
    bool init();

    /** Reads the strings, limits and extensions of the current thread's GL context into the
     *  registry, overwriting what an earlier call stored. Leaves no GL error behind of its own. */
    void gatherGPUInfo();

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }

    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    /** Always false here: ETC1 images are decoded in software whatever the GPU takes. */
    bool supportsETC() const { return false; }
    /** Always false, whatever the driver lists (the info keys still record it): textures have
     *  no row for S3TC or ATC data, so DDS and KTX images are always decoded in software. */
    bool supportsS3TC() const { return false; }
    bool supportsATITC() const { return false; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }

    /** Whether the extension text read by the last gatherGPUInfo contains the name. */
    bool checkForGLExtension(const std::string& searchName) const;

    /** The stored value, or `defaultValue` itself when the key is absent: use the result within
     *  the full expression, while the default still lives. */
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;

    /** The whole registry as a value description, one key a line. */
    std::string getInfo() const;

protected:
    Configuration() = default;

private:
    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    /** Our own copy: GL's pointer is only good while its context lives. */
    std::string _glExtensions;
    ValueMap _valueDict;

    static Configuration* s_sharedConfiguration;
};

} // namespace e2d
