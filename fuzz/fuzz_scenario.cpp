// Reads arbitrary bytes as a scenario file (common and route form) and as the choice list, and
// reads every field of every line and answer that the readers hand out.
#include "GameFuzzWorld.h"

#include "foundation/base/Value.h"
#include "foundation/base/__Array.h"
#include "foundation/base/__Dictionary.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/Plist.h"
#include "story/AlternativeList.h"
#include "story/StageList.h"

namespace {

using game_fuzz::require;

// Walks every conversation and asks for indices -1 through count inclusive, so both edges just
// outside the array are probed.
void readLines(StageList::PlistRoot* reader)
{
    for (e2d::DictElement* element = reader->getConversationDictionary()->getFirstElement(); element;
         element = element->next())
    {
        e2d::__Array* lines = reader->getConversation(element->getStrKey());
        const int count = lines ? static_cast<int>(lines->count()) : 0;
        for (int i = -1; i <= count; ++i)
        {
            const e2d::__Dictionary* line = StageList::getEntry(lines, i);
            // `getEntry` must give null exactly when the index is out of range or the element is
            // missing or not a dictionary. For example, with count 3, i = -1 and i = 3 must both
            // give null.
            require((line == nullptr) == (i < 0 || i >= count || !lines->getObjectAtIndex(i) ||
                                          !dynamic_cast<e2d::__Dictionary*>(lines->getObjectAtIndex(i))));
            // The field readers are also handed null lines; their results are discarded.
            StageList::getChara(line);
            StageList::getMessage(line);
            StageList::getSE(line);
            StageList::getShadow(line);
            StageList::getImage1(line);
            StageList::getImage2(line);
            StageList::getImage3(line);
        }
    }
}

void readChoices(int act)
{
    // A choice list that fails to load for this act is skipped.
    AlternativeList::PlistRoot* choices = AlternativeList::PlistRoot::create(act);
    if (!choices)
        return;
    require(choices->getAct() == act);
    for (e2d::DictElement* element = choices->getActDictionary()->getFirstElement(); element;
         element = element->next())
    {
        e2d::__Array* question = choices->getQuestion(element->getStrKey());
        const int count = question ? static_cast<int>(question->count()) : 0;
        // Index count is one past the end, so it must give a null choice.
        for (int i = 0; i <= count; ++i)
        {
            const e2d::__Dictionary* choice = AlternativeList::getChoice(question, i);
            AlternativeList::getText(choice);
            AlternativeList::getCharacter(choice);
            const int point = AlternativeList::getPoint(choice);
            // A missing choice must report point -1.
            require(choice != nullptr || point == -1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    game_fuzz::World& world = game_fuzz::world();
    // The same bytes serve as the common scenario, the route scenario and the choice list.
    game_fuzz::writeBytes(world.resource("act1.plist"), data, size);
    game_fuzz::writeBytes(world.resource("act_Horus/act18_a.plist"), data, size);
    game_fuzz::writeBytes(world.resource("alternative.plist"), data, size);

    // Act 1 in common form, and act 18 branch "a" in route form.
    for (StageList::PlistRoot* reader :
         {StageList::PlistRoot::create(1), StageList::PlistRoot::create(1, 18, "a")})
    {
        if (reader)
            readLines(reader);
    }

    // The acts the choice list names, as the game would ask for them.
    const e2d::ValueMap root = e2d::plist::readMap(data, size);
    // Caps the acts asked for at eight per input, whatever the number of keys.
    int asked = 0;
    for (const auto& entry : root)
    {
        // Only keys starting with "act" count. atoi reads the rest, so "act7x" asks for 7, and
        // "act" or "actX" ask for 0.
        if (asked >= 8 || entry.first.compare(0, 3, "act") != 0)
            continue;
        readChoices(std::atoi(entry.first.c_str() + 3));
        ++asked;
    }
    // Act 1 is asked for even when no key names it.
    readChoices(1);
    game_fuzz::World::drainPool();
    return 0;
}
