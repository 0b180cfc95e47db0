#pragma once
// Shared set-up of the game's fuzz targets: saved data and resources in a private folder (on
// tmpfs when there is one, since every write is synced), made once per process and removed at
// exit, and a calendar fixed at one moment.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/time/Clock.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/UserDefault.h"
#include "platform/linux/FileUtilsLinux.h"
#include "story/SoundManager.h"
#include "story/TimersManager.h"
#include "story/WallClock.h"

namespace game_fuzz {

/** Every check of a target: a failure is a finding. */
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

class World
{
public:
    /** 2030-01-01 00:00:00 UTC. */
    static constexpr std::int64_t kNow = 1893456000;

    World()
    {
        const std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        removeLeftovers(base);
        std::string pattern = base + "/velmor-fuzz-" + std::to_string(::getpid()) + "-XXXXXX";
        require(::mkdtemp(pattern.data()) != nullptr);
        _root = pattern;
        ::setenv("XDG_DATA_HOME", (_root + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (_root + "/cache").c_str(), 1);
        std::filesystem::create_directories(_root + "/resources");
        e2d::FileUtilsLinux::setResourceRoot(_root + "/resources");
        e2d::FileUtils::getInstance()->setSearchPaths({""});
        WallClock::useVirtual(&_clock, kNow);
    }

    ~World()
    {
        e2d::UserDefault::destroyInstance();
        WallClock::useSystem();
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }

    std::string resource(const std::string& name) const { return _root + "/resources/" + name; }
    /** The game's data folder (made by the first use of the store or the file layer). */
    std::string dataFolder() const { return _root + "/data/velmor/"; }

    /** Forgets the store and every file of the data folder, so an input starts from nothing. */
    void clearData()
    {
        e2d::UserDefault::destroyInstance();
        TimersManager::forgetInstanceForTesting();
        SoundManager::forgetInstanceForTesting();
        std::error_code ec;
        std::filesystem::remove_all(dataFolder(), ec);
        std::filesystem::create_directories(dataFolder(), ec);
    }

    /** libFuzzer ends a run without running destructors: the folders of runs whose process is
     *  gone are removed by the next one. */
    static void removeLeftovers(const std::string& base)
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(base, ec))
        {
            const std::string name = entry.path().filename().string();
            const std::string prefix = "velmor-fuzz-";
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
            if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entry.path(), ec);
        }
    }

    static void drainPool() { e2d::PoolManager::getInstance()->getCurrentPool()->clear(); }

private:
    std::string _root;
    e2d::VirtualClock _clock{0};
};

inline World& world()
{
    static World instance;
    return instance;
}

/** Writes the bytes as a file, replacing what was there. */
inline void writeBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr);
    require(size == 0 || std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
}

} // namespace game_fuzz
