#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "BenchHome.h"
#include "core/io/UserDefault.h"

using e2d::UserDefault;
using e2d_bench::BenchHome;

namespace {

/** A store the size of a played-through game: 300 records of the usual kinds. */
void fillStore(UserDefault* ud)
{
    for (int i = 0; i < 300; ++i)
    {
        const std::string key = "Sunmir1_record" + std::to_string(i);
        switch (i % 4)
        {
        case 0: ud->setIntegerForKey(key.c_str(), i * 37); break;
        case 1: ud->setBoolForKey(key.c_str(), i % 3 == 0); break;
        case 2: ud->setDoubleForKey(key.c_str(), i * 0.25); break;
        default: ud->setStringForKey(key.c_str(), "chapter" + std::to_string(i) + "_scene_a"); break;
        }
    }
}

/** The store filled and flushed in the bench folder, or null (the benchmark skipped). */
UserDefault* flushedStore(benchmark::State& state, const BenchHome& home)
{
    if (!home.ok())
    {
        state.SkipWithError("no temporary folder");
        return nullptr;
    }
    UserDefault* ud = UserDefault::getInstance();
    fillStore(ud);
    ud->flush();
    return ud;
}

void BM_UserDefaultRead(benchmark::State& state)
{
    BenchHome home;
    UserDefault* ud = flushedStore(state, home);
    if (!ud)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(ud->getIntegerForKey("Sunmir1_record40", 0));
}
BENCHMARK(BM_UserDefaultRead)->Unit(benchmark::kNanosecond);

void BM_UserDefaultFlush300Keys(benchmark::State& state)
{
    BenchHome home;
    UserDefault* ud = flushedStore(state, home);
    if (!ud)
        return;
    int i = 0;
    for (auto _ : state)
    {
        // One change, so that every flush writes (and syncs) the whole file.
        ud->setIntegerForKey("Sunmir1_record0", ++i);
        ud->flush();
    }
}
BENCHMARK(BM_UserDefaultFlush300Keys)->Unit(benchmark::kMicrosecond);

void BM_UserDefaultUnchangedFlush(benchmark::State& state)
{
    BenchHome home;
    UserDefault* ud = flushedStore(state, home);
    if (!ud)
        return;
    for (auto _ : state)
        ud->flush();
}
BENCHMARK(BM_UserDefaultUnchangedFlush)->Unit(benchmark::kNanosecond);

/** A leftover legacy store of 20,000 keys that the game never reads: a read of one of the game's
 *  own keys must not cost a parse of it. */
void BM_UserDefaultReadBesideALargeLegacyFile(benchmark::State& state)
{
    BenchHome home;
    UserDefault* ud = flushedStore(state, home);
    if (!ud)
        return;
    std::string xml = "<userDefaultRoot>";
    for (int i = 0; i < 20000; ++i)
        xml += "<legacy_key_" + std::to_string(i) + ">" + std::to_string(i) + "</legacy_key_" +
               std::to_string(i) + ">";
    xml += "</userDefaultRoot>";
    std::FILE* file = std::fopen((home.path() + "/velmor/UserDefault.xml").c_str(), "wb");
    if (!file)
    {
        state.SkipWithError("cannot write the legacy file");
        return;
    }
    std::fwrite(xml.data(), 1, xml.size(), file);
    std::fclose(file);
    UserDefault::destroyInstance();
    ud = UserDefault::getInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(ud->getIntegerForKey("Sunmir1_record40", 0));
}
BENCHMARK(BM_UserDefaultReadBesideALargeLegacyFile)->Unit(benchmark::kNanosecond);

} // namespace
