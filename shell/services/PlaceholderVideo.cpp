/*
 * A show builds a countdown sheet, retains it, presents it and ticks once a second on the shared
 * run loop through the _ticks owner. Each tick lowers the seconds left and rewrites the first
 * line; at zero, "Skip" gives way to "Close". "Skip" ends the show at any time as skipped, while
 * "Close" ends it only at zero, as not skipped. end cancels the ticks, reports finished with the
 * seconds played, takes the sheet down and then calls willHide.
 */
#include "services/PlaceholderVideo.h"

#include <algorithm>
#include <cmath>

#include "base/ShellSettings.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlaySheet.h"
#include "overlay/OverlayText.h"
#include "overlay/ShellRoot.h"

PlaceholderVideo::PlaceholderVideo(std::string network) : _network(std::move(network)) {}

PlaceholderVideo::~PlaceholderVideo()
{
    if (_sheet != nullptr)
    {
        ShellRoot::dismissFromCurrent(_sheet);
        _sheet->release();
    }
}

bool PlaceholderVideo::fills() const
{
    return ShellSettings::get().fill.fills(ShellSettings::ClientFill::Kind::Video, _network);
}

bool PlaceholderVideo::canShow() const
{
    // All four conditions are checked on every call, and the fill switch is read fresh each time.
    return _started && fills() && _sheet == nullptr && ShellRoot::current() != nullptr;
}

std::string PlaceholderVideo::countdownText() const
{
    if (_secondsLeft > 0)
        return "The video ends in " + std::to_string(_secondsLeft) + " s";
    return "The video has ended";
}

bool PlaceholderVideo::show(Callbacks callbacks)
{
    if (!canShow())
        return false;
    OverlaySheet* sheet = OverlaySheet::create(title());
    if (sheet == nullptr)
        return false;
    _callbacks = std::move(callbacks);
    // The length is rounded up and clamped at zero: 2.3 seconds gives 3, and a negative setting
    // gives 0.
    _length = std::max(0, static_cast<int>(std::ceil(ShellSettings::get().videoLengthSeconds)));
    _secondsLeft = _length;
    sheet->addLine(countdownText());
    sheet->addButton("Skip", [this] { skip(); });
    _sheet = sheet;
    _sheet->retain();
    if (_callbacks.willShow)
        _callbacks.willShow();
    std::function<void()> didShow = _callbacks.didShow;
    ShellRoot::current()->presentSheet(sheet, didShow);
    // The first tick is scheduled even for length 0. In that case the direct tick below swaps the
    // buttons at once, and the scheduled tick later only rewrites the text.
    ShellRunLoop::getInstance()->performBlock([this] { tick(); }, 1.0, _ticks.token());
    if (_secondsLeft == 0)
        tick();
    return true;
}

void PlaceholderVideo::tick()
{
    if (_sheet == nullptr)
        return;
    if (_secondsLeft > 0)
        --_secondsLeft;
    if (!_sheet->getLines().empty())
        _sheet->getLines()[0]->setText(countdownText());
    if (_secondsLeft > 0)
    {
        ShellRunLoop::getInstance()->performBlock([this] { tick(); }, 1.0, _ticks.token());
        return;
    }
    // The video has run: "Skip" gives way to "Close".
    if (OverlayButton* skipButton = _sheet->getButton("Skip"))
        _sheet->removeButton(skipButton);
    // In the zero-length case this branch is reached twice, so "Close" is added only once.
    if (_sheet->getButton("Close") == nullptr)
        _sheet->addButton("Close", [this] { close(); });
}

void PlaceholderVideo::skip()
{
    if (_sheet != nullptr)
        end(true);
}

void PlaceholderVideo::close()
{
    // "Close" does nothing before the countdown has reached zero.
    if (_sheet != nullptr && _secondsLeft == 0)
        end(false);
}

void PlaceholderVideo::end(bool skipped)
{
    _ticks.reset();
    // The callbacks are moved out first, so the ones of this show run only once. willHide runs
    // after _sheet is cleared, so a new show can start from it.
    Callbacks callbacks = std::move(_callbacks);
    _callbacks = Callbacks();
    if (callbacks.finished)
        callbacks.finished(skipped, static_cast<double>(_length - _secondsLeft));
    OverlaySheet* sheet = _sheet;
    _sheet = nullptr;
    ShellRoot::dismissFromCurrent(sheet);
    sheet->release();
    if (callbacks.willHide)
        callbacks.willHide();
}
