/*
 * Maps saved progress to a chapter-class name, then the name to a creator, then calls that
 * creator. The static table kStages fixes both the order of keys() and the built-in creators.
 * stageKeyFor answers acts 1 to 17 from that table by position, and later acts from a per-route
 * table of names. creatorFor looks in a test map before the built-in table, so a test can replace
 * or blank any key. createStageLayer chains these lookups and logs whichever step fails.
 */
#include "story/StageFactory.h"

#include <cstring>
#include <map>

#include "chapters/Stage1Layer.h"
#include "chapters/Stage2Layer.h"
#include "chapters/Stage3Layer.h"
#include "chapters/Stage4Layer.h"
#include "chapters/Stage5Layer.h"
#include "chapters/Stage6Layer.h"
#include "chapters/Stage7Layer.h"
#include "chapters/Stage8Layer.h"
#include "chapters/Stage9Layer.h"
#include "chapters/Stage10Layer.h"
#include "chapters/Stage11Layer.h"
#include "chapters/Stage12Layer.h"
#include "chapters/Stage13Layer.h"
#include "chapters/Stage14Layer.h"
#include "chapters/Stage15Layer.h"
#include "chapters/Stage16Layer.h"
#include "chapters/Stage17Layer.h"
#include "chapters/act_Anubis/Stage18Layer.h"
#include "chapters/act_Anubis/Stage19aLayer.h"
#include "chapters/act_Anubis/Stage19bLayer.h"
#include "chapters/act_Anubis/Stage20aLayer.h"
#include "chapters/act_Anubis/Stage21aLayer.h"
#include "chapters/act_Horus/Stage18Layer.h"
#include "chapters/act_Horus/Stage19aLayer.h"
#include "chapters/act_Horus/Stage19bLayer.h"
#include "chapters/act_Horus/Stage20aLayer.h"
#include "chapters/act_Horus/Stage20bLayer.h"
#include "chapters/act_Medjed/Stage18Layer.h"
#include "chapters/act_Medjed/Stage19aLayer.h"
#include "chapters/act_Medjed/Stage19bLayer.h"
#include "chapters/act_Medjed/Stage20aLayer.h"
#include "chapters/act_Medjed/Stage21aLayer.h"
#include "foundation/base/Log.h"
#include "story/LogText.h"
#include "story/StageLayer.h"

namespace {

// key must match the spelling that stageKeyFor and the route table use, since creatorFor compares
// whole strings exactly.
struct StageEntry
{
    const char* key;
    /** The chapter class's `create`. */
    StageLayer* (*create)(bool blackOutVisible);
};

// Adapts each chapter class's create to one function-pointer type; the returned pointer converts
// to StageLayer*, so every listed class must derive from StageLayer.
template <typename Chapter>
StageLayer* make(bool blackOutVisible)
{
    return Chapter::create(blackOutVisible);
}

// Order matters: entries 0 to 16 must be Stage1Layer to Stage17Layer in order, since stageKeyFor
// returns kStages[act - 1].key, and keys() hands out this same order. A route chapter added here
// also needs its name in routeChapter's table before any progress can reach it.
const StageEntry kStages[] = {
    {"Stage1Layer", &make<Stage1Layer>},
    {"Stage2Layer", &make<Stage2Layer>},
    {"Stage3Layer", &make<Stage3Layer>},
    {"Stage4Layer", &make<Stage4Layer>},
    {"Stage5Layer", &make<Stage5Layer>},
    {"Stage6Layer", &make<Stage6Layer>},
    {"Stage7Layer", &make<Stage7Layer>},
    {"Stage8Layer", &make<Stage8Layer>},
    {"Stage9Layer", &make<Stage9Layer>},
    {"Stage10Layer", &make<Stage10Layer>},
    {"Stage11Layer", &make<Stage11Layer>},
    {"Stage12Layer", &make<Stage12Layer>},
    {"Stage13Layer", &make<Stage13Layer>},
    {"Stage14Layer", &make<Stage14Layer>},
    {"Stage15Layer", &make<Stage15Layer>},
    {"Stage16Layer", &make<Stage16Layer>},
    {"Stage17Layer", &make<Stage17Layer>},
    {"act_Horus::Stage18Layer", &make<act_Horus::Stage18Layer>},
    {"act_Horus::Stage19aLayer", &make<act_Horus::Stage19aLayer>},
    {"act_Horus::Stage19bLayer", &make<act_Horus::Stage19bLayer>},
    {"act_Horus::Stage20aLayer", &make<act_Horus::Stage20aLayer>},
    {"act_Horus::Stage20bLayer", &make<act_Horus::Stage20bLayer>},
    {"act_Medjed::Stage18Layer", &make<act_Medjed::Stage18Layer>},
    {"act_Medjed::Stage19aLayer", &make<act_Medjed::Stage19aLayer>},
    {"act_Medjed::Stage19bLayer", &make<act_Medjed::Stage19bLayer>},
    {"act_Medjed::Stage20aLayer", &make<act_Medjed::Stage20aLayer>},
    {"act_Medjed::Stage21aLayer", &make<act_Medjed::Stage21aLayer>},
    {"act_Anubis::Stage18Layer", &make<act_Anubis::Stage18Layer>},
    {"act_Anubis::Stage19aLayer", &make<act_Anubis::Stage19aLayer>},
    {"act_Anubis::Stage19bLayer", &make<act_Anubis::Stage19bLayer>},
    {"act_Anubis::Stage20aLayer", &make<act_Anubis::Stage20aLayer>},
    {"act_Anubis::Stage21aLayer", &make<act_Anubis::Stage21aLayer>},
};
// 32 with the entries above; keys() and keyCount() follow any change to the table.
constexpr int kStageCount = int(sizeof kStages / sizeof kStages[0]);

// The key array is filled on the first call and then returned as is; a null keys[0] marks it
// unfilled, because the static array starts zeroed and kStages[0].key is a literal.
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

// A function-local static made on first use; it is empty unless a test sets creators.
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
    // The caller must keep route in 1 to 3, act in 18 to 21 and letterIndex in 0 to 2. For
    // example, route 2, act 19 and letter index 2 read table[1][1][2],
    // "act_Medjed::Stage19bLayer". A null cell means the route has no such chapter, as for route
    // 1, act 21.
    return table[route - 1][act - 18][letterIndex];
}

} // namespace

// The range checks come before each table read, so no index leaves its table. For act 7 the result
// is "Stage7Layer" whatever the route. Route 3, act 20 and "b" hit a null cell. Any letter other
// than exactly "a" or "b", such as "A" or "", gives null for acts 19 to 21.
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
    // A test entry wins even when it holds an empty function, which reports the key as having no
    // creator.
    auto found = testCreators().find(key);
    if (found != testCreators().end())
        return found->second;
    // A linear search over the table; a key that is not listed, or is spelt differently, gives an
    // empty creator.
    for (const StageEntry& entry : kStages)
    {
        if (key == entry.key && entry.create)
            return entry.create;
    }
    return nullptr;
}

void StageFactory::setCreatorForTesting(const std::string& key, Creator creator)
{
    // Replaces any earlier test creator for the key; the key need not appear in kStages.
    testCreators()[key] = std::move(creator);
}

void StageFactory::forgetCreatorsForTesting()
{
    testCreators().clear();
}

// Three steps, each logging and returning null when it fails: progress to key, key to creator,
// creator to layer.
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
