#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/io/UserDefault.h"

using e2d::UserDefault;

namespace {

/** Points the data and cache folders at a fresh folder under the temporary folder (TMPDIR picks
 *  the disk whose fsync is measured) and puts everything back afterwards. */
class BenchHome
{
public:
    BenchHome()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/e2d-bench-XXXXXX";
        if (::mkdtemp(pattern.data()))
            _path = pattern;
        remember("XDG_DATA_HOME", _oldData, _hadData);
        remember("XDG_CACHE_HOME", _oldCache, _hadCache);
        ::setenv("XDG_DATA_HOME", _path.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", _path.c_str(), 1);
        UserDefault::destroyInstance();
        UserDefault::resetXMLFilePathForTesting();
    }

    ~BenchHome()
    {
        UserDefault::destroyInstance();
        UserDefault::resetXMLFilePathForTesting();
        restore("XDG_DATA_HOME", _oldData, _hadData);
        restore("XDG_CACHE_HOME", _oldCache, _hadCache);
        std::error_code ec;
        if (!_path.empty())
            std::filesystem::remove_all(_path, ec);
    }

    bool ok() const { return !_path.empty(); }

private:
    static void remember(const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        if (v)
            value = v;
    }

    static void restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            ::setenv(name, value.c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::string _path;
    std::string _oldData, _oldCache;
    bool _hadData = false, _hadCache = false;
};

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

} // namespace
