#include "story/StageFactory.h"

#include <cstring>
#include <map>

#include "core/base/Log.h"
#include "story/LogText.h"
#include "story/StageLayer.h"

namespace {

struct StageEntry
{
    const char* key;
    /** The chapter class's `create`; the chapter classes fill these in. */
    StageLayer* (*create)(bool blackOutVisible);
};

const StageEntry kStages[] = {
    {"Stage1Layer", nullptr},
    {"Stage2Layer", nullptr},
    {"Stage3Layer", nullptr},
    {"Stage4Layer", nullptr},
    {"Stage5Layer", nullptr},
    {"Stage6Layer", nullptr},
    {"Stage7Layer", nullptr},
    {"Stage8Layer", nullptr},
    {"Stage9Layer", nullptr},
    {"Stage10Layer", nullptr},
    {"Stage11Layer", nullptr},
    {"Stage12Layer", nullptr},
    {"Stage13Layer", nullptr},
    {"Stage14Layer", nullptr},
    {"Stage15Layer", nullptr},
    {"Stage16Layer", nullptr},
    {"Stage17Layer", nullptr},
    {"act_Horus::Stage18Layer", nullptr},
    {"act_Horus::Stage19aLayer", nullptr},
    {"act_Horus::Stage19bLayer", nullptr},
    {"act_Horus::Stage20aLayer", nullptr},
    {"act_Horus::Stage20bLayer", nullptr},
    {"act_Medjed::Stage18Layer", nullptr},
    {"act_Medjed::Stage19aLayer", nullptr},
    {"act_Medjed::Stage19bLayer", nullptr},
    {"act_Medjed::Stage20aLayer", nullptr},
    {"act_Medjed::Stage21aLayer", nullptr},
    {"act_Anubis::Stage18Layer", nullptr},
    {"act_Anubis::Stage19aLayer", nullptr},
    {"act_Anubis::Stage19bLayer", nullptr},
    {"act_Anubis::Stage20aLayer", nullptr},
    {"act_Anubis::Stage21aLayer", nullptr},
};
constexpr int kStageCount = int(sizeof kStages / sizeof kStages[0]);

const char* const* stageKeys()
{
    static const char* keys[kStageCount];
    if (!keys[0])
    {
        for (int i = 0; i < kStageCount; ++i)
            keys[i] = kStages[i].key;
    }
    return keys;
}

std::map<std::string, StageFactory::Creator>& testCreators()
{
    static std::map<std::string, StageFactory::Creator> creators;
    return creators;
}

/** The route chapters by route (1 to 3) and act (18 to 21), for the letters "", "a" and "b". */
const char* routeChapter(int route, int act, int letterIndex)
{
    // [route - 1][act - 18][letter]: act 18 takes no letter, the later acts "a" or "b".
    static const char* const table[3][4][3] = {
        {{"act_Horus::Stage18Layer", nullptr, nullptr},
         {nullptr, "act_Horus::Stage19aLayer", "act_Horus::Stage19bLayer"},
         {nullptr, "act_Horus::Stage20aLayer", "act_Horus::Stage20bLayer"},
         {nullptr, nullptr, nullptr}},
        {{"act_Medjed::Stage18Layer", nullptr, nullptr},
         {nullptr, "act_Medjed::Stage19aLayer", "act_Medjed::Stage19bLayer"},
         {nullptr, "act_Medjed::Stage20aLayer", nullptr},
         {nullptr, "act_Medjed::Stage21aLayer", nullptr}},
        {{"act_Anubis::Stage18Layer", nullptr, nullptr},
         {nullptr, "act_Anubis::Stage19aLayer", "act_Anubis::Stage19bLayer"},
         {nullptr, "act_Anubis::Stage20aLayer", nullptr},
         {nullptr, "act_Anubis::Stage21aLayer", nullptr}},
    };
    return table[route - 1][act - 18][letterIndex];
}

} // namespace

const char* StageFactory::stageKeyFor(int route, int act, const std::string& letter)
{
    if (act < 1 || act > 21)
        return nullptr;
    if (act <= 17)
        return kStages[act - 1].key;
    if (route < 1 || route > 3)
        return nullptr;
    // The first chapter of a route does not look at the letter.
    if (act == 18)
        return routeChapter(route, act, 0);
    if (letter == "a")
        return routeChapter(route, act, 1);
    if (letter == "b")
        return routeChapter(route, act, 2);
    return nullptr;
}

const char* const* StageFactory::keys()
{
    return stageKeys();
}

int StageFactory::keyCount()
{
    return kStageCount;
}

StageFactory::Creator StageFactory::creatorFor(const std::string& key)
{
    auto found = testCreators().find(key);
    if (found != testCreators().end())
        return found->second;
    for (const StageEntry& entry : kStages)
    {
        if (key == entry.key && entry.create)
            return entry.create;
    }
    return nullptr;
}

void StageFactory::setCreatorForTesting(const std::string& key, Creator creator)
{
    if (creator)
        testCreators()[key] = std::move(creator);
    else
        testCreators().erase(key);
}

void StageFactory::forgetCreatorsForTesting()
{
    testCreators().clear();
}

StageLayer* createStageLayer(int route, int act, const std::string& letter)
{
    const char* key = StageFactory::stageKeyFor(route, act, letter);
    if (!key)
    {
        e2d::log("StageFactory: no chapter plays act %d of route %d with the letter %s", act,
                 route, LogText::quoted(letter).c_str());
        return nullptr;
    }
    StageFactory::Creator creator = StageFactory::creatorFor(key);
    if (!creator)
    {
        e2d::log("StageFactory: the chapter %s has no creator", key);
        return nullptr;
    }
    StageLayer* stage = creator(false);
    if (!stage)
        e2d::log("StageFactory: the chapter %s could not be made", key);
    return stage;
}
