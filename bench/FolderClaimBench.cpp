#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "foundation/io/FolderClaim.h"
#include "support/TempDir.h"

using e2d::FolderClaim;

namespace {

FolderClaim::Patience atOnce()
{
    FolderClaim::Patience patience;
    patience.total = std::chrono::milliseconds(0);
    patience.ending = std::chrono::milliseconds(0);
    return patience;
}

} // namespace

/** A free folder claimed and let go: what every start pays. */
static void BM_FolderClaimFree(benchmark::State& state)
{
    e2d_test::TempDir dir;
    for (auto _ : state)
    {
        FolderClaim claim;
        benchmark::DoNotOptimize(claim.claim(dir.path(), atOnce()));
    }
}
BENCHMARK(BM_FolderClaimFree);

/** A held folder's claim refused at once: the holder looked up in the lock table, by the device
 *  of the folder's mount, and judged; what a second start pays at each try. Run it with TMPDIR
 *  on another file system (btrfs) to see that one's. */
static void BM_FolderClaimRefusedAtOnce(benchmark::State& state)
{
    e2d_test::TempDir dir;
    FolderClaim holder;
    if (holder.claim(dir.path(), atOnce()) != FolderClaim::Result::Claimed)
    {
        state.SkipWithError("the folder cannot be claimed");
        return;
    }
    for (auto _ : state)
    {
        FolderClaim other;
        benchmark::DoNotOptimize(other.claim(dir.path(), atOnce()));
    }
}
BENCHMARK(BM_FolderClaimRefusedAtOnce);
