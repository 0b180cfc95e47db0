/*
 * Replaces a finished pack folder with a staged one using renames only. The current pack moves
 * aside to an ".old" sibling, the staged one takes its place, and the aside copy is deleted only
 * after that succeeds. The rename step can be injected so a test can make a chosen move fail.
 * Every failure path deletes the staged pack before returning false.
 */
#include "PackSwap.h"

namespace fs = std::filesystem;

namespace content {

bool swapPackIntoPlace(const std::string& staged, const std::string& output, std::string* error,
                       const RenameFunction& rename)
{
    const RenameFunction move =
        rename ? rename
               : [](const fs::path& from, const fs::path& to, std::error_code& ec) {
                     fs::rename(from, to, ec);
                 };
    const std::string old = output + ".old";
    std::error_code ec;
    // A leftover ".old" from an earlier run is cleared first, so the move aside has a free target.
    fs::remove_all(old, ec);
    // exists() overwrites ec, so a failure of the remove_all above does not reach the checks
    // below.
    const bool hadPack = fs::exists(output, ec);
    if (hadPack)
    {
        move(output, old, ec);
        if (ec)
        {
            *error = "cannot replace " + output + ": " + ec.message();
            fs::remove_all(staged, ec);
            return false;
        }
    }
    move(staged, output, ec);
    if (ec)
    {
        *error = "cannot move the pack to " + output + ": " + ec.message();
        if (hadPack)
        {
            // The previous pack goes back where the game looks for it.
            move(old, output, ec);
            *error += ec ? "; the previous pack is left in " + old + ": " + ec.message()
                         : "; the previous pack is kept";
        }
        fs::remove_all(staged, ec);
        return false;
    }
    // The old pack is deleted only once the new one stands. A failure here is ignored, and the
    // swap still returns true.
    fs::remove_all(old, ec);
    return true;
}

} // namespace content
