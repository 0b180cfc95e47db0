#include "chapters/act_Medjed/Stage18Layer.h"

#include <new>

#include "chapters/ChapterScripts.h"
#include "story/SoundManager.h"

namespace {

const char* const kPeopleSE = "SE_People.mp3";

} // namespace

act_Medjed::Stage18Layer* act_Medjed::Stage18Layer::create(bool blackOutVisible)
{
    return initChapter(new (std::nothrow) Stage18Layer(), blackOutVisible);
}

const ChapterScript& act_Medjed::Stage18Layer::script() const
{
    return act_Medjed::stage18Script();
}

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
