#pragma once

#include <string>
#include <vector>

#include "PackManifests.h"

namespace content_test {

/** The pack the build made: $E2D_RESOURCES, else the build's own resources folder. */
std::string packRoot();
/** The checked-in manifests. */
std::string manifestFolder();
/** The manifests, read once. */
const content::PackManifests& manifests();

/** What a run of contentgen did. */
struct GeneratorRun
{
    int status = -1;
    std::string output;
};

/** Runs contentgen with these arguments in `workingFolder`, with extra environment entries
 *  ("NAME=value") and the umask given; its standard output and error are collected. */
GeneratorRun runContentgen(const std::vector<std::string>& arguments, const std::string& workingFolder = ".",
                  const std::vector<std::string>& environment = {}, int umaskBits = 022);

/** Copies a pack (links stay links). */
void copyPack(const std::string& from, const std::string& to);

} // namespace content_test
