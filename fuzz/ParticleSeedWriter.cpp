// Writes the particle-list fuzz target's seeds into the folder given as the only argument: lists
// of both emitter modes, with integer config keys, flipped, with embedded gzip and zlib pictures
// and with a texture name, all from the tests' writers, so no seed is kept in the tree.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ImageWriters.h"
#include "support/ParticleListWriter.h"

namespace {

using e2d::Value;
using e2d::ValueMap;

// Builds each seed as a file name paired with its property list. Some lists start as copies of
// earlier ones, so each differs from its base only in the keys set after the copy.
std::vector<std::pair<std::string, ValueMap>> seeds()
{
    // One 8 by 8 PNG of a single colour, given as four channel values, serves as the picture for
    // both embedded seeds.
    const std::uint8_t heart[4] = {255, 115, 153, 255};
    const e2d_test::Bytes png = e2d_test::solidPng(8, 8, heart);
    std::vector<std::pair<std::string, ValueMap>> lists;

    // Keys set here use double Values, as do most keys below, unless an int or bool is given
    // explicitly.
    ValueMap snow = e2d_test::gravityList(120, 10.0f, -1.0f);
    snow["angle"] = Value(270.0);
    snow["speed"] = Value(45.0);
    snow["speedVariance"] = Value(15.0);
    snow["gravityy"] = Value(-8.0);
    snow["tangentialAccelVariance"] = Value(6.0);
    snow["sourcePositionVariancex"] = Value(200.0);
    snow["rotationStartVariance"] = Value(180.0);
    snow["finishParticleSize"] = Value(-1.0);
    snow["textureFileName"] = Value("particle_snow.png");
    lists.emplace_back("gravity_named_texture.plist", snow);

    ValueMap ring = e2d_test::radiusList(60, 2.0f, 3.0f);
    ring["minRadiusVariance"] = Value(2.0);
    ring["rotatePerSecondVariance"] = Value(30.0);
    lists.emplace_back("radius.plist", ring);

    // Starts from ring and adds a configName, fractional and negative radius values and a
    // blendFuncSource, all stored as doubles.
    ValueMap integers = ring;
    integers["configName"] = Value("ring");
    integers["maxRadius"] = Value(12.7);
    integers["minRadius"] = Value(-1.0);
    integers["rotatePerSecond"] = Value(45.5);
    integers["blendFuncSource"] = Value(770.0);
    lists.emplace_back("radius_config_integers.plist", integers);

    ValueMap flipped = snow;
    // yCoordFlipped is set as an int Value and rotationIsDir as a bool, so this seed carries keys
    // that are not doubles.
    flipped["yCoordFlipped"] = Value(-1);
    flipped["rotationIsDir"] = Value(true);
    flipped["radialAccelVariance"] = Value(20.0);
    lists.emplace_back("gravity_flipped.plist", flipped);

    ValueMap hearts = e2d_test::gravityList(40, 1.0f, 0.5f);
    hearts["speed"] = Value(130.0);
    hearts["gravityy"] = Value(-160.0);
    hearts["angleVariance"] = Value(70.0);
    hearts["finishColorAlpha"] = Value(0.0);
    // The picture is gzip-wrapped and then base64-encoded into textureImageData.
    hearts["textureImageData"] = Value(e2d_test::base64Encode(e2d_test::gzipWrap(png)));
    lists.emplace_back("embedded_gzip.plist", hearts);

    // Copies hearts, swaps in a zlib-wrapped picture, and gives both blend keys as int Values
    // instead of doubles.
    ValueMap zlib = hearts;
    zlib["textureImageData"] = Value(e2d_test::base64Encode(e2d_test::zlibWrap(png)));
    zlib["blendFuncSource"] = Value(770);
    zlib["blendFuncDestination"] = Value(1);
    lists.emplace_back("embedded_zlib_additive.plist", zlib);
    return lists;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    // Seeds are written in list order. The first failure stops the run with exit code 1, and files
    // already written stay in place.
    for (const auto& [name, list] : seeds())
    {
        const std::string xml = e2d_test::listXml(list);
        const std::string path = std::string(argv[1]) + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << xml;
        // An empty XML from listXml counts as a failure even when the stream reports no error,
        // though the empty file has already been created.
        if (xml.empty() || !out)
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
