#pragma once

#include <string>
#include <unordered_map>

namespace e2d {

class Ref;

/** Registry from class name to a creator function. Classes file themselves at program start
 *  through a static TypeEntry. */
class ObjectFactory
{
public:
    typedef Ref* (*Instance)();

    struct TypeEntry
    {
        TypeEntry();
        /** Files a copy of itself in the factory. */
        TypeEntry(const std::string& className, Instance creator);
        TypeEntry(const TypeEntry& other);
        TypeEntry& operator=(const TypeEntry& other);
        /** Clears only this record; the factory keeps its own copy. */
        ~TypeEntry();

        std::string _class;
        Instance _fun;
    };

    static ObjectFactory* getInstance();
    /** Deletes the factory; nothing in the game does, the registry lives until exit. */
    static void destroyInstance();

    /** The first record filed under a name stays; later ones with the same name are dropped. */
    void registerType(const TypeEntry& entry);
    /** A new object of the named class, or null when the name was never registered. */
    Ref* createObject(const std::string& name) const;
    bool isRegistered(const std::string& name) const;
    size_t getTypeCount() const { return _typeMap.size(); }

    virtual ~ObjectFactory();

private:
    ObjectFactory() = default;

    std::unordered_map<std::string, TypeEntry> _typeMap;
};

} // namespace e2d
