#pragma once

#include <new>
#include <string>

#include "foundation/base/Macros.h"
#include "scene/Node.h"
#include "screens/EnergyDelegate.h"
#include "story/ConversationDelegate.h"
#include "story/GameLayerLink.h"
#include "story/PlayableProgress.h"
#include "story/TouchDelegate.h"

namespace e2d {
class EventCustom;
class __Array;
class __Dictionary;
} // namespace e2d

namespace StageList {
class PlistRoot;
}

class EnergyLayer;
class GameScene;
class InputLayer;
class StageLayer;

/**
 * Plays one act: it loads the act of slot 0 (its scenario and the character table), builds the
 * act's chapter through the stage factory and walks the conversations the chapter asks for, line
 * by line. A line gets the player's names, saves the position, opens the message window, plays
 * its sound effect (not in skip mode) and lets the chapter show its speaker; a line read goes
 * into the backlog. The layer opens the choice screen at a question, logs the answer, and at
 * the act's end moves slot 0 on (or ends the run) and ends the play. A position, line or answer
 * that cannot be saved is handed to the scene, which tells the player once.
 *
 * A conversation the scenario lacks (or holds no line of) is left with one log line: the chapter
 * hears of its end one frame later. A saved line past the conversation's end plays from its
 * first line; lines that are not dictionaries are left out, with one log line per conversation
 * that counts them. Progress that
 * cannot be played (see `PlayableProgress`) gets neither scenario nor chapter.
 */
class GameLayer : public e2d::Node,
                  public TouchDelegate,
                  public ConversationDelegate,
                  public EnergyDelegate,
                  public GameLayerLink
{
public:
    /** Tags (and z-orders) of the children. */
    enum
    {
        kTagStage = 1,
        kTagInput = 2,
        kTagConversation = 3,
        kTagAlternative = 4,
        kTagEnergy = 6,
    };
    static const char* const kQuestionEvent;  // "AlternativeQuestion"
    static const char* const kActEndEvent;    // "ActEnd"
    static const char* const kAnswerLogEvent; // "AlternativeAnswerLog"

    E2D_CREATE_FUNC(GameLayer)

    /** The act of slot 0: scenario, character table, input layer, chapter, hearts panel. */
    bool init() override;
    std::string getDescription() const override;

    // ConversationDelegate.
    void startConversation(int conversationId) override;
    void startConversation(int conversationId, int lineIndex) override;
    void showMessage(int lineIndex) override;
    void nextMessage() override;
    void showMenu() override;

    // The touch areas of the input layer are heard and left alone.
    void touchAreaChanged(int area) override;
    void touchMovedBy(const e2d::Vec2& movement) override;
    void touchBegan(const e2d::Vec2& position) override;
    void touchMoved(const e2d::Vec2& position) override;
    void touchEnded(const e2d::Vec2& position) override;

    /** The panel's item screen closed: the play screen's ad layout again. */
    void energyItemClosed() override;

    // GameLayerLink.
    ConversationLayer* getConversationLayer() const override;
    bool hasEnergyLayer() const override;
    bool isEnergyScreenOpen() const override;
    void setEnergyLayerVisible(bool visible) override;

    int getConversationId() const { return _conversationId; }
    int getMessageIndex() const { return _messageIndex; }
    StageLayer* getStageLayer() const;
    InputLayer* getInputLayer() const;
    EnergyLayer* getEnergyLayer() const;
    GameScene* getGameScene() const;
    /** Whether the act's scenario was found. */
    bool hasScenario() const { return _scenario != nullptr; }
    /** Whether slot 0's progress could be played when the layer was made. */
    PlayableProgress::Verdict getVerdict() const { return _verdict; }
    /** The act's scenario, or null. */
    StageList::PlistRoot* getScenario() const { return _scenario; }
    /** The speaker's number in the character table: -1 for one missing (or no table). */
    int characterNumber(const std::string& speaker) const;

    /** From now on nothing of this game writes slot 0: no line, backlog, answer or act end;
     *  the window and the chapter stop. */
    void stopForLoad();
    bool isStoppedForLoad() const { return _stopped; }

    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void update(float delta) override;

protected:
    GameLayer() = default;
    ~GameLayer() override;

private:
    /** A save of the play failed: the scene tells the player (once). */
    void saveFailed();
    /** The line's text with the player's names in place. */
    std::string lineText(e2d::__Dictionary* line) const;
    /** Leaves the current line: logs it to the backlog (if it has a text), removes the window
     *  and moves on to the next line; after the last one the conversation ends. Whether there
     *  is a next line to show. */
    bool leaveLine();
    void questionReceived(e2d::EventCustom* event);
    void actEndReceived(e2d::EventCustom* event);
    void answerLogReceived(e2d::EventCustom* event);
    /** The chapter hears of the end of the conversation one frame later. */
    void endConversationSoon(int conversationId);
    /** Says once per conversation how many of its lines are not dictionaries (a damaged
     *  scenario may hold any number of them: one line each would flood the log). */
    void sayNonDictionaryLines();

    int _conversationId = 0;
    int _messageIndex = 0;
    StageList::PlistRoot* _scenario = nullptr;
    e2d::__Array* _lines = nullptr;
    e2d::__Dictionary* _characters = nullptr;
    PlayableProgress::Verdict _verdict = PlayableProgress::kPlayable;
    bool _stopped = false;
    /** Whether the shown line's position was written: with its backlog entry, the line is
     *  saved whole. */
    bool _positionSaved = false;
    /** Whether the lines of the conversation that are not dictionaries were counted in the log. */
    bool _nonDictionaryLinesSaid = false;
};
