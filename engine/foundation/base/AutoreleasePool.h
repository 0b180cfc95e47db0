#pragma once

#include <string>
#include <vector>

namespace e2d {

class Ref;

/** Holds references handed over by `autorelease` and drops each once on `clear`. It does not
 *  retain: an entry is a reference its owner gave up. */
class AutoreleasePool
{
public:
    /** Pushes itself onto the pool manager's stack and becomes the current pool. */
    explicit AutoreleasePool(const std::string& name = "");
    ~AutoreleasePool();

    void addObject(Ref* object);
    /** Releases every held object once, in the order they were added. */
    void clear();

    bool contains(Ref* object) const;
    size_t getObjectCount() const { return _managedObjectArray.size(); }
    const std::string& getName() const { return _name; }
    bool isClearing() const { return _isClearing; }

private:
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    std::vector<Ref*> _managedObjectArray;
    std::vector<Ref*> _releasingObjectArray;
    std::string _name;
    bool _isClearing = false;
};

/** The stack of autorelease pools; the top one is current. */
class PoolManager
{
public:
    static PoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(Ref* object) const;

private:
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();
    void push(AutoreleasePool* pool);
    void pop();

    std::vector<AutoreleasePool*> _releasePoolStack;
};

} // namespace e2d
