#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "overlay/OverlayView.h"

class OverlayButton;
class OverlayText;

/**
 * A covering sheet: a modal view over the whole window with a title bar, lines of text, an
 * optional body view under them, and a row of buttons along the bottom. Sheets are presented and
 * dismissed through the root view controller (ShellRoot).
 */
class OverlaySheet : public OverlayView
{
public:
    /** Sized to the director's visible size. */
    static OverlaySheet* create(const std::string& title);

    const std::string& getTitle() const { return _title; }
    /** A line of text under the title (or under the previous line). */
    OverlayText* addLine(const std::string& text);
    const std::vector<OverlayText*>& getLines() const { return _lines; }
    /** A view under the lines, centred across the sheet; null removes it. */
    void setBodyView(OverlayView* body);
    OverlayView* getBodyView() const { return _body; }

    /** A button in the bottom row, which shares the width with the others. */
    OverlayButton* addButton(const std::string& title, std::function<void()> action);
    /** A button that answers the sheet: of all such buttons of one sheet only the first tap
     *  acts, as an alert answers once (two fingers never answer twice). */
    OverlayButton* addAnswerButton(const std::string& title, std::function<void()> action);
    /** The button of that title, or null. */
    OverlayButton* getButton(const std::string& title) const;
    void removeButton(OverlayButton* button);
    const std::vector<OverlayButton*>& getButtons() const { return _buttons; }

protected:
    void layoutSubviews() override;

private:
    bool init(const std::string& title);

    std::string _title;
    OverlayView* _bar = nullptr;
    OverlayText* _titleText = nullptr;
    std::vector<OverlayText*> _lines;
    OverlayView* _body = nullptr;
    std::vector<OverlayButton*> _buttons;
    // Shared with the answer buttons' actions, which may run after the sheet has gone.
    std::shared_ptr<bool> _answered = std::make_shared<bool>(false);
};
