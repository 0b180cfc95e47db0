#pragma once

#include <string>
#include <vector>

#include "PackManifests.h"
#include "foundation/base/Value.h"

namespace content_test {

/** One fault of a pack: the file (relative to the pack's root) and what is wrong with it. */
struct LintFault
{
    std::string file;
    std::string reason;
};

/**
 * Proves a pack against its manifests and the engine's readers: every file there and nothing
 * else, every table, picture, sheet, sound, font and particle list readable and as the manifests
 * say, the story's rules kept, every name found through the game's search paths. It reports every
 * fault of one run and never stops at the first; a damaged pack only gives more faults.
 *
 * It points the file layer at the pack (root and the game's search paths) while it runs.
 */
class PackLint
{
public:
    PackLint(std::string root, const content::PackManifests& manifests);

    std::vector<LintFault> run();

    /** Also loads the sheets through the sprite-frame cache (needs a director with a GL view):
     *  the four launch sheets first, then the loading sheet. */
    void useSpriteFrameCache(bool use) { _useCache = use; }

    static std::string describe(const std::vector<LintFault>& faults);

private:
    void checkLayout();
    void checkCharacters();
    void checkChoices();
    void checkScenarios();
    void checkPictures();
    void checkSheets();
    void checkSheetsInCache();
    void checkSounds();
    void checkFonts();
    void checkGlyphs();
    void checkParticles();
    void checkSearchPaths();

    void fault(const std::string& file, const std::string& reason);
    /** Whether the file is in the pack; a missing file is the layout's fault alone. */
    bool present(const std::string& relative) const;
    std::string full(const std::string& relative) const;
    /** The dictionary under `key` of the file's root (`root` keeps the file's contents); null,
     *  with a fault, when the file does not hold one. */
    const e2d::ValueMap* requiredDictionary(const std::string& file, const std::string& key,
                                            e2d::ValueMap& root);

    std::string _root;
    const content::PackManifests& _m;
    std::vector<LintFault> _faults;
    std::vector<std::string> _expected;
    bool _useCache = false;
};

/** The files a pack made from these manifests holds, relative to its root. */
std::vector<std::string> expectedFiles(const content::PackManifests& manifests);

} // namespace content_test
