/*
 * Fans one mute flag and one enable flag out to a list of targets. Each target that is also a Ref
 * is retained, and it is released on removal or when the group is destroyed. The group's own flags
 * are the source of truth: the setters push to every child only on a real change, and a new target
 * receives both flags when it is added.
 */
#include "audio/CDAudioInterruptTargetGroup.h"

#include <new>

namespace e2d {
namespace audio {

CDAudioInterruptTargetGroup* CDAudioInterruptTargetGroup::create()
{
    CDAudioInterruptTargetGroup* group = new (std::nothrow) CDAudioInterruptTargetGroup();
    if (group)
        group->autorelease();
    return group;
}

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup()
{
    _children.reserve(32);
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup()
{
    for (const Child& child : _children)
    {
        if (child.ref)
            child.ref->release();
    }
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target)
{
    if (!target)
        return;
    target->setMute(_mute);
    target->setEnabled(_enabled);
    // A target that is not a Ref is kept unretained, so its owner must remove it before destroying
    // it.
    Ref* ref = dynamic_cast<Ref*>(target);
    if (ref)
        ref->retain();
    _children.push_back(Child{target, ref});
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target)
{
    // Only the first entry holding this pointer is removed, so a target added twice stays in the
    // group once.
    for (auto it = _children.begin(); it != _children.end(); ++it)
    {
        if (it->target != target)
            continue;
        Ref* ref = it->ref;
        _children.erase(it);
        if (ref)
            ref->release();
        return;
    }
}

void CDAudioInterruptTargetGroup::setMute(bool mute)
{
    if (mute == _mute)
        return;
    _mute = mute;
    for (const Child& child : _children)
        child.target->setMute(mute);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    for (const Child& child : _children)
        child.target->setEnabled(enabled);
}

} // namespace audio
} // namespace e2d
