#pragma once

#include <functional>
#include <string>

class StageLayer;

/**
 * Turns the saved progress (act, route, branch letter) into the chapter that plays it: one of
 * the seventeen common acts or the fifteen route chapters, each known by its class's name
 * ("Stage7Layer", "act_Medjed::Stage19bLayer"). Every chapter class gives the factory one
 * creator, its `create`; the factory is the one place that knows which chapters exist.
 */
class StageFactory
{
public:
    /** Makes a chapter with the black-out layer shown or hidden; null on failure. */
    using Creator = std::function<StageLayer*(bool blackOutVisible)>;

    /**
     * The chapter key: acts 1 to 17 whatever the route and letter; act 18 by route (1 Horus,
     * 2 Medjed, 3 Anubis); acts 19 to 21 by route and the letter "a" or "b", compared exactly,
     * as far as the route has that chapter. Null for every other combination.
     */
    static const char* stageKeyFor(int route, int act, const std::string& letter);

    /** The 32 keys, common acts first, then Horus, Medjed and Anubis. */
    static const char* const* keys();
    static int keyCount();

    /** The creator of the key in use (a test's, else the chapter class's); empty when none. */
    static Creator creatorFor(const std::string& key);
    /** Test seam: the key's creator is this one until forgotten (an empty one: the key has
     *  none). */
    static void setCreatorForTesting(const std::string& key, Creator creator);
    /** Test seam: only the chapter classes' creators again. */
    static void forgetCreatorsForTesting();
};

/** The chapter of the saved progress, made with the black-out layer hidden, autoreleased; null
 *  when the progress names no chapter or the chapter has no creator (one log line each). */
StageLayer* createStageLayer(int route, int act, const std::string& letter);
