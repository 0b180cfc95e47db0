/*
 * Measures how long the file lookup takes to resolve a name against a temporary resource tree,
 * once for a name that is found and once for one that is not. ResourceTree builds the folders and
 * the one file, then points FileUtils at them. Its constructor must set the resource root before
 * recreating the FileUtils instance. It then installs the search paths and a single resolution
 * entry. Its destructor drops the instance and deletes the folders.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/io/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"

namespace {

namespace fs = std::filesystem;

/** A resource root with twelve search paths (the top level included); the one file sits in the
 *  last named one, so that a hit has walked every path before it once. */
class ResourceTree
{
public:
    ResourceTree()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable and the
        // name is only known after the call.
        std::string pattern = (fs::temp_directory_path() / "e2d-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        // Creates path0 to path10 under the root; the empty path appended next stands for the root
        // itself.
        for (int i = 0; i < 11; ++i)
        {
            searchPaths.push_back("path" + std::to_string(i));
            fs::create_directories(root + "/" + searchPaths.back());
        }
        searchPaths.push_back("");
        std::ofstream(root + "/path10/scenario.plist") << "<plist><dict/></plist>";

        e2d::FileUtilsLinux::setResourceRoot(root);
        // Dropping the instance makes getInstance build a new one after the root above was set.
        e2d::FileUtils::destroyInstance();
        fileUtils = e2d::FileUtils::getInstance();
        fileUtils->setSearchPaths(searchPaths);
        fileUtils->setSearchResolutionsOrder({""});
    }

    ~ResourceTree()
    {
        e2d::FileUtils::destroyInstance();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::string root;
    std::vector<std::string> searchPaths;
    e2d::FileUtils* fileUtils = nullptr;
};

void BM_FullPathForFilename_CachedHit(benchmark::State& state)
{
    ResourceTree tree;
    const std::string name = "scenario.plist";
    // A lookup that fails hands the name back unchanged, which is how a missing file is detected
    // here.
    if (tree.fileUtils->fullPathForFilename(name) == name)
        state.SkipWithError("the file was not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.fileUtils->fullPathForFilename(name));
}
BENCHMARK(BM_FullPathForFilename_CachedHit);

void BM_FullPathForFilename_MissOver12SearchPaths(benchmark::State& state)
{
    ResourceTree tree;
    const std::string name = "images/missing.png";
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.fileUtils->fullPathForFilename(name));
    // Reported after the loop; with the tree above it reads 12.
    state.counters["searchPaths"] = static_cast<double>(tree.fileUtils->getSearchPaths().size());
}
BENCHMARK(BM_FullPathForFilename_MissOver12SearchPaths);

} // namespace
