/*
 * Starts and stops the looping "SE_People.mp3" effect. The table's crowd loop steps land here and
 * always use that file, whatever file they name.
 */
#include "chapters/act_Medjed/Stage18Layer.h"

#include "story/SoundManager.h"

namespace {

const char* const kPeopleSE = "SE_People.mp3";

} // namespace

void act_Medjed::Stage18Layer::stopPeopleSE()
{
    SoundManager::getInstance()->stopEffect(kPeopleSE);
}

void act_Medjed::Stage18Layer::playPeopleSE()
{
    SoundManager::getInstance()->playEffect(kPeopleSE, true, 1.0f, 0.0f, 1.0f);
}

void act_Medjed::Stage18Layer::crowdLoopStep(const char*, bool on)
{
    if (on)
        playPeopleSE();
    else
        stopPeopleSE();
}
