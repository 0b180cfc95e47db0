/*
 * Builds the message window's typing label and runs its typing. setStringWithRunText stores the
 * whole message, reserves room for it and schedules typeNext under one key. Each typeNext tick
 * widens the shown prefix by one UTF-8 character; the tick after the last character marks the
 * label finished and unschedules itself. finishRunText cuts this short by showing the whole
 * message at once. The index, run text, shown prefix and finished flag are shared by these three
 * methods, and only a new start resets them.
 */
#include "story/LabelRPG.h"

#include <algorithm>
#include <new>

#include "foundation/time/Scheduler.h"
#include "foundation/io/FileUtils.h"
#include "text/LabelTextFormatter.h"

const char* const LabelRPG::kTimerKey = "textTimer";

namespace {

/** The UTF-16 units of a UTF-8 text: one per character, two for those beyond the basic plane. */
std::size_t utf16Units(const std::string& text)
{
    // Continuation bytes (10xxxxxx) start no character and add nothing. A lead byte from 0xF0
    // starts a four-byte character, which UTF-16 writes as a pair. Example: a two-byte character
    // followed by a four-byte one gives 1 + 2 = 3 units.
    std::size_t units = 0;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

// The alignment is fixed to left and top here, which is why createWithTTF ignores the alignments
// it is given.
LabelRPG::LabelRPG()
    : e2d::Label(nullptr, e2d::TextHAlignment::LEFT, e2d::TextVAlignment::TOP, false, false)
{
}

LabelRPG::~LabelRPG() = default;

LabelRPG* LabelRPG::createWithTTF(const std::string& text, const std::string& fontFilePath,
                                  float fontSize, const e2d::Size& dimensions,
                                  e2d::TextHAlignment /*hAlignment*/,
                                  e2d::TextVAlignment /*vAlignment*/)
{
    // Each failure below deletes the label directly, because it has not yet been handed to
    // autorelease.
    auto* label = new (std::nothrow) LabelRPG();
    if (!label)
        return nullptr;
    if (!e2d::FileUtils::getInstance()->isFileExist(fontFilePath))
    {
        delete label;
        return nullptr;
    }
    const e2d::TTFConfig config(fontFilePath.c_str(), e2d::LabelTextFormatter::truncate(fontSize),
                                e2d::GlyphCollection::DYNAMIC, nullptr, false, 0);
    if (!label->setTTFConfig(config))
    {
        delete label;
        return nullptr;
    }
    label->setDimensions(e2d::LabelTextFormatter::truncateUnsigned(dimensions.width),
                         e2d::LabelTextFormatter::truncateUnsigned(dimensions.height));
    label->setString(text);
    // Autoreleased only after every step has succeeded.
    label->autorelease();
    return label;
}

int LabelRPG::characterLength(unsigned char leadByte)
{
    // Example: 0x41 gives 1, 0xC3 gives 2, 0xE3 gives 3, and any byte above 0xEF gives 4.
    if (leadByte < 0x80)
        return 1;
    if (leadByte <= 0xDF)
        return 2;
    if (leadByte <= 0xEF)
        return 3;
    return 4;
}

void LabelRPG::setStringWithRunText(const std::string& text, float interval)
{
    if (getLabelType() != LabelType::TTF)
        return;
    // A restart resets the index and the flag but not the shown string, so the old text stays
    // visible until the first tick replaces it.
    _runIndex = 0;
    _runText = text;
    _finished = false;
    // Reserving the whole message up front lets each tick's assign reuse _shownText's storage.
    // reserveText is given the UTF-16 count.
    _shownText.reserve(_runText.size());
    reserveText(utf16Units(_runText));
    // A restart begins the new text with a fresh interval, under the same one key.
    _scheduler->unschedule(kTimerKey, this);
    // With no delay and endless repeats, the first character appears after one interval, and the
    // timer runs until typeNext or finishRunText removes it.
    _scheduler->schedule([this](float dt) { typeNext(dt); }, this, interval,
                         e2d::REPEAT_FOREVER, 0.0f, false, kTimerKey);
}

void LabelRPG::typeNext(float /*dt*/)
{
    const int length = static_cast<int>(_runText.size());
    // The end is noticed on the tick after the last character, so finishing lags the final letter
    // by one interval. An empty text finishes on the first tick.
    if (_runIndex >= length)
    {
        _finished = true;
        _scheduler->unschedule(kTimerKey, this);
        return;
    }
    // A last character cut short (its lead byte announces more bytes than remain) ends the
    // text: the index never passes the end.
    _runIndex = std::min(length, _runIndex + characterLength(static_cast<unsigned char>(
                                                 _runText[static_cast<std::size_t>(_runIndex)])));
    // The prefix is always rebuilt from byte 0, so only whole characters show. Example: for a
    // three-byte first character, the index goes from 0 to 3 and bytes 0 to 2 are shown.
    _shownText.assign(_runText, 0, static_cast<std::size_t>(_runIndex));
    setString(_shownText);
}

void LabelRPG::finishRunText()
{
    // A label that has not started, or that has already ended, keeps its string.
    if (_finished)
        return;
    _finished = true;
    _scheduler->unschedule(kTimerKey, this);
    setString(_runText);
}
