#pragma once

#include <string>

#include "screens/ModalLayer.h"
#include "story/ConversationDelegate.h"

namespace e2d {
class Label;
} // namespace e2d

class MenuItemSpriteFrame;

/**
 * The choice screen at a question of the story: the scene dimmed, the last line of the
 * conversation shown again in a message window that cannot advance, and one button per answer
 * of the question in the choice file, tagged from 1 in the file's order. A tap posts
 * "AlternativeAnswerLog" and then "AlternativeAnswer", both with {actIndex, subIndex, answer,
 * text}, and the screen removes itself. Opening it switches auto and skip off.
 */
class AlternativeLayer : public ModalLayer, public ConversationDelegate
{
public:
    /** Tags (and z-orders) of the children. */
    enum
    {
        kTagDim = 1,
        kTagAnswers = 2,
        kTagWindow = 3,
    };
    static const char* const kAnswerLogEvent; // "AlternativeAnswerLog"
    static const char* const kAnswerEvent;    // "AlternativeAnswer"
    static const char* const kButtonFrame;    // "main_btn_choices.png"
    /** The name of the answer's label on each picture of a button. */
    static const char* const kTextName; // "text"

    /** Null only when the layer cannot be made. */
    static AlternativeLayer* create(int actIndex, int subIndex);

    /**
     * Builds the screen. The backlog's last entry is read here and the file let go at once, so
     * the screen never writes the backlog. A question that the choice file lacks leaves the
     * player one button (tag 1, no text) that answers 1 with "", so the story goes on; one log
     * line says so.
     */
    bool init(int actIndex, int subIndex);
    std::string getDescription() const override;

    /** The message window's menu button: the in-game menu of a game scene. */
    void showMenu() override;
    int getActIndex() const { return _actIndex; }
    int getSubIndex() const { return _subIndex; }

    /** The buttons' action: sound, the two events, then the screen goes. */
    void answerTouched(e2d::Ref* sender);

protected:
    AlternativeLayer() = default;

private:
    using ModalLayer::init;

    /** The answer button of that number: three pictures of the button frame, each with the text
     *  in its tint. Null (one log line) when the frame is missing. */
    MenuItemSpriteFrame* makeAnswerButton(int answer, const std::string& text);

    int _actIndex = 0;
    int _subIndex = 0;
};
