/*
 * Loads each manifest table of a pack folder into PackManifests and checks the tables against one
 * another. load reads them in a fixed order because later tables are checked against earlier ones:
 * the story against characters and choices, frames against pictures and characters, plans against
 * the story's ids, and screens against frames and pictures. Each row is read through a RowReader
 * that writes the first fault into the shared error string, and load stops at the first failing
 * row, leaving the object partly filled. The lookup methods scan the loaded vectors in order and
 * return pointers into them.
 */
#include "PackManifests.h"

#include <climits>
#include <set>
#include <tuple>

namespace content {

namespace {

using Kind = ConversationEnd::Kind;

// The word lists checked by RowReader::choice; each field stores the matched word, or the index
// into kStored, so the order of the lists only matters for kStored.
const std::vector<std::string> kFigures = {"none", "falcon", "cloak", "jackal", "plain"};
const std::vector<std::string> kStored = {"integer", "string"};
const std::vector<std::string> kFrameKinds = {
    "back",   "button", "toggle-on", "toggle-off", "arrow-left", "arrow-right", "arrow-down",
    "panel",  "window", "plate",     "thumbnail",  "lock",       "logo",        "icon",
    "gauge-empty", "gauge-full", "mascot", "light", "scrollbar", "slider", "title", "textbox",
    "shade", "margin", "ornament", "choice", "row", "darkpanel", "sharepanel", "counter", "timer",
    "heart", "profile", "help", "scene", "switch-on", "switch-off"};
const std::vector<std::string> kPictureKinds = {"background", "still",  "character", "overlay",
                                                "blank",      "share", "close"};
const std::vector<std::string> kSoundKinds = {"effect", "loop", "music"};
const std::vector<std::string> kFontKinds = {"copy", "link", "bitmap"};
const std::vector<std::string> kEmitters = {"snow", "heart"};
const std::vector<std::string> kEndings = {"good-end", "bad-end"};
const std::vector<std::string> kHelpStyles = {"heading", "section", "text"};

bool loadTable(const std::string& folder, const std::string& name, Manifest* table,
               std::string* error)
{
    return table->load(folder + "/" + name + ".txt", error);
}

std::string where(const Manifest& table, int line)
{
    return table.path() + ":" + std::to_string(line) + ": ";
}

// Reads the 'end' field: "next N", "ask KEY Q A B [C]", or a single word for any other kind.
bool parseEnd(RowReader& row, ConversationEnd* end)
{
    const std::vector<std::string> words = splitWords(row.name("end"));
    if (!row.ok())
        return false;
    // name() succeeded, so the field holds a character that is neither a space nor a tab, and
    // words has at least one entry.
    const std::string& verb = words[0];
    // Reads words[index] as a number above zero; a missing word, a non-number and zero or less all
    // give the same fault.
    auto number = [&](size_t index, int* out) {
        if (index >= words.size() || !parseInteger(words[index], out) || *out <= 0)
        {
            row.fail("'end' needs a positive number after '" + verb + "'");
            return false;
        }
        return true;
    };
    if (verb == "next")
    {
        end->kind = Kind::Next;
        if (!number(1, &end->next))
            return false;
        if (words.size() != 2)
            row.fail("'end' takes one number after 'next'");
    }
    else if (verb == "ask")
    {
        end->kind = Kind::Ask;
        // Five or six words means the verb, the key, the question and two or three answer
        // conversations.
        if (words.size() < 5 || words.size() > 6)
        {
            row.fail("'end' is 'ask <key> <question> <two or three conversations>'");
            return false;
        }
        end->key = words[1];
        if (!number(2, &end->question))
            return false;
        for (size_t i = 3; i < words.size(); ++i)
        {
            int id = 0;
            if (!number(i, &id))
                return false;
            end->answers.push_back(id);
        }
    }
    else
    {
        // Kinds that take no arguments; an unknown verb and extra words are both faults.
        static const std::vector<std::pair<std::string, Kind>> plain = {
            {"act-end", Kind::ActEnd}, {"good-end", Kind::GoodEnd}, {"bad-end", Kind::BadEnd},
            {"decide", Kind::Decide},  {"branch", Kind::Branch}};
        bool found = false;
        for (const auto& entry : plain)
        {
            if (entry.first == verb)
            {
                end->kind = entry.second;
                found = true;
            }
        }
        if (!found)
            row.fail("'end' begins with '" + verb +
                     "', not next, ask, act-end, good-end, bad-end, decide or branch");
        else if (words.size() != 1)
            row.fail("'end' " + verb + " takes nothing more");
    }
    return row.ok();
}

// Each word of 'rules' must be "speakers=" followed by names separated by commas:
// "speakers=Ra,Set" adds Ra and Set, while "speakers=Ra,,Set" or "speakers=" fails on an empty
// name.
bool parseRules(RowReader& row, std::vector<std::string>* speakers)
{
    for (const std::string& word : splitWords(row.text("rules")))
    {
        const std::string prefix = "speakers=";
        if (word.compare(0, prefix.size(), prefix) != 0)
        {
            row.fail("unknown rule '" + word + "'");
            return false;
        }
        std::string rest = word.substr(prefix.size());
        size_t start = 0;
        // start may equal rest.size() after a trailing comma, so the empty last name is still seen
        // and rejected.
        while (start <= rest.size())
        {
            const size_t comma = rest.find(',', start);
            const std::string name = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (name.empty())
            {
                row.fail("an empty speaker in '" + word + "'");
                return false;
            }
            speakers->push_back(name);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return row.ok();
}

} // namespace

const std::vector<std::string>& manifestNames()
{
    static const std::vector<std::string> names = {
        "story", "characters", "choices", "frames", "pictures", "sounds",
        "fonts", "particles",  "texts",   "plans",  "shell", "help", "screens"};
    return names;
}

bool PackManifests::load(const std::string& folder, std::string* error)
{
    *this = PackManifests();
    Manifest table;

    // Characters first: the story names them.
    if (!loadTable(folder, "characters", &table, error))
        return false;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        Character c;
        c.name = row.name("name");
        c.number = row.integer("number", 0, 199);
        c.asText = row.choice("stored", kStored) == 1;
        // choice returns 0 on failure, so the index is always valid even for a faulty row.
        c.figure = kFigures[size_t(row.choice("figure", kFigures))];
        // The character is added only after this check, so character() sees only earlier rows.
        if (row.ok() && character(c.name))
            row.fail("the character '" + c.name + "' is listed twice");
        if (!row.ok())
            return false;
        characters.push_back(c);
    }

    if (!loadTable(folder, "choices", &table, error))
        return false;
    // The path is saved because table is reused for later tables, and the check against asked
    // questions runs after the story is read.
    const std::string choicesPath = table.path();
    std::set<std::tuple<std::string, int, int>> answers;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        Choice c;
        c.manifestLine = line.line;
        c.key = row.name("key");
        c.question = row.integer("question", 1, 99);
        c.answer = row.integer("answer", 1, 9);
        c.text = row.name("text");
        c.character = row.name("character");
        c.point = row.integer("point", -1000, 1000);
        c.asText = row.choice("stored", kStored) == 1;
        if (row.ok())
        {
            // Answers of a question must appear in order: rows 1, 2, 3 pass, but 1 then 3 fails
            // because 2 is not yet in the set.
            if (!answers.insert({c.key, c.question, c.answer}).second)
                row.fail("the answer is listed twice");
            else if (c.answer > 1 && !answers.count({c.key, c.question, c.answer - 1}))
                row.fail("answers must be listed in order, from 1");
        }
        if (!row.ok())
            return false;
        choices.push_back(c);
    }

    if (!loadTable(folder, "story", &table, error))
        return false;
    std::set<std::pair<std::string, int>> ids;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        Conversation c;
        c.manifestLine = line.line;
        c.file = row.name("file");
        c.id = row.integer("id", 1, INT_MAX);
        c.lines = row.integer("lines", 1, 20);
        // Each check runs only while the row is still ok, so the reported fault is the first one
        // in reading order.
        if (row.ok())
            parseEnd(row, &c.end);
        if (row.ok())
            parseRules(row, &c.imageSpeakers);
        if (row.ok() && !ids.insert({c.file, c.id}).second)
            row.fail("conversation " + std::to_string(c.id) + " of " + c.file + " is listed twice");
        for (const std::string& speaker : c.imageSpeakers)
        {
            if (row.ok() && !character(speaker))
                row.fail("the speaker '" + speaker + "' is not in characters");
        }
        if (row.ok() && c.end.kind == Kind::Ask)
        {
            // Compares only with earlier rows, so each pair of conversations asking the same
            // question is reported once, at the later row.
            for (const Conversation& earlier : story)
            {
                if (row.ok() && earlier.end.kind == Kind::Ask && earlier.end.key == c.end.key &&
                    earlier.end.question == c.end.question)
                    row.fail("question " + std::to_string(c.end.question) + " of " + c.end.key +
                             " is asked already by conversation " + std::to_string(earlier.id) + " of " +
                             earlier.file);
            }
        }
        if (row.ok() && c.end.kind == Kind::Ask)
        {
            size_t count = 0;
            for (const Choice& choice : choices)
                count += choice.key == c.end.key && choice.question == c.end.question;
            if (count != c.end.answers.size())
                row.fail("question " + std::to_string(c.end.question) + " of " + c.end.key + " has " +
                         std::to_string(count) + " answers in choices, the story names " +
                         std::to_string(c.end.answers.size()));
        }
        if (!row.ok())
            return false;
        story.push_back(c);
    }
    // Every question of the choice list is asked somewhere: its answers' captions name where.
    for (const Choice& c : choices)
    {
        // Runs after the whole story is read, because any row may ask the question.
        if (!asker(c.key, c.question))
        {
            *error = choicesPath + ":" + std::to_string(c.manifestLine) + ": question " +
                     std::to_string(c.question) + " of " + c.key + " is asked by no conversation of the story";
            return false;
        }
    }
    // Every conversation a story row leads to exists in the same file.
    for (const Conversation& c : story)
    {
        // Targets are the ask answers and, for "next", the following id; all must exist in the
        // same scenario file.
        std::vector<int> targets = c.end.answers;
        if (c.end.kind == Kind::Next)
            targets.push_back(c.end.next);
        for (int target : targets)
        {
            if (!ids.count({c.file, target}))
            {
                *error = where(table, c.manifestLine) + "conversation " + std::to_string(target) +
                         " of " + c.file + " is not listed";
                return false;
            }
        }
    }

    if (!loadTable(folder, "pictures", &table, error))
        return false;
    std::set<std::string> pictureNames;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        PictureSpec p;
        p.file = row.name("file");
        p.kind = kPictureKinds[size_t(row.choice("kind", kPictureKinds))];
        p.width = row.integer("width", 1, 4096);
        p.height = row.integer("height", 1, 4096);
        p.label = row.text("label");
        if (row.ok() && !pictureNames.insert(p.file).second)
            row.fail("the picture '" + p.file + "' is listed twice");
        if (!row.ok())
            return false;
        pictures.push_back(p);
    }

    if (!loadTable(folder, "frames", &table, error))
        return false;
    std::set<std::pair<std::string, std::string>> frameNames;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        FrameSpec f;
        f.sheet = row.name("sheet");
        f.name = row.name("name");
        f.width = row.integer("width", 1, 1024);
        f.height = row.integer("height", 1, 1024);
        f.kind = kFrameKinds[size_t(row.choice("kind", kFrameKinds))];
        f.caption = row.text("caption");
        if (row.ok() && !frameNames.insert({f.sheet, f.name}).second)
            row.fail("the frame '" + f.name + "' is listed twice in " + f.sheet);
        // A thumbnail's caption names its still, so pictures must already be loaded.
        if (row.ok() && f.kind == "thumbnail" && !pictureNames.count(f.caption))
            row.fail("the thumbnail's still '" + f.caption + "' is not in pictures");
        // A profile's caption is checked only up to its first line break; a caption with no break
        // is checked whole.
        if (row.ok() && f.kind == "profile" && !character(f.caption.substr(0, f.caption.find('\n'))))
            row.fail("a profile's caption starts with a name of characters, not '" + f.caption + "'");
        if (!row.ok())
            return false;
        frames.push_back(f);
    }

    if (!loadTable(folder, "sounds", &table, error))
        return false;
    std::set<std::string> soundNames;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        SoundSpec s;
        s.file = row.name("file");
        s.kind = kSoundKinds[size_t(row.choice("kind", kSoundKinds))];
        s.milliseconds = row.integer("ms", 50, 20000);
        s.voice = row.name("voice");
        if (row.ok() && !soundNames.insert(s.file).second)
            row.fail("the sound '" + s.file + "' is listed twice");
        if (!row.ok())
            return false;
        sounds.push_back(s);
    }

    if (!loadTable(folder, "fonts", &table, error))
        return false;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        FontSpec f;
        f.file = row.name("file");
        f.kind = kFontKinds[size_t(row.choice("kind", kFontKinds))];
        f.source = row.name("source");
        f.package = row.text("package");
        f.size = row.integer("size", 0, 128);
        f.chars = row.text("chars");
        // A bitmap font needs a nonzero size and a character set; link fonts are the only kind
        // that may have no package.
        if (row.ok() && f.kind == "bitmap" && (f.size == 0 || f.chars.empty()))
            row.fail("a bitmap font needs a size and its characters");
        if (row.ok() && f.kind != "link" && f.package.empty())
            row.fail("the font needs the Debian package that holds its source");
        if (!row.ok())
            return false;
        fonts.push_back(f);
    }

    if (!loadTable(folder, "particles", &table, error))
        return false;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        ParticleSpec p;
        p.file = row.name("file");
        p.emitter = kEmitters[size_t(row.choice("emitter", kEmitters))];
        p.texture = row.name("texture");
        // The range begins at -1, one below zero.
        p.milliseconds = row.integer("ms", -1, 60000);
        if (!row.ok())
            return false;
        particles.push_back(p);
    }

    if (!loadTable(folder, "texts", &table, error))
        return false;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        ScreenText t;
        t.screen = row.name("screen");
        t.text = row.name("text");
        if (!row.ok())
            return false;
        texts.push_back(t);
    }

    if (!loadTable(folder, "plans", &table, error))
        return false;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        Plan p;
        p.ending = row.name("ending");
        // At least one answer number is required.
        p.answers = row.integers("answers", 1);
        p.file = row.name("file");
        p.id = row.integer("id", 1, INT_MAX);
        p.end = kEndings[size_t(row.choice("end", kEndings))];
        // Checked against the set of ids gathered while reading the story.
        if (row.ok() && !ids.count({p.file, p.id}))
            row.fail("conversation " + std::to_string(p.id) + " of " + p.file + " is not in story");
        if (!row.ok())
            return false;
        plans.push_back(p);
    }

    if (!loadTable(folder, "shell", &table, error))
        return false;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        ShellKey k;
        k.key = row.name("key");
        k.value = row.name("value");
        if (!row.ok())
            return false;
        shell.push_back(k);
    }

    if (!loadTable(folder, "help", &table, error))
        return false;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        HelpLine h;
        h.style = kHelpStyles[size_t(row.choice("style", kHelpStyles))];
        h.text = row.name("text");
        if (!row.ok())
            return false;
        help.push_back(h);
    }

    // Last: what the screens place must have a size in the tables read above.
    if (!loadTable(folder, "screens", &table, error))
        return false;
    for (const Manifest::Row& line : table.rows())
    {
        RowReader row(table, line, error);
        ScreenPicture p;
        p.screen = row.name("screen");
        p.picture = row.name("picture");
        if (row.ok())
        {
            const std::string suffix = ".png";
            // A name ending in ".png", with a non-empty stem that names a frame, counts as a
            // frame: "back.png" passes when a frame named "back" exists; otherwise the whole name
            // must be a picture file.
            const bool isFrame = p.picture.size() > suffix.size() &&
                                 p.picture.compare(p.picture.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                                 frame(p.picture.substr(0, p.picture.size() - suffix.size()));
            if (!isFrame && !pictureNames.count(p.picture))
                row.fail("the " + p.screen + " screen places " + p.picture +
                         ", which has no size: no row of frames.txt or pictures.txt names it");
        }
        if (!row.ok())
            return false;
        screens.push_back(p);
    }
    return true;
}

// Lists each scenario file once, in order of first appearance; the back() test skips the scan when
// consecutive rows share a file.
std::vector<std::string> PackManifests::scenarioFiles() const
{
    std::vector<std::string> files;
    for (const Conversation& c : story)
    {
        if (files.empty() || files.back() != c.file)
        {
            bool seen = false;
            for (const std::string& f : files)
                seen = seen || f == c.file;
            if (!seen)
                files.push_back(c.file);
        }
    }
    return files;
}

// Pointers into story, valid while story is not changed.
std::vector<const Conversation*> PackManifests::conversationsOf(const std::string& file) const
{
    std::vector<const Conversation*> result;
    for (const Conversation& c : story)
    {
        if (c.file == file)
            result.push_back(&c);
    }
    return result;
}

// Sheets in order of first appearance, each listed once.
std::vector<std::string> PackManifests::sheets() const
{
    std::vector<std::string> result;
    for (const FrameSpec& f : frames)
    {
        bool seen = false;
        for (const std::string& s : result)
            seen = seen || s == f.sheet;
        if (!seen)
            result.push_back(f.sheet);
    }
    return result;
}

// Returns the first frame with this name across all sheets.
const FrameSpec* PackManifests::frame(const std::string& name) const
{
    for (const FrameSpec& f : frames)
    {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

// Returns the first conversation whose end asks this question of this key, or null.
const Conversation* PackManifests::asker(const std::string& key, int question) const
{
    for (const Conversation& c : story)
    {
        if (c.end.kind == Kind::Ask && c.end.key == key && c.end.question == question)
            return &c;
    }
    return nullptr;
}

const Character* PackManifests::character(const std::string& name) const
{
    for (const Character& c : characters)
    {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

} // namespace content
