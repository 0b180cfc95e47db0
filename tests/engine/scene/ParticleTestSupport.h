#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/io/FileUtils.h"
#include "scene/ParticleSystemQuad.h"
#include "support/FileHelpers.h"
#include "support/ImageWriters.h"
#include "support/ParticleListWriter.h"

#include "EffectTestSupport.h"

namespace e2d_test {

/** The effect fixture with particle lists: the resource folder and its "particle" folder are
 *  the search paths, as in the game. */
class ParticleFixture : public EffectFixture
{
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        if (HasFatalFailure())
            return;
        e2d::FileUtils::getInstance()->setSearchPaths(
            {resources.path() + "/", resources.path() + "/particle/"});
    }

    /** Writes the list under the resource folder at `name`. */
    void writeList(const std::string& name, const e2d::ValueMap& list)
    {
        writeFile(resources.file(name), listXml(list));
    }

    void writeBytes(const std::string& name, const Bytes& bytes)
    {
        writeFile(resources.file(name), std::string(bytes.begin(), bytes.end()));
    }

    /** The system of the list written at `name`, or null. */
    e2d::ParticleSystemQuad* systemOf(const std::string& name, const e2d::ValueMap& list)
    {
        writeList(name, list);
        return e2d::ParticleSystemQuad::create(name);
    }

    /** `count` updates of `dt` seconds. */
    static void run(e2d::ParticleSystem* system, int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            system->update(dt);
    }
};

/** A list's embedded texture: the file packed by zlib or gzip, then base64. */
inline std::string embedded(const Bytes& file, bool gzip)
{
    return base64Encode(gzip ? gzipWrap(file) : zlibWrap(file));
}

} // namespace e2d_test
