/*
 * Keeps a lazily created registry from class names to creator functions. Building a TypeEntry with
 * a name and a creator registers a copy of it at once. createObject then looks the name up and
 * calls that creator.
 */
#include "foundation/base/ObjectFactory.h"

namespace e2d {

namespace {
ObjectFactory* s_sharedFactory = nullptr;
}

ObjectFactory::TypeEntry::TypeEntry() : _fun(nullptr)
{
}

ObjectFactory::TypeEntry::TypeEntry(const std::string& className, Instance creator)
    : _class(className), _fun(creator)
{
    // Registration runs inside the constructor, so a TypeEntry at namespace scope registers itself
    // during static initialisation.
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TypeEntry::TypeEntry(const TypeEntry& other) : _class(other._class), _fun(other._fun)
{
}

ObjectFactory::TypeEntry& ObjectFactory::TypeEntry::operator=(const TypeEntry& other)
{
    _class = other._class;
    _fun = other._fun;
    return *this;
}

ObjectFactory::TypeEntry::~TypeEntry()
{
    _class.clear();
    _fun = nullptr;
}

ObjectFactory* ObjectFactory::getInstance()
{
    // After destroyInstance, the next call builds a fresh, empty registry.
    if (!s_sharedFactory)
        s_sharedFactory = new ObjectFactory();
    return s_sharedFactory;
}

void ObjectFactory::destroyInstance()
{
    delete s_sharedFactory;
    s_sharedFactory = nullptr;
}

ObjectFactory::~ObjectFactory()
{
    _typeMap.clear();
}

void ObjectFactory::registerType(const TypeEntry& entry)
{
    // emplace keeps the first entry under a name and ignores any later one with that name.
    _typeMap.emplace(entry._class, entry);
}

Ref* ObjectFactory::createObject(const std::string& name) const
{
    auto it = _typeMap.find(name);
    // An unknown name or a null creator gives null.
    if (it == _typeMap.end() || !it->second._fun)
        return nullptr;
    return it->second._fun();
}

bool ObjectFactory::isRegistered(const std::string& name) const
{
    // An entry whose creator is null still counts as registered.
    return _typeMap.count(name) != 0;
}

} // namespace e2d
