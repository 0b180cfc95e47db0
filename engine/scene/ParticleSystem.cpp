/*
 * Builds a particle emitter node from a property list, owns a fixed pool of particles, and on each
 * scheduled update emits new particles and advances the live ones. One of the init methods must
 * run first: initWithFile reads the list, initWithDictionary resets the emitter through
 * initWithTotalParticles, which allocates the pool, and then reads every setting and loads the
 * texture. The first _particleCount slots of _particles always hold the live particles, kept
 * packed as dead ones are removed. _emitCounter carries leftover time between frames to pace
 * emission. The texture and _blendFunc decide together, through updateBlendFunc, whether colours
 * are premultiplied by opacity.
 */
#include "scene/ParticleSystem.h"

#include "platform/linux/GL.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <xxhash.h>

#include "foundation/base/Base64.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "scene/SceneDirector.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/ZipUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"

namespace e2d {

// Each variance is spread by R = 2 × rand() × 2^−31 − 1, which is uniform in [−1, 1) only when
// rand() covers 0 .. 2^31 − 1 as glibc's does: another C library must not skew it silently.
static_assert(RAND_MAX == 2147483647, "the particle spread assumes rand() up to 2^31 - 1");

namespace {

// Pi over 180; turns the list's degree angles and spin rates into the radians that cos, sin and
// the radius-mode angle use.
constexpr float kDegreesToRadians = 0.017453292f;
// 180 over pi; used only to turn a gravity particle's heading back into degrees when rotationIsDir
// is set.
constexpr float kRadiansToDegrees = 57.29578f;
// An embedded texture unpacks to at most this; the image decoder's own limits apply after.
constexpr ssize_t kMaxEmbeddedTextureBytes = 16 * 1024 * 1024;

// Scales rand() by 2^−31 into [0, 1), then maps that onto [−1, 1): rand() of 0 gives −1, and
// rand() of 2^30 gives 0. Every variance in initParticle is multiplied by this, so each value
// spreads evenly on both sides of its base.
float randomMinus1To1()
{
    return static_cast<float>(2.0 * (static_cast<double>(std::rand()) * (1.0 / 2147483648.0)) -
                              1.0);
}

// Keeps a colour channel in [0, 1], so a base of 0.9 with a random push of +0.3 is stored as 1
// rather than 1.2.
float clamp01(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}

// A missing key yields a reference to one shared, default-constructed Value, so the readers below
// never fail on an absent field. They get whatever an empty Value converts to instead. The static
// makes that reference outlive the call.
const Value& valueOf(const ValueMap& dictionary, const char* key)
{
    static const Value kNone;
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? kNone : found->second;
}

float floatOf(const ValueMap& dictionary, const char* key)
{
    return valueOf(dictionary, key).asFloat();
}

int intOf(const ValueMap& dictionary, const char* key)
{
    return valueOf(dictionary, key).asInt();
}

// Used where an absent key must be told apart from a present key whose value is zero. For example,
// yCoordFlipped falls back to 1 rather than to an empty Value's conversion.
bool has(const ValueMap& dictionary, const char* key)
{
    return dictionary.find(key) != dictionary.end();
}

/** Whether OpenGL ES 2.0 takes the value as a source (or destination) blend factor. */
bool isBlendFactor(unsigned int factor, bool source)
{
    // Lists the factors OpenGL ES 2.0 accepts. GL_SRC_ALPHA_SATURATE is valid only on the source
    // side, so it is accepted only when source is true.
    switch (factor)
    {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA:
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_CONSTANT_COLOR:
    case GL_ONE_MINUS_CONSTANT_COLOR:
    case GL_CONSTANT_ALPHA:
    case GL_ONE_MINUS_CONSTANT_ALPHA:
        return true;
    case GL_SRC_ALPHA_SATURATE:
        return source;
    default:
        return false;
    }
}

/** A list's float turned into a blend factor's number; values no factor has (negative, not a
 *  number, beyond 32 bits) become one no factor has either. */
unsigned int factorFromFloat(float value)
{
    // The negated comparison catches NaN as well as negatives, since NaN >= 0 is false. 4294967296
    // is 2^32, the first value a 32-bit unsigned cast cannot hold. UINT_MAX is not among the
    // factors isBlendFactor accepts, so these inputs are refused there.
    if (!(value >= 0.0f) || value >= 4294967296.0f)
        return UINT_MAX;
    return static_cast<unsigned int>(value);
}

} // namespace

// Leaves the emitter with no pool and no texture. An init method must run before update, which
// indexes _particles.
ParticleSystem::ParticleSystem()
    : _isAutoRemoveOnFinish(false),
      _elapsed(0.0f),
      _modeA(),
      _modeB(),
      _particles(nullptr),
      _emitCounter(0.0f),
      _particleIdx(0),
      _allocatedParticles(0),
      _isActive(true),
      _particleCount(0),
      _duration(0.0f),
      _life(0.0f),
      _lifeVar(0.0f),
      _angle(0.0f),
      _angleVar(0.0f),
      _emitterMode(Mode::GRAVITY),
      _startSize(0.0f),
      _startSizeVar(0.0f),
      _endSize(0.0f),
      _endSizeVar(0.0f),
      _startSpin(0.0f),
      _startSpinVar(0.0f),
      _endSpin(0.0f),
      _endSpinVar(0.0f),
      _emissionRate(0.0f),
      _totalParticles(0),
      _texture(nullptr),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _opacityModifyRGB(false),
      _yCoordFlipped(1),
      _positionType(PositionType::FREE)
{
}

// The pool comes from calloc, so it is released with free. The texture reference is dropped here
// as well.
ParticleSystem::~ParticleSystem()
{
    std::free(_particles);
    _particles = nullptr;
    if (_texture)
        _texture->release();
}

// Gives a default emitter a pool of 150 particles.
bool ParticleSystem::init()
{
    return initWithTotalParticles(150);
}

// The resolved full path is kept in _plistFile for later log messages, but the texture directory
// comes from the name as the caller gave it. For example, "fx/fire.plist" gives the dirname "fx/".
// A name without a slash gives an empty dirname, so textures are then looked up by their own
// names.
bool ParticleSystem::initWithFile(const std::string& plistFile)
{
    _plistFile = FileUtils::getInstance()->fullPathForFilename(plistFile);
    ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(_plistFile);
    if (dictionary.empty())
    {
        log("ParticleSystem: no particle list can be read from \"%s\"", plistFile.c_str());
        return false;
    }
    // Textures are looked up beside the list, as the caller named it.
    const std::string::size_type slash = plistFile.rfind('/');
    const std::string dirname =
        slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dictionary, dirname);
}

// Takes a long long so that wider values are range-checked before any narrowing. A count of 0
// passes and yields an emitter with no pool.
bool ParticleSystem::isTotalParticlesAllowed(long long count, const char* what)
{
    if (count >= 0 && count <= MAX_TOTAL_PARTICLES)
        return true;
    log("ParticleSystem: %s of %lld particles refused: the count must lie in 0..%d", what, count,
        MAX_TOTAL_PARTICLES);
    return false;
}

// The old pool is freed and the count zeroed first, so a failed allocation leaves a null pool and
// 0 allocated slots rather than a dangling pointer. calloc zeroes every Particle. A count of 0
// succeeds with _particles left null.
bool ParticleSystem::allocateParticles(int count)
{
    std::free(_particles);
    _particles = nullptr;
    _allocatedParticles = 0;
    if (count > 0)
    {
        _particles =
            static_cast<Particle*>(std::calloc(static_cast<size_t>(count), sizeof(Particle)));
        if (!_particles)
        {
            log("ParticleSystem: no memory for %d particles", count);
            return false;
        }
    }
    _allocatedParticles = count;
    return true;
}

// A refused count returns before any field changes. Otherwise the live count and index restart at
// 0, and the blend, position type, emitter mode and auto-remove flag return to defaults;
// initWithDictionary then overrides the blend and mode.
bool ParticleSystem::initWithTotalParticles(int numberOfParticles)
{
    if (!isTotalParticlesAllowed(numberOfParticles, "an emitter"))
        return false;
    _totalParticles = numberOfParticles;
    _particleCount = 0;
    _particleIdx = 0;
    if (!allocateParticles(numberOfParticles))
        return false;
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    return true;
}

bool ParticleSystem::initWithDictionary(ValueMap& dictionary, const std::string& dirname)
{
    // The pool is sized first, so every field read below lands on an emitter that
    // initWithTotalParticles has just reset.
    const int maxParticles = intOf(dictionary, "maxParticles");
    if (!initWithTotalParticles(maxParticles))
        return false;

    _configName = valueOf(dictionary, "configName").asString();
    // A non-empty configName selects different conversions below. blendFuncSource then goes
    // through factorFromFloat, and maxRadius, minRadius and rotatePerSecond are read as integers
    // and cast to float.
    const bool integerKeys = !_configName.empty();

    _angle = floatOf(dictionary, "angle");
    _angleVar = floatOf(dictionary, "angleVariance");
    _duration = floatOf(dictionary, "duration");

    BlendFunc blend;
    blend.src = integerKeys ? factorFromFloat(floatOf(dictionary, "blendFuncSource"))
                            : static_cast<unsigned int>(intOf(dictionary, "blendFuncSource"));
    blend.dst = static_cast<unsigned int>(intOf(dictionary, "blendFuncDestination"));
    // The pair is taken only if both factors are valid for their side. Otherwise neither is used,
    // and premultiplied alpha is kept, so an invalid factor never reaches the renderer.
    if (isBlendFactor(blend.src, true) && isBlendFactor(blend.dst, false))
    {
        _blendFunc = blend;
    }
    else
    {
        log("ParticleSystem: blend factors %u and %u are not OpenGL ES 2.0 factors; the default "
            "blend is used",
            blend.src, blend.dst);
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }

    _startColor = Color4F(floatOf(dictionary, "startColorRed"),
                          floatOf(dictionary, "startColorGreen"),
                          floatOf(dictionary, "startColorBlue"),
                          floatOf(dictionary, "startColorAlpha"));
    _startColorVar = Color4F(floatOf(dictionary, "startColorVarianceRed"),
                             floatOf(dictionary, "startColorVarianceGreen"),
                             floatOf(dictionary, "startColorVarianceBlue"),
                             floatOf(dictionary, "startColorVarianceAlpha"));
    _endColor = Color4F(floatOf(dictionary, "finishColorRed"),
                        floatOf(dictionary, "finishColorGreen"),
                        floatOf(dictionary, "finishColorBlue"),
                        floatOf(dictionary, "finishColorAlpha"));
    _endColorVar = Color4F(floatOf(dictionary, "finishColorVarianceRed"),
                           floatOf(dictionary, "finishColorVarianceGreen"),
                           floatOf(dictionary, "finishColorVarianceBlue"),
                           floatOf(dictionary, "finishColorVarianceAlpha"));

    _startSize = floatOf(dictionary, "startParticleSize");
    _startSizeVar = floatOf(dictionary, "startParticleSizeVariance");
    _endSize = floatOf(dictionary, "finishParticleSize");
    _endSizeVar = floatOf(dictionary, "finishParticleSizeVariance");

    // The emitter's own spot is the node position. The per-axis variance is applied later, around
    // the emitter origin, in initParticle.
    setPosition(floatOf(dictionary, "sourcePositionx"), floatOf(dictionary, "sourcePositiony"));
    _posVar.x = floatOf(dictionary, "sourcePositionVariancex");
    _posVar.y = floatOf(dictionary, "sourcePositionVariancey");

    _startSpin = floatOf(dictionary, "rotationStart");
    _startSpinVar = floatOf(dictionary, "rotationStartVariance");
    _endSpin = floatOf(dictionary, "rotationEnd");
    _endSpinVar = floatOf(dictionary, "rotationEndVariance");

    // Any type other than the two Mode values fails the whole init, even though the pool has
    // already been allocated by then.
    const int emitterType = intOf(dictionary, "emitterType");
    if (emitterType == static_cast<int>(Mode::GRAVITY))
    {
        _emitterMode = Mode::GRAVITY;
        _modeA.gravity.x = floatOf(dictionary, "gravityx");
        _modeA.gravity.y = floatOf(dictionary, "gravityy");
        _modeA.speed = floatOf(dictionary, "speed");
        _modeA.speedVar = floatOf(dictionary, "speedVariance");
        _modeA.radialAccel = floatOf(dictionary, "radialAcceleration");
        _modeA.radialAccelVar = floatOf(dictionary, "radialAccelVariance");
        _modeA.tangentialAccel = floatOf(dictionary, "tangentialAcceleration");
        _modeA.tangentialAccelVar = floatOf(dictionary, "tangentialAccelVariance");
        _modeA.rotationIsDir = valueOf(dictionary, "rotationIsDir").asBool();
    }
    else if (emitterType == static_cast<int>(Mode::RADIUS))
    {
        _emitterMode = Mode::RADIUS;
        _modeB.startRadius = integerKeys ? static_cast<float>(intOf(dictionary, "maxRadius"))
                                         : floatOf(dictionary, "maxRadius");
        _modeB.startRadiusVar = floatOf(dictionary, "maxRadiusVariance");
        _modeB.endRadius = integerKeys ? static_cast<float>(intOf(dictionary, "minRadius"))
                                       : floatOf(dictionary, "minRadius");
        // Only this key is tested with has, so its absence gives exactly 0. The other keys rely on
        // valueOf's empty default.
        _modeB.endRadiusVar =
            has(dictionary, "minRadiusVariance") ? floatOf(dictionary, "minRadiusVariance") : 0.0f;
        _modeB.rotatePerSecond = integerKeys
                                     ? static_cast<float>(intOf(dictionary, "rotatePerSecond"))
                                     : floatOf(dictionary, "rotatePerSecond");
        _modeB.rotatePerSecondVar = floatOf(dictionary, "rotatePerSecondVariance");
    }
    else
    {
        log("ParticleSystem: emitter type %d is neither 0 (gravity) nor 1 (radius)", emitterType);
        return false;
    }

    _life = floatOf(dictionary, "particleLifespan");
    _lifeVar = floatOf(dictionary, "particleLifespanVariance");
    // Paces emission so the pool fills over one lifespan. For example, 300 particles with a
    // 2-second life gives 150 per second, which update turns into one particle every 1/150 s.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // The texture decides it again below.
    _opacityModifyRGB = false;
    // A texture that fails gives false only on the embedded-data path. A named file that does not
    // load falls through to the next source.
    if (!loadTexture(dictionary, dirname))
        return false;

    // When the key is absent, 1 is used. update multiplies gravity-mode displacement, and the
    // radius-mode y, by this value, so −1 mirrors them.
    _yCoordFlipped = has(dictionary, "yCoordFlipped") ? intOf(dictionary, "yCoordFlipped") : 1;
    return true;
}

// Sources are tried in order: a named file, then embedded base64 data, then the white default.
// With dirname "fx/", "images/spark.png" becomes "fx/spark.png", "fx/spark.png" stays as it is,
// and "spark.png" becomes "fx/spark.png".
bool ParticleSystem::loadTexture(const ValueMap& dictionary, const std::string& dirname)
{
    std::string textureName = valueOf(dictionary, "textureFileName").asString();
    const std::string::size_type slash = textureName.rfind('/');
    if (slash != std::string::npos)
    {
        // A name with its own folder is moved beside the list, unless it is already there.
        if (!dirname.empty() && textureName.substr(0, slash + 1) != dirname)
            textureName = dirname + textureName.substr(slash + 1);
    }
    else if (!dirname.empty() && !textureName.empty())
    {
        textureName = dirname + textureName;
    }

    if (!textureName.empty())
    {
        FileUtils* files = FileUtils::getInstance();
        // The file utility's popup-notify flag is cleared for the cache lookup and restored to its
        // earlier value afterwards, whether or not the image loads.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        Texture2D* texture = SceneDirector::getInstance()->getTextureCache()->addImage(textureName);
        files->setPopupNotify(notify);
        if (texture)
        {
            setTexture(texture);
            return true;
        }
    }

    const std::string imageData = valueOf(dictionary, "textureImageData").asString();
    if (!imageData.empty())
    {
        Image* image = decodeTextureImageData(imageData);
        if (!image)
            return false;
        // A list without a texture name would share the texture of every other such list: its
        // texture is known by its own data instead.
        std::string key = textureName;
        // A named texture is cached under its path. A nameless list instead uses the XXH64 hash
        // (seed 0) of its base64 text, formatted as 16 hex digits, so identical embedded data
        // shares one cache entry.
        if (key.empty())
        {
            // "particle-texture:" is 17 characters; with 16 hex digits and the terminator that
            // makes 34, which fits in 40.
            char hash[40];
            std::snprintf(hash, sizeof hash, "particle-texture:%016" PRIx64,
                          static_cast<uint64_t>(XXH64(imageData.data(), imageData.size(), 0)));
            key = hash;
        }
        Texture2D* texture = SceneDirector::getInstance()->getTextureCache()->addImage(image, key);
        // Drops the reference that decodeTextureImageData handed over, whether or not the cache
        // made a texture.
        image->release();
        if (!texture)
        {
            log("ParticleSystem: the embedded texture of \"%s\" cannot be made",
                _plistFile.c_str());
            return false;
        }
        setTexture(texture);
        return true;
    }

    // Neither: the plain colours show on the white default texture.
    setTexture(nullptr);
    // setTexture recomputes the blend only when the texture changes. If the white texture was
    // already set, this call still applies the current blend rules.
    updateBlendFunc();
    return true;
}

// Runs three stages: base64 decode, a capped inflate, then image decoding. Each buffer is freed as
// soon as the next stage has consumed it, on success and on failure. A non-null result carries a
// reference that the caller must release.
Image* ParticleSystem::decodeTextureImageData(const std::string& base64Text)
{
    // base64Decode takes an unsigned int length, so longer text would be cut short by the cast; it
    // is refused before the call.
    if (base64Text.size() > UINT_MAX)
    {
        log("ParticleSystem: the embedded texture's text is too long");
        return nullptr;
    }
    unsigned char* decoded = nullptr;
    const int decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(base64Text.data()),
                     static_cast<unsigned int>(base64Text.size()), &decoded);
    if (!decoded || decodedLength <= 0)
    {
        std::free(decoded);
        log("ParticleSystem: the embedded texture is not base64");
        return nullptr;
    }

    unsigned char* inflated = nullptr;
    // The cap bounds the inflated size at 16 MiB before any image parsing starts.
    const ssize_t inflatedLength = ZipUtils::inflateMemoryWithLimit(decoded, decodedLength,
                                                                    &inflated, kMaxEmbeddedTextureBytes);
    std::free(decoded);
    if (!inflated || inflatedLength <= 0)
    {
        std::free(inflated);
        log("ParticleSystem: the embedded texture does not inflate (or unpacks beyond %lld bytes)",
            static_cast<long long>(kMaxEmbeddedTextureBytes));
        return nullptr;
    }

    // With nothrow, an allocation failure follows the same logged null path as an undecodable
    // image instead of throwing.
    auto* image = new (std::nothrow) Image();
    const bool decodedImage = image && image->initWithImageData(inflated, inflatedLength);
    std::free(inflated);
    if (!decodedImage)
    {
        if (image)
            image->release();
        log("ParticleSystem: the embedded texture is not an image that can be read");
        return nullptr;
    }
    return image;
}

// Refuses when isFull reports the emitter full. Otherwise it initialises the first slot past the
// packed live particles and counts it as live.
bool ParticleSystem::addParticle()
{
    if (isFull())
        return false;
    Particle* particle = &_particles[_particleCount];
    initParticle(particle);
    ++_particleCount;
    return true;
}

// Each value is its base plus variance times a random number in [−1, 1). The start-to-end changes
// are stored as per-second rates over the particle's life. For example, start alpha 1, end alpha 0
// and ttl 2 give a deltaColor.a of −0.5, so alpha reaches 0 as the life runs out.
void ParticleSystem::initParticle(Particle* particle)
{
    // The lifespan is clamped at 0 so a large negative spread cannot produce a negative life.
    particle->timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());

    // The position is an offset from the emitter origin, within ± the variance on each axis.
    particle->pos.x = _posVar.x * randomMinus1To1();
    particle->pos.y = _posVar.y * randomMinus1To1();

    Color4F start;
    start.r = clamp01(_startColor.r + _startColorVar.r * randomMinus1To1());
    start.g = clamp01(_startColor.g + _startColorVar.g * randomMinus1To1());
    start.b = clamp01(_startColor.b + _startColorVar.b * randomMinus1To1());
    start.a = clamp01(_startColor.a + _startColorVar.a * randomMinus1To1());
    Color4F end;
    end.r = clamp01(_endColor.r + _endColorVar.r * randomMinus1To1());
    end.g = clamp01(_endColor.g + _endColorVar.g * randomMinus1To1());
    end.b = clamp01(_endColor.b + _endColorVar.b * randomMinus1To1());
    end.a = clamp01(_endColor.a + _endColorVar.a * randomMinus1To1());

    particle->color = start;
    const float ttl = particle->timeToLive;
    particle->deltaColor.r = (end.r - start.r) / ttl;
    particle->deltaColor.g = (end.g - start.g) / ttl;
    particle->deltaColor.b = (end.b - start.b) / ttl;
    particle->deltaColor.a = (end.a - start.a) / ttl;

    // When _endSize equals START_SIZE_EQUAL_TO_END_SIZE, the size stays at its start value for the
    // whole life.
    const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    particle->size = startSize;
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE)
    {
        particle->deltaSize = 0.0f;
    }
    else
    {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        particle->deltaSize = (endSize - startSize) / ttl;
    }

    const float startAngle = _startSpin + _startSpinVar * randomMinus1To1();
    const float endAngle = _endSpin + _endSpinVar * randomMinus1To1();
    particle->rotation = startAngle;
    particle->deltaRotation = (endAngle - startAngle) / ttl;

    // Records where the emitter was at birth: the node's world origin for FREE, the node position
    // for RELATIVE. update later subtracts any movement since then.
    if (_positionType == PositionType::FREE)
        particle->startPos = convertToWorldSpace(Vec2::ZERO);
    else if (_positionType == PositionType::RELATIVE)
        particle->startPos = _position;

    const float a = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;

    if (_emitterMode == Mode::GRAVITY)
    {
        // The velocity is a unit heading times the speed. For example, 90° and speed 100 give (0,
        // 100).
        const Vec2 v(std::cos(a), std::sin(a));
        const float speed = _modeA.speed + _modeA.speedVar * randomMinus1To1();
        particle->modeA.dir = v * speed;
        particle->modeA.radialAccel =
            _modeA.radialAccel + _modeA.radialAccelVar * randomMinus1To1();
        particle->modeA.tangentialAccel =
            _modeA.tangentialAccel + _modeA.tangentialAccelVar * randomMinus1To1();
        // For heading (0, 100), atan2 gives 90°, so the rotation is −90.
        if (_modeA.rotationIsDir)
            particle->rotation =
                -std::atan2(particle->modeA.dir.y, particle->modeA.dir.x) * kRadiansToDegrees;
    }
    else
    {
        // Radius mode starts the particle at the emit angle. The spin rate is converted here to
        // radians per second, the unit that update adds to modeB.angle.
        const float startRadius = _modeB.startRadius + _modeB.startRadiusVar * randomMinus1To1();
        const float endRadius = _modeB.endRadius + _modeB.endRadiusVar * randomMinus1To1();
        particle->modeB.radius = startRadius;
        // When _modeB.endRadius equals START_RADIUS_EQUAL_TO_END_RADIUS, the radius stays
        // constant.
        if (_modeB.endRadius == START_RADIUS_EQUAL_TO_END_RADIUS)
            particle->modeB.deltaRadius = 0.0f;
        else
            particle->modeB.deltaRadius = (endRadius - startRadius) / ttl;
        particle->modeB.angle = a;
        particle->modeB.degreesPerSecond =
            (_modeB.rotatePerSecond + _modeB.rotatePerSecondVar * randomMinus1To1()) *
            kDegreesToRadians;
    }
}

// Live particles are not cleared here. Their lives are zeroed, so the next update removes them
// through its normal compaction path, since 0 − dt is never above 0. Emission restarts and the
// duration clock returns to 0, while _emitCounter keeps its value.
void ParticleSystem::resetSystem()
{
    _isActive = true;
    _elapsed = 0.0f;
    for (_particleIdx = 0; _particleIdx < _particleCount; ++_particleIdx)
        _particles[_particleIdx].timeToLive = 0.0f;
}

// Does nothing here. update calls it for each live particle with the position to draw it at.
void ParticleSystem::updateQuadWithParticle(Particle*, const Vec2&)
{
}

// Called by update after the particle pass, and only while the node is visible.
void ParticleSystem::postStep()
{
}

// Runs a pass without advancing time. Gravity-mode particles do not move, but particles with no
// life left are still removed, and the quad hook runs for each live one.
void ParticleSystem::updateWithNoTime()
{
    update(0.0f);
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    // After the priority-0 updates, so the emitter sees where this frame's logic moved it.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit()
{
    // Stops updates before the base class leaves, so update never runs on an exited node.
    unscheduleUpdate();
    Node::onExit();
}

// Emission runs first, then one pass over the packed live particles, which moves them and removes
// the dead.
void ParticleSystem::update(float dt)
{
    if (_isActive && _emissionRate != 0.0f)
    {
        // rate is in seconds per particle. Time accumulates only while the pool has room, so a
        // full pool cannot bank a later burst. With rate 0.01 and dt 0.035, the loop emits 3
        // particles and leaves 0.005 in the counter.
        const float rate = 1.0f / _emissionRate;
        if (_particleCount < _totalParticles)
            _emitCounter += dt;
        while (_particleCount < _totalParticles && _emitCounter > rate)
        {
            addParticle();
            _emitCounter -= rate;
        }
        _elapsed += dt;
        // Once the duration passes, emission stops and the leftover time is dropped. Particles
        // already emitted live out their lives.
        if (_duration != DURATION_INFINITY && _duration < _elapsed)
        {
            _isActive = false;
            _elapsed = _duration;
            _emitCounter = 0.0f;
        }
    }

    // Uses the same rule as startPos in initParticle, so the two can be subtracted.
    _particleIdx = 0;
    Vec2 currentPosition = Vec2::ZERO;
    if (_positionType == PositionType::FREE)
        currentPosition = convertToWorldSpace(Vec2::ZERO);
    else if (_positionType == PositionType::RELATIVE)
        currentPosition = _position;

    const float flip = static_cast<float>(_yCoordFlipped);
    while (_particleIdx < _particleCount)
    {
        Particle* p = &_particles[_particleIdx];
        p->timeToLive -= dt;
        if (p->timeToLive > 0.0f)
        {
            if (_emitterMode == Mode::GRAVITY)
            {
                // The radial unit vector points away from the emitter origin; it is left zero at
                // the origin to avoid normalising a zero vector. The tangential vector is the
                // radial one turned 90° counter-clockwise. Velocity then integrates acceleration,
                // and position integrates velocity.
                Vec2 radial = Vec2::ZERO;
                if (p->pos.x != 0.0f || p->pos.y != 0.0f)
                    radial = p->pos.getNormalized();
                Vec2 tangential(-radial.y, radial.x);
                radial = radial * p->modeA.radialAccel;
                tangential = tangential * p->modeA.tangentialAccel;
                const Vec2 acceleration = radial + tangential + _modeA.gravity;
                p->modeA.dir += acceleration * dt;
                p->pos += p->modeA.dir * dt * flip;
            }
            else
            {
                // The position is rebuilt each frame from the angle and radius, on the side
                // opposite the angle. For example, angle 0 and radius 50 give (−50, 0).
                p->modeB.angle += p->modeB.degreesPerSecond * dt;
                p->modeB.radius += p->modeB.deltaRadius * dt;
                p->pos.x = -std::cos(p->modeB.angle) * p->modeB.radius;
                p->pos.y = -std::sin(p->modeB.angle) * p->modeB.radius * flip;
            }

            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            // Size is clamped at 0. Colours are not clamped during updates.
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            Vec2 newPosition;
            // Removing the emitter's movement since birth keeps the particle where it was emitted.
            // For example, with startPos (100, 0), the emitter now at (130, 0) and pos (5, 0), the
            // result is (−25, 0).
            if (_positionType == PositionType::FREE || _positionType == PositionType::RELATIVE)
                newPosition = p->pos - (currentPosition - p->startPos);
            else
                newPosition = p->pos;

            updateQuadWithParticle(p, newPosition);
            ++_particleIdx;
        }
        else
        {
            // Kept packed: the last live particle takes the slot and is updated next.
            if (_particleIdx != _particleCount - 1)
                _particles[_particleIdx] = _particles[_particleCount - 1];
            --_particleCount;
            // Removal happens only when the last live particle dies and the flag is set. The early
            // return skips postStep.
            if (_particleCount == 0 && _isAutoRemoveOnFinish)
            {
                unscheduleUpdate();
                // The parent may hold the last reference: the system lives to the frame's end.
                retain();
                if (_parent)
                    _parent->removeChild(this, true);
                // Balances the retain above, so the system is freed no earlier than the
                // autorelease pool drains.
                autorelease();
                return;
            }
        }
    }

    if (_visible)
        postStep();
}

// Checks only the range, then stores the cap that update compares the live count against.
void ParticleSystem::setTotalParticles(int totalParticles)
{
    if (!isTotalParticlesAllowed(totalParticles, "a total"))
        return;
    _totalParticles = totalParticles;
}

// A null argument becomes the white texture, so _texture is never null after this call. The blend
// is recomputed only on an actual change.
void ParticleSystem::setTexture(Texture2D* texture)
{
    if (!texture)
        texture = Sprite::getWhiteTexture();
    if (_texture != texture)
    {
        retainInto(_texture, texture);
        updateBlendFunc();
    }
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_blendFunc != blendFunc)
    {
        _blendFunc = blendFunc;
        updateBlendFunc();
    }
}

// Only the premultiplied default adapts to the texture. A premultiplied texture turns on
// _opacityModifyRGB, while a straight-alpha texture switches the blend to non-premultiplied.
// Additive or custom blends stay as set, with _opacityModifyRGB false.
void ParticleSystem::updateBlendFunc()
{
    if (!_texture)
        return;
    const bool premultiplied = _texture->hasPremultipliedAlpha();
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
    {
        if (premultiplied)
            _opacityModifyRGB = true;
        else
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

bool ParticleSystem::isBlendAdditive() const
{
    return _blendFunc == BlendFunc::ADDITIVE;
}

// Turning additive off picks the alpha blend that matches the texture's alpha, and premultiplied
// when there is no texture. _opacityModifyRGB is left as it was.
void ParticleSystem::setBlendAdditive(bool additive)
{
    if (additive)
        _blendFunc = BlendFunc::ADDITIVE;
    else if (_texture && !_texture->hasPremultipliedAlpha())
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    else
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
}

std::string ParticleSystem::getDescription() const
{
    // Reports the node's tag and the particle cap, not the live count.
    return StringUtils::format("<ParticleSystem | Tag = %d, Total Particles = %d>", _tag,
                               _totalParticles);
}

} // namespace e2d
