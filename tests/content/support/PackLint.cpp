/*
 * Checks a built content pack folder against the manifests and collects every mismatch as a
 * LintFault instead of stopping at the first. run clears the faults, points the engine's FileUtils
 * at the pack root and search paths, then runs the checks in a fixed order; the optional
 * sprite-frame cache check runs only when _useCache is set. Most checks read files through the
 * game's own readers (StageList, AlternativeList, BMFontConfiguration, SpriteFrameCache,
 * FileUtils), so the pack is judged as the game would load it. Checks after checkLayout skip
 * absent files, because checkLayout has already reported them. The autorelease pool is cleared at
 * the end of each run.
 */
#include "PackLint.h"

#include <AL/al.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Captions.h"
#include "PackLayout.h"
#include "story/AlternativeList.h"
#include "story/StageList.h"
#include "text/BMFontConfiguration.h"
#include "foundation/base/__Array.h"
#include "foundation/base/__Dictionary.h"
#include "Utf8.h"
#include "audio/AudioFileLoader.h"
#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/Base64.h"
#include "foundation/base/Value.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/ZipUtils.h"
#include "foundation/math/GeometryFromString.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace content_test {

namespace fs = std::filesystem;
namespace layout = content::layout;
using content::ConversationEnd;
using e2d::Value;
using e2d::ValueMap;
using e2d::ValueVector;

namespace {

// The sample rate every sound must decode at. It is also the factor that turns a manifest's
// milliseconds into an expected frame count.
constexpr int kSoundRate = 22050;

// True only for keys that survive an atoi/to_string round trip: "0" and "12" pass, while "",
// "012", "-3" and "1a" fail. This matters because conversations are looked up by
// std::to_string(id).
bool isPlainDecimal(const std::string& key)
{
    if (key.empty() || (key.size() > 1 && key[0] == '0'))
        return false;
    return std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A missing key, or a key holding a dictionary or array, gives an empty string. Callers then see a
// mismatch rather than converting a container to text.
std::string text(const ValueMap& map, const std::string& key)
{
    const auto found = map.find(key);
    if (found == map.end())
        return std::string();
    const Value::Type type = found->second.getType();
    return type == Value::Type::MAP || type == Value::Type::VECTOR ? std::string() : found->second.asString();
}

/** The game's reader of a scenario file, from its name ("act5.plist", "act_Horus/act19_b.plist"). */
StageList::PlistRoot* readerOf(const std::string& scenario)
{
    int act = 0;
    char branch[8] = {0};
    // A name with no folder is a main-line act. Otherwise the folder picks the route, and the file
    // name picks the act and branch.
    const size_t slash = scenario.find('/');
    if (slash == std::string::npos)
        return std::sscanf(scenario.c_str(), "act%d.plist", &act) == 1 ? StageList::PlistRoot::create(act) : nullptr;
    const std::string folder = scenario.substr(0, slash);
    int route = 0;
    // route stays 0 when the folder matches none of routeWord(1) to routeWord(3).
    for (int r = 1; r <= 3; ++r)
        route = folder == std::string("act_") + StageList::PlistRoot::routeWord(r) ? r : route;
    const std::string name = scenario.substr(slash + 1);
    // %1[a-z] takes exactly one lowercase letter, so "act19_b.plist" gives act 19, branch "b". A
    // plain "act19.plist" inside a folder falls to the next line with an empty branch. Any other
    // name gives null, which checkScenarios reports.
    if (std::sscanf(name.c_str(), "act%d_%1[a-z].plist", &act, branch) == 2)
        return StageList::PlistRoot::create(route, act, branch);
    return std::sscanf(name.c_str(), "act%d.plist", &act) == 1 ? StageList::PlistRoot::create(route, act, "") : nullptr;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Decoded
{
    // width and height stay 0 unless ok is true.
    bool ok = false;
    int width = 0;
    int height = 0;
};

Decoded decode(const std::string& path)
{
    // The picture is decoded by the engine's Image, so it is judged by what the game can load.
    // Only the size is kept, and the image is released before returning.
    e2d::Image* image = new e2d::Image();
    Decoded d;
    d.ok = image->initWithImageFile(path);
    if (d.ok)
    {
        d.width = image->getWidth();
        d.height = image->getHeight();
    }
    image->release();
    return d;
}

/** The dictionary under `key` of the property list's root; null when the file or the key is
 *  missing or holds something else. `root` keeps the file's contents. */
const ValueMap* dictionaryIn(const std::string& path, const std::string& key, ValueMap& root)
{
    // root is filled by the caller's reference because the returned pointer points into it. The
    // pointer is valid only while root lives and is not reassigned.
    root = e2d::FileUtils::getInstance()->getValueMapFromFile(path);
    const auto found = root.find(key);
    return found == root.end() || found->second.getType() != Value::Type::MAP ? nullptr : &found->second.asValueMap();
}

} // namespace

std::vector<std::string> expectedFiles(const content::PackManifests& m)
{
    // Every pack-relative path the manifests imply. Bitmap fonts add their page picture, particles
    // with an external texture add that texture, and the app info and pack index are always
    // included.
    std::vector<std::string> files;
    for (const std::string& f : m.scenarioFiles())
        files.push_back(layout::scenario(f));
    files.push_back(layout::plist("INFO.plist"));
    files.push_back(layout::plist("alternative.plist"));
    for (const content::PictureSpec& p : m.pictures)
        files.push_back(layout::picture(p));
    for (const std::string& sheet : m.sheets())
    {
        files.push_back(layout::sheetList(sheet));
        files.push_back(layout::sheetTexture(sheet));
    }
    for (const content::FontSpec& f : m.fonts)
    {
        files.push_back(layout::font(f.file));
        if (f.kind == "bitmap")
            files.push_back(layout::font(layout::fontPageName(f.file)));
    }
    for (const content::ParticleSpec& p : m.particles)
    {
        files.push_back(layout::particle(p.file));
        if (p.texture != "embedded")
            files.push_back(layout::particle(p.texture));
    }
    for (const content::SoundSpec& s : m.sounds)
        files.push_back(layout::sound(s.file));
    files.push_back(layout::appInfo());
    files.push_back(layout::packIndex());
    // Sorting and removing duplicates makes the list a set. Two manifest entries that map to one
    // path, such as particles sharing a texture, yield a single expected file.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// The expected list is built once here; run may be called more than once on the same lint.
PackLint::PackLint(std::string root, const content::PackManifests& manifests)
    : _root(std::move(root)), _m(manifests), _expected(expectedFiles(manifests))
{
}

void PackLint::fault(const std::string& file, const std::string& reason)
{
    _faults.push_back(LintFault{file, reason});
}

std::string PackLint::full(const std::string& relative) const
{
    // Faults keep the relative name. Only file access goes through the full path.
    return _root + "/" + relative;
}

const ValueMap* PackLint::requiredDictionary(const std::string& file, const std::string& key,
                                             ValueMap& root)
{
    // Same as dictionaryIn, but a missing dictionary is also recorded as a fault against the
    // relative file name.
    const ValueMap* found = dictionaryIn(full(file), key, root);
    if (!found)
        fault(file, "no \"" + key + "\" dictionary");
    return found;
}

bool PackLint::present(const std::string& relative) const
{
    // is_regular_file follows links, so a link to a missing target is not present. The error_code
    // overload makes bad paths yield false instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(full(relative), ec);
}

std::string PackLint::describe(const std::vector<LintFault>& faults)
{
    // One indented "file: reason" line per fault, for test failure messages. An empty list gives
    // an empty string.
    std::string out;
    for (const LintFault& f : faults)
        out += "  " + f.file + ": " + f.reason + "\n";
    return out;
}

std::vector<LintFault> PackLint::run()
{
    // Clearing first means a repeated run reports only its own faults.
    _faults.clear();
    // The root and search paths must be set before any check, because several checks resolve names
    // through FileUtils. checkSearchPaths tests exactly this setup.
    e2d::FileUtilsLinux::setResourceRoot(_root);
    e2d::FileUtils::getInstance()->setSearchPaths(layout::searchPaths());
    checkLayout();
    checkCharacters();
    checkChoices();
    checkScenarios();
    checkPictures();
    checkSheets();
    // Loading the sprite-frame cache also loads textures into the engine. That is why this check
    // is optional and tears the cache down afterwards.
    if (_useCache)
        checkSheetsInCache();
    checkSounds();
    checkFonts();
    checkGlyphs();
    checkParticles();
    checkSearchPaths();
    // The game's readers hand out autoreleased objects; nothing of them outlives the run.
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    return _faults;
}

void PackLint::checkLayout()
{
    std::set<std::string> found;
    std::error_code ec;
    // With the error_code overloads, the walk stops at the first error and reports it once,
    // instead of throwing.
    for (auto it = fs::recursive_directory_iterator(_root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        // is_directory follows links and the iterator does not descend into linked folders. So a
        // link to a folder is kept as an entry, and it is reported unless a manifest names it.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            continue;
        // lexically_relative plus generic_string gives forward-slash paths that compare equal to
        // the layout's names.
        found.insert(it->path().lexically_relative(_root).generic_string());
    }
    if (ec)
        fault(".", "the pack's folder cannot be walked: " + ec.message());
    const std::set<std::string> expected(_expected.begin(), _expected.end());
    for (const std::string& file : expected)
    {
        // Missing and present are told apart, so a name that exists but is not a readable regular
        // file, such as a broken link, gets its own fault.
        if (!found.count(file))
            fault(file, "missing from the pack");
        else if (!present(file))
            fault(file, "not a readable file (a broken link?)");
    }
    for (const std::string& file : found)
    {
        if (!expected.count(file))
            fault(file, "no manifest names this file");
    }
    // The index lists exactly the pack's files (its own line aside).
    if (present(layout::packIndex()))
    {
        std::set<std::string> listed;
        std::istringstream lines(readFile(full(layout::packIndex())));
        std::string line;
        // Only each line's first space-separated field is taken as a path; the rest of the line is
        // ignored. A blank line adds an empty name, which makes the sets differ.
        while (std::getline(lines, line))
            listed.insert(line.substr(0, line.find(' ')));
        std::set<std::string> wanted = expected;
        // The index cannot list itself, so its own path is taken out of what it must list.
        wanted.erase(layout::packIndex());
        if (listed != wanted)
            fault(layout::packIndex(), "does not list exactly the manifests' files");
    }
}

void PackLint::checkCharacters()
{
    const std::string file = layout::plist("INFO.plist");
    if (!present(file))
        return;
    ValueMap root;
    // CHARA maps each speaker name to its number.
    const ValueMap* chara = requiredDictionary(file, "CHARA", root);
    if (!chara)
        return;
    const ValueMap& table = *chara;
    for (const content::Character& c : _m.characters)
    {
        const auto entry = table.find(c.name);
        if (entry == table.end())
            fault(file, "the speaker " + c.name + " is missing");
        else if (entry->second.asInt() != c.number)
            fault(file, "the speaker " + c.name + " has " + entry->second.asString() + ", the manifest " +
                            std::to_string(c.number));
    }
    // Every manifest name was already looked up, so a different count here means the file holds
    // speakers the manifest lacks.
    if (table.size() != _m.characters.size())
        fault(file, "holds " + std::to_string(table.size()) + " speakers, the manifest " +
                        std::to_string(_m.characters.size()));
}

void PackLint::checkChoices()
{
    const std::string file = layout::plist("alternative.plist");
    if (!present(file))
        return;
    const ValueMap root = e2d::FileUtils::getInstance()->getValueMapFromFile(full(file));
    // Answers are grouped by act key, then by question number as text, keeping manifest order.
    // Position i in a group is compared with answer i in the file.
    std::map<std::string, std::map<std::string, std::vector<const content::Choice*>>> wanted;
    for (const content::Choice& c : _m.choices)
        wanted[c.key][std::to_string(c.question)].push_back(&c);
    for (const auto& act : wanted)
    {
        const auto entry = root.find(act.first);
        if (entry == root.end() || entry->second.getType() != Value::Type::MAP)
        {
            fault(file, act.first + " is missing");
            continue;
        }
        const ValueMap& questions = entry->second.asValueMap();
        for (const auto& question : act.second)
        {
            const auto q = questions.find(question.first);
            if (q == questions.end() || q->second.getType() != Value::Type::VECTOR)
            {
                fault(file, act.first + " question " + question.first + " is missing");
                continue;
            }
            const ValueVector& raw = q->second.asValueVector();
            if (raw.size() != question.second.size())
            {
                fault(file, act.first + " question " + question.first + " has " + std::to_string(raw.size()) +
                                " answers, the manifest " + std::to_string(question.second.size()));
                continue;
            }
            // The answers as the game reads them.
            AlternativeList::PlistRoot* reader = AlternativeList::PlistRoot::create(std::atoi(act.first.c_str() + 3));
            e2d::__Array* answers = reader ? reader->getQuestion(question.first) : nullptr;
            if (!answers)
            {
                fault(file, act.first + " question " + question.first + " does not read through AlternativeList");
                continue;
            }
            for (size_t i = 0; i < question.second.size(); ++i)
            {
                const content::Choice& c = *question.second[i];
                const content::Conversation* asker = _m.asker(c.key, c.question);
                // The expected text is the caption prefix built from the conversation that asks
                // the question, followed by the choice's own text. Without an asker it is the
                // choice text alone.
                const std::string text = (asker ? content::captions::answer(*asker, c) : std::string()) + c.text;
                const e2d::__Dictionary* answer = AlternativeList::getChoice(answers, int(i));
                const std::string where = act.first + " question " + question.first + " answer " + std::to_string(i + 1);
                // TEXT and CHARACTER are reported together. POINT is compared only when both of
                // those match.
                if (!answer || AlternativeList::getText(answer) != text ||
                    AlternativeList::getCharacter(answer) != c.character)
                    fault(file, where + ": TEXT or CHARACTER differs from the manifest");
                else if (AlternativeList::getPoint(answer) != c.point)
                    fault(file, where + ": POINT differs from the manifest");
            }
        }
        // Every manifest question was found before this point, so a size difference means the file
        // has extra questions. The act count below works the same way.
        if (questions.size() != act.second.size())
            fault(file, act.first + " has questions the manifest does not list");
    }
    if (root.size() != wanted.size())
        fault(file, "has acts the manifest does not list");
}

void PackLint::checkScenarios()
{
    // The manifest's picture file names, used to check each line's IMAGE keys.
    std::set<std::string> pictures;
    for (const content::PictureSpec& p : _m.pictures)
        pictures.insert(p.file);
    for (const std::string& scenario : _m.scenarioFiles())
    {
        const std::string file = layout::scenario(scenario);
        if (!present(file))
            continue;
        ValueMap root;
        const ValueMap* found = requiredDictionary(file, "CONVERSATION", root);
        if (!found)
            continue;
        const ValueMap& conversations = *found;
        // The lines as the game reads them.
        StageList::PlistRoot* reader = readerOf(scenario);
        if (!reader)
        {
            fault(file, "does not read through StageList");
            continue;
        }
        std::map<int, const content::Conversation*> wanted;
        for (const content::Conversation* c : _m.conversationsOf(scenario))
            wanted[c->id] = c;
        // First pass over the file's keys. A non-decimal key whose atoi value is a wanted id with
        // no plain entry is reported as that conversation stored wrongly, for example "05" for 5;
        // other non-decimal keys are stray. A plain key must be a manifest id.
        for (const auto& entry : conversations)
        {
            if (!isPlainDecimal(entry.first))
            {
                const int value = std::atoi(entry.first.c_str());
                if (wanted.count(value) && !conversations.count(std::to_string(value)))
                    fault(file, "conversation " + std::to_string(value) + " is stored under '" + entry.first +
                                    "', not its plain decimal id");
                else
                    fault(file, "the key '" + entry.first + "' is not a plain decimal id");
            }
            else if (!wanted.count(std::atoi(entry.first.c_str())))
                fault(file, "conversation " + entry.first + " is not in the story manifest");
        }
        for (const auto& want : wanted)
        {
            const content::Conversation& c = *want.second;
            const std::string id = std::to_string(c.id);
            const auto entry = conversations.find(id);
            if (entry == conversations.end())
            {
                // A conversation that is missing only because it was stored under a non-plain key
                // was already reported in the first pass, so it is not reported twice.
                bool stored = false;
                for (const auto& other : conversations)
                    stored = stored || (!isPlainDecimal(other.first) && std::atoi(other.first.c_str()) == c.id);
                if (!stored)
                    fault(file, "conversation " + id + " is missing");
                continue;
            }
            e2d::__Array* lines = reader ? reader->getConversation(id) : nullptr;
            if (!lines)
            {
                fault(file, "conversation " + id + " is not a list of lines");
                continue;
            }
            const std::string where = "conversation " + id;
            const int count = int(lines->count());
            // The manifest records how many lines each conversation has; the count read through
            // StageList must match.
            if (count != c.lines)
                fault(file, where + " has " + std::to_string(count) + " lines, the manifest " + std::to_string(c.lines));
            bool message = false;
            std::set<std::string> picturedSpeakers;
            for (int i = 0; i < count; ++i)
            {
                const e2d::__Dictionary* line = StageList::getEntry(lines, i);
                if (!line)
                {
                    fault(file, where + " line " + std::to_string(i) + " is not a dictionary");
                    continue;
                }
                const std::string speaker = StageList::getChara(line);
                message = message || !StageList::getMessage(line).empty();
                // An empty CHARA is narration, so no speaker is looked up.
                const content::Character* who = speaker.empty() ? nullptr : _m.character(speaker);
                if (!speaker.empty() && !who)
                    fault(file, where + " line " + std::to_string(i) + ": the speaker '" + speaker +
                                    "' is not in INFO.plist");
                // number is -1 for narration or an unknown speaker and 0 for the player. Only a
                // positive number may carry pictures.
                const int number = who ? who->number : -1;
                for (const char* key : {"IMAGE1", "IMAGE2", "IMAGE3"})
                {
                    const int k = StageList::getImage(line, key);
                    if (k < 0)
                        continue;
                    if (number <= 0)
                        fault(file, where + " line " + std::to_string(i) + ": " + key + " on a line of " +
                                        (number == 0 ? "the player" : "narration"));
                    else
                    {
                        // The picture name uses the last two decimal digits of the speaker number
                        // and the image value: number 105 with value 2 gives main_chara_5_2.png.
                        const std::string picture =
                            "main_chara_" + std::to_string(number % 100) + "_" + std::to_string(k) + ".png";
                        if (!pictures.count(picture))
                            fault(file, where + " line " + std::to_string(i) + ": " + key + " names " + picture +
                                            ", which is not in the pack");
                    }
                }
                // Only IMAGE1 marks a speaker as pictured for the imageSpeakers check below.
                if (StageList::getImage1(line) >= 0)
                    picturedSpeakers.insert(speaker);
                const std::string se = StageList::getSE(line);
                // A sound effect on a line must be one of layout::lineEffects().
                if (!se.empty() && std::find(layout::lineEffects().begin(), layout::lineEffects().end(), se) == layout::lineEffects().end())
                    fault(file, where + " line " + std::to_string(i) + ": the effect " + se +
                                    " is not one a line may play");
            }
            if (!message)
                fault(file, where + " has no line with a MESSAGE");
            // lastLine is null for an empty conversation, which skips the question check.
            const e2d::__Dictionary* lastLine = count > 0 ? StageList::getEntry(lines, count - 1) : nullptr;
            if (c.end.kind == ConversationEnd::Kind::Ask && lastLine)
            {
                const std::string last = StageList::getMessage(lastLine);
                const std::string mark = "？";
                // The mark is compared against the message's final bytes. A message shorter than
                // the mark fails.
                if (last.size() < mark.size() || last.compare(last.size() - mark.size(), mark.size(), mark) != 0)
                    fault(file, where + " ends in a question but its last line asks none");
            }
            for (const std::string& speaker : c.imageSpeakers)
            {
                if (!picturedSpeakers.count(speaker))
                    fault(file, where + " has no line of " + speaker + " with a picture");
            }
        }
    }
}

void PackLint::checkPictures()
{
    for (const content::PictureSpec& p : _m.pictures)
    {
        const std::string file = layout::picture(p);
        if (!present(file))
            continue;
        e2d::Image* image = new e2d::Image();
        if (!image->initWithImageFile(full(file)))
            fault(file, "does not decode");
        else if (image->getWidth() != p.width || image->getHeight() != p.height)
            fault(file, "is " + std::to_string(image->getWidth()) + " × " + std::to_string(image->getHeight()) +
                            ", the manifest says " + std::to_string(p.width) + " × " + std::to_string(p.height));
        else if (p.kind == "blank")
        {
            const unsigned char* px = image->getData();
            // Bytes per pixel come from the data length over the pixel count: an 8 × 8 picture
            // with 256 bytes has 4. With fewer than 3 channels the picture is never black. Alpha
            // must be 255 only when a fourth channel exists.
            const int channels = int(image->getDataLen() / (image->getWidth() * image->getHeight()));
            bool black = channels >= 3;
            for (int i = 0; black && i < image->getWidth() * image->getHeight(); ++i)
            {
                black = px[i * channels] == 0 && px[i * channels + 1] == 0 && px[i * channels + 2] == 0 &&
                        (channels < 4 || px[i * channels + 3] == 255);
            }
            if (!black)
                fault(file, "is not opaque black");
        }
        image->release();
    }
}

void PackLint::checkSheets()
{
    // Across all sheets, the sheets that contain each frame key. It feeds the duplicate check
    // after the loop.
    std::map<std::string, std::vector<std::string>> sheetsOfFrame;
    for (const std::string& sheet : _m.sheets())
    {
        const std::string file = layout::sheetList(sheet);
        if (!present(file))
            continue;
        const ValueMap root = e2d::FileUtils::getInstance()->getValueMapFromFile(full(file));
        const auto framesEntry = root.find("frames");
        const auto metaEntry = root.find("metadata");
        if (framesEntry == root.end() || framesEntry->second.getType() != Value::Type::MAP ||
            metaEntry == root.end() || metaEntry->second.getType() != Value::Type::MAP)
        {
            fault(file, "no \"frames\" or \"metadata\" dictionary");
            continue;
        }
        const ValueMap& frames = framesEntry->second.asValueMap();
        const ValueMap& meta = metaEntry->second.asValueMap();
        // The metadata must name the sheet's own texture and declare format 2. A missing
        // textureFileName gives empty text and fails.
        if (text(meta, "textureFileName") != layout::sheetTextureName(sheet) ||
            meta.count("format") == 0 || meta.at("format").asInt() != 2)
            fault(file, "metadata is not format 2 with the texture " + layout::sheetTextureName(sheet));
        // texture stays not ok when the texture is absent or undecodable, which turns off the
        // bounds check below.
        Decoded texture;
        if (present(layout::sheetTexture(sheet)))
        {
            texture = decode(full(layout::sheetTexture(sheet)));
            if (!texture.ok)
                fault(layout::sheetTexture(sheet), "does not decode");
            else if (texture.width > 2048 || texture.height > 2048)
                fault(layout::sheetTexture(sheet), "is larger than 2048 × 2048");
        }
        std::set<std::string> wanted;
        std::vector<std::pair<std::string, e2d::Rect>> rects;
        for (const content::FrameSpec& f : _m.frames)
        {
            if (f.sheet != sheet)
                continue;
            const std::string name = f.name + ".png";
            wanted.insert(name);
            const auto entry = frames.find(name);
            if (entry == frames.end() || entry->second.getType() != Value::Type::MAP)
            {
                fault(file, "the frame " + name + " is missing");
                continue;
            }
            const e2d::Rect rect = e2d::RectFromString(text(entry->second.asValueMap(), "frame"));
            // Frame rectangles are in pixels at twice the manifest's point size: a 40 × 30 point
            // frame needs an 80 × 60 rectangle.
            if (int(rect.size.width) != f.width * 2 || int(rect.size.height) != f.height * 2)
                fault(file, "the frame " + name + " is not " + std::to_string(f.width) + " × " +
                                std::to_string(f.height) + " points");
            if (texture.ok && (rect.origin.x < 0 || rect.origin.y < 0 ||
                               rect.origin.x + rect.size.width > texture.width ||
                               rect.origin.y + rect.size.height > texture.height))
                fault(file, "the frame " + name + " lies outside the texture");
            for (const auto& other : rects)
            {
                const e2d::Rect& r = other.second;
                // The inequalities are strict, so frames that only touch along an edge do not
                // overlap. Each frame is tested against every earlier frame of this sheet.
                if (rect.origin.x < r.origin.x + r.size.width && r.origin.x < rect.origin.x + rect.size.width &&
                    rect.origin.y < r.origin.y + r.size.height && r.origin.y < rect.origin.y + rect.size.height)
                    fault(file, "the frames " + other.first + " and " + name + " overlap");
            }
            rects.emplace_back(name, rect);
        }
        for (const auto& entry : frames)
        {
            // Every key in the file is recorded, including ones no manifest lists.
            sheetsOfFrame[entry.first].push_back(sheet);
            if (!wanted.count(entry.first))
                fault(file, "the frame " + entry.first + " is in no manifest");
        }
    }
    // The spotlight's picture is in the loading sheet and in one of the launch sheets; no other
    // name is in two sheets, so which sheet loaded first never changes a picture.
    for (const auto& entry : sheetsOfFrame)
    {
        const std::vector<std::string>& sheets = entry.second;
        if (entry.first == "main_medjed.png")
        {
            const bool both = std::count(sheets.begin(), sheets.end(), "loading/main_gameimage_loading.plist") == 1 &&
                              std::count(sheets.begin(), sheets.end(), "main_gameimage2.plist") == 1;
            // This frame must be in exactly these two sheets: once each, and in no third.
            if (!both || sheets.size() != 2)
                fault("images", "main_medjed.png is not in exactly the loading sheet and main_gameimage2.plist");
        }
        else if (sheets.size() > 1)
            fault("images", entry.first + " is in " + std::to_string(sheets.size()) + " sheets");
    }
}

void PackLint::checkSheetsInCache()
{
    e2d::SpriteFrameCache* cache = e2d::SpriteFrameCache::getInstance();
    // The launch loads these four; the spotlight's frame must be there without the loading sheet.
    for (const char* sheet : {"main_gameimage1.plist", "main_gameimage2.plist", "title_gameimage.plist",
                              "help_gameimage.plist"})
        cache->addSpriteFramesWithFile(sheet);
    // Only the four launch sheets are loaded at this point, so this lookup proves the frame
    // resolves without the loading sheet.
    if (!cache->getSpriteFrameByName("main_medjed.png"))
        fault("images", "main_medjed.png is no frame after the four launch sheets");
    // Then every manifest sheet is loaded by name, which resolves through the search paths set in
    // run.
    for (const std::string& sheet : _m.sheets())
        cache->addSpriteFramesWithFile(sheet);
    std::map<const e2d::Texture2D*, std::vector<std::pair<std::string, e2d::Rect>>> byTexture;
    for (const content::FrameSpec& f : _m.frames)
    {
        const std::string name = f.name + ".png";
        // Frames whose list is absent are skipped, since checkLayout already reported the list.
        if (!present(layout::sheetList(f.sheet)))
            continue;
        // The cache is keyed by name alone, so a name in two sheets resolves to whichever frame
        // the cache kept.
        const e2d::SpriteFrame* frame = cache->getSpriteFrameByName(name);
        const e2d::Texture2D* texture = frame ? frame->getTexture() : nullptr;
        if (!frame || !texture)
        {
            fault(layout::sheetList(f.sheet), "the sprite-frame cache has no frame " + name);
            continue;
        }
        const e2d::Rect& r = frame->getRectInPixels();
        // The cached pixel rectangle must be twice the manifest's point size, as in checkSheets.
        if (int(r.size.width) != f.width * 2 || int(r.size.height) != f.height * 2)
            fault(layout::sheetList(f.sheet), "the cached frame " + name + " has another size");
        if (r.origin.x < 0 || r.origin.y < 0 || r.origin.x + r.size.width > texture->getPixelsWide() ||
            r.origin.y + r.size.height > texture->getPixelsHigh())
            fault(layout::sheetList(f.sheet), "the cached frame " + name + " lies outside its texture");
        // Frames are grouped by the texture the cache gave them. A name listed twice is kept once,
        // so it is never compared with itself.
        auto& others = byTexture[texture];
        if (std::none_of(others.begin(), others.end(), [&](const auto& o) { return o.first == name; }))
            others.emplace_back(name, r);
    }
    for (const auto& entry : byTexture)
    {
        const auto& rects = entry.second;
        // Every pair of frames on one texture is tested with the same strict overlap rule as
        // checkSheets.
        for (size_t i = 0; i < rects.size(); ++i)
        {
            for (size_t j = i + 1; j < rects.size(); ++j)
            {
                const e2d::Rect& a = rects[i].second;
                const e2d::Rect& b = rects[j].second;
                if (a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
                    a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height)
                    fault("images", "the cached frames " + rects[i].first + " and " + rects[j].first + " overlap");
            }
        }
    }
    // Destroying the cache stops frames and textures from carrying over into a later run or test.
    e2d::SpriteFrameCache::destroyInstance();
}

void PackLint::checkSounds()
{
    for (const content::SoundSpec& s : _m.sounds)
    {
        const std::string file = layout::sound(s.file);
        if (!present(file))
            continue;
        ALsizei size = 0;
        ALenum format = 0;
        ALsizei rate = 0;
        // On success the buffer is released with std::free at the end of the iteration.
        void* data = e2d::audio::CDLoadAudioData(full(file), &size, &format, &rate);
        if (!data)
        {
            fault(file, "does not load");
            continue;
        }
        const short* samples = static_cast<const short*>(data);
        // size is in bytes, and mono 16-bit has two bytes per frame. The count is trusted only
        // after the format check passes.
        const long frames = long(size) / 2;
        // Integer arithmetic: 500 ms gives 500 × 22050 / 1000 = 11025 frames. Fractions are
        // truncated.
        const long wanted = long(s.milliseconds) * kSoundRate / 1000;
        if (format != AL_FORMAT_MONO16 || rate != kSoundRate)
            fault(file, "is not mono at 22050 Hz");
        else if (frames != wanted)
            fault(file, "decodes to " + std::to_string(frames) + " frames, written were " + std::to_string(wanted));
        else
        {
            int peak = 0;
            for (long i = 0; i < frames; ++i)
                peak = std::max(peak, std::abs(int(samples[i])));
            if (peak > 16423) // -6 dBFS
                fault(file, "peaks above -6 dBFS");
            // Sounds other than effects loop. More than 16 frames keeps both eight-sample windows
            // inside the buffer.
            if (s.kind != "effect" && frames > 16)
            {
                // Played again and again: the jump from the last sample to the first is no larger
                // than the steps the sound itself takes on either side of the seam.
                int nearby = 0;
                // The largest step among the first eight and the last eight neighbouring sample
                // pairs.
                for (long i = 1; i <= 8; ++i)
                {
                    nearby = std::max(nearby, std::abs(int(samples[i]) - int(samples[i - 1])));
                    nearby = std::max(nearby, std::abs(int(samples[frames - i]) - int(samples[frames - i - 1])));
                }
                const int seam = std::abs(int(samples[frames - 1]) - int(samples[0]));
                // With steps of up to 100 nearby, the seam may jump up to 264. A silent
                // neighbourhood still allows 64.
                if (seam > 2 * nearby + 64)
                    fault(file, "its loop seam jumps by " + std::to_string(seam) + " where the sound steps by " +
                                    std::to_string(nearby));
            }
        }
        std::free(data);
    }
}

void PackLint::checkFonts()
{
    std::string copy;
    for (const content::FontSpec& f : _m.fonts)
    {
        const std::string file = layout::font(f.file);
        if (!present(file))
            continue;
        if (f.kind == "copy" && copy.empty())
            copy = f.file;
        if (f.kind == "link")
        {
            std::error_code ec;
            // The link's stored target text must equal f.source exactly, so a relative link and an
            // absolute one to the same file differ.
            if (!fs::is_symlink(full(file), ec) || fs::read_symlink(full(file), ec).string() != f.source)
                fault(file, "is not a link to " + f.source);
            continue;
        }
        if (f.kind != "bitmap")
            continue;
        // The font as the engine reads it.
        e2d::BMFontConfiguration* config = e2d::BMFontConfiguration::create(full(file));
        if (!config || config->getCommonHeight() <= 0 || !config->getCharacterSet())
        {
            fault(file, "is not a whole bitmap font (line height, page or characters)");
            continue;
        }
        const std::string pagePath = layout::font(layout::fontPageName(f.file));
        // The engine's page path must equal the layout's page path under this root exactly.
        if (config->getAtlasName() != full(pagePath))
            fault(file, "its page is " + config->getAtlasName() + ", not " + pagePath);
        // When the page is absent, picture.ok is false, which turns off the per-character bounds
        // check.
        const Decoded picture = present(pagePath) ? decode(full(pagePath)) : Decoded{};
        if (present(pagePath) && !picture.ok)
            fault(pagePath, "does not decode");
        std::set<char32_t> codes;
        for (const e2d::BMFontCharDef& c : config->getCharacterDefinitions())
        {
            codes.insert(char32_t(c.charID));
            const e2d::Rect& r = c.rect;
            if (picture.ok && (r.origin.x < 0 || r.origin.y < 0 || r.origin.x + r.size.width > picture.width ||
                               r.origin.y + r.size.height > picture.height))
                fault(file, "character " + std::to_string(c.charID) + " lies outside its page");
        }
        std::set<char32_t> wanted;
        // "digits" wants the 13 characters in this string and "ascii" wants codes 32 to 126. Any
        // other value wants none, so such a font must define no characters.
        const std::string all = f.chars == "digits" ? std::string("0123456789:/ ") : std::string();
        if (f.chars == "ascii")
            for (char32_t c = 32; c < 127; ++c)
                wanted.insert(c);
        for (char c : all)
            wanted.insert(char32_t(c));
        if (codes != wanted)
            fault(file, "does not hold exactly its characters (" + f.chars + ")");
    }
}

void PackLint::checkGlyphs()
{
    std::set<char32_t> needed;
    // Collects every code point of a UTF-8 text except newline.
    auto need = [&](const std::string& s) {
        for (char32_t c : content::decodeUtf8(s))
        {
            if (c != U'\n')
                needed.insert(c);
        }
    };
    for (const content::Character& c : _m.characters)
        need(c.name);
    for (const content::Choice& c : _m.choices)
        need(c.text);
    for (const content::ScreenText& t : _m.texts)
        need(t.text);
    // Scenario messages are read straight from the property list, not through StageList. Non-array
    // conversations and non-dictionary lines are skipped.
    for (const std::string& scenario : _m.scenarioFiles())
    {
        const std::string file = layout::scenario(scenario);
        if (!present(file))
            continue;
        ValueMap root;
        const ValueMap* found = dictionaryIn(full(file), "CONVERSATION", root);
        if (!found)
            continue;
        for (const auto& conversation : *found)
        {
            if (conversation.second.getType() != Value::Type::VECTOR)
                continue;
            for (const Value& line : conversation.second.asValueVector())
            {
                if (line.getType() == Value::Type::MAP)
                    need(text(line.asValueMap(), "MESSAGE"));
            }
        }
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        fault("fonts", "FreeType could not start");
        return;
    }
    for (const content::FontSpec& f : _m.fonts)
    {
        const std::string file = layout::font(f.file);
        // Bitmap fonts are skipped; checkFonts compares their characters. Every other font must
        // have a glyph for every character the texts need.
        if (f.kind == "bitmap" || !present(file))
            continue;
        FT_Face face = nullptr;
        if (FT_New_Face(library, full(file).c_str(), 0, &face) != 0)
        {
            fault(file, "FreeType cannot read it");
            continue;
        }
        std::string missing;
        int count = 0;
        for (char32_t c : needed)
        {
            // count includes every missing character, but only the first eight in code-point order
            // are listed. The numbers after U+ are written in decimal.
            if (FT_Get_Char_Index(face, FT_ULong(c)) == 0 && count++ < 8)
                missing += " U+" + std::to_string(unsigned(c));
        }
        if (count > 0)
            fault(file, std::to_string(count) + " characters of the pack's texts have no glyph:" + missing);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

void PackLint::checkParticles()
{
    for (const content::ParticleSpec& p : _m.particles)
    {
        const std::string file = layout::particle(p.file);
        if (!present(file))
            continue;
        const ValueMap list = e2d::FileUtils::getInstance()->getValueMapFromFile(full(file));
        // An emitter passes only with a positive maxParticles and emitterType 0.
        if (list.empty() || !list.count("maxParticles") || list.at("maxParticles").asInt() <= 0 ||
            !list.count("emitterType") || list.at("emitterType").asInt() != 0)
        {
            fault(file, "is not a gravity emitter with particles");
            continue;
        }
        // A missing duration reads as 0, which never passes the check below.
        const double duration = list.count("duration") ? list.at("duration").asDouble() : 0.0;
        // A negative manifest time means an endless emitter, whose duration must be exactly -1.
        // Otherwise the duration must lie in (0, ms/1000] seconds; 1500 ms allows up to 1.5.
        if (p.milliseconds < 0 ? duration != -1.0 : !(duration > 0.0 && duration <= p.milliseconds / 1000.0))
            fault(file, "its duration does not match the manifest");
        // An external texture only needs to be named. An embedded one is decoded below.
        if (p.texture != "embedded")
        {
            if (text(list, "textureFileName") != p.texture)
                fault(file, "does not name its texture " + p.texture);
            continue;
        }
        const std::string data = text(list, "textureImageData");
        unsigned char* packed = nullptr;
        // The data is base64-decoded, then gzip-inflated, then decoded as a picture. Empty data,
        // or a failed stage, gives a size of 0 or less and one fault.
        const int packedSize = data.empty() ? 0
            : e2d::base64Decode(reinterpret_cast<const unsigned char*>(data.data()), unsigned(data.size()), &packed);
        unsigned char* inflated = nullptr;
        const ssize_t inflatedSize = packedSize > 0 ? e2d::ZipUtils::inflateMemory(packed, packedSize, &inflated) : 0;
        e2d::Image* image = new e2d::Image();
        if (inflatedSize <= 0 || !image->initWithImageData(inflated, inflatedSize))
            fault(file, "its textureImageData is no gzip + base64 picture");
        image->release();
        // Both buffers are freed whether or not decoding succeeded; freeing a null pointer does
        // nothing.
        std::free(packed);
        std::free(inflated);
    }
}

void PackLint::checkSearchPaths()
{
    // Each name as the game asks for it, and the file it must reach.
    std::vector<std::pair<std::string, std::string>> names;
    for (const std::string& f : _m.scenarioFiles())
        names.emplace_back(f, layout::scenario(f));
    names.emplace_back("INFO.plist", layout::plist("INFO.plist"));
    names.emplace_back("alternative.plist", layout::plist("alternative.plist"));
    for (const content::PictureSpec& p : _m.pictures)
        names.emplace_back(p.file, layout::picture(p));
    for (const std::string& sheet : _m.sheets())
    {
        names.emplace_back(sheet, layout::sheetList(sheet));
        // A sheet's texture is looked up in the same folder as its list: for "loading/x.plist" the
        // name is "loading/" plus the texture's name.
        const std::string folder = sheet.find('/') == std::string::npos ? "" : sheet.substr(0, sheet.rfind('/') + 1);
        names.emplace_back(folder + layout::sheetTextureName(sheet), layout::sheetTexture(sheet));
    }
    for (const content::FontSpec& f : _m.fonts)
        names.emplace_back(f.file, layout::font(f.file));
    for (const content::ParticleSpec& p : _m.particles)
    {
        names.emplace_back(p.file, layout::particle(p.file));
        if (p.texture != "embedded")
            names.emplace_back(p.texture, layout::particle(p.texture));
    }
    for (const content::SoundSpec& s : _m.sounds)
        names.emplace_back(s.file, layout::sound(s.file));
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    // Purging cached lookups makes each name below resolve afresh against the current root and
    // search paths.
    files->purgeCachedEntries();
    for (const auto& name : names)
    {
        if (!present(name.second))
            continue;
        const std::string found = files->fullPathForFilename(name.first);
        // The resolved path must be exactly the layout's path under this root. A file of the same
        // name found elsewhere on the search paths is reported.
        if (found != full(name.second))
            fault(name.second, "the name " + name.first + " resolves to " + found);
    }
}

} // namespace content_test
