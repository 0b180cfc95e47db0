#pragma once

#include <map>
#include <string>
#include <vector>

#include "Manifest.h"

namespace content {

/** What follows when a conversation has been read to its end. */
struct ConversationEnd
{
    enum class Kind
    {
        Next,     // the next conversation
        Ask,      // a question of the choice list; answer n leads to answers[n - 1]
        ActEnd,   // the act ends, the story goes on
        GoodEnd,
        BadEnd,
        Decide,   // the route decision of the last common act
        Branch,   // a route's first chapter picks its branch letter
    };
    Kind kind = Kind::Next;
    int next = 0;
    /** Ask: the choice list's act key ("act9") and question number. */
    std::string key;
    int question = 0;
    std::vector<int> answers;
};

struct Conversation
{
    /** The scenario file under plist/: "act5.plist", "act_Horus/act19_a.plist". */
    std::string file;
    int id = 0;
    int lines = 0;
    ConversationEnd end;
    /** Speakers that have lines with a first picture in this conversation. */
    std::vector<std::string> imageSpeakers;
    int manifestLine = 0;
};

struct Character
{
    std::string name;
    int number = 0;
    /** Written into INFO.plist as a decimal string instead of an integer. */
    bool asText = false;
    /** Silhouette of the character's pictures: falcon, cloak, jackal, plain; none without any. */
    std::string figure;
};

struct Choice
{
    std::string key;
    int question = 0;
    int answer = 0;
    std::string text;
    std::string character;
    int point = 0;
    bool asText = false;
    int manifestLine = 0;
};

struct FrameSpec
{
    /** The sheet's list as the game names it: "title_gameimage.plist",
     *  "loading/main_gameimage_loading.plist". */
    std::string sheet;
    /** The frame name without ".png". */
    std::string name;
    /** Size in points; the sheet holds twice as many pixels. */
    int width = 0;
    int height = 0;
    std::string kind;
    std::string caption;
};

struct PictureSpec
{
    std::string file;
    std::string kind;
    /** Size in pixels. */
    int width = 0;
    int height = 0;
    std::string label;
};

struct SoundSpec
{
    std::string file;
    std::string kind;
    int milliseconds = 0;
    std::string voice;
};

struct FontSpec
{
    std::string file;
    std::string kind;
    /** copy: the font family; link: the file linked to; bitmap: the family rendered. */
    std::string source;
    std::string package;
    int size = 0;
    std::string chars;
};

struct ParticleSpec
{
    std::string file;
    std::string emitter;
    /** A texture file in particle/, or "embedded" for a texture inside the list. */
    std::string texture;
    /** Emission time; -1 for forever. */
    int milliseconds = 0;
};

struct ScreenText
{
    std::string screen;
    std::string text;
};

struct Plan
{
    std::string ending;
    /** The answer to each question met, in playing order. */
    std::vector<int> answers;
    /** Where the ending is reached: the conversation whose end it is. */
    std::string file;
    int id = 0;
    std::string end;
};

/** One line of the help page: its style ("heading", "section" or "text") and its words. */
struct HelpLine
{
    std::string style;
    std::string text;
};

/** A picture a screen places: a frame of the sheets or a picture file, as the screen names it. */
struct ScreenPicture
{
    std::string screen;
    std::string picture;
};

struct ShellKey
{
    std::string key;
    std::string value;
};

/** Every manifest of the pack, typed and checked. */
struct PackManifests
{
    std::vector<Conversation> story;
    std::vector<Character> characters;
    std::vector<Choice> choices;
    std::vector<FrameSpec> frames;
    std::vector<PictureSpec> pictures;
    std::vector<SoundSpec> sounds;
    std::vector<FontSpec> fonts;
    std::vector<ParticleSpec> particles;
    std::vector<ScreenText> texts;
    std::vector<Plan> plans;
    std::vector<ShellKey> shell;
    std::vector<HelpLine> help;
    std::vector<ScreenPicture> screens;

    /** Reads the tables of `folder`. False with "file:line: reason" on the first fault: an
     *  unreadable table, a malformed row, a duplicate item, a reference to an unknown one, a
     *  question of the choice list that no conversation or more than one asks (its answers'
     *  captions name the one chapter that asks it), or a picture a screen places that has no
     *  size. */
    bool load(const std::string& folder, std::string* error);

    /** The scenario files in manifest order, each once. */
    std::vector<std::string> scenarioFiles() const;
    /** The conversations of one scenario file, in manifest order. */
    std::vector<const Conversation*> conversationsOf(const std::string& file) const;
    /** The sheets in manifest order, each once. */
    std::vector<std::string> sheets() const;
    const Character* character(const std::string& name) const;
    /** The frame of that name (without ".png"), or null. */
    const FrameSpec* frame(const std::string& name) const;
    /** The one conversation that asks question `question` of the choice list `key`, or null. */
    const Conversation* asker(const std::string& key, int question) const;
};

/** The table names, without ".txt". */
const std::vector<std::string>& manifestNames();

} // namespace content
