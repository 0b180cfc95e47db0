#pragma once

#include <string>
#include <vector>

#include "scene/events/EventDispatcher.h"
#include "scene/Layer.h"
#include "scene/Menu.h"
#include "screens/MenuItemSpriteFrame.h"
#include "screens/ModalLayer.h"
#include "support/game/ScreenFixture.h"

namespace e2d_test {

/** The sheet of the node tests: flat-colour pictures under the names the tests use. */
inline const std::vector<FlatFrame>& screenTestFrames()
{
    static const std::vector<FlatFrame> frames = {
        {"red_btn.png", 100, 40, e2d::Color4B(255, 0, 0, 255)},
        {"green_btn.png", 100, 40, e2d::Color4B(0, 255, 0, 255)},
        {"white_btn.png", 100, 40, e2d::Color4B(255, 255, 255, 255)},
        {"grey_btn.png", 100, 40, e2d::Color4B(128, 128, 128, 255)},
        {"small_blue.png", 40, 20, e2d::Color4B(0, 0, 255, 255)},
    };
    return frames;
}

/** The node fixture with the test sheet loaded and a log that the test's nodes write to. */
class NodeFixture : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        loadSheet("screen_test.plist", screenTestFrames());
    }

    /** A menu at the window's centre holding one image button centred at (x, y), which writes
     *  `name` into the log when activated. */
    e2d::Menu* buttonAt(const std::string& picture, float x, float y, const std::string& name,
                        MenuItemSpriteFrame** button = nullptr)
    {
        MenuItemSpriteFrame* item = MenuItemSpriteFrame::createWithCallback(
            picture, picture, std::string(), [this, name](e2d::Ref*) { log.push_back(name); });
        EXPECT_NE(item, nullptr) << picture;
        if (!item)
            return nullptr;
        item->setPosition(x - kWidth / 2.0f, y - kHeight / 2.0f);
        if (button)
            *button = item;
        return e2d::Menu::create(item, nullptr);
    }

    std::vector<std::string> log;
};

/** A modal screen as the game's screens make them. */
class TestModal : public ModalLayer
{
public:
    static TestModal* create()
    {
        auto* layer = new TestModal();
        if (!layer->init())
        {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }
};

/** A layer with a one-at-a-time touch listener that claims every touch reaching it and writes
 *  "<name> began" into a log. */
class TouchProbe : public e2d::Layer
{
public:
    static TouchProbe* create(std::string name, std::vector<std::string>* log)
    {
        auto* layer = new TouchProbe(std::move(name), log);
        layer->init();
        layer->setTouchMode(TOUCH_MODE_ONE_BY_ONE);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }

    bool onTouchBegan(e2d::Touch*, e2d::Event*) override
    {
        _log->push_back(_name + " began");
        return true;
    }

private:
    TouchProbe(std::string name, std::vector<std::string>* log)
        : _name(std::move(name)), _log(log)
    {
    }

    std::string _name;
    std::vector<std::string>* _log;
};

/** How many listeners the dispatcher holds for the node itself. (A pointer to the protected
 *  member, formed through a derived class, reads it without a cast.) */
struct DispatcherPeek : e2d::EventDispatcher
{
    static size_t listenersOf(const e2d::EventDispatcher* dispatcher, e2d::Node* node)
    {
        const auto& byNode = dispatcher->*(&DispatcherPeek::_nodeListenersMap);
        const auto found = byNode.find(node);
        return found == byNode.end() || !found->second ? 0 : found->second->size();
    }
};

} // namespace e2d_test
