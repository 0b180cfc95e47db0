#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Value.h"
#include "core/base/__Array.h"
#include "core/base/__Dictionary.h"
#include "core/base/__String.h"
#include "scene/Scene.h"
#include "story/ConversationLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/LabelRPG.h"
#include "story/SaveDataManager.h"
#include "story/StageLayer.h"
#include "support/LogLines.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/PackOverlay.h"
#include "support/game/ScreenDoubles.h"
#include "support/game/ScriptedTestStage.h"

namespace e2d_test {

/** One line of a scenario written by a test: its text fields. */
using Line = std::vector<std::pair<std::string, std::string>>;

/** A scenario file's contents: conversation id to its lines. */
inline e2d::Value scenario(std::initializer_list<std::pair<int, std::vector<Line>>> conversations)
{
    e2d::ValueMap byId;
    for (const auto& conversation : conversations)
    {
        e2d::ValueVector lines;
        for (const Line& line : conversation.second)
        {
            e2d::ValueMap fields;
            for (const auto& field : line)
                fields[field.first] = e2d::Value(field.second);
            lines.push_back(e2d::Value(fields));
        }
        byId[std::to_string(conversation.first)] = e2d::Value(lines);
    }
    e2d::ValueMap root;
    root["CONVERSATION"] = e2d::Value(byId);
    return e2d::Value(root);
}

/** A line of a speaker. */
inline Line said(const std::string& speaker, const std::string& text)
{
    return {{"CHARA", speaker}, {"MESSAGE", text}};
}

/** Lines of the log in which the story says why slot 0's progress cannot be played (or goes
 *  on otherwise): the game scene, the game layer, the check of the progress, the scenario
 *  reader and the stage factory. */
inline int storyVerdictLines(const LogLines& log)
{
    int count = 0;
    for (const char* who : {"PlayableProgress:", "GameScene:", "GameLayer:", "StageList:",
                            "StageFactory:"})
        count += log.countContaining(who);
    return count;
}

/** The backlog of slot 0 as "KIND|CONVERSATIONID|MESSAGEID|ALTERNATIVE_ID|CHARACTER|MESSAGE_TEXT"
 *  lines. */
inline std::vector<std::string> backlogEntries()
{
    std::vector<std::string> entries;
    ConversationLogPlist::PlistRoot* log = ConversationLogPlist::PlistRoot::open(0);
    if (!log)
        return entries;
    e2d::__Array* array = log->getLogArray();
    for (int i = 0; array && i < array->count(); ++i)
    {
        auto* entry = dynamic_cast<e2d::__Dictionary*>(array->getObjectAtIndex(i));
        std::string text;
        for (const char* key : {"KIND", "CONVERSATIONID", "MESSAGEID", "ALTERNATIVE_ID",
                                "CHARACTER", "MESSAGE_TEXT"})
        {
            if (!text.empty() || key[0] != 'K')
                text += "|";
            auto* value = entry ? dynamic_cast<e2d::__String*>(entry->objectForKey(key)) : nullptr;
            text += value ? value->getCString() : "";
        }
        entries.push_back(text);
    }
    log->release();
    return entries;
}

/**
 * The game scene on a pack of the play tests: the fixture pack (or the generated one) with the
 * test's own scenario, character table and choice list written over it, the linked screens
 * doubled, and the chapters of the fixture story in the factory unless the test puts its own.
 */
class PlayFixture : public GameScreenFixture
{
protected:
    PlayFixture() : overlay(fixturePack()) {}

    GameWorld::Options options() const override
    {
        GameWorld::Options options = GameScreenFixture::options();
        options.resources = overlay.root();
        return options;
    }

    void SetUp() override
    {
        GameScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        ScriptedTestStage::installFixtureActs();
    }

    /** Slot 0 at the act's start (conversation 0), the names unset. */
    static void atActStart(int act, int conversation = 0, int line = 0)
    {
        SaveDataManager::Batch batch;
        SaveDataManager::setAct(0, act);
        SaveDataManager::setActBranch(0, -1);
        SaveDataManager::setActBranchRoute(0, "");
        SaveDataManager::setConversationID(0, conversation);
        SaveDataManager::setConversationBranchID(0, line);
    }

    /** A new game scene runs; the act starts (or resumes) as its entry finishes. */
    GameScene* play()
    {
        GameScene* scene = GameScene::create(0);
        world().runScene(scene);
        return scene;
    }

    GameScene* scene() const { return dynamic_cast<GameScene*>(world().runningScene()); }
    GameLayer* gameLayer() const { return find<GameLayer>("1"); }
    StageLayer* stage() const { return find<StageLayer>("1/1"); }
    ConversationLayer* window() const { return find<ConversationLayer>("1/3"); }
    /** The whole text of the open message window ("" without one). */
    std::string windowText() const
    {
        ConversationLayer* w = window();
        auto* label = w ? dynamic_cast<LabelRPG*>(w->getMessageLabel()) : nullptr;
        return label ? label->getRunText() : std::string();
    }

    GameWorld& world() const { return const_cast<PlayFixture*>(this)->GameScreenFixture::world(); }

    PackOverlay overlay;
    ScreenDoubles doubles;
};

} // namespace e2d_test
