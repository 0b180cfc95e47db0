/*
 * Shows a story question and its answers, then reports the chosen answer through events. `init`
 * turns text auto and skip off, dims the screen and shows the question again when the last log
 * entry is of kind 1. Its conversation window opens the game menu. One sprite-frame button is
 * built per choice found in the act's choice list, with one blank answer when none is found. A tap
 * reads the answer's text back from its label and sends the same payload in a log event, then in
 * an answer event. The layer then removes itself.
 */
#include "screens/AlternativeLayer.h"

#include <new>
#include <string>
#include <vector>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "foundation/base/StringUtils.h"
#include "foundation/base/Value.h"
#include "foundation/base/__Array.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "director/Director.h"
#include "scene/LayerColor.h"
#include "scene/Menu.h"
#include "scene/SpriteFrameCache.h"
#include "screens/MenuItemSpriteFrame.h"
#include "story/AlternativeList.h"
#include "story/ConversationLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/GameSceneLink.h"
#include "story/SaveDataManager.h"
#include "story/ScopedRetain.h"
#include "story/SoundManager.h"
#include "text/Label.h"

const char* const AlternativeLayer::kAnswerLogEvent = "AlternativeAnswerLog";
const char* const AlternativeLayer::kAnswerEvent = "AlternativeAnswer";
const char* const AlternativeLayer::kButtonFrame = "main_btn_choices.png";
const char* const AlternativeLayer::kTextName = "text";

namespace {

const char* const kFontFile = "M+1P+IPAG.ttf";
constexpr float kFontSize = 16.0f;
constexpr float kButtonPadding = 25.0f;
// The answer column is centred at 65% of the window's height.
constexpr float kMenuHeightShare = 0.65f;
constexpr float kTextDrop = 2.5f;
const e2d::Color4B kDim(0, 0, 0, 128);

/** The answer's label centred on one picture of the button, in the picture's tint. */
void labelPicture(e2d::Node* picture, const std::string& text, const e2d::Color3B& tint)
{
    if (!picture)
        return;
    picture->setColor(tint);
    e2d::Label* label = e2d::Label::createWithTTF(text, kFontFile, kFontSize, e2d::Size::ZERO,
                                                  e2d::TextHAlignment::CENTER,
                                                  e2d::TextVAlignment::CENTER);
    if (!label)
        return;
    const e2d::Size size = picture->getContentSize();
    // The label is centred in the picture's own coordinates, lowered by kTextDrop points.
    label->setPosition(size.width * 0.5f, size.height * 0.5f - kTextDrop);
    label->setColor(tint);
    // The name lets answerTouched find the text again on the normal picture.
    label->setName(AlternativeLayer::kTextName);
    picture->addChild(label);
}

} // namespace

AlternativeLayer* AlternativeLayer::create(int actIndex, int subIndex)
{
    auto* layer = new (std::nothrow) AlternativeLayer();
    if (!layer)
        return nullptr;
    if (!layer->init(actIndex, subIndex))
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool AlternativeLayer::init(int actIndex, int subIndex)
{
    if (!ModalLayer::init())
        return false;
    _actIndex = actIndex;
    _subIndex = subIndex;
    // Both settings are written as 0, and nothing here restores them when the layer goes.
    SaveDataManager::setSettingTextAuto(0);
    SaveDataManager::setSettingTextSkip(0);

    if (e2d::LayerColor* dim = e2d::LayerColor::create(kDim))
        addChild(dim, kTagDim, kTagDim);

    // The question is the last line read: shown again, without advance.
    std::vector<ConversationLogPlist::LogEntry> entries;
    ConversationLogPlist::copyEntries(0, entries);
    // An empty log, or a last entry of another kind, leaves the screen without a question window.
    if (!entries.empty() && entries.back().kind == 1)
    {
        const ConversationLogPlist::LogEntry& last = entries.back();
        ConversationLayer* window = ConversationLayer::create(
            nullptr, [this] { showMenu(); }, last.text.c_str(), last.character.c_str(),
            last.character.empty() ? -1 : 0, 0.0f);
        if (window)
            addChild(window, kTagWindow, kTagWindow);
    }

    e2d::Menu* answers = e2d::Menu::create(nullptr);
    AlternativeList::PlistRoot* choices = AlternativeList::PlistRoot::create(actIndex);
    e2d::__Array* question =
        choices ? choices->getQuestion(e2d::StringUtils::toString(subIndex)) : nullptr;
    const int count = question ? static_cast<int>(question->count()) : 0;
    if (count == 0)
    {
        e2d::log("AlternativeLayer: act %d has no question %d in the choice file; one blank "
                 "answer lets the story go on",
                 actIndex, subIndex);
        if (MenuItemSpriteFrame* button = makeAnswerButton(1, std::string()))
            answers->addChild(button, 0, 1);
    }
    for (int i = 0; i < count; ++i)
    {
        // A button that cannot be made keeps its number: the next one is still i + 2.
        const std::string text = AlternativeList::getText(AlternativeList::getChoice(question, i));
        if (MenuItemSpriteFrame* button = makeAnswerButton(i + 1, text))
            answers->addChild(button, i, i + 1);
    }
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    // Alignment runs after all buttons are added, so a button left out leaves no gap in the
    // column.
    answers->alignItemsVerticallyWithPadding(kButtonPadding);
    answers->setPosition(window.width * 0.5f, window.height * kMenuHeightShare);
    addChild(answers, kTagAnswers, kTagAnswers);
    return true;
}

MenuItemSpriteFrame* AlternativeLayer::makeAnswerButton(int answer, const std::string& text)
{
    if (!e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(kButtonFrame))
    {
        e2d::log("AlternativeLayer: no sprite frame \"%s\"; answer %d is left out", kButtonFrame,
                 answer);
        return nullptr;
    }
    // All three states share one frame; the label tints set them apart, white when normal and gray
    // when selected or disabled.
    MenuItemSpriteFrame* button = MenuItemSpriteFrame::createWithCallback(
        kButtonFrame, kButtonFrame, kButtonFrame,
        [this](e2d::Ref* sender) { answerTouched(sender); });
    if (!button)
        return nullptr;
    labelPicture(button->getNormalImage(), text, e2d::Color3B::WHITE);
    labelPicture(button->getSelectedImage(), text, e2d::Color3B::GRAY);
    labelPicture(button->getDisabledImage(), text, e2d::Color3B::GRAY);
    return button;
}

void AlternativeLayer::showMenu()
{
    // With no running game scene the window's callback does nothing.
    if (auto* scene = GameSceneLink::running())
        scene->openGameMenu(this);
}

void AlternativeLayer::answerTouched(e2d::Ref* sender)
{
    SoundManager::getInstance()->playClick();
    auto* button = dynamic_cast<MenuItemSpriteFrame*>(sender);
    // A sender of another type returns after the click, sends no event and leaves the layer up.
    if (!button)
        return;
    std::string text;
    if (e2d::Node* normal = button->getNormalImage())
    {
        if (auto* label = dynamic_cast<e2d::Label*>(normal->getChildByName(kTextName)))
            text = label->getString();
    }

    e2d::ValueMap payload;
    payload["actIndex"] = e2d::Value(_actIndex);
    payload["subIndex"] = e2d::Value(_subIndex);
    payload["answer"] = e2d::Value(button->getTag());
    payload["text"] = e2d::Value(text);
    // Both events point at this local value, so it is valid only during dispatch; a listener that
    // keeps the data must copy it.
    e2d::Value data(payload);

    // A listener may take the screen (or its whole scene) away.
    ScopedRetain hold(this);
    e2d::EventDispatcher* dispatcher = e2d::Director::getInstance()->getEventDispatcher();
    e2d::EventCustom logEvent(kAnswerLogEvent);
    logEvent.setUserData(&data);
    // The log event goes out before the answer event.
    dispatcher->dispatchEvent(&logEvent);
    e2d::EventCustom answerEvent(kAnswerEvent);
    answerEvent.setUserData(&data);
    dispatcher->dispatchEvent(&answerEvent);
    // Removal comes after both dispatches; `hold` keeps the object alive until this function
    // returns.
    removeFromParentAndCleanup(true);
}

std::string AlternativeLayer::getDescription() const
{
    return e2d::StringUtils::format("<AlternativeLayer | Tag = %d>", getTag());
}
