#include "foundation/base/AutoreleasePool.h"

#include "foundation/base/Ref.h"

namespace e2d {

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name)
{
    _managedObjectArray.reserve(150);
    _releasingObjectArray.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    // Repeat while destructors keep adding to this pool, so nothing it holds leaks.
    while (!_managedObjectArray.empty())
        clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object)
{
    _managedObjectArray.push_back(object);
}

void AutoreleasePool::clear()
{
    // Swap the list out first: a destructor running during a release may autorelease into this
    // very pool, which would otherwise grow (and reallocate) the list being walked. Such late
    // additions stay in the pool for the next clear; each object held when the clear began is
    // released exactly once. The two lists trade places every frame, so a steady frame allocates
    // nothing; a clear nested inside a clear falls back to a list of its own.
    if (_isClearing)
    {
        std::vector<Ref*> releasings;
        releasings.swap(_managedObjectArray);
        for (Ref* obj : releasings)
            obj->release();
        return;
    }
    _releasingObjectArray.swap(_managedObjectArray);
    _isClearing = true;
    for (size_t i = 0; i < _releasingObjectArray.size(); ++i)
        _releasingObjectArray[i]->release();
    _releasingObjectArray.clear();
    _isClearing = false;
}

bool AutoreleasePool::contains(Ref* object) const
{
    for (const Ref* obj : _managedObjectArray)
        if (obj == object)
            return true;
    return false;
}

namespace {
PoolManager* s_singleInstance = nullptr;
}

PoolManager* PoolManager::getInstance()
{
    if (!s_singleInstance)
    {
        // Stored before the first pool exists: the pool's constructor asks for the manager.
        s_singleInstance = new PoolManager();
        new AutoreleasePool("e2d autorelease pool");
    }
    return s_singleInstance;
}

void PoolManager::destroyInstance()
{
    // The pointer stays set while the pools are deleted, so their destructors reach this
    // manager rather than creating another.
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

PoolManager::PoolManager()
{
    _releasePoolStack.reserve(10);
}

PoolManager::~PoolManager()
{
    while (!_releasePoolStack.empty())
    {
        AutoreleasePool* pool = _releasePoolStack.back();
        delete pool; // its destructor pops it
    }
}

AutoreleasePool* PoolManager::getCurrentPool() const
{
    return _releasePoolStack.back();
}

bool PoolManager::isObjectInPools(Ref* object) const
{
    for (const AutoreleasePool* pool : _releasePoolStack)
        if (pool->contains(object))
            return true;
    return false;
}

void PoolManager::push(AutoreleasePool* pool)
{
    _releasePoolStack.push_back(pool);
}

void PoolManager::pop()
{
    if (!_releasePoolStack.empty())
        _releasePoolStack.pop_back();
}

} // namespace e2d
