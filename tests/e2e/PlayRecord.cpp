/*
 * Records what a play did while it runs. The constructor hooks the chapters' picture requests
 * through CommonHelper for the object's lifetime and keeps each still name once, in the order
 * first asked for. observe, called after each frame, counts new game scenes and notes each
 * conversation with slot 0's act, route and letter. It keeps the shown lines that hold watchedText
 * and, once one has shown, polls the slot 0 backlog until an entry holds it. Once the ending's
 * count is reported to RecordingBridge, it waits 1.2 s of game time and saves the window as a PNG,
 * one time only.
 */
#include "PlayRecord.h"

#include <cstdio>

#include "platform/linux/HeadlessView.h"
#include "screens/CommonHelper.h"
#include "story/ConversationLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/RecordingBridge.h"
#include "story/SaveDataManager.h"
#include "support/FileHelpers.h"
#include "support/ImageWriters.h"
#include "text/Label.h"

namespace e2d_test {

namespace {

/** The ending's logo is up this long after its count was reported. */
constexpr double kEndingPictureDelay = 1.2;

} // namespace

// "%c" reads the character after ".pn", and the suffix check rejects trailing text. For example,
// "main_still_3_2.png" gives 3 and 2, while "main_still_3_2.png.bak" scans the same way but fails
// the ".png" ending.
bool stillNumbers(const std::string& name, int* group, int* number)
{
    char tail = 0;
    return std::sscanf(name.c_str(), "main_still_%d_%d.pn%c", group, number, &tail) == 3 &&
           tail == 'g' && name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

// If copying the entries fails, or no entry holds the text yet, nothing is stored and a later poll
// tries again.
void PlayRecord::watchBacklog()
{
    // Read twice a second: the line is written once the player has left it.
    if (++_backlogPolls % 30 != 0)
        return;
    std::vector<ConversationLogPlist::LogEntry> entries;
    if (!ConversationLogPlist::copyEntries(0, entries))
        return;
    for (const ConversationLogPlist::LogEntry& entry : entries)
    {
        if (entry.text.find(watchedText) != std::string::npos)
        {
            backlogEntry = entry.text;
            // The file is read at the moment of the match, so it keeps the contents from then,
            // before the run's end empties the backlog.
            backlogFile = readFile(ConversationLogPlist::PlistRoot::getFilePath(0));
            return;
        }
    }
}

PlayRecord::PlayRecord(GameWorld& world) : _world(world)
{
    // The lambda holds `this`, so the destructor must remove it, and copying is deleted.
    // `_stillSet` drops repeated requests while `stills` keeps the order.
    CommonHelper::setRequestObserver([this](const std::string& name) {
        int group = 0;
        int number = 0;
        if (stillNumbers(name, &group, &number) && _stillSet.insert(name).second)
            stills.push_back(name);
    });
}

PlayRecord::~PlayRecord()
{
    CommonHelper::setRequestObserver(nullptr);
}

void PlayRecord::observe()
{
    auto* scene = dynamic_cast<GameScene*>(_world.runningScene());
    // A new scene may be made where the last one was freed: the mark tells the two apart.
    if (scene && (scene != _lastScene || scene->getUserData() != this))
    {
        // The mark set here is what the check above compares against.
        scene->setUserData(this);
        _lastScene = scene;
        ++gameScenes;
    }
    if (GameLayer* gameLayer = scene ? scene->getGameLayer() : nullptr)
    {
        const int id = gameLayer->getConversationId();
        // A visit is added only when the id is positive and the conversation or act differs from
        // the last one, so a conversation that stays on show for many frames is noted once.
        if (id > 0 && (visits.empty() || visits.back().conversation != id ||
                       visits.back().act != SaveDataManager::getAct(0)))
            visits.push_back({SaveDataManager::getAct(0), SaveDataManager::getActBranch(0),
                              SaveDataManager::getActBranchRoute(0), id});
        if (!watchedText.empty())
        {
            ConversationLayer* window = gameLayer->getConversationLayer();
            e2d::Label* label = window ? window->getMessageLabel() : nullptr;
            const std::string text = label ? label->getString() : std::string();
            // A line stays on show for many frames, so only a change from the last kept line is
            // added.
            if (text.find(watchedText) != std::string::npos &&
                (linesWithText.empty() || linesWithText.back() != text))
                linesWithText.push_back(text);
        }
    }

    if (!linesWithText.empty() && backlogEntry.empty())
        watchBacklog();

    if (endingPicture.empty() || endingPictureWritten)
        return;
    // Until the count is reported, each frame scans every recorded call, and the delay starts from
    // the frame that finds one.
    if (_endingAt < 0.0)
    {
        for (const std::string& call : RecordingBridge::getDefault()->getCalls())
        {
            if (call.rfind("reportGameCount(", 0) == 0)
                _endingAt = _world.elapsed();
        }
        return;
    }
    if (_world.elapsed() - _endingAt < kEndingPictureDelay)
        return;
    // The frame is drawn first so that the pixels read back, four bytes each, show the current
    // screen.
    _world.drawFrame();
    e2d::HeadlessView* view = _world.view();
    const int width = view->getWidth();
    const int height = view->getHeight();
    const std::vector<std::uint8_t> rgba = view->readPixels(0, 0, width, height);
    const Bytes png = writePng(width, height, 4, Bytes(rgba.begin(), rgba.end()));
    writeFile(endingPicture, std::string(png.begin(), png.end()));
    endingPictureWritten = true;
}

} // namespace e2d_test
