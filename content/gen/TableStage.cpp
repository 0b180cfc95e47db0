// The story's tables: one scenario file per chapter, the character table and the choice list,
// every line and answer captioned with where it belongs.
#include <map>
#include <set>

#include "Captions.h"
#include "PackLayout.h"
#include "Stages.h"
#include "foundation/base/Value.h"
#include "foundation/io/Plist.h"

namespace contentgen {

using content::Conversation;
using content::ConversationEnd;
using e2d::Value;
using e2d::ValueMap;
using e2d::ValueVector;

namespace {

/** The speakers ordinary lines are given to; "" is narration. */
const std::vector<std::string> kSpeakers = {"",     "主人公", "荷鲁斯", "梅杰德",   "阿努比斯",
                                            "同学", "荷鲁斯", "梅杰德", "阿努比斯", "神秘的声音",
                                            "黑影", "陌生人"};

// Builds the entry for line `index` of a conversation. Every choice reads its own bits of one hash
// of file, id and index, so the same manifests always give the same line.
ValueMap makeLine(const StageInput& in, const Conversation& c, int index)
{
    const std::uint32_t h = content::hashOf(c.file + "#" + std::to_string(c.id) + "#" + std::to_string(index));
    const bool last = index == c.lines - 1;
    const bool question = last && c.end.kind == ConversationEnd::Kind::Ask;

    std::string speaker;
    bool withPicture = false;
    if (question)
        speaker = "主人公";
    else if (!c.imageSpeakers.empty())
    {
        // Lines cycle through the conversation's speakers with pictures: with two speakers,
        // indexes 0, 2, 4 go to the first.
        speaker = c.imageSpeakers[size_t(index) % c.imageSpeakers.size()];
        withPicture = true;
    }
    else
    {
        speaker = kSpeakers[h % kSpeakers.size()];
        withPicture = true;
    }
    const content::Character* who = speaker.empty() ? nullptr : in.manifests.character(speaker);
    // Only the last two digits of the number pick a picture: number 203 gives 3 and shows one,
    // while 105 gives 5 and shows none.
    const int pictureOf = who ? who->number % 100 : -1;
    // Narration and the player's own lines show no picture; so does a speaker without pictures.
    withPicture = withPicture && pictureOf >= 1 && pictureOf <= 4;

    std::string text = content::captions::line(c, index);
    if (question)
        text += "……该怎么回答呢？";
    else
    {
        // Six buckets with three greetings, so about half of all lines end in a plain ellipsis.
        switch ((h >> 4) % 6)
        {
        case 0:
            text += "*苗字*同学，早上好……";
            break;
        case 1:
            text += "*名前*，你听我说……";
            break;
        case 2:
            text += "*苗字* *名前*，是你吗？";
            break;
        default:
            text += "……";
            break;
        }
    }

    ValueMap line;
    line["CHARA"] = Value(speaker);
    line["MESSAGE"] = Value(text);
    if (withPicture)
    {
        // The picture number is 1, 2 or 3.
        const int image1 = 1 + int((h >> 8) % 3);
        // A few values are written as text: the reader takes both.
        if ((h >> 11) % 8 == 0)
            line["IMAGE1"] = Value(std::to_string(image1));
        else
            line["IMAGE1"] = Value(image1);
        if ((h >> 14) % 4 == 0)
            line["IMAGE2"] = Value(11);
        if ((h >> 16) % 6 == 0)
            line["IMAGE3"] = Value(12);
        // 黑影 always gets a shadow once it has a picture. Any other speaker gets one for about one
        // hash in nine.
        if (speaker == "黑影" || (h >> 19) % 9 == 0)
        {
            if ((h >> 23) % 3 == 0)
                line["SHADOW"] = Value(std::string("true"));
            else
                line["SHADOW"] = Value(true);
        }
    }
    // A question keeps its ending clear of effects. One other line in five plays an effect from
    // the layout's list.
    if (!question && (h >> 25) % 5 == 0)
        line["SE"] = Value(content::layout::lineEffects()[(h >> 27) % content::layout::lineEffects().size()]);
    return line;
}

// An empty XML result counts as a failure and is recorded on the writer, so the caller only needs
// the boolean.
bool writePlist(PackWriter& out, const std::string& relative, const ValueMap& root)
{
    const std::string xml = e2d::plist::writeXml(Value(root));
    if (xml.empty())
    {
        out.fail(relative + ": the property list could not be written");
        return false;
    }
    return out.write(relative, xml);
}

} // namespace

// Writes every scenario file, then INFO.plist, then alternative.plist, and stops at the first file
// that cannot be written.
bool writeTables(const StageInput& in, PackWriter& out)
{
    for (const std::string& file : in.manifests.scenarioFiles())
    {
        ValueMap conversations;
        for (const Conversation* c : in.manifests.conversationsOf(file))
        {
            ValueVector lines;
            for (int i = 0; i < c->lines; ++i)
                lines.push_back(Value(makeLine(in, *c, i)));
            // Conversations are keyed by their id as text, and each holds its lines in order.
            conversations[std::to_string(c->id)] = Value(lines);
        }
        ValueMap root;
        root["CONVERSATION"] = Value(conversations);
        if (!writePlist(out, content::layout::scenario(file), root))
            return false;
    }

    ValueMap table;
    for (const content::Character& c : in.manifests.characters)
        table[c.name] = c.asText ? Value(std::to_string(c.number)) : Value(c.number);
    ValueMap info;
    info["CHARA"] = Value(table);
    if (!writePlist(out, content::layout::plist("INFO.plist"), info))
        return false;

    // Answers are grouped first by act key, then by question number. Within a question they keep
    // the order of the choice list.
    std::map<std::string, std::map<int, ValueVector>> questions;
    for (const content::Choice& choice : in.manifests.choices)
    {
        // The loader has made sure that one conversation asks each question.
        const Conversation* asker = in.manifests.asker(choice.key, choice.question);
        ValueMap answer;
        // Without an asking conversation the answer gets no caption, only its own text.
        answer["TEXT"] = Value((asker ? content::captions::answer(*asker, choice) : std::string()) + choice.text);
        answer["CHARACTER"] = Value(choice.character);
        answer["POINT"] = choice.asText ? Value(std::to_string(choice.point)) : Value(choice.point);
        questions[choice.key][choice.question].push_back(Value(answer));
    }
    ValueMap acts;
    for (const auto& act : questions)
    {
        ValueMap byNumber;
        for (const auto& question : act.second)
            byNumber[std::to_string(question.first)] = Value(question.second);
        acts[act.first] = Value(byNumber);
    }
    return writePlist(out, content::layout::plist("alternative.plist"), acts);
}

} // namespace contentgen
