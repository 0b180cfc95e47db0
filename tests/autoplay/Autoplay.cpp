// e2d_autoplay: the game played without end on the generated pack, in-process (the test
// harness's GameWorld and play brain), as fast as frames go, on the store of the XDG_DATA_HOME it
// is given. Every few lines it saves into slot 1, 2 or 3 through the in-game menu, and now and
// then loads the last slot it saved; after each ending it starts a new game. The kill loop test
// kills it at random instants and restarts it from what is left, so every run starts from
// whatever the store holds: a game in progress is continued, else a new one starts. Like velmor
// it claims its data folder first (exit 3 when another process holds it).
//
// Usage: e2d_autoplay [--seed N] [--epoch SECONDS] [--resources PACK] [--stop-after-act]
//                     [--seconds LIMIT] [--new-game] [--journal PATH]
//   --seed            the game's random numbers and the player's choices (runs repeat)
//   --epoch           the calendar time the game sees (it stands still; hearts are topped up)
//   --stop-after-act  exit 0 at the first chapter end (one act played)
//   --seconds         exit 0 after that many seconds of game time
//   --new-game        start with a new game even over a game in progress
//   --journal         appends to PATH, one line each, what a check after a kill needs of the
//                     play (see "The journal" below)
// On a normal exit it prints "autoplay: writes W new-games G slot-copies C saves S loads L
// endings E": the atomic writes made, the points between the two files of a new game or a slot
// copy that were passed, and what was played. When its first atomic write has completed it
// writes the line "autoplay: first write done" to standard error, so that a kill can be timed
// from there.
//
// Kill points (read from the environment by this program only; the game never reads them):
//   E2D_KILL_AT_WRITE=k      SIGKILL between the sync and the rename of the k-th atomic write
//   E2D_KILL_BETWEEN=newgame:N or copy:N
//                            SIGKILL between the backlog and the records of the N-th new game
//                            or slot copy (save or load)
// Before such a kill it writes one line "autoplay: killed ..." to standard error.
//
// The journal: slot 0 (act, route, letter, conversation, line, the three routes' points) as
// the game holds it when a question is asked ("ask ...", the same until it is answered) and
// just after the answer has been handled ("done ..."), and "jump" before a load or a new game
// rewrites slot 0 whole. Each line is one write, so a kill leaves whole lines. A kill after an
// "ask" and before the next "jump" must leave on disk either the ask's points at the ask's
// position, or the position moved on with the answer's points ("done"), unless the run has
// ended since (act 0).
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/FolderClaim.h"
#include "foundation/io/XdgPaths.h"
#include "scene/Scene.h"
#include "screens/GameMenuLayer.h"
#include "screens/SaveLoadLayer.h"
#include "screens/TitleLayer.h"
#include "story/ConversationLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "story/TimersManager.h"
#include "support/game/AnswerPlans.h"
#include "support/game/BrainPlayer.h"
#include "support/game/GameSeams.h"
#include "support/game/GameWorld.h"
#include "support/game/PlayBrain.h"
#include "support/game/RecordingAudio.h"
#include "support/game/ScopedRecordingBridge.h"

namespace {

using namespace e2d_test;

// ---- Kill points ----

enum class Between
{
    None,
    NewGame,
    Copy,
};

long s_writes = 0;
long s_killAtWrite = 0;
Between s_killBetween = Between::None;
int s_killBetweenNumber = 0;
/** Which pair of writes is under way (set while a new game or a slot copy may write). */
Between s_armed = Between::None;
int s_newGamesPassed = 0;
int s_copiesPassed = 0;
std::string s_lastPath;
e2d::AtomicWriteStep s_lastStep = e2d::AtomicWriteStep::None;

bool endsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool isBacklog(const std::string& path)
{
    return path.find("/conversationLog_") != std::string::npos && endsWith(path, ".plist");
}

void killSelf(const std::string& what)
{
    const std::string line = "autoplay: killed " + what + "\n";
    (void)!::write(2, line.data(), line.size());
    ::raise(SIGKILL);
}

void observeWrite(e2d::AtomicWriteStep step, const std::string& path)
{
    using Step = e2d::AtomicWriteStep;
    // The folder sync follows the rename: the first write's bytes are in place.
    static bool s_firstDone = false;
    if (step == Step::SyncDir && !s_firstDone)
    {
        s_firstDone = true;
        const char line[] = "autoplay: first write done\n";
        (void)!::write(2, line, sizeof(line) - 1);
    }
    if (step == Step::Create)
    {
        ++s_writes;
        // The records' write that follows a whole backlog write of the same pair.
        if (s_armed != Between::None && endsWith(path, "/UserDefaults.plist") &&
            isBacklog(s_lastPath) && s_lastStep == Step::SyncDir)
        {
            const int passed = s_armed == Between::NewGame ? ++s_newGamesPassed : ++s_copiesPassed;
            if (s_armed == s_killBetween && passed == s_killBetweenNumber)
            {
                killSelf(std::string("between the backlog and the records of ") +
                         (s_armed == Between::NewGame ? "new game " : "slot copy ") +
                         std::to_string(passed));
            }
            s_armed = Between::None;
        }
    }
    if (step == Step::Rename && s_writes == s_killAtWrite)
        killSelf("between the sync and the rename of write " + std::to_string(s_writes) + " (" +
                 path + ")");
    s_lastPath = path;
    s_lastStep = step;
}

void readKillPoints()
{
    if (const char* at = std::getenv("E2D_KILL_AT_WRITE"))
        s_killAtWrite = std::atol(at);
    if (const char* between = std::getenv("E2D_KILL_BETWEEN"))
    {
        const std::string text = between;
        const size_t colon = text.find(':');
        const std::string kind = text.substr(0, colon);
        s_killBetween = kind == "newgame" ? Between::NewGame
                        : kind == "copy"  ? Between::Copy
                                          : Between::None;
        s_killBetweenNumber = colon == std::string::npos ? 1 : std::atoi(text.c_str() + colon + 1);
    }
    e2d::setAtomicWriteObserverForTesting(observeWrite);
}

// ---- The journal ----

int s_journal = -1;

void journalLine(const std::string& text)
{
    if (s_journal < 0)
        return;
    const std::string line = text + "\n";
    (void)!::write(s_journal, line.data(), line.size());
}

/** Slot 0 as the game holds it: act, route, letter ("-" for none), conversation, line, points. */
std::string slotZero()
{
    const std::string letter = SaveDataManager::getActBranchRoute(0);
    std::string text = std::to_string(SaveDataManager::getAct(0)) + " " +
                       std::to_string(SaveDataManager::getActBranch(0)) + " " +
                       (letter.empty() ? "-" : letter) + " " +
                       std::to_string(SaveDataManager::getConversationID(0)) + " " +
                       std::to_string(SaveDataManager::getConversationBranchID(0));
    for (int route = 1; route <= 3; ++route)
        text += " " + std::to_string(SaveDataManager::getAlternativePoint(0, route));
    return text;
}

/** Listeners after the game layer's question and after the stage's booking of the answer;
 *  made again whenever a screen has taken every listener away. */
class JournalListeners
{
public:
    ~JournalListeners()
    {
        for (e2d::EventListenerCustom*& listener : _listeners)
            drop(listener);
    }

    void keep()
    {
        if (s_journal < 0)
            return;
        // Slot 0 stays as it is while the question stands.
        ensure(_listeners[0], "AlternativeQuestion",
               [](e2d::EventCustom*) { journalLine("ask " + slotZero()); });
        ensure(_listeners[1], "AlternativeAnswer",
               [](e2d::EventCustom*) { journalLine("done " + slotZero()); });
    }

private:
    static void drop(e2d::EventListenerCustom*& listener)
    {
        if (!listener)
            return;
        if (listener->isRegistered())
            e2d::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener->release();
        listener = nullptr;
    }

    static void ensure(e2d::EventListenerCustom*& listener, const char* event,
                       const std::function<void(e2d::EventCustom*)>& callback)
    {
        if (listener && listener->isRegistered())
            return;
        drop(listener);
        listener = e2d::Director::getInstance()->getEventDispatcher()->addCustomEventListener(event,
                                                                                          callback);
        if (listener)
            listener->retain();
    }

    e2d::EventListenerCustom* _listeners[2] = {nullptr, nullptr};
};

// ---- The player ----

struct Options
{
    std::uint32_t seed = 1;
    std::int64_t epoch = 1700000000;
    std::string resources;
    bool stopAfterAct = false;
    bool newGame = false;
    double seconds = 0.0;
    std::string journal;
};

bool parse(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue)
            options->seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--epoch" && hasValue)
            options->epoch = std::strtoll(argv[++i], nullptr, 10);
        else if (arg == "--resources" && hasValue)
            options->resources = argv[++i];
        else if (arg == "--seconds" && hasValue)
            options->seconds = std::strtod(argv[++i], nullptr);
        else if (arg == "--stop-after-act")
            options->stopAfterAct = true;
        else if (arg == "--new-game")
            options->newGame = true;
        else if (arg == "--journal" && hasValue)
            options->journal = argv[++i];
        else
            return false;
    }
    if (options->resources.empty())
    {
        const char* env = std::getenv("E2D_RESOURCES");
#ifdef VELMOR_PACK_DIR
        options->resources = env ? env : VELMOR_PACK_DIR;
#else
        options->resources = env ? env : "";
#endif
    }
    return !options->resources.empty();
}

/** Hearts enough that no start waits for them. */
constexpr int kHearts = 40;
constexpr int kLowHearts = 10;
/** Seconds played at a time while waiting for a line to stand. */
constexpr float kLineWait = 0.1f;
/** Seconds the menus may take to open, close or fade. */
constexpr float kScreenLimit = 5.0f;

class Autoplay
{
public:
    Autoplay(GameWorld& world, RecordingAudio& audio, const Options& options)
        : _world(world), _audio(audio), _options(options), _random(options.seed)
    {
    }

    int run();

private:
    enum class Checkpoint
    {
        Skipped,
        Saved,
        Loaded,
        Failed,
    };

    bool lineOnShow() const;
    Checkpoint checkpoint();
    bool openMenu();
    /** Opens the save or load screen from the menu and says yes to the slot's question; the
     *  screen's path in `screen`. */
    bool copyThroughScreen(int button, int screenTag, int slot, std::string* screen);
    static std::string rowsOf(const std::string& screen);
    bool save(int slot);
    bool load(int slot);
    bool closeMenu();
    bool tapAndWait(const std::string& path, const std::string& until);
    bool waitFor(const std::string& path);
    bool waitGone(const std::string& path);
    bool fail(const std::string& what);
    PlayBrain::Options brainOptions(bool newGame);
    static void topUpHearts();

    GameWorld& _world;
    RecordingAudio& _audio;
    Options _options;
    std::mt19937 _random;
    std::vector<AnswerPlan> _plans;
    int _lastSaved = 0;
    int _saves = 0;
    int _loads = 0;
    int _endings = 0;
    int _checkpoints = 0;
    JournalListeners _journal;
};

bool Autoplay::fail(const std::string& what)
{
    _world.layOutLabels();
    std::fprintf(stderr, "autoplay: %s\nscene graph:\n%s\n", what.c_str(), _world.sceneGraph().c_str());
    return false;
}

bool Autoplay::waitFor(const std::string& path)
{
    if (_world.advanceUntil([&] { return _world.findNode(path) != nullptr; }, kScreenLimit))
        return true;
    return fail("\"" + path + "\" did not come");
}

bool Autoplay::waitGone(const std::string& path)
{
    if (_world.advanceUntil([&] { return _world.findNode(path) == nullptr; }, kScreenLimit))
        return true;
    return fail("\"" + path + "\" did not go");
}

bool Autoplay::tapAndWait(const std::string& path, const std::string& until)
{
    // A screen's buttons answer once its entry has finished.
    _world.advance(0.5f);
    std::string failure;
    if (!_world.tap(path, &failure))
        return fail(failure);
    return until.empty() || waitFor(until);
}

bool Autoplay::lineOnShow() const
{
    return dynamic_cast<GameScene*>(_world.runningScene()) && _world.findNode("ConversationLayer") &&
           !_world.findNode("AlternativeLayer") && !_world.findNode("AlertLayerEx") &&
           !_world.findNode("GameMenuLayer") && !_world.findNode("LoadingLayer");
}

e2d::Node* findTagged(e2d::Node* node, int tag)
{
    for (e2d::Node* child : node->getChildren())
    {
        if (child->getTag() == tag)
            return child;
        if (e2d::Node* found = findTagged(child, tag))
            return found;
    }
    return nullptr;
}

bool Autoplay::openMenu()
{
    // The message window's menu button: the one item of its menu.
    e2d::Node* conversation = _world.findNode("ConversationLayer");
    e2d::Node* menu = conversation ? findTagged(conversation, ConversationLayer::kTagMenuButton) : nullptr;
    if (!menu || menu->getChildren().empty())
        return fail("the message window has no menu button");
    const e2d::Rect box = GameWorld::worldBox(menu->getChildren().front());
    _world.tapAt(box.getMidX(), box.getMidY());
    _world.step(1);
    return waitFor(std::to_string(GameScene::kTagGameMenu));
}

bool Autoplay::closeMenu()
{
    const std::string menu = std::to_string(GameScene::kTagGameMenu);
    return tapAndWait(menu + "/" + std::to_string(GameMenuLayer::kTagMenu) + "/" +
                          std::to_string(GameMenuLayer::kTagClose),
                      "") &&
           waitGone(menu);
}

bool Autoplay::copyThroughScreen(int button, int screenTag, int slot, std::string* screen)
{
    const std::string menu = std::to_string(GameScene::kTagGameMenu);
    *screen = menu + "/" + std::to_string(screenTag);
    if (!tapAndWait(menu + "/" + std::to_string(GameMenuLayer::kTagMenu) + "/" + std::to_string(button),
                    *screen))
        return false;
    const std::string dialog = *screen + "/" + std::to_string(SaveLoadLayer::kTagDialog);
    if (!tapAndWait(rowsOf(*screen) + std::to_string(slot + SaveLoadLayer::kRowTagOffset), dialog))
        return false;
    _world.advance(0.5f);
    if (button == GameMenuLayer::kTagLoad)
        journalLine("jump");
    // The copy runs within the tap's frame.
    s_armed = Between::Copy;
    _world.tapAt(tapTable::kDialogYes.x, tapTable::kDialogYes.y);
    _world.step(1);
    s_armed = Between::None;
    return true;
}

std::string Autoplay::rowsOf(const std::string& screen)
{
    return screen + "/" + std::to_string(SaveLoadLayer::kTagMenu) + "/";
}

bool Autoplay::save(int slot)
{
    std::string screen;
    if (!copyThroughScreen(GameMenuLayer::kTagSave, GameMenuLayer::kTagSaveScreen, slot, &screen) ||
        !waitGone(screen + "/" + std::to_string(SaveLoadLayer::kTagDialog)))
        return false;
    _lastSaved = slot;
    return tapAndWait(rowsOf(screen) + std::to_string(SaveLoadLayer::kTagBack), "") &&
           waitGone(screen) && closeMenu();
}

bool Autoplay::load(int slot)
{
    std::string screen;
    if (!copyThroughScreen(GameMenuLayer::kTagLoad, GameMenuLayer::kTagLoadScreen, slot, &screen))
        return false;
    // The fade ends in a new game scene without the menu.
    const std::string menu = std::to_string(GameScene::kTagGameMenu);
    return _world.advanceUntil(
               [&] {
                   return dynamic_cast<GameScene*>(_world.runningScene()) && !_world.findNode(menu);
               },
               kScreenLimit) ||
           fail("the loaded game did not start");
}

Autoplay::Checkpoint Autoplay::checkpoint()
{
    if (!lineOnShow())
        return Checkpoint::Skipped;
    ++_checkpoints;
    // Mostly saves; every third checkpoint loads the last slot saved in this act, which puts
    // the play back by a few lines only.
    const bool loading = _lastSaved != 0 && _checkpoints % 3 == 0 &&
                         SaveDataManager::getAct(_lastSaved) == SaveDataManager::getAct(0) &&
                         SaveDataManager::getActBranch(_lastSaved) == SaveDataManager::getActBranch(0) &&
                         SaveDataManager::getActBranchRoute(_lastSaved) ==
                             SaveDataManager::getActBranchRoute(0);
    if (!openMenu())
        return Checkpoint::Failed;
    if (loading)
        return load(_lastSaved) ? Checkpoint::Loaded : Checkpoint::Failed;
    return save(1 + static_cast<int>(_random() % 3)) ? Checkpoint::Saved : Checkpoint::Failed;
}

void Autoplay::topUpHearts()
{
    TimersManager* timers = TimersManager::getInstance();
    const int hearts = timers->getSlots(TimersManager::kHearts);
    if (hearts < kLowHearts)
        timers->addSlots(TimersManager::kHearts, kHearts - hearts);
}

PlayBrain::Options Autoplay::brainOptions(bool newGame)
{
    PlayBrain::Options options;
    options.newGame = newGame;
    // A new game follows one ending's plan; a continued or loaded game stands somewhere in a
    // plan it cannot know, and takes the first answer throughout.
    if (newGame && !_plans.empty())
        options.answers = _plans[_random() % _plans.size()].answers;
    options.fallbackAnswer = 1;
    return options;
}

int Autoplay::run()
{
    std::string error;
    if (!loadAnswerPlans(&_plans, &error))
        std::fprintf(stderr, "autoplay: no answer plans (%s); the first answer throughout\n",
                     error.c_str());
    topUpHearts();

    std::uniform_real_distribution<float> chunk(0.3f, 1.5f);
    bool stop = false;
    _world.runScene(TitleLayer::createScene());
    while (!stop)
    {
        PlayBrain brain(brainOptions(SaveDataManager::getAct(0) == 0 || _options.newGame));
        _options.newGame = false;
        BrainPlayer player(_world, brain);
        bool nameEntry = false;
        player.onFrame = [&] {
            _journal.keep();
            // The name entry comes before the new game rewrites slot 0.
            const bool nameEntryNow = _world.findNode("NewGameLayer") != nullptr;
            if (nameEntryNow && !nameEntry)
                journalLine("jump");
            nameEntry = nameEntryNow;
            if (nameEntryNow)
                s_armed = Between::NewGame;
            else if (s_armed == Between::NewGame)
                s_armed = Between::None;
            if (_options.stopAfterAct && _world.findNode("ChapterEndLayer"))
                stop = true;
        };
        // Play a few lines, then on in short steps until a line stands, for the menu.
        float span = chunk(_random);
        for (;;)
        {
            std::string failure;
            const bool ended = player.play(span, &failure);
            if (stop || (_options.seconds > 0.0 && _world.elapsed() >= _options.seconds))
            {
                stop = true;
                break;
            }
            if (ended)
            {
                ++_endings;
                break; // the title after an ending: a new game
            }
            if (brain.lastReason().rfind("fail:", 0) == 0)
            {
                std::fprintf(stderr, "autoplay: the play failed: %s\n", failure.c_str());
                return 1;
            }
            if (!lineOnShow())
            {
                span = kLineWait;
                continue;
            }
            span = chunk(_random);
            // The calls are not looked at: they would only grow.
            _audio.clear();
            const Checkpoint done = checkpoint();
            if (done == Checkpoint::Failed)
                return 1;
            if (done == Checkpoint::Saved)
                ++_saves;
            if (done == Checkpoint::Loaded)
            {
                ++_loads;
                break; // a new brain for the game as loaded
            }
        }
        topUpHearts();
    }
    std::printf("autoplay: writes %ld new-games %d slot-copies %d saves %d loads %d endings %d\n",
                s_writes, s_newGamesPassed, s_copiesPassed, _saves, _loads, _endings);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, &options))
    {
        std::fprintf(stderr, "usage: e2d_autoplay [--seed N] [--epoch SECONDS] [--resources PACK] "
                             "[--stop-after-act] [--seconds LIMIT] [--new-game]\n");
        return 2;
    }
    readKillPoints();
    if (!options.journal.empty())
    {
        s_journal = ::open(options.journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (s_journal < 0)
        {
            std::fprintf(stderr, "autoplay: cannot open the journal %s\n", options.journal.c_str());
            return 2;
        }
    }
    // Claimed as velmor claims it (waiting as long for a holder that is going): every restart
    // of the kill loop needs the claim that the killed run held, so a kill that left the folder
    // claimed stops the loop.
    const std::string dataFolder = e2d::xdg::dataDirectory();
    e2d::FolderClaim claim;
    if (claim.claim(dataFolder) != e2d::FolderClaim::Result::Claimed)
    {
        std::fprintf(stderr, "autoplay: cannot claim the data folder %s%s%s\n", dataFolder.c_str(),
                     claim.error() != 0 ? ": " : " (held by another process)",
                     claim.error() != 0 ? std::strerror(claim.error()) : "");
        return 3;
    }
    claim.keepUntilExit();
    VirtualWallClock wallClock(options.epoch);
    SeededGameRandom random(options.seed);
    ScopedRecordingBridge bridge;
    RecordingAudio audio;
    GameWorld::Options worldOptions;
    worldOptions.resources = options.resources;
    GameWorld world(worldOptions);
    if (!world.ready())
    {
        std::fprintf(stderr, "autoplay: %s\n", world.error().c_str());
        return 1;
    }
    return Autoplay(world, audio, options).run();
}
