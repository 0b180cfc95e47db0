#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "foundation/base/Value.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "story/StageLayer.h"
#include "support/game/ScreenFixture.h"

namespace e2d_test {

/** The chapter base as a chapter uses it, writing down the answers it is told of. */
class ProbeStage : public StageLayer
{
public:
    static ProbeStage* create(bool blackOutVisible = false)
    {
        auto* stage = new ProbeStage();
        if (!stage->init(blackOutVisible))
        {
            delete stage;
            return nullptr;
        }
        stage->autorelease();
        return stage;
    }

    void alternativeAnswered(int actIndex, int subIndex, int answer) override
    {
        answers.push_back({actIndex, subIndex, answer});
    }

    std::vector<std::array<int, 3>> answers;
};

/** Custom events posted while it lives, by name, each with its payload as text. */
class EventRecorder
{
public:
    explicit EventRecorder(std::vector<std::string> names)
    {
        e2d::EventDispatcher* dispatcher = e2d::Director::getInstance()->getEventDispatcher();
        for (const std::string& name : names)
        {
            _listeners.push_back(dispatcher->addCustomEventListener(
                name, [this, name](e2d::EventCustom* event) {
                    events.push_back(name + describe(event->getUserData()));
                }));
        }
    }
    ~EventRecorder()
    {
        if (e2d::Director* director = e2d::Director::peekInstance())
        {
            for (e2d::EventListenerCustom* listener : _listeners)
                director->getEventDispatcher()->removeEventListener(listener);
        }
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& event : events)
            n += event.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    std::vector<std::string> events;

private:
    /** " {key=value, ...}" for a map, " true" / " false" for a boolean, "" without data. */
    static std::string describe(void* data)
    {
        const auto* value = static_cast<const e2d::Value*>(data);
        if (!value)
            return "";
        if (value->getType() == e2d::Value::Type::BOOLEAN)
            return value->asBool() ? " true" : " false";
        // By key, whatever order the map keeps.
        std::map<std::string, std::string> fields;
        for (const auto& entry : value->asValueMap())
            fields[entry.first] = entry.second.asString();
        std::string text = " {";
        for (const auto& field : fields)
        {
            if (text.size() > 2)
                text += ", ";
            text += field.first + "=" + field.second;
        }
        return text + "}";
    }

    std::vector<e2d::EventListenerCustom*> _listeners;
};

/** The background the chapter-base tests put up: "main_back_1_1.png", a red file of 320 × 568. */
inline void writeRedBackground(FixturePack& pack)
{
    pack.writePicture("main_back_1_1.png",
                      {"main_back_1_1.png", 320, 568, e2d::Color4B(255, 0, 0, 255)});
}

/** Posts a custom event with the value as payload, as the screens post theirs. */
inline void postEvent(const char* name, const e2d::Value* payload)
{
    e2d::EventCustom event(name);
    event.setUserData(const_cast<e2d::Value*>(payload));
    e2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace e2d_test
