/*
 * Provides the local player service on the desktop. The player's alias comes from the login name,
 * and a stable player ID is kept in a JSON file. Scores are appended one JSON line each, and the
 * leaderboard is a sheet of the best score per category. Authentication completes on the next
 * run-loop turn, so the player fields stay unset until then even though startGameCenter has
 * already returned true.
 */
#include "services/GameCenter.h"

#include <jansson.h>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

#include "base/ShellRecords.h"
#include "base/ShellSettings.h"
#include "overlay/OverlaySheet.h"
#include "overlay/ShellRoot.h"
#include "foundation/base/Log.h"
#include "foundation/io/AtomicFile.h"
#include "services/VelmorUserInfo.h"
#include "story/WallClock.h"

namespace {

const char* const kPlayerFile = "gamecenter.json";
const char* const kScoresFile = "scores.jsonl";

std::string loginName()
{
    // getpwuid_r with a caller buffer is the reentrant lookup. If it fails or finds nothing, USER
    // is tried, then the fixed name "player".
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr
        && found->pw_name != nullptr)
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "player";
}

bool isPlayerId(const char* text)
{
    if (text == nullptr)
        return false;
    const std::string id(text);
    // A valid ID is "L:" followed by exactly 16 characters of 0–9 or A–F, 18 in all; lowercase hex
    // is rejected.
    if (id.size() != 18 || id.compare(0, 2, "L:") != 0)
        return false;
    for (size_t i = 2; i < id.size(); ++i)
    {
        const char c = id[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

} // namespace

GameCenter* GameCenter::sharedGameCenter()
{
    static std::once_flag once;
    static GameCenter* instance = nullptr;
    // call_once creates the instance exactly once, even when called from several threads; it is
    // never deleted, so the pointer stays valid for the whole process.
    std::call_once(once, [] { instance = new GameCenter(); });
    return instance;
}

bool GameCenter::isGameCenterAPIAvailable()
{
    return ShellSettings::get().gameCenterEnabled;
}

bool GameCenter::startGameCenter()
{
    if (!isGameCenterAPIAvailable())
    {
        e2d::log("startGameCenter Faile");
        return false;
    }
    authenticateLocalPlayer();
    e2d::log("startGameCenter OK");
    return true;
}

std::string GameCenter::storedPlayerId()
{
    json_t* root = ShellRecords::readJsonFile(kPlayerFile);
    const char* stored = root != nullptr ? json_string_value(json_object_get(root, "playerID"))
                                         : nullptr;
    // A missing file, a missing field or a malformed ID all fall through to making a new ID.
    std::string id = isPlayerId(stored) ? std::string(stored) : std::string();
    if (root != nullptr)
        json_decref(root);
    if (!id.empty())
        return id;
    // 16 hexadecimal digits out of a fresh UUID's random ones.
    std::string digits;
    // Dashes are skipped and the first 16 remaining characters kept; the new ID is then written so
    // that later runs read it back.
    for (char c : UUID())
    {
        if (c != '-' && digits.size() < 16)
            digits += c;
    }
    id = "L:" + digits;
    json_t* record = json_object();
    json_object_set_new(record, "playerID", json_string(id.c_str()));
    ShellRecords::writeJsonFile(kPlayerFile, record);
    json_decref(record);
    return id;
}

void GameCenter::authenticateLocalPlayer()
{
    // The platform calls the handler once the player is known: here on the next turn.
    ShellRunLoop::getInstance()->post(
        [this] {
            _player.alias = loginName();
            _player.playerID = storedPlayerId();
            _player.authenticated = true;
            e2d::log("Alias : %s", _player.alias.c_str());
            e2d::log("Player ID : %s", _player.playerID.c_str());
        },
        _owner.token());
}

void GameCenter::reportScore(std::int64_t score, const std::string& category)
{
    json_t* record = json_object();
    json_object_set_new(record, "time", json_string(ShellRecords::utcText(WallClock::now()).c_str()));
    json_object_set_new(record, "category",
                        json_string(ShellRecords::jsonText(category).c_str()));
    json_object_set_new(record, "score", json_integer(score));
    ShellRecords::appendJsonLine(kScoresFile, record);
    json_decref(record);
}

std::map<std::string, std::int64_t> GameCenter::bestScores()
{
    std::map<std::string, std::int64_t> best;
    std::string contents;
    // A score file that cannot be read gives an empty map, which the leaderboard shows as "No
    // scores yet".
    if (ShellRecords::readFile(kScoresFile, contents) != 0)
        return best;
    std::string::size_type start = 0;
    while (start < contents.size())
    {
        std::string::size_type end = contents.find('\n', start);
        if (end == std::string::npos)
            end = contents.size();
        json_t* line = json_loadb(contents.data() + start, end - start, 0, nullptr);
        // Moving past the newline before the parse check means an empty or unparsable line is
        // passed over without stopping the scan.
        start = end + 1;
        if (line == nullptr)
            continue;
        const char* category = json_string_value(json_object_get(line, "category"));
        json_t* score = json_object_get(line, "score");
        if (category != nullptr && json_is_integer(score))
        {
            const std::int64_t value = json_integer_value(score);
            auto found = best.find(category);
            // Example: lines for category "a" with scores 5, 9 and 3 leave a:9.
            if (found == best.end() || value > found->second)
                best[category] = value;
        }
        json_decref(line);
    }
    return best;
}

void GameCenter::showLeaderboard()
{
    ShellRoot* root = ShellRoot::current();
    if (root == nullptr)
    {
        e2d::log("Game Center: no root view for the leaderboard");
        return;
    }
    OverlaySheet* sheet = OverlaySheet::create("Leaderboard");
    const std::map<std::string, std::int64_t> best = bestScores();
    if (best.empty())
        sheet->addLine("No scores yet");
    // The map keeps categories in std::string order, so the sheet lists them that way.
    for (const auto& entry : best)
        sheet->addLine(entry.first + ": " + std::to_string(entry.second));
    // Dismissing through dismissFromCurrent still removes the sheet if the root has been
    // unregistered by the time Done is tapped.
    sheet->addButton("Done", [sheet] { ShellRoot::dismissFromCurrent(sheet); });
    root->presentSheet(sheet, nullptr);
}
