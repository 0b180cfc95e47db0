// The placeholder captions of the built pack name where each text belongs: every line of all
// thirty-two chapters its own chapter (route and branch letter included), conversation and line,
// and every answer the chapter whose conversation asks it, its question and its place.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ContentTestSupport.h"
#include "PackLayout.h"
#include "foundation/base/Value.h"
#include "foundation/io/FileUtils.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"

namespace content_test {

namespace {

using content::ConversationEnd;

/** Every chapter's scenario file and the name a player reads for it, written out. */
std::map<std::string, std::string> chapterNames()
{
    // A std::map, so the tests walk chapters in sorted key order: "act1.plist" comes before
    // "act10.plist" because '.' sorts before '0', and every "actN" key comes before the "act_"
    // route keys because digits sort before '_'.
    std::map<std::string, std::string> names;
    // Seventeen plain acts, keyed by file and named by their number: act 5 gives the key
    // "act5.plist" and its own numbered name.
    for (int act = 1; act <= 17; ++act)
        names["act" + std::to_string(act) + ".plist"] = "第" + std::to_string(act) + "幕";
    // Fifteen route files, five for each of three routes; with the seventeen acts they make the
    // thirty-two that the first test asserts.
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"act_Horus/act18.plist", "荷鲁斯线·第18幕"},       {"act_Horus/act19_a.plist", "荷鲁斯线·第19幕a"},
        {"act_Horus/act19_b.plist", "荷鲁斯线·第19幕b"},    {"act_Horus/act20_a.plist", "荷鲁斯线·第20幕a"},
        {"act_Horus/act20_b.plist", "荷鲁斯线·第20幕b"},    {"act_Medjed/act18.plist", "梅杰德线·第18幕"},
        {"act_Medjed/act19_a.plist", "梅杰德线·第19幕a"},   {"act_Medjed/act19_b.plist", "梅杰德线·第19幕b"},
        {"act_Medjed/act20_a.plist", "梅杰德线·第20幕a"},   {"act_Medjed/act21_a.plist", "梅杰德线·第21幕a"},
        {"act_Anubis/act18.plist", "阿努比斯线·第18幕"},    {"act_Anubis/act19_a.plist", "阿努比斯线·第19幕a"},
        {"act_Anubis/act19_b.plist", "阿努比斯线·第19幕b"}, {"act_Anubis/act20_a.plist", "阿努比斯线·第20幕a"},
        {"act_Anubis/act21_a.plist", "阿努比斯线·第21幕a"},
    };
    // Each route key carries a folder prefix, so none collides with an "actN.plist" key, and
    // insert adds all fifteen.
    for (const auto& route : routes)
        names.insert(route);
    return names;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // The comparison starts at position 0 and takes at most prefix.size() characters, so a text
    // shorter than the prefix compares unequal instead of throwing; an empty prefix matches any
    // text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

e2d::ValueMap readPlist(const std::string& relative)
{
    return e2d::FileUtils::getInstance()->getValueMapFromFile(packRoot() + "/" + relative);
}

std::string textOf(const e2d::Value& entry, const char* key)
{
    // A line that is not a map, or that lacks the key, yields an empty text; the caller then
    // reports it as a caption mismatch rather than stopping.
    if (entry.getType() != e2d::Value::Type::MAP)
        return std::string();
    const e2d::ValueMap& map = entry.asValueMap();
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second.asString();
}

/** The first faults, one a line, and how many there were. */
std::string describe(const std::vector<std::string>& faults)
{
    // The count covers every fault, but only the first twelve are listed, so a broken pack does
    // not flood the failure message.
    std::string text = std::to_string(faults.size()) + " caption(s) wrong:\n";
    for (size_t i = 0; i < faults.size() && i < 12; ++i)
        text += "  " + faults[i] + "\n";
    return text;
}

} // namespace

TEST(Captions, EveryLineNamesItsChapterConversationAndPlace)
{
    const std::map<std::string, std::string> names = chapterNames();
    // This checks the hand-written table itself before it is compared with the manifests.
    ASSERT_EQ(names.size(), 32u);
    const std::vector<std::string> files = manifests().scenarioFiles();
    // Only distinct files are compared, so a scenario file listed twice in the manifests is not
    // counted twice.
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), names.size())
        << "the story has other chapters than the thirty-two";

    std::vector<std::string> faults;
    // Holds each caption that matched, to catch two lines that carry the same caption.
    std::set<std::string> seen;
    // Counts every entry examined, matched or not, across all chapters.
    int lines = 0;
    for (const auto& chapter : names)
    {
        const e2d::ValueMap root = readPlist(content::layout::scenario(chapter.first));
        const auto conversations = root.find("CONVERSATION");
        // A chapter without a CONVERSATION map gives one fault for the whole file, and its lines
        // are not checked.
        if (conversations == root.end() || conversations->second.getType() != e2d::Value::Type::MAP)
        {
            faults.push_back(chapter.first + ": no conversations in the pack");
            continue;
        }
        for (const auto& conversation : conversations->second.asValueMap())
        {
            // Values that are not lists are passed over without a fault.
            if (conversation.second.getType() != e2d::Value::Type::VECTOR)
                continue;
            const e2d::ValueVector& entries = conversation.second.asValueVector();
            for (size_t i = 0; i < entries.size(); ++i, ++lines)
            {
                const std::string message = textOf(entries[i], "MESSAGE");
                // The full-width parentheses hold the chapter's name, the conversation key and the
                // line number counted from 1, so i = 2 in conversation "12" gives the third line's
                // caption of that conversation.
                const std::string caption = "（" + chapter.second + "·对话" + conversation.first + "·第" +
                                            std::to_string(i + 1) + "句）";
                // Only the beginning is checked; any words may follow the caption.
                if (!startsWith(message, caption))
                    faults.push_back(chapter.first + " " + conversation.first + " line " + std::to_string(i + 1) +
                                     ": '" + message + "', not after " + caption);
                else if (!seen.insert(caption).second)
                    faults.push_back(caption + " is written twice");
            }
        }
    }
    // A lower bound that catches a pack whose scenarios were written nearly empty.
    EXPECT_GT(lines, 1000) << "the chapters hold the whole story";
    EXPECT_TRUE(faults.empty()) << describe(faults);
}

TEST(Captions, EveryAnswerNamesTheChapterThatAsksItsQuestion)
{
    const std::map<std::string, std::string> names = chapterNames();
    // Where each question of the choice list is asked, as the story says.
    std::map<std::pair<std::string, std::string>, std::vector<const content::Conversation*>> askers;
    // Keys pair the choice list with the question number as text, matching alternative.plist's
    // string keys; each key collects every asker so that duplicates are visible.
    for (const content::Conversation& c : manifests().story)
    {
        if (c.end.kind == ConversationEnd::Kind::Ask)
            askers[{c.end.key, std::to_string(c.end.question)}].push_back(&c);
    }

    std::vector<std::string> faults;
    std::set<std::string> seen;
    // Questions whose answer count matched their asker's; it is compared with the number of asked
    // questions at the end.
    std::set<std::pair<std::string, std::string>> checked;
    const e2d::ValueMap lists = readPlist(content::layout::plist("alternative.plist"));
    for (const auto& list : lists)
    {
        if (list.second.getType() != e2d::Value::Type::MAP)
            continue;
        for (const auto& question : list.second.asValueMap())
        {
            const std::string where = list.first + " question " + question.first;
            const auto asked = askers.find({list.first, question.first});
            // With zero askers, or more than one, no single chapter can be named, so the question
            // is reported and its answers are skipped.
            if (asked == askers.end() || asked->second.size() != 1)
            {
                faults.push_back(where + ": asked by " +
                                 std::to_string(asked == askers.end() ? 0 : asked->second.size()) +
                                 " conversations, so its captions cannot name one chapter");
                continue;
            }
            const content::Conversation& asker = *asked->second.front();
            const auto chapter = names.find(asker.file);
            // An asker outside the thirty-two chapters ends the test, because no caption could be
            // built for it.
            ASSERT_NE(chapter, names.end()) << asker.file;
            // A question whose value is not a list is skipped and never marked checked, so the
            // count comparison at the end fails.
            if (question.second.getType() != e2d::Value::Type::VECTOR)
                continue;
            const e2d::ValueVector& entries = question.second.asValueVector();
            // A differing answer count is not reported here, but it leaves the question unchecked,
            // so the count check fails instead.
            if (entries.size() == asker.end.answers.size())
                checked.insert(asked->first);
            for (size_t n = 0; n < entries.size(); ++n)
            {
                const std::string text = textOf(entries[n], "TEXT");
                const std::string caption = "（" + chapter->second + "·问" + question.first + "·答" +
                                            std::to_string(n + 1) + "）";
                // Unlike story lines, an answer must also have words after its caption; a text
                // that is only the caption is a fault.
                if (!startsWith(text, caption) || text.size() == caption.size())
                    faults.push_back(where + " answer " + std::to_string(n + 1) + " (asked in " + asker.file +
                                     " conversation " + std::to_string(asker.id) + "): '" + text +
                                     "', not " + caption + " and its words");
                else if (!seen.insert(caption).second)
                    faults.push_back(caption + " is written twice");
            }
        }
    }
    // checked only holds keys taken from askers, so equal sizes mean every asked question was
    // found with its full set of answers.
    EXPECT_EQ(checked.size(), askers.size()) << "every question of the story is in the pack with its answers";
    EXPECT_TRUE(faults.empty()) << describe(faults);
}

TEST(Captions, TheManifestsRefuseAQuestionAskedTwiceOrNever)
{
    // The captions name the one chapter that asks a question: a second asker or none is refused
    // before anything is written.
    struct Case
    {
        const char* what;
        /** Act 2's question row is replaced by this one, when given. */
        const char* storyRow;
        const char* choiceRow;
        const char* reason;
    };
    // The first case points act 2's conversation 30 at act 1's question 1, which act 1 already
    // asks; the second adds a choices row for a question of act1 that no story row asks.
    const Case cases[] = {
        {"asked twice", "act2.plist | 30 | 2 | ask act1 1 1000 2000 |\n", "",
         "question 1 of act1 is asked already by conversation 40 of act1.plist"},
        {"never asked", "", "act1 | 7 | 1 | 答应 | 荷鲁斯 | 1 | integer\n",
         "question 7 of act1 is asked by no conversation of the story"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        e2d_test::TempDir dir;
        for (const std::string& name : content::manifestNames())
        {
            std::string text = e2d_test::readFile(manifestFolder() + "/" + name + ".txt");
            if (name == "story" && *c.storyRow)
            {
                // Act 2's own asking row must be in the real manifest for the replacement to land;
                // if it is missing, the case stops.
                const std::string own = "act2.plist | 30 | 2 | ask act2 1 1000 2000 |\n";
                const size_t at = text.find(own);
                ASSERT_NE(at, std::string::npos);
                text.replace(at, own.size(), c.storyRow);
            }
            if (name == "choices")
                text += c.choiceRow;
            e2d_test::writeFile(dir.file("manifest/" + name + ".txt"), text);
        }
        content::PackManifests m;
        std::string error;
        EXPECT_FALSE(m.load(dir.file("manifest"), &error));
        // The load must fail, and its message must contain the case's reason, not merely any
        // error.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace content_test
