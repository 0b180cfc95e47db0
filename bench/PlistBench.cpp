/*
 * Times plist XML reading and writing on one generated document built once and shared by both
 * benchmarks. The write benchmark parses that document first, so it writes the tree the reader
 * produces, and both report throughput against the same input size.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/io/Plist.h"

namespace {

/** About 1 MB of XML shaped like a scenario file: "CONVERSATION" holds one dictionary per line. */
const std::string& scenarioXml()
{
    // As a function-local static, this lambda runs only on the first call, so building and writing
    // the XML stay outside every timed loop.
    static const std::string xml = [] {
        const char* const speakers[] = {"Mira", "Kai", "Narrator", "Old Tomas"};
        e2d::ValueVector lines;
        for (int i = 0; i < 2300; ++i)
        {
            e2d::ValueMap line;
            line["name"] = e2d::Value(speakers[i % 4]);
            // The text holds "<" and "&", so writing must escape them and reading must turn them
            // back.
            line["text"] = e2d::Value("Line " + std::to_string(i) +
                                      ": the rain had not stopped since we left the harbour, "
                                      "and nobody <said> a word & nobody looked back.");
            line["face"] = e2d::Value("chara_0" + std::to_string(i % 7) + "_smile");
            line["bg"] = e2d::Value(i % 50 == 0 ? "bg_harbour_night" : "");
            line["voice"] = e2d::Value("voice/" + std::to_string(100000 + i));
            line["wait"] = e2d::Value(i % 3 == 0 ? 0.5 : 0.0);
            // True for every fortieth line, at i = 39, 79, 119 and so on.
            line["choice"] = e2d::Value(i % 40 == 39);
            lines.push_back(e2d::Value(line));
        }
        e2d::ValueMap root;
        root["CONVERSATION"] = e2d::Value(lines);
        root["title"] = e2d::Value("Act 1");
        return e2d::plist::writeXml(e2d::Value(root));
    }();
    return xml;
}

void BM_PlistReadXml(benchmark::State& state)
{
    const std::string& xml = scenarioXml();
    for (auto _ : state)
    {
        e2d::ValueMap map = e2d::plist::readMap(xml.data(), xml.size());
        benchmark::DoNotOptimize(map);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
    state.counters["file_bytes"] = double(xml.size());
}
BENCHMARK(BM_PlistReadXml)->Unit(benchmark::kMillisecond);

void BM_PlistWriteXml(benchmark::State& state)
{
    const std::string& xml = scenarioXml();
    // Parsed before the loop, so only writeXml is timed; throughput below uses the input's size,
    // not the written string's.
    const e2d::Value root = e2d::plist::read(xml.data(), xml.size());
    for (auto _ : state)
    {
        std::string written = e2d::plist::writeXml(root);
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_PlistWriteXml)->Unit(benchmark::kMillisecond);

} // namespace
