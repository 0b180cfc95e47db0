/*
 * Tests the per-slot conversation backlog: a plist whose LOG array holds entry dictionaries of
 * string fields, optionally with a STAMP that ties it to the slot's saved records. PlistRoot opens
 * or creates a slot's file, holds it in memory, and writes it on save, saveAs, or release when
 * changed. logLine and logAnswer fill slot 0's placeholder or append, then write at once. Failure
 * hooks make atomic writes fail at chosen steps. The tests check that old files survive, unwritten
 * entries stay in memory and are written with the next working write, and each run of failures is
 * logged once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "StoryTestSupport.h"
#include "foundation/base/Value.h"
#include "foundation/base/__Array.h"
#include "foundation/base/__String.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/Plist.h"
#include "foundation/io/UserDefault.h"
#include "story/ConversationLogPlist.h"
#include "story/SaveDataManager.h"
#include "story/SaveSlots.h"
#include "support/FileHelpers.h"
#include "support/FileModesForRoot.h"
#include "support/LogLines.h"

using ConversationLogPlist::LogArrayData;
using ConversationLogPlist::PlistRoot;
using e2d::Value;
using e2d::ValueMap;
using e2d::ValueVector;

namespace {

using namespace e2d_test;

class ConversationLogPlistTest : public StoryFixture
{
protected:
    // Clears any injected write failure before the base teardown, so a hook set by one test cannot
    // make the next test's writes fail.
    void TearDown() override
    {
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
        StoryFixture::TearDown();
    }

    /** The slot's file as values; NONE when it is missing or unreadable. */
    Value fileOf(int slot)
    {
        // Parses the raw bytes instead of opening a PlistRoot, so checks see what is on disk and
        // not what an open object holds in memory.
        const std::string bytes = readFile(home.backlogPath(slot));
        return e2d::plist::read(bytes.data(), bytes.size());
    }

    /** The entries of the slot's file. */
    ValueVector entriesOf(int slot)
    {
        const Value file = fileOf(slot);
        const auto log = file.asValueMap().find("LOG");
        // A file without a LOG key yields an empty vector, so callers can compare sizes without
        // checking first.
        return log == file.asValueMap().end() ? ValueVector() : log->second.asValueVector();
    }

    std::vector<std::string> folderNames()
    {
        std::vector<std::string> names;
        // Lists the data folder's entries without dot names, so tests can look for set-aside
        // copies and other files left beside the backlog.
        if (DIR* dir = ::opendir(home.dataFolder().c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }
};

// The seven string fields of a new file's single placeholder entry, all "0" or empty. Tests build
// expected entries by copying this and changing a few fields.
ValueMap placeholder()
{
    return {{"KIND", Value("0")},           {"MESSAGE_TEXT", Value("")}, {"CHARACTER", Value("")},
            {"ALTERNATIVE_ID", Value("0")}, {"CONVERSATIONID", Value("0")}, {"STATUS", Value("0")},
            {"MESSAGEID", Value("0")}};
}

std::string describe(const Value& value)
{
    // Compares values through their XML text, so a mismatch prints readable differences instead of
    // opaque objects.
    return e2d::plist::writeXml(value);
}

TEST_F(ConversationLogPlistTest, ANewFileHoldsExactlyOnePlaceholder)
{
    // create makes the missing file. The object it returns is not marked changed, so releasing it
    // writes nothing.
    PlistRoot* log = PlistRoot::create(0);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->getSlot(), 0);
    const Value expected(ValueMap{{"LOG", Value(ValueVector{Value(placeholder())})}});
    EXPECT_EQ(describe(fileOf(0)), describe(expected));
    // The bytes on disk must equal newFileText() exactly, not merely parse to the same values.
    EXPECT_EQ(readFile(home.backlogPath(0)), PlistRoot::newFileText());
    EXPECT_EQ(log->getLogArray()->count(), 1);
    EXPECT_FALSE(log->isChanged());
}

TEST_F(ConversationLogPlistTest, TheFirstLineReplacesThePlaceholder)
{
    // The first line fills the placeholder in place instead of appending: KIND becomes "1", and
    // the conversation and message ids, speaker and text are set.
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "荷鲁斯", "你好"));
    const ValueVector entries = entriesOf(0);
    ASSERT_EQ(entries.size(), 1u);
    ValueMap expected = placeholder();
    expected["KIND"] = Value("1");
    expected["CONVERSATIONID"] = Value("10");
    expected["MESSAGEID"] = Value("0");
    expected["CHARACTER"] = Value("荷鲁斯");
    expected["MESSAGE_TEXT"] = Value("你好");
    EXPECT_EQ(describe(entries[0]), describe(Value(expected))) << "ALTERNATIVE_ID and STATUS stay \"0\"";
}

TEST_F(ConversationLogPlistTest, AnAnswerReplacesThePlaceholderAndKeepsItsOtherFields)
{
    // An answer also fills the placeholder, with KIND "2" and its alternative id. CHARACTER is not
    // set, so it keeps the placeholder's empty string.
    ASSERT_TRUE(ConversationLogPlist::logAnswer(2, "是的"));
    const ValueVector entries = entriesOf(0);
    ASSERT_EQ(entries.size(), 1u);
    ValueMap expected = placeholder();
    expected["KIND"] = Value("2");
    expected["ALTERNATIVE_ID"] = Value("2");
    expected["MESSAGE_TEXT"] = Value("是的");
    EXPECT_EQ(describe(entries[0]), describe(Value(expected)));
}

TEST_F(ConversationLogPlistTest, ALineIsLoggedOnceUnlessAnAnswerCameBetween)
{
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 3, "A", "line"));
    // Duplicates are judged against the last entry. A repeat of (10,3) adds nothing. (10,4) and
    // (20,4) differ, making 3 entries. The answer makes 4. (20,4) is then logged again as the
    // fifth because the last entry is now the answer.
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 3, "A", "line"));
    EXPECT_EQ(entriesOf(0).size(), 1u);
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 4, "A", "next"));
    ASSERT_TRUE(ConversationLogPlist::logLine(20, 4, "A", "other conversation"));
    EXPECT_EQ(entriesOf(0).size(), 3u);
    ASSERT_TRUE(ConversationLogPlist::logAnswer(1, "answer"));
    ASSERT_TRUE(ConversationLogPlist::logLine(20, 4, "A", "again after the answer"));
    const ValueVector entries = entriesOf(0);
    ASSERT_EQ(entries.size(), 5u);
    const char* kinds[] = {"1", "1", "1", "2", "1"};
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].asValueMap().at("KIND").asString(), kinds[i]) << i;
    // Unlike the placeholder filled by an answer, an appended answer carries only its three
    // fields.
    EXPECT_EQ(entries[3].asValueMap().count("CHARACTER"), 0u) << "an appended answer has no speaker";
}

TEST_F(ConversationLogPlistTest, SavingAsAnotherSlotReplacesThatFileAndStaysBound)
{
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "A", "slot zero"));
    writeFile(home.backlogPath(3), "old slot three");
    PlistRoot* log = PlistRoot::create(0);
    ASSERT_NE(log, nullptr);
    // saveAs writes slot 3 but leaves the object bound to slot 0. The later append and save
    // therefore reach only slot 0, leaving 2 entries there and 1 in slot 3.
    ASSERT_TRUE(log->saveAs(3));
    EXPECT_EQ(log->getSlot(), 0);
    EXPECT_EQ(readFile(home.backlogPath(3)), readFile(home.backlogPath(0)));
    PlistRoot::appendAlternative(log->getLogArray(), 2, 1, "later");
    ASSERT_TRUE(log->save());
    EXPECT_EQ(entriesOf(0).size(), 2u);
    EXPECT_EQ(entriesOf(3).size(), 1u);
}

TEST_F(ConversationLogPlistTest, AnObjectThatOnlyReadNeverOverwritesNewerEntries)
{
    // Two objects over one file: b appends and saves, then a, which only read, is released. a
    // writes nothing on release, so b's line survives.
    PlistRoot* a = PlistRoot::open(0);
    PlistRoot* b = PlistRoot::open(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    PlistRoot::appendMessage(b->getLogArray(), 1, 30, 2, "B", "B's line");
    ASSERT_TRUE(b->save());
    b->release();
    a->release();
    const ValueVector entries = entriesOf(0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].asValueMap().at("MESSAGE_TEXT").asString(), "B's line");
}

TEST_F(ConversationLogPlistTest, AChangedObjectWritesWhenReleased)
{
    PlistRoot* log = PlistRoot::open(0);
    ASSERT_NE(log, nullptr);
    // Changing a field through a setter marks the object changed, and release then writes it
    // without an explicit save.
    LogArrayData::setMessageText(PlistRoot::getLastEntry(log->getLogArray()), "changed");
    EXPECT_TRUE(log->isChanged());
    log->release();
    EXPECT_EQ(entriesOf(0).at(0).asValueMap().at("MESSAGE_TEXT").asString(), "changed");
}

TEST_F(ConversationLogPlistTest, AFailedSaveKeepsTheOldFileAndARunOfFailuresIsSaidOnce)
{
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "A", "kept"));
    PlistRoot* log = PlistRoot::open(0);
    ASSERT_NE(log, nullptr);
    writeFile(home.backlogPath(3), "slot three as it was");
    const std::string before = readFile(home.backlogPath(0));
    PlistRoot::appendMessage(log->getLogArray(), 1, 10, 1, "A", "lost");
    LogLines lines;
    // A Rename failure leaves each complete temporary unused, so both slot 3 and slot 0 keep their
    // old bytes, and the release after the failed save adds no further line.
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Rename);
    EXPECT_FALSE(log->saveAs(3));
    EXPECT_FALSE(log->save());
    log->release();
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    EXPECT_EQ(readFile(home.backlogPath(3)), "slot three as it was");
    EXPECT_EQ(readFile(home.backlogPath(0)), before);
    // A run of failures is said once a file: slot 3's and slot 0's, none again on release.
    EXPECT_EQ(lines.countContaining("ConversationLogPlist: could not write the backlog of slot 3"), 1)
        << lines.joined();
    EXPECT_EQ(lines.countContaining("ConversationLogPlist: could not write the backlog of slot 0"), 1)
        << lines.joined();

    // Every line read writes the backlog: a folder that cannot be written is not said per line.
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Sync);
    for (int line = 2; line < 6; ++line)
        EXPECT_FALSE(ConversationLogPlist::logLine(10, line, "A", "not written")) << line;
    EXPECT_FALSE(ConversationLogPlist::logAnswer(1, "not written"));
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    EXPECT_EQ(readFile(home.backlogPath(0)), before);
    EXPECT_EQ(lines.countContaining("ConversationLogPlist: could not write the backlog of slot 0"), 1)
        << lines.joined();

    // A write that works ends the run, and says so; the next failure is said again.
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 6, "A", "written"));
    EXPECT_EQ(lines.countContaining("ConversationLogPlist: the backlog of slot 0 is written again"),
              1)
        << lines.joined();
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Create);
    EXPECT_FALSE(ConversationLogPlist::logLine(10, 7, "A", "not written"));
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    EXPECT_EQ(lines.countContaining("ConversationLogPlist: could not write the backlog of slot 0"), 2)
        << lines.joined();
}

/** The texts of the entries a screen is shown of slot 0. */
std::vector<std::string> shownTexts()
{
    // copyEntries includes entries held in memory but not yet on disk, so this lists what a
    // backlog screen shows. fileTexts reads only what was written.
    std::vector<ConversationLogPlist::LogEntry> entries;
    EXPECT_TRUE(ConversationLogPlist::copyEntries(0, entries));
    std::vector<std::string> texts;
    for (const ConversationLogPlist::LogEntry& entry : entries)
        texts.push_back(entry.text);
    return texts;
}

/** The texts of the entries in the slot's file. */
std::vector<std::string> fileTexts(const ValueVector& entries)
{
    // Reads MESSAGE_TEXT with at(), so an entry without that field fails the test instead of being
    // skipped.
    std::vector<std::string> texts;
    for (const Value& entry : entries)
        texts.push_back(entry.asValueMap().at("MESSAGE_TEXT").asString());
    return texts;
}

// The entries the file cannot take are kept for this run: shown, not written elsewhere, and
// written with the first change the file takes again.
TEST_F(ConversationLogPlistTest, EntriesTheFileCannotTakeAreShownAndWrittenWithTheNextThatWorks)
{
    // A failure before anything is written (Create) and one after the temporary is complete
    // (Rename) must behave the same.
    for (const e2d::AtomicWriteStep step : {e2d::AtomicWriteStep::Create, e2d::AtomicWriteStep::Rename})
    {
        SCOPED_TRACE(static_cast<int>(step));
        // Each round starts from a removed file, so the second step's checks do not see the first
        // step's entries.
        ASSERT_TRUE(PlistRoot::removeFile(0));
        ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "A", "saved"));
        const std::string before = readFile(home.backlogPath(0));
        e2d::setAtomicWriteFailureForTesting(step);
        EXPECT_FALSE(ConversationLogPlist::logLine(10, 1, "A", "kept 1"));
        EXPECT_FALSE(ConversationLogPlist::logAnswer(2, "an answer"));
        EXPECT_FALSE(ConversationLogPlist::logLine(11, 0, "B", "kept 2"));
        // The duplicate check also runs against entries kept in memory: the repeat adds nothing,
        // yet it still returns false because nothing reached disk.
        EXPECT_FALSE(ConversationLogPlist::logLine(11, 0, "B", "kept 2")) << "still not on disk";
        EXPECT_EQ(shownTexts(), (std::vector<std::string>{"saved", "kept 1", "an answer", "kept 2"}));
        EXPECT_EQ(readFile(home.backlogPath(0)), before) << "nothing is written meanwhile";
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
        EXPECT_EQ(readFile(home.backlogPath(0)), before) << "showing them writes nothing";

        // The first write that works carries every kept entry plus the new one, so screen and disk
        // agree afterwards.
        EXPECT_TRUE(ConversationLogPlist::logLine(11, 1, "B", "written"));
        EXPECT_EQ(fileTexts(entriesOf(0)),
                  (std::vector<std::string>{"saved", "kept 1", "an answer", "kept 2", "written"}));
        EXPECT_EQ(shownTexts(), fileTexts(entriesOf(0)));
    }
}

// An act's end whose records cannot be written leaves the act's file on disk and the next act
// unsaved: its entries are shown alone (not the act before's), and written once the records are.
TEST_F(ConversationLogPlistTest, AfterAnUnsavedActsEndTheNextActsEntriesShowAloneUntilWritten)
{
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "A", "act 1"));
    const std::string before = readFile(home.backlogPath(0));
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Create);
    {
        SaveDataManager::Batch batch;
        SaveDataManager::setAct(0, 2);
        SaveDataManager::setConversationLogStamp(0, PlistRoot::newStamp());
        ASSERT_FALSE(batch.commit());
    }
    ASSERT_TRUE(e2d::UserDefault::getInstance()->isBehind());
    // The new act's lines go to memory under the new stamp, so the act-1 line on disk, which
    // carries the old stamp, is not shown with them.
    EXPECT_FALSE(ConversationLogPlist::logLine(20, 0, "B", "act 2"));
    EXPECT_FALSE(ConversationLogPlist::logAnswer(1, "an answer"));
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"act 2", "an answer"}));
    EXPECT_EQ(readFile(home.backlogPath(0)), before) << "the act keeps its file";

    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    // Once writes work, this line also writes the pending records, clearing isBehind. The backlog
    // is replaced by the new act's entries under the new stamp.
    EXPECT_TRUE(ConversationLogPlist::logLine(20, 1, "B", "act 2 written"));
    EXPECT_FALSE(e2d::UserDefault::getInstance()->isBehind());
    EXPECT_EQ(fileTexts(entriesOf(0)), (std::vector<std::string>{"act 2", "an answer", "act 2 written"}));
    EXPECT_EQ(fileOf(0).asValueMap().at("STAMP").asString(),
              SaveDataManager::getConversationLogStamp(0));
}

// The entries kept belong to the game slot 0 holds: a new game (a new file under the same empty
// stamp), a load or an act's end (another stamp) lets them go, in memory as on disk.
TEST_F(ConversationLogPlistTest, EntriesKeptForAGameGoWhenSlotZeroHoldsAnother)
{
    // Three ways slot 0 comes to hold another game. Each must drop the entry kept in memory for
    // the game before.
    const std::vector<std::pair<const char*, std::function<void()>>> others = {
        {"a new game", [] {
             ASSERT_TRUE(PlistRoot::replaceFile(0, PlistRoot::newFileText()));
         }},
        {"a load", [] {
             const std::string stamp = PlistRoot::newStamp();
             ASSERT_TRUE(PlistRoot::replaceFile(0, PlistRoot::newFileText(stamp)));
             SaveDataManager::setConversationLogStamp(0, stamp);
         }},
        {"an act's end not saved", [] {
             SaveDataManager::setConversationLogStamp(0, PlistRoot::newStamp());
         }},
    };
    for (const auto& [name, other] : others)
    {
        SCOPED_TRACE(name);
        // Each round resets to an unstamped slot with a fresh file, so every case starts from the
        // same state.
        SaveDataManager::setConversationLogStamp(0, "");
        ASSERT_TRUE(PlistRoot::replaceFile(0, PlistRoot::newFileText()));
        ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "A", "the game before"));
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Create);
        EXPECT_FALSE(ConversationLogPlist::logLine(10, 1, "A", "the game before, kept"));
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
        other();
        std::vector<std::string> shown = shownTexts();
        // Either nothing or a single empty-text entry (the new file's placeholder) may be shown,
        // but never the kept line of the game before.
        EXPECT_TRUE(shown.empty() || shown == std::vector<std::string>{""})
            << testing::PrintToString(shown);
        EXPECT_TRUE(ConversationLogPlist::logLine(20, 0, "B", "this game"));
        // A new line then starts this game's backlog alone.
        EXPECT_EQ(shownTexts(), (std::vector<std::string>{"this game"}));
    }
}

// Lines kept in memory go with a save made once the folder takes writes again, before the next
// line: into the slot saved to, and into slot 0's own file (the first write that works).
TEST_F(ConversationLogPlistTest, ASaveAfterEntriesKeptInMemoryCarriesThem)
{
    struct Case
    {
        const char* name;
        /** Logs lines that slot 0's file cannot take; the folder takes writes afterwards. */
        std::function<void()> keep;
        std::vector<std::string> expected;
    };
    // One case keeps entries because writes failed. The other keeps them because an act's end left
    // the records behind, so only the new act's line is expected.
    const Case cases[] = {
        {"a folder that refused them",
         [] {
             ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "A", "saved"));
             e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Create);
             EXPECT_FALSE(ConversationLogPlist::logLine(10, 1, "A", "kept"));
             EXPECT_FALSE(ConversationLogPlist::logAnswer(2, "an answer"));
             e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
         },
         {"saved", "kept", "an answer"}},
        {"an act's end whose records were refused",
         [] {
             ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "A", "act 1"));
             e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Create);
             {
                 SaveDataManager::Batch batch;
                 SaveDataManager::setAct(0, 2);
                 SaveDataManager::setConversationLogStamp(0, PlistRoot::newStamp());
                 ASSERT_FALSE(batch.commit());
             }
             EXPECT_FALSE(ConversationLogPlist::logLine(20, 0, "B", "act 2"));
             e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
         },
         {"act 2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives slot 0 a fresh file carrying the slot's current stamp, so no entries from the
        // previous case remain.
        ASSERT_TRUE(PlistRoot::replaceFile(0, PlistRoot::newFileText(SaveDataManager::getConversationLogStamp(0))));
        c.keep();
        ASSERT_EQ(shownTexts(), c.expected);

        // Copying slot 0 to slot 3 is a save: it must write the entries kept in memory both into
        // slot 3 and into slot 0's own file.
        ASSERT_TRUE(SaveSlots::copy(0, 3));
        EXPECT_EQ(fileTexts(entriesOf(3)), c.expected) << "the slot saved to";
        EXPECT_EQ(fileTexts(entriesOf(0)), c.expected) << "slot 0's own file";
        home.restart();
        std::vector<ConversationLogPlist::LogEntry> three;
        ASSERT_TRUE(ConversationLogPlist::copyEntries(3, three));
        std::vector<std::string> texts;
        for (const ConversationLogPlist::LogEntry& entry : three)
            texts.push_back(entry.text);
        // After the restart both slots must still list the entries, read from the files written by
        // the copy.
        EXPECT_EQ(texts, c.expected) << "slot 3 shows them after a restart";
        EXPECT_EQ(shownTexts(), c.expected) << "and so does slot 0";
        drainPool();
    }
}

/** The path whose next atomic write is to fail (at its Write step), once. */
std::string s_failNextWriteOf;

// Write observer. At each atomic write's Create step, it arms a Write failure only when the path
// matches the recorded one, then clears that path so the failure happens once. For any other path
// it clears the failure.
void failTheNextWriteOfThatPath(e2d::AtomicWriteStep step, const std::string& path)
{
    if (step != e2d::AtomicWriteStep::Create)
        return;
    const bool fail = !s_failNextWriteOf.empty() && path == s_failNextWriteOf;
    if (fail)
        s_failNextWriteOf.clear();
    e2d::setAtomicWriteFailureForTesting(fail ? e2d::AtomicWriteStep::Write : e2d::AtomicWriteStep::None);
}

/** A way the game in progress's previous backlog cannot be settled for a while. */
struct UnsettledCase
{
    const char* name;
    /** Whether it lasts until lifted (else it fails once). */
    bool lasting;
    /** Words of the one log line. */
    const char* said;
};

// Prints the case by name in gtest output, instead of a byte dump of the struct.
void PrintTo(const UnsettledCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnsettledPreviousTest : public ConversationLogPlistTest,
                              public testing::WithParamInterface<UnsettledCase>
{
protected:
    // Removes the observer and the one-shot path before the base teardown, so neither can reach
    // later tests.
    void TearDown() override
    {
        e2d::setAtomicWriteObserverForTesting(nullptr);
        s_failNextWriteOf.clear();
        ConversationLogPlistTest::TearDown();
    }
};

// A load killed between its backlog and its records leaves the game in progress's backlog as the
// previous one, the records still naming it. While it cannot be read (an I/O error, no descriptor
// free, no permission) or put back (a disk with room for a new, empty backlog but not for it),
// nothing is removed and the backlog stays closed: the lines read are kept in memory and shown.
// The next opening that can settles it: 记录 shows its lines and those kept, and the next line
// writes them all.
TEST_P(UnsettledPreviousTest, TheBacklogStaysClosedUntilAnOpeningSettlesIt)
{
    const UnsettledCase& c = GetParam();
    SaveDataManager::setConversationLogStamp(0, PlistRoot::newStamp());
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "A", "一"));
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 1, "A", "二"));
    const std::string own = readFile(home.backlogPath(0));
    const std::string previous = home.backlogPath(0) + ".previous";
    writeFile(previous, own);
    // Slot 0's own file now carries a new stamp that the records lack, while .previous holds the
    // file whose stamp they name, as a load cut short between its two writes would leave them.
    ASSERT_TRUE(PlistRoot::replaceFile(0, PlistRoot::newFileText(PlistRoot::newStamp())));
    const std::string loaded = readFile(home.backlogPath(0));
    home.restart();

    std::optional<FileModesForRoot> modes;
    if (c.lasting)
    {
        // Unreadable by mode: root's capabilities to pass modes are lowered for this thread.
        ASSERT_EQ(::chmod(previous.c_str(), 0), 0);
        // If the capabilities cannot be lowered, root would still read a mode-0 file and there
        // would be nothing to test, so the case is skipped.
        modes.emplace();
        if (!modes->holds())
            GTEST_SKIP() << modes->why();
    }
    else
    {
        // The one-shot failure hits the first write to slot 0's own path, which is putting the
        // previous backlog back, and only that attempt.
        s_failNextWriteOf = home.backlogPath(0);
        e2d::setAtomicWriteObserverForTesting(failTheNextWriteOfThatPath);
    }
    LogLines lines;
    // A lasting fault keeps the backlog closed over three lines. A one-shot fault closes it for
    // the first line only, after which the fault is gone.
    const std::vector<std::string> read =
        c.lasting ? std::vector<std::string>{"三", "四", "五"} : std::vector<std::string>{"三"};
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_FALSE(ConversationLogPlist::logLine(10, 2 + static_cast<int>(i), "A", read[i]))
            << "kept in memory: " << read[i];
    if (c.lasting)
    {
        EXPECT_EQ(shownTexts(), read) << "the lines read meanwhile";
        // A save meanwhile takes them too, the file being closed.
        ASSERT_TRUE(SaveSlots::copy(0, 3));
        EXPECT_EQ(fileTexts(entriesOf(3)), read);
    }
    // Lifts the fault: modes are restored and the hooks removed before the checks that read the
    // files.
    modes.reset();
    e2d::setAtomicWriteObserverForTesting(nullptr);
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    if (c.lasting)
        ::chmod(previous.c_str(), 0644);
    EXPECT_EQ(readFile(previous), own) << "the only copy of the game's backlog is kept";
    EXPECT_EQ(readFile(home.backlogPath(0)), loaded) << "nothing is written meanwhile";
    EXPECT_EQ(lines.countContaining(c.said), 1) << lines.joined();
    EXPECT_EQ(lines.countContaining("the backlog is not opened until it is settled"), 1)
        << "said once: " << lines.joined();
    // The unsettled .previous must not be treated as a backlog of another stamp, which would
    // replace it with an empty one.
    EXPECT_EQ(lines.countContaining("belongs to another state"), 0) << lines.joined();

    std::vector<std::string> all = {"一", "二"};
    all.insert(all.end(), read.begin(), read.end());
    // This opening settles the previous file: its two lines come first, then the lines kept
    // meanwhile, and .previous is gone.
    EXPECT_EQ(shownTexts(), all) << "the file's lines and those kept";
    EXPECT_FALSE(std::filesystem::exists(previous)) << "settled";
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 9, "A", "九"));
    all.push_back("九");
    // The next line writes the settled lines, the kept ones and itself, under the records' stamp.
    EXPECT_EQ(fileTexts(entriesOf(0)), all);
    EXPECT_EQ(fileOf(0).asValueMap().at("STAMP").asString(),
              SaveDataManager::getConversationLogStamp(0));
}

// Test names come from the case names: ItsReadFails is the lasting case and ItsPutBackFails the
// one-shot case.
INSTANTIATE_TEST_SUITE_P(
    Ways, UnsettledPreviousTest,
    testing::Values(UnsettledCase{"ItsReadFails", true, "could not read "},
                    UnsettledCase{"ItsPutBackFails", false, "could not put the backlog of slot 0 back"}),
    [](const testing::TestParamInfo<UnsettledCase>& info) { return std::string(info.param.name); });

// The game in progress's own backlog that cannot be read for a while (here: no permission) may
// well be whole: it is neither set aside nor replaced by an empty one, and the lines read
// meanwhile are kept in memory. Once it reads again, 记录 shows its lines and those kept.
TEST_F(ConversationLogPlistTest, ABacklogNotReadThisTimeIsKeptAndStaysClosed)
{
    SaveDataManager::setConversationLogStamp(0, PlistRoot::newStamp());
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "A", "一"));
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 1, "A", "二"));
    const std::string own = readFile(home.backlogPath(0));
    home.restart();

    // Mode 0 is set on the backlog itself here, not on a .previous file.
    ASSERT_EQ(::chmod(home.backlogPath(0).c_str(), 0), 0);
    std::optional<FileModesForRoot> modes;
    modes.emplace();
    if (!modes->holds())
        GTEST_SKIP() << modes->why();
    LogLines lines;
    EXPECT_FALSE(ConversationLogPlist::logLine(10, 2, "A", "三"));
    EXPECT_FALSE(ConversationLogPlist::logLine(10, 3, "A", "四"));
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"三", "四"})) << "the lines read meanwhile";
    modes.reset();
    ::chmod(home.backlogPath(0).c_str(), 0644);
    EXPECT_EQ(readFile(home.backlogPath(0)), own) << "the backlog is left as it is";
    for (const std::string& name : folderNames())
        EXPECT_EQ(name.find(".unreadable-"), std::string::npos) << name;
    EXPECT_EQ(lines.countContaining("could not read " + home.backlogPath(0)), 1)
        << "said once: " << lines.joined();

    const std::vector<std::string> all = {"一", "二", "三", "四"};
    // Once the file reads again, its lines come first and the kept ones after, and the next line
    // writes all five.
    EXPECT_EQ(shownTexts(), all) << "the file's lines and those kept";
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 4, "A", "五"));
    EXPECT_EQ(fileTexts(entriesOf(0)), (std::vector<std::string>{"一", "二", "三", "四", "五"}));
}

TEST_F(ConversationLogPlistTest, AnEmptyLogIsAppendedTo)
{
    // A LOG with no entries has no placeholder to fill, so both calls append, and the first entry
    // lacks STATUS.
    writeFile(home.backlogPath(0), e2d::plist::writeXml(Value(ValueMap{{"LOG", Value(ValueVector{})}})));
    PlistRoot* log = PlistRoot::create(0);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(PlistRoot::getLastEntry(log->getLogArray()), nullptr);
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, "A", "first"));
    ASSERT_TRUE(ConversationLogPlist::logAnswer(3, "answer"));
    const ValueVector entries = entriesOf(0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].asValueMap().at("KIND").asString(), "1");
    EXPECT_EQ(entries[0].asValueMap().count("STATUS"), 0u) << "appended, not a placeholder";
    EXPECT_EQ(entries[1].asValueMap().at("ALTERNATIVE_ID").asString(), "3");
}

TEST_F(ConversationLogPlistTest, EntriesOutsideTheArrayAndNullTextsHaveDefaults)
{
    PlistRoot* log = PlistRoot::create(0);
    ASSERT_NE(log, nullptr);
    e2d::__Array* entries = log->getLogArray();
    // Only index 0 exists in a new file. Index 1, index -1 and a null array all give null.
    EXPECT_NE(PlistRoot::getEntry(entries, 0), nullptr);
    EXPECT_EQ(PlistRoot::getEntry(entries, 1), nullptr);
    EXPECT_EQ(PlistRoot::getEntry(entries, -1), nullptr);
    EXPECT_EQ(PlistRoot::getEntry(nullptr, 0), nullptr);
    // toInt reads a leading signed integer and ignores the rest, so "-12x" gives -12. Null input
    // gives 0, empty text, and a null kind.
    EXPECT_EQ(LogArrayData::toInt(nullptr), 0);
    EXPECT_EQ(LogArrayData::toText(nullptr), "");
    EXPECT_EQ(LogArrayData::getKind(nullptr), nullptr);
    e2d::__String minus("-12x");
    EXPECT_EQ(LogArrayData::toInt(&minus), -12);
}

TEST_F(ConversationLogPlistTest, FactoriesSettersAndGetters)
{
    // A message entry carries five fields and an alternative entry three. createEmpty makes the
    // seven fields of a placeholder.
    LogArrayData* message = LogArrayData::createMessage(1, 1030, 4, "梅杰德", "文");
    EXPECT_EQ(LogArrayData::toInt(LogArrayData::getKind(message)), 1);
    EXPECT_EQ(LogArrayData::toInt(LogArrayData::getConversationId(message)), 1030);
    EXPECT_EQ(LogArrayData::toInt(LogArrayData::getMessageId(message)), 4);
    EXPECT_EQ(LogArrayData::toText(LogArrayData::getCharacter(message)), "梅杰德");
    EXPECT_EQ(LogArrayData::toText(LogArrayData::getMessageText(message)), "文");
    EXPECT_EQ(message->count(), 5);

    LogArrayData* answer = LogArrayData::createAlternative(2, 3, "答");
    EXPECT_EQ(answer->count(), 3);
    EXPECT_EQ(LogArrayData::getCharacter(answer), nullptr);
    // Setters store numbers as strings, negatives included. The int maximum survives the round
    // trip through toInt unchanged.
    LogArrayData::setStatus(answer, -5);
    LogArrayData::setAlternativeId(answer, 7);
    LogArrayData::setConversationId(answer, 2147483647);
    EXPECT_EQ(LogArrayData::toText(dynamic_cast<e2d::__String*>(answer->objectForKey("STATUS"))), "-5");
    EXPECT_EQ(LogArrayData::toInt(LogArrayData::getConversationId(answer)), 2147483647);

    EXPECT_EQ(LogArrayData::createEmpty()->count(), 7);
}

TEST_F(ConversationLogPlistTest, FilesOfAnotherShapeAreSetAsideAndReplaced)
{
    // Each shape, the empty file included, counts as unreadable: it is moved aside under an
    // .unreadable- name and a new file takes its place.
    const std::string shapes[] = {
        "garbage",
        e2d::plist::writeXml(Value(ValueVector{Value("an array at the root")})),
        e2d::plist::writeXml(Value(ValueMap{{"OTHER", Value("no LOG")}})),
        e2d::plist::writeXml(Value(ValueMap{{"LOG", Value("not an array")}})),
        "",
    };
    for (const std::string& shape : shapes)
    {
        SCOPED_TRACE(shape);
        // A fresh home for each shape, so set-aside files from one round are not counted in the
        // next.
        GameDataHome fresh;
        writeFile(fresh.backlogPath(1), shape);
        LogLines lines;
        PlistRoot* log = PlistRoot::create(1);
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(lines.countContaining("set aside as"), 1) << lines.joined();
        EXPECT_EQ(readFile(fresh.backlogPath(1)), PlistRoot::newFileText());
        // The old bytes are kept beside it.
        int asideWithOldBytes = 0;
        if (DIR* dir = ::opendir(fresh.dataFolder().c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
            {
                const std::string name = entry->d_name;
                // The copy must hold the old bytes unchanged, so nothing is lost when the file is
                // replaced.
                if (name.find("conversationLog_1.plist.unreadable-") == 0)
                    asideWithOldBytes += readFile(fresh.dataFolder() + name) == shape ? 1 : 0;
            }
            ::closedir(dir);
        }
        EXPECT_EQ(asideWithOldBytes, 1);
        drainPool();
    }
}

TEST_F(ConversationLogPlistTest, ABacklogOverTheReadLimitIsSetAsideUnreadAndReplaced)
{
    // A whole backlog of this slot's stamp, only larger than the limit.
    PlistRoot* old = PlistRoot::open(1);
    ASSERT_NE(old, nullptr);
    for (int line = 1; line <= 20; ++line)
        PlistRoot::appendMessage(old->getLogArray(), 1, line, 0, "荷鲁斯", "一行一行一行一行");
    old->release();
    const std::string bytes = readFile(home.backlogPath(1));
    ASSERT_GT(bytes.size(), 2048u);
    ScopedReadLimit limit(2048);

    LogLines lines;
    PlistRoot* log = PlistRoot::create(1);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(lines.countContaining("ConversationLogPlist: " + home.backlogPath(1) +
                                    " is larger than the read limit (2048 bytes); set aside as"),
              1)
        << lines.joined();
    // The oversized file is moved aside without being parsed, and a new one holding only the
    // placeholder replaces it.
    EXPECT_EQ(log->getLogArray()->count(), 1) << "a new backlog: its placeholder only";
    EXPECT_EQ(readFile(home.backlogPath(1)), PlistRoot::newFileText());
    int asideWithOldBytes = 0;
    for (const std::string& name : folderNames())
        if (name.find("conversationLog_1.plist.unreadable-") == 0)
            asideWithOldBytes += readFile(home.dataFolder() + name) == bytes ? 1 : 0;
    EXPECT_EQ(asideWithOldBytes, 1) << "nothing is deleted";
}

TEST_F(ConversationLogPlistTest, AGibibyteBacklogIsSetAsideWithoutReadingIt)
{
    // The store is read first: its few bytes are not the backlog's.
    SaveDataManager::getConversationLogStamp(1);
    const long long size = 1LL << 30;
    // A sparse gibibyte file reports its size without using disk space. The meter checks that
    // create decides from the size and reads fewer than kUnreadBytes.
    writeSparseFile(home.backlogPath(1), size);
    ReadMeter meter;
    if (!meter.available())
        GTEST_SKIP() << ReadMeter::kNoReadCount;
    LogLines lines;
    PlistRoot* log = PlistRoot::create(1);
    ASSERT_NE(log, nullptr);
    EXPECT_LT(meter.bytes(), kUnreadBytes);
    EXPECT_EQ(lines.countContaining("is larger than the read limit"), 1) << lines.joined();
    EXPECT_EQ(log->getLogArray()->count(), 1) << "a new backlog";
    int aside = 0;
    for (const std::string& name : folderNames())
        aside += name.find("conversationLog_1.plist.unreadable-") == 0 ? 1 : 0;
    EXPECT_EQ(aside, 1);
}

// Every line read is written to the backlog: one that has reached the read limit is not
// written past it (the next opening would set the whole backlog aside), the lines read meanwhile
// are not kept, and the log hears it once, not at every line.
TEST_F(ConversationLogPlistTest, ABacklogThatWouldGrowPastTheReadLimitKeepsItsLastEntries)
{
    // Twenty lines make a backlog whose next write would pass a limit set 100 bytes above its
    // size.
    for (int line = 0; line < 20; ++line)
        ASSERT_TRUE(ConversationLogPlist::logLine(10, line, "荷鲁斯", "一行一行一行一行"));
    const std::string before = readFile(home.backlogPath(0));
    ScopedReadLimit limit(before.size() + 100);

    LogLines lines;
    // Each further line fails and is dropped, not kept in memory, so the file keeps its 20
    // entries.
    for (int line = 20; line < 60; ++line)
        EXPECT_FALSE(ConversationLogPlist::logLine(10, line, "荷鲁斯", "一行一行一行一行"));
    EXPECT_FALSE(ConversationLogPlist::logAnswer(1, "是的"));
    EXPECT_EQ(readFile(home.backlogPath(0)), before);
    EXPECT_EQ(lines.countContaining("ConversationLogPlist: could not write the backlog of slot 0 to " +
                                    home.backlogPath(0) + ": it would be larger than the read limit (" +
                                    std::to_string(before.size() + 100) +
                                    " bytes); the old file is kept"),
              1)
        << lines.joined();
    // The whole run of 40 lines and one answer produces exactly this one log line.
    EXPECT_EQ(lines.lines().size(), 1u) << lines.joined();
    EXPECT_EQ(entriesOf(0).size(), 20u) << "the next opening reads every entry it kept";

    // A new backlog (a new game) is written again, and said so.
    ASSERT_TRUE(PlistRoot::replaceFile(0, PlistRoot::newFileText(SaveDataManager::getConversationLogStamp(0))));
    EXPECT_TRUE(ConversationLogPlist::logLine(20, 0, "荷鲁斯", "新"));
    EXPECT_EQ(lines.countContaining("ConversationLogPlist: the backlog of slot 0 is written again"), 1)
        << lines.joined();
}

// A backlog belongs to the records of its slot while both carry the same stamp (no stamp on
// both: the files of older versions). One of another stamp, left by a kill between the two
// writes of a save or a load, gives way to an empty one of the slot's stamp, with one line.
TEST_F(ConversationLogPlistTest, ABacklogOfAnotherStampGivesWayToAnEmptyOne)
{
    struct Case
    {
        const char* name;
        std::string fileStamp; // "" for none
        std::string recordStamp;
        bool kept;
    };
    // Kept only when the stamps are equal, two empty stamps included. Any mismatch, including one
    // side empty, gives way.
    const Case cases[] = {
        {"neither has one", "", "", true},
        {"the same", "5a", "5a", true},
        {"another", "5a", "6b", false},
        {"the file has none", "", "6b", false},
        {"the records have none", "5a", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameDataHome fresh;
        PlistRoot* old = PlistRoot::open(1);
        ASSERT_NE(old, nullptr);
        PlistRoot::appendMessage(old->getLogArray(), 1, 10, 0, "荷鲁斯", "一");
        // getText with "" writes no STAMP key, so the cases with an empty file stamp store an
        // unstamped backlog.
        const std::string text = old->getText(c.fileStamp);
        old->release();
        ASSERT_TRUE(PlistRoot::replaceFile(1, text));
        SaveDataManager::setConversationLogStamp(1, c.recordStamp);

        LogLines lines;
        std::vector<ConversationLogPlist::LogEntry> shown;
        ASSERT_TRUE(ConversationLogPlist::copyEntries(1, shown));
        // When kept, the placeholder and the added line show, ending with kind 1. When replaced,
        // only the new file's placeholder shows, with kind 0.
        EXPECT_EQ(shown.size(), c.kept ? 2u : 1u);
        EXPECT_EQ(shown.back().kind, c.kept ? 1 : 0);
        EXPECT_EQ(lines.countContaining("belongs to another state of the slot"), c.kept ? 0 : 1)
            << lines.joined();
        if (!c.kept)
        {
            // The replacement carries the records' stamp, so the second copyEntries finds the
            // stamps equal and logs nothing further.
            EXPECT_EQ(readFile(fresh.backlogPath(1)), PlistRoot::newFileText(c.recordStamp));
        }
        // What is logged next keeps the slot's stamp.
        ASSERT_TRUE(ConversationLogPlist::copyEntries(1, shown));
        EXPECT_EQ(lines.countContaining("belongs to another state"), c.kept ? 0 : 1) << "said once";
        drainPool();
    }
}

TEST_F(ConversationLogPlistTest, ABacklogThatKeepsFailingIsKeptByteForByteAndSaidOnceTruly)
{
    struct Case
    {
        const char* name;
        /** The file in slot 0's place. */
        std::function<std::string()> file;
        /** Makes the folder refuse what the backlog needs. */
        std::function<void()> refuse;
        /** Words the one line must hold. */
        const char* said;
    };
    // Two ways the backlog can neither be used nor replaced: a damaged file whose set-aside fails
    // with EACCES, and a file of another stamp when no write can be created.
    const Case cases[] = {
        {"damaged and cannot be set aside", [] { return std::string("damaged"); },
         [] { e2d::setSetAsideFailureForTesting(EACCES); }, "could not be set aside"},
        {"of another state on a folder that cannot be written",
         [] {
             PlistRoot* old = PlistRoot::open(0);
             PlistRoot::appendMessage(old->getLogArray(), 1, 10, 0, "荷鲁斯", "旧的");
             const std::string text = old->getText("another state");
             old->release();
             return text;
         },
         [] { e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Create); },
         "belongs to another state of the slot"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameDataHome fresh;
        const std::string bytes = c.file();
        drainPool();
        writeFile(fresh.backlogPath(0), bytes);
        c.refuse();
        LogLines lines;
        // Five lines read over the unusable file all fail, yet the log gets one line naming the
        // cause and none claiming a replacement.
        for (int line = 0; line < 5; ++line)
            EXPECT_FALSE(ConversationLogPlist::logLine(10, line, "荷鲁斯", "一"));
        e2d::setSetAsideFailureForTesting(0);
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
        EXPECT_EQ(readFile(fresh.backlogPath(0)), bytes) << "kept as it was";
        EXPECT_EQ(lines.countContaining("ConversationLogPlist:"), 1) << "five lines read: " << lines.joined();
        EXPECT_EQ(lines.countContaining(c.said), 1) << lines.joined();
        EXPECT_EQ(lines.countContaining("takes its place"), 0) << "nothing took its place: " << lines.joined();
        drainPool();
    }
}

TEST_F(ConversationLogPlistTest, StampsDifferAndTextsCarryTheirs)
{
    // Successive stamps are non-empty and differ. newFileText with a stamp stores it under STAMP
    // and without one leaves the key out.
    const std::string a = PlistRoot::newStamp();
    const std::string b = PlistRoot::newStamp();
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a, b);
    const ValueMap withStamp = e2d::plist::readMap(PlistRoot::newFileText(a).data(),
                                                   PlistRoot::newFileText(a).size());
    EXPECT_EQ(withStamp.at("STAMP").asString(), a);
    const std::string plain = PlistRoot::newFileText();
    EXPECT_EQ(e2d::plist::readMap(plain.data(), plain.size()).count("STAMP"), 0u);

    PlistRoot* log = PlistRoot::open(3);
    ASSERT_NE(log, nullptr);
    const std::string stamped = log->getText(b);
    EXPECT_EQ(e2d::plist::readMap(stamped.data(), stamped.size()).at("STAMP").asString(), b);
    // An empty stamp and the default argument give the same text, so callers can pass "" for no
    // stamp.
    EXPECT_EQ(log->getText(""), log->getText()) << "no stamp: the key is left out";
    log->release();
}

TEST_F(ConversationLogPlistTest, AForkedProcessDrawsStampsOfItsOwn)
{
    // The kill tests fork the game: a child that drew the parent's next stamp would name a
    // backlog of another process as its records' own.
    PlistRoot::newStamp();
    // The child draws a stamp and sends it through the pipe. The parent compares it with its own
    // next draw, which must differ.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const std::string stamp = PlistRoot::newStamp();
        const ssize_t written = ::write(pipeFds[1], stamp.data(), stamp.size());
        ::_exit(written == static_cast<ssize_t>(stamp.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string childStamp;
    char buffer[64];
    ssize_t got;
    // The parent has closed its write end, so read returns 0 once the child's end closes, ending
    // the loop.
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        childStamp.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_FALSE(childStamp.empty());
    EXPECT_NE(childStamp, PlistRoot::newStamp());
}

TEST_F(ConversationLogPlistTest, AFolderInTheFilesPlaceIsSetAsideToo)
{
    // Asking for the path makes the data folder.
    ASSERT_EQ(::mkdir(PlistRoot::getFilePath(2).c_str(), 0700), 0) << home.backlogPath(2);
    EXPECT_NE(PlistRoot::create(2), nullptr);
    EXPECT_EQ(readFile(home.backlogPath(2)), PlistRoot::newFileText());
}

TEST_F(ConversationLogPlistTest, NamesOfAnyBytesReadTheSameAfterAReopen)
{
    // Names made of bytes that XML treats specially or cannot hold, including an embedded NUL.
    // Each is expected back as plist::storedText gives it.
    const std::string names[] = {"<&>\"'", "\xF0\x9F\x98\x80", "a\xFF" "b", std::string("x\0y", 3),
                                 "]]>", "\r\n"};
    for (const std::string& name : names)
    {
        ASSERT_TRUE(ConversationLogPlist::logAnswer(1, name));
        ASSERT_TRUE(ConversationLogPlist::logLine(10, 0, name, name));
    }
    PlistRoot* log = PlistRoot::open(0);
    ASSERT_NE(log, nullptr);
    e2d::__Array* entries = log->getLogArray();
    // The first answer filled the placeholder, so answers and lines alternate, with the six lines
    // at odd indices.
    ASSERT_EQ(entries->count(), 12);
    for (int i = 0; i < 6; ++i)
    {
        const std::string expected = e2d::plist::storedText(names[i]);
        const e2d::__Dictionary* line = PlistRoot::getEntry(entries, 2 * i + 1);
        EXPECT_EQ(LogArrayData::toText(LogArrayData::getCharacter(line)), expected) << i;
        EXPECT_EQ(LogArrayData::toText(LogArrayData::getMessageText(line)), expected) << i;
    }
    // Values held in memory already equal what the file reads back, so opening marks nothing
    // changed.
    EXPECT_FALSE(log->isChanged()) << "what is kept in memory is what the file gives back";
    log->release();
}

TEST_F(ConversationLogPlistTest, RemovingAFile)
{
    ASSERT_NE(PlistRoot::create(4), nullptr);
    EXPECT_TRUE(PlistRoot::removeFile(4));
    // readFile of the removed path gives empty text, and a second removal of the missing file
    // still returns true.
    EXPECT_EQ(readFile(home.backlogPath(4)), "");
    EXPECT_TRUE(PlistRoot::removeFile(4)) << "a missing file is already gone";
}

TEST_F(ConversationLogPlistTest, AnObjectMovedToAnotherSlotWritesThereOnRelease)
{
    PlistRoot* log = PlistRoot::open(5);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(ConversationLogPlist::logLine(10, 1, "A", "old slot zero"));
    // setSlot rebinds the object before release, so the write goes to slot 0. It replaces the line
    // logLine put there with this object's placeholder-only content.
    log->setSlot(0);
    log->release();
    EXPECT_EQ(readFile(home.backlogPath(0)), PlistRoot::newFileText()) << "a new game's empty backlog";
}

} // namespace
