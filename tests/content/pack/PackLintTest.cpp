// The pack the build made, proved against the manifests; and copies with one fault each, which
// the lint must name exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ContentTestSupport.h"
#include "PackLint.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"

namespace content_test {

namespace {

namespace fs = std::filesystem;

// Replaces only the first occurrence of `from`. The ASSERT returns from this void helper alone, so
// the calling lambda goes on and the lint then runs on an unchanged copy. The fault-count check
// then fails as well.
void replaceOnce(const std::string& path, const std::string& from, const std::string& to)
{
    std::string text = e2d_test::readFile(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << path;
    text.replace(at, from.size(), to);
    e2d_test::writeFile(path, text);
}

} // namespace

TEST(PackLint, TheBuiltPackHasNoFault)
{
    // The lint runs over the pack the build produced; describe turns the list into text, so a
    // failure prints every fault found.
    const std::vector<LintFault> faults = PackLint(packRoot(), manifests()).run();
    EXPECT_TRUE(faults.empty()) << PackLint::describe(faults);
}

TEST(PackLint, TheManifestsNameEveryFileOfTheLayout)
{
    // Spot checks of the layout the game's search paths expect.
    const std::vector<std::string> files = expectedFiles(manifests());
    // Entries are paths relative to the pack root, directory part included, compared as whole
    // strings against what expectedFiles lists.
    for (const char* name : {"fonts/M+1P+IPAG.ttf", "fonts/Velmor_Basic.ttf", "fonts/dfleigasostdw9.ttf",
                             "fonts/dflgs9.ttf", "fonts/time_font_white.fnt", "fonts/time_font_white.png",
                             "fonts/font.fnt", "fonts/font.png", "images/loading/main_gameimage_loading.plist",
                             "images/no_image.png", "images/share_image.jpg", "images/closeButton.png",
                             "plist/act17.plist", "plist/INFO.plist", "plist/alternative.plist",
                             "plist/act_Horus/act20_b.plist", "plist/act_Medjed/act21_a.plist",
                             "plist/act_Anubis/act19_b.plist", "particle/particle_snow_3.plist",
                             "particle/particle_heart_4.plist", "sounds/SE_Enter2.mp3", "sounds/BGM_4.mp3",
                             "images/main_back/main_back_26_1.png", "images/main_still/main_still_4_5.png",
                             "images/main_chara/main_chara_4_12.png", "AppInfo.plist", "pack-index.txt"})
        EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
    // These counts pin the manifests (32 scenario files, 338 conversations, 5 sheets) and must
    // change together with them.
    EXPECT_EQ(manifests().scenarioFiles().size(), 32u);
    EXPECT_EQ(manifests().story.size(), 338u);
    EXPECT_EQ(manifests().sheets().size(), 5u);
}

// One row of the damage table: a name for the trace, a function that spoils a fresh copy of the
// pack at `root`, and the faults the spoiled copy must yield.
struct Damage
{
    const char* name;
    std::function<void(const std::string& root)> apply;
    /** The faults it must give: file and a piece of the reason, each exactly once. */
    std::vector<std::pair<std::string, std::string>> faults;
};

TEST(PackLint, EachDamageIsNamedExactly)
{
    // Most rows expect one fault. "sheet without a frame" expects two, because renaming a key both
    // drops a listed frame and adds one no manifest names.
    const std::vector<Damage> table = {
        {"truncated picture",
         [](const std::string& root) {
             const std::string path = root + "/images/main_back/main_back_7_1.png";
             // Keeps the first 4000 bytes, so the file is still present, but a picture longer than
             // that is cut short and no longer decodes.
             e2d_test::writeFile(path, e2d_test::readFile(path).substr(0, 4000));
         },
         {{"images/main_back/main_back_7_1.png", "does not decode"}}},
        {"scenario without CONVERSATION",
         [](const std::string& root) {
             // Only the key's name changes, so the file stays a well-formed plist whose dict lacks
             // CONVERSATION.
             replaceOnce(root + "/plist/act5.plist", "<key>CONVERSATION</key>", "<key>CONVERSATIONS</key>");
         },
         {{"plist/act5.plist", "no \"CONVERSATION\""}}},
        {"id with a leading zero",
         [](const std::string& root) { replaceOnce(root + "/plist/act5.plist", "<key>10</key>", "<key>010</key>"); },
         {{"plist/act5.plist", "stored under '010'"}}},
        {"missing sound",
         [](const std::string& root) { fs::remove(root + "/sounds/SE_Bell.mp3"); },
         {{"sounds/SE_Bell.mp3", "missing from the pack"}}},
        {"sheet without a frame",
         [](const std::string& root) {
             // The frame is renamed rather than removed, which gives both a missing frame and an
             // unknown one from a single edit.
             replaceOnce(root + "/images/main_gameimage2.plist", "<key>main_item_btn_shop.png</key>",
                         "<key>main_item_btn_shop_gone.png</key>");
         },
         {{"images/main_gameimage2.plist", "main_item_btn_shop.png is missing"},
          {"images/main_gameimage2.plist", "main_item_btn_shop_gone.png is in no manifest"}}},
        {"stray file",
         [](const std::string& root) { e2d_test::writeFile(root + "/images/stray.png", "x"); },
         {{"images/stray.png", "no manifest names"}}},
        {"wrong answer count",
         [](const std::string& root) {
             // Drops act6's third answer: the dict that follows the second one's.
             const std::string path = root + "/plist/alternative.plist";
             std::string text = e2d_test::readFile(path);
             const size_t act = text.find("<key>act6</key>");
             // The search starts at act6's key, so the first third answer found belongs to act6 or
             // an act after it, not to an earlier act.
             const size_t third = text.find("答3）", act);
             // rfind walks back to the <dict> that opens that answer, and the next line moves past
             // its closing tag, so the erase removes the whole answer dict.
             const size_t open = text.rfind("<dict>", third);
             const size_t close = text.find("</dict>", third) + std::string("</dict>").size();
             ASSERT_NE(act, std::string::npos);
             // The question's array is left with two answer dicts, while the manifest still says
             // three.
             text.erase(open, close - open);
             e2d_test::writeFile(path, text);
         },
         {{"plist/alternative.plist", "act6 question 1 has 2 answers, the manifest 3"}}},
    };
    // Each damage gets its own TempDir and a fresh copy of the pack, so no damage carries over
    // into the next row.
    for (const Damage& damage : table)
    {
        // Every failure inside this iteration carries the damage's name.
        SCOPED_TRACE(damage.name);
        e2d_test::TempDir dir;
        const std::string root = dir.file("pack");
        copyPack(packRoot(), root);
        damage.apply(root);
        const std::vector<LintFault> faults = PackLint(root, manifests()).run();
        // The exact count makes any fault beyond the wanted ones fail the row.
        EXPECT_EQ(faults.size(), damage.faults.size()) << PackLint::describe(faults);
        for (const auto& wanted : damage.faults)
        {
            // A wanted fault matches on an equal file and a reason containing the piece; requiring
            // exactly one catches both a missing report and a duplicate.
            const auto found = std::count_if(faults.begin(), faults.end(), [&](const LintFault& f) {
                return f.file == wanted.first && f.reason.find(wanted.second) != std::string::npos;
            });
            EXPECT_EQ(found, 1) << wanted.first << ": " << wanted.second << "\n" << PackLint::describe(faults);
        }
    }
}

TEST(PackLint, AWreckedPackGivesEveryFaultInOneRunWithoutCrashing)
{
    e2d_test::TempDir dir;
    const std::string root = dir.file("pack");
    copyPack(packRoot(), root);
    // Every file of a kind emptied: each reader meets garbage at once.
    for (const char* file : {"plist/INFO.plist", "plist/alternative.plist", "plist/act1.plist",
                             "images/main_gameimage1.plist", "images/main_gameimage1.png", "sounds/BGM_1.mp3",
                             "fonts/font.fnt", "particle/particle_heart_4.plist", "images/main_chara/main_chara_1_1.png"})
        e2d_test::writeFile(root + "/" + file, "");
    // With every reader fed an empty file, this single run has to return its list rather than
    // crash.
    const std::vector<LintFault> faults = PackLint(root, manifests()).run();
    // images/main_gameimage1.png was emptied but is not in this list. Each listed file needs at
    // least one fault, and the number of faults per file is not checked.
    for (const char* file : {"plist/INFO.plist", "plist/alternative.plist", "plist/act1.plist",
                             "images/main_gameimage1.plist", "sounds/BGM_1.mp3", "fonts/font.fnt",
                             "particle/particle_heart_4.plist", "images/main_chara/main_chara_1_1.png"})
    {
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const LintFault& f) { return f.file == file; }))
            << file << "\n" << PackLint::describe(faults);
    }
}

} // namespace content_test
