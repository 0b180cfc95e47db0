#pragma once

#include <cstdint>

namespace e2d {

/** Base of every shared engine object: counts its owners and deletes itself when the last one
 *  lets go. Objects live on the heap and travel as pointers; copying one is not foreseen. */
class Ref
{
public:
    void retain();
    /** Drops one owner; at zero the object is deleted through its virtual destructor. */
    void release();
    /** Hands one reference to the current autorelease pool, which drops it after the frame. */
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    unsigned int getObjectId() const { return _id; }
    int getScriptId() const { return _luaID; }
    void* getScriptObject() const { return _scriptObject; }
    /** Only an installed script engine gives an object a script id. */
    void setScriptId(int id) { _luaID = id; }

    virtual ~Ref();

protected:
    Ref();

    unsigned int _referenceCount;
    unsigned int _id;
    int _luaID;
    void* _scriptObject;

private:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

class Node;

/** Member-function pointer types the scheduler, menus and actions take. */
typedef void (Ref::*SEL_CallFunc)();
typedef void (Ref::*SEL_CallFuncN)(Node*);
typedef void (Ref::*SEL_CallFuncND)(Node*, void*);
typedef void (Ref::*SEL_CallFuncO)(Ref*);
typedef void (Ref::*SEL_MenuHandler)(Ref*);
typedef void (Ref::*SEL_SCHEDULE)(float);

#define E2D_CALLFUNC_SELECTOR(_SELECTOR) static_cast<e2d::SEL_CallFunc>(&_SELECTOR)
#define E2D_CALLFUNCN_SELECTOR(_SELECTOR) static_cast<e2d::SEL_CallFuncN>(&_SELECTOR)
#define E2D_CALLFUNCND_SELECTOR(_SELECTOR) static_cast<e2d::SEL_CallFuncND>(&_SELECTOR)
#define E2D_CALLFUNCO_SELECTOR(_SELECTOR) static_cast<e2d::SEL_CallFuncO>(&_SELECTOR)
#define E2D_MENU_SELECTOR(_SELECTOR) static_cast<e2d::SEL_MenuHandler>(&_SELECTOR)
#define E2D_SCHEDULE_SELECTOR(_SELECTOR) static_cast<e2d::SEL_SCHEDULE>(&_SELECTOR)

/** The copy interface of actions, containers, sprite frames and animations. */
class Clonable
{
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() {}
};

/** Points `slot` at `object` and keeps one reference to it: the new object is retained before
 *  the old one is released, so the two may be the same. Either may be null. */
template <typename T>
void retainInto(T*& slot, T* object)
{
    if (object)
        object->retain();
    if (slot)
        slot->release();
    slot = object;
}

} // namespace e2d
