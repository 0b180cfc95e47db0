#pragma once

#include <cstdint>
#include <string>

#include "foundation/base/Value.h"
#include "foundation/math/BlendFunc.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vec2.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace e2d {

class Image;
class Texture2D;

/**
 * An emitter: emits particles at a steady rate for a set duration, moves each one every frame in
 * one of two modes (gravity: launched with a speed and pulled by gravity and by radial and
 * tangential accelerations; radius: circling the emitter on a growing or shrinking radius), fades
 * its colour, size and spin over its life and hands every live particle to the drawing subclass.
 *
 * Emitters are read from particle lists: property lists whose root dictionary holds the keys
 * `initWithDictionary` documents, the texture named by file or embedded as base64 of a zlib or
 * gzip stream of an image file. A list that cannot be read, names an unknown emitter type or
 * carries an embedded texture that does not decode is refused (null from the create functions);
 * a list whose texture is found neither way draws its particles in their plain colours.
 *
 * The particle array is allocated once per capacity and kept packed: a dying particle is replaced
 * by the last live one, so emission and death never allocate. Frame thread only.
 */
class ParticleSystem : public Node, public TextureProtocol
{
public:
    enum class Mode
    {
        /** Launched with a speed, pulled by gravity and by radial and tangential accelerations. */
        GRAVITY = 0,
        /** Circling the emitter on a radius that changes over the particle's life. */
        RADIUS = 1,
    };

    enum class PositionType
    {
        /** Particles stay where they were born in the world when the emitter moves. */
        FREE = 0,
        /** Particles follow the emitter's own moves, not its parent's. */
        RELATIVE = 1,
        /** Particles move with the emitter's whole transform. */
        GROUPED = 2,
    };

    /** Duration of an emitter that never stops. */
    static constexpr float DURATION_INFINITY = -1.0f;
    /** End size that keeps every particle at its start size. */
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    /** End radius that keeps every particle on its start radius. */
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    /** The largest particle count a list or a caller may ask for. */
    static constexpr int MAX_TOTAL_PARTICLES = 100000;

    /** One particle; the mode fields of the other mode stay unused. */
    struct Particle
    {
        Vec2 pos;
        Vec2 startPos;
        Color4F color;
        Color4F deltaColor;
        float size;
        float deltaSize;
        float rotation;
        float deltaRotation;
        float timeToLive;

        struct
        {
            Vec2 dir;
            float radialAccel;
            float tangentialAccel;
        } modeA;

        struct
        {
            float angle;
            float degreesPerSecond;
            float radius;
            float deltaRadius;
        } modeB;
    };

    ~ParticleSystem() override;

    /** `initWithTotalParticles(150)`. */
    bool init() override;
    /** Reads the particle list found for the name; its textures are looked up beside it. False
     *  (one log line) when no dictionary can be read from it. */
    virtual bool initWithFile(const std::string& plistFile);
    /**
     * Reads an emitter from the list's keys; `dirname` is where texture names are looked up
     * (empty: through the search paths). Keys read as the kind asked for whatever kind they hold,
     * a missing key as 0. A non-empty "configName" reads "blendFuncSource", "maxRadius",
     * "minRadius" and "rotatePerSecond" as integers. Only the emitter mode's own keys are read.
     * False for a "maxParticles" outside 0..MAX_TOTAL_PARTICLES, an "emitterType" other than 0
     * and 1, or an embedded texture that does not inflate or decode. A blend factor that OpenGL ES
     * 2.0 does not know gives the default blend (logged).
     */
    virtual bool initWithDictionary(ValueMap& dictionary, const std::string& dirname);
    /** An active emitter of `numberOfParticles` zeroed slots, free positions, gravity mode. False
     *  (logged) for a count outside 0..MAX_TOTAL_PARTICLES or when the slots cannot be had. */
    virtual bool initWithTotalParticles(int numberOfParticles);

    /** The image of a list's "textureImageData": base64 of a zlib or gzip stream (at most
     *  16 MiB unpacked) of an image file. Null (logged) when a step fails. Makes no GL call. */
    static Image* decodeTextureImageData(const std::string& base64Text);

    /** Emits one particle into the next free slot; false when the system is full. */
    bool addParticle();
    /** Gives the particle its start values, drawing one random number per varied value. */
    void initParticle(Particle* particle);
    /** Active again from the start; every live particle dies at the next update. */
    void resetSystem();
    /** The particle count reached the total (or the slots). */
    bool isFull() const
    {
        return _particleCount >= _totalParticles || _particleCount >= _allocatedParticles;
    }

    /** Writes the particle's vertices; nothing here (the drawing subclass does it). */
    virtual void updateQuadWithParticle(Particle* particle, const Vec2& newPosition);
    /** Runs after every visible update; nothing here. */
    virtual void postStep();
    /** `update(0)`: rewrites every live particle without moving time. */
    virtual void updateWithNoTime();

    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    /** With true the system leaves its parent once it has stopped and its last particle died. */
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    // Gravity mode (the values of the other mode are kept and unused).
    virtual const Vec2& getGravity() const { return _modeA.gravity; }
    virtual void setGravity(const Vec2& gravity) { _modeA.gravity = gravity; }
    virtual float getSpeed() const { return _modeA.speed; }
    virtual void setSpeed(float speed) { _modeA.speed = speed; }
    virtual float getSpeedVar() const { return _modeA.speedVar; }
    virtual void setSpeedVar(float speed) { _modeA.speedVar = speed; }
    virtual float getTangentialAccel() const { return _modeA.tangentialAccel; }
    virtual void setTangentialAccel(float t) { _modeA.tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _modeA.tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _modeA.tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _modeA.radialAccel; }
    virtual void setRadialAccel(float t) { _modeA.radialAccel = t; }
    virtual float getRadialAccelVar() const { return _modeA.radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _modeA.radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _modeA.rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _modeA.rotationIsDir = t; }

    // Radius mode.
    virtual float getStartRadius() const { return _modeB.startRadius; }
    virtual void setStartRadius(float startRadius) { _modeB.startRadius = startRadius; }
    virtual float getStartRadiusVar() const { return _modeB.startRadiusVar; }
    virtual void setStartRadiusVar(float v) { _modeB.startRadiusVar = v; }
    virtual float getEndRadius() const { return _modeB.endRadius; }
    virtual void setEndRadius(float endRadius) { _modeB.endRadius = endRadius; }
    virtual float getEndRadiusVar() const { return _modeB.endRadiusVar; }
    virtual void setEndRadiusVar(float v) { _modeB.endRadiusVar = v; }
    /** Degrees per second. */
    virtual float getRotatePerSecond() const { return _modeB.rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _modeB.rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _modeB.rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _modeB.rotatePerSecondVar = degrees; }

    virtual bool isActive() const { return _isActive; }
    /** The blend is {GL_SRC_ALPHA, GL_ONE}. */
    virtual bool isBlendAdditive() const;
    /** Additive, or back to the blend that suits the texture. */
    virtual void setBlendAdditive(bool value);
    /** The system draws alone: there are no particle batches. */
    virtual Node* getBatchNode() const { return nullptr; }

    virtual int getTotalParticles() const { return _totalParticles; }
    /** Stores the total; the drawing subclass also makes room for it. */
    virtual void setTotalParticles(int totalParticles);

    // The emitter's own values.
    int getParticleCount() const { return _particleCount; }
    /** Live particles the last update wrote: the quads to draw. */
    int getParticleIndex() const { return _particleIdx; }
    int getAllocatedParticles() const { return _allocatedParticles; }
    /** The live particles, packed in the first getParticleCount() slots. */
    const Particle* getParticles() const { return _particles; }
    float getElapsed() const { return _elapsed; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& pos) { _posVar = pos; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float startSize) { _startSize = startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float endSize) { _endSize = endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float pinVar) { _startSpinVar = pinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float endSpin) { _endSpin = endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float endSpinVar) { _endSpinVar = endSpinVar; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    /** 1, or −1 for lists made with y growing downwards. */
    int getYCoordFlipped() const { return _yCoordFlipped; }
    const std::string& getConfigName() const { return _configName; }
    /** The full path of the list the system was read from. */
    const std::string& getPlistFile() const { return _plistFile; }

    void setOpacityModifyRGB(bool opacityModifyRGB) override
    {
        _opacityModifyRGB = opacityModifyRGB;
    }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // TextureProtocol
    Texture2D* getTexture() const override { return _texture; }
    /** Null means the white default texture, so the particles show their plain colour. */
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    /** Updated by the scheduler after the priority-0 updates while the system is running. */
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    std::string getDescription() const override;

protected:
    ParticleSystem();

    /** Only with a texture: premultiplied textures with the default blend modify RGB by opacity;
     *  other textures turn the default blend into the straight-alpha one. */
    virtual void updateBlendFunc();

    /** Frees the slots and makes `count` zeroed ones; false when they cannot be had. */
    bool allocateParticles(int count);
    /** Whether `count` lies in 0..MAX_TOTAL_PARTICLES; logs the refusal of `what` otherwise. */
    static bool isTotalParticlesAllowed(long long count, const char* what);

    bool _isAutoRemoveOnFinish;
    std::string _plistFile;
    float _elapsed;

    struct
    {
        Vec2 gravity;
        float speed;
        float speedVar;
        float tangentialAccel;
        float tangentialAccelVar;
        float radialAccel;
        float radialAccelVar;
        bool rotationIsDir;
    } _modeA;

    struct
    {
        float startRadius;
        float startRadiusVar;
        float endRadius;
        float endRadiusVar;
        float rotatePerSecond;
        float rotatePerSecondVar;
    } _modeB;

    Particle* _particles;
    std::string _configName;
    float _emitCounter;
    int _particleIdx;
    int _allocatedParticles;
    bool _isActive;
    int _particleCount;
    float _duration;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life;
    float _lifeVar;
    float _angle;
    float _angleVar;
    Mode _emitterMode;
    float _startSize;
    float _startSizeVar;
    float _endSize;
    float _endSizeVar;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin;
    float _startSpinVar;
    float _endSpin;
    float _endSpinVar;
    float _emissionRate;
    int _totalParticles;
    Texture2D* _texture;
    BlendFunc _blendFunc;
    bool _opacityModifyRGB;
    int _yCoordFlipped;
    PositionType _positionType;

private:
    /** The texture steps of a list: by name beside the list, else embedded; false when the
     *  embedded texture fails. */
    bool loadTexture(const ValueMap& dictionary, const std::string& dirname);

    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;
};

} // namespace e2d
