/*
 * Wraps std::unordered_map so that each stored value carries one reference owned by the map.
 * Copying retains every value again, while moving hands the references over without touching
 * counts. Assignment, insert, erase and clear release a dropped value only after the table no
 * longer holds it, so code run from that release sees the map already updated.
 */
#pragma once

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/base/Ref.h"

namespace e2d {

/** A hash map whose values are Ref pointers it owns one reference to: insert retains (and
 *  releases a value it replaces), erase, clear and destruction release. */
template <class K, class V>
class Map
{
    // Values must convert to Ref*, because the map calls retain and release on them.
    static_assert(std::is_convertible<V, Ref*>::value, "Map holds pointers to Ref subclasses");

    using RefMap = std::unordered_map<K, V>;

public:
    using iterator = typename RefMap::iterator;
    using const_iterator = typename RefMap::const_iterator;

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    Map() = default;
    // A capacity of zero or below reserves nothing.
    explicit Map(ptrdiff_t capacity) { reserve(capacity); }
    ~Map() { clear(); }

    // The table copy duplicates the pointers; addRefForAllObjects then gives this map its own
    // reference to each one.
    Map(const Map& other) : _data(other._data) { addRefForAllObjects(); }
    // The references move with the table; clearing the source keeps its destructor from releasing
    // them a second time.
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    Map& operator=(const Map& other)
    {
        if (this != &other)
        {
            // The new values are retained before the old ones are released, so a value held by
            // both maps never drops to zero in between.
            RefMap old;
            old.swap(_data);
            _data = other._data;
            addRefForAllObjects();
            for (auto& kv : old)
                kv.second->release();
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept
    {
        if (this != &other)
        {
            RefMap old;
            old.swap(_data);
            // No retain is needed here, since the references come over from the other map.
            _data = std::move(other._data);
            other._data.clear();
            for (auto& kv : old)
                kv.second->release();
        }
        return *this;
    }

    void reserve(ptrdiff_t capacity)
    {
        if (capacity > 0)
            _data.reserve(static_cast<size_t>(capacity));
    }
    ptrdiff_t size() const { return static_cast<ptrdiff_t>(_data.size()); }
    bool empty() const { return _data.empty(); }

    std::vector<K> keys() const
    {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& kv : _data)
            result.push_back(kv.first);
        return result;
    }
    /** Every key whose value is the object. */
    std::vector<K> keys(V object) const
    {
        std::vector<K> result;
        for (const auto& kv : _data)
            if (kv.second == object)
                result.push_back(kv.first);
        return result;
    }

    /** The value under the key, or null. */
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it != _data.end() ? it->second : nullptr;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    iterator find(const K& key) { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    /** Files the object under the key; an old value under the same key is released. */
    void insert(const K& key, V object)
    {
        // Retaining before the old value is released keeps a repeat insert safe. Example: an
        // object with count 1 held only by the map goes to 2, then back to 1.
        object->retain();
        auto it = _data.find(key);
        if (it != _data.end())
        {
            V old = it->second;
            it->second = object;
            old->release();
        }
        else
            _data.emplace(key, object);
    }

    iterator erase(const_iterator position)
    {
        // The value is read before erase invalidates position.
        V obj = position->second;
        iterator next = _data.erase(position);
        obj->release();
        return next;
    }
    /** Number of removed entries (0 or 1). */
    size_t erase(const K& key)
    {
        auto it = _data.find(key);
        if (it == _data.end())
            return 0;
        V obj = it->second;
        _data.erase(it);
        obj->release();
        return 1;
    }
    void erase(const std::vector<K>& keys)
    {
        // Keys that are absent are skipped, because erase(key) returns 0 for them.
        for (const K& key : keys)
            erase(key);
    }

    void clear()
    {
        // Swapping first leaves _data empty before any release runs.
        RefMap old;
        old.swap(_data);
        for (auto& kv : old)
            kv.second->release();
    }

private:
    // Called only after a table has been copied in, so each copied value gets the map's own
    // reference.
    void addRefForAllObjects()
    {
        for (auto& kv : _data)
            kv.second->retain();
    }

    RefMap _data;
};

} // namespace e2d
