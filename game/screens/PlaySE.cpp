/*
 * Builds sound-effect steps for action sequences: both create overloads fill the fields and
 * autorelease, clone rebuilds from those fields, and only update reaches SoundManager::playEffect.
 */
#include "screens/PlaySE.h"

#include <new>

#include "story/SoundManager.h"

PlaySE* PlaySE::create(const std::string& file, bool loop)
{
    return create(file, loop, 1.0f, 0.0f, 1.0f);
}

PlaySE* PlaySE::create(const std::string& file, bool loop, float pitch, float pan, float gain)
{
    PlaySE* action = new (std::nothrow) PlaySE();
    if (!action)
        return nullptr;
    action->_loop = loop;
    action->_file = file;
    action->_pitch = pitch;
    action->_pan = pan;
    action->_gain = gain;
    action->autorelease();
    return action;
}

PlaySE* PlaySE::clone() const
{
    return create(_file, _loop, _pitch, _pan, _gain);
}

PlaySE* PlaySE::reverse() const
{
    return clone();
}

bool PlaySE::isDone() const
{
    return true;
}

void PlaySE::step(float)
{
}

// When SoundManager::getInstance returns null nothing plays; otherwise file, loop, pitch, pan and
// gain pass through unchanged.
void PlaySE::update(float)
{
    if (SoundManager* sound = SoundManager::getInstance())
        sound->playEffect(_file.c_str(), _loop, _pitch, _pan, _gain);
}
