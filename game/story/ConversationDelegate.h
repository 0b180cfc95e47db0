#pragma once

namespace e2d {
class __Dictionary;
} // namespace e2d

/**
 * The conversation flow between the chapter, the game layer and the choice screen: the chapter
 * asks for conversations, the game layer walks their lines, the message window asks for the
 * next line and the menu. Every operation does nothing unless a side overrides it.
 */
class ConversationDelegate
{
public:
    virtual ~ConversationDelegate() = default;

    /** Plays the conversation from its first line. */
    virtual void startConversation(int /*conversationId*/) {}
    /** Plays the conversation from the line at the index. */
    virtual void startConversation(int /*conversationId*/, int /*lineIndex*/) {}
    /** The conversation's last line was read. */
    virtual void endConversation(int /*conversationId*/) {}
    /** The line's speaker (character number from the character table, -1 for none) appears. */
    virtual void showCharacter(int /*conversationId*/, int /*lineIndex*/, int /*characterNumber*/,
                               e2d::__Dictionary* /*line*/)
    {
    }
    virtual void hideCharacter() {}
    /** Shows the line at the index of the current conversation. */
    virtual void showMessage(int /*lineIndex*/) {}
    /** The player has read the current line. */
    virtual void nextMessage() {}
    /** The player asked for the in-game menu. */
    virtual void showMenu() {}
};
