#pragma once

#include <string>

#include "text/Label.h"

/**
 * The typing text of the message window: a TrueType label that shows its message one UTF-8
 * character per interval, and can be told to show the rest at once. The typing is one timer of
 * the director's scheduler with the label as target, so pausing the label holds the typing and
 * removing it with clean-up ends it. The label is finished while no typing runs; after the last
 * character it turns finished one interval later, not at once.
 */
class LabelRPG : public e2d::Label
{
public:
    /** The scheduler key of the typing. */
    static const char* const kTimerKey; // "textTimer"

    /** Always laid out left and top, whatever alignments are asked. Null when the font file does
     *  not exist or the label refuses the TrueType configuration. */
    static LabelRPG* createWithTTF(const std::string& text, const std::string& fontFilePath,
                                   float fontSize, const e2d::Size& dimensions,
                                   e2d::TextHAlignment hAlignment,
                                   e2d::TextVAlignment vAlignment);

    /**
     * Starts typing the text, `interval` seconds a character; a second start begins the new text
     * from its first character. The shown text stays until the first tick. Nothing at all on a
     * label that is not TrueType. Room for the whole message is reserved here, so that typing it
     * allocates nothing while its letters are in the font's atlas.
     */
    void setStringWithRunText(const std::string& text, float interval);
    /** Shows the whole message at once and stops the typing; nothing on a finished label. */
    void finishRunText();

    bool isFinished() const { return _finished; }
    /** Bytes of the message shown so far. */
    int getRunIndex() const { return _runIndex; }
    const std::string& getRunText() const { return _runText; }

    /** Bytes of the UTF-8 character that starts with the byte: 1 below 0x80, 2 up to 0xDF, 3 up
     *  to 0xEF, 4 from 0xF0. */
    static int characterLength(unsigned char leadByte);

protected:
    LabelRPG();
    ~LabelRPG() override;

private:
    /** One timer tick: the next character, or the end. */
    void typeNext(float dt);

    int _runIndex = 0;
    std::string _runText;
    /** The prefix shown, kept so that each tick reuses its storage. */
    std::string _shownText;
    bool _finished = true;
};
