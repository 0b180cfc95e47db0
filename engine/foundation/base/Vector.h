/*
 * Keeps an ordered list of Ref pointers in a std::vector and ties every change of membership to
 * reference counting. Each way an element comes in (list construction, copy, pushBack, insert,
 * replace) retains it. Each way one leaves (popBack, erase, eraseObject, clear, assignment,
 * destruction) releases it. Moves hand the references over without touching counts and leave the
 * source empty. Reordering (swap, reverse) changes no counts because every element stays held, and
 * lookups compare pointers, not contents.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/base/Ref.h"

namespace e2d {

/** An ordered sequence of Ref pointers that owns one reference to each element: every way in
 *  retains, every way out releases. */
template <class T>
class Vector
{
    // Only pointer types convertible to Ref* compile, since every element gets retain and release
    // calls.
    static_assert(std::is_convertible<T, Ref*>::value, "Vector holds pointers to Ref subclasses");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    Vector() = default;
    // A capacity of zero or less reserves nothing, because reserve ignores it.
    explicit Vector(ptrdiff_t capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> list)
    {
        for (T obj : list)
            pushBack(obj);
    }
    ~Vector() { clear(); }

    // The copy holds the same pointers, so each gets one more reference for this new owner.
    Vector(const Vector& other) : _data(other._data) { addRefForAllObjects(); }
    // References pass over unchanged; the source is cleared so its destructor releases nothing.
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other)
        {
            // Retain the new elements before letting the old go: they may overlap.
            std::vector<T> old;
            old.swap(_data);
            // If an element is in both lists, retaining the new ones first keeps it alive;
            // releasing the old list first could drop it to zero and destroy it before the retain.
            _data = other._data;
            addRefForAllObjects();
            for (T obj : old)
                obj->release();
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other)
        {
            std::vector<T> old;
            old.swap(_data);
            // The moved-in elements keep the references the other vector held; only this vector's
            // old elements are released.
            _data = std::move(other._data);
            other._data.clear();
            for (T obj : old)
                obj->release();
        }
        return *this;
    }

    void reserve(ptrdiff_t n)
    {
        if (n > 0)
            _data.reserve(static_cast<size_t>(n));
    }
    ptrdiff_t capacity() const { return static_cast<ptrdiff_t>(_data.capacity()); }
    ptrdiff_t size() const { return static_cast<ptrdiff_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ptrdiff_t max_size() const { return static_cast<ptrdiff_t>(_data.max_size()); }

    /** Index of the first match, or -1. */
    ptrdiff_t getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        // Example: in [a, b, c], getIndex(c) returns 2; an absent object, or any object in an
        // empty vector, gives -1.
        return it != _data.end() ? it - _data.begin() : -1;
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }

    // There is no bounds check, so index must be in 0..size()-1.
    T at(ptrdiff_t index) const { return _data[static_cast<size_t>(index)]; }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }
    bool contains(T object) const { return find(object) != _data.end(); }

    // True when both hold the same pointers in the same order; the objects' contents are not
    // compared.
    bool equals(const Vector& other) const { return _data == other._data; }

    void pushBack(T object)
    {
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector<T>& other)
    {
        // Copy first: pushing a vector onto itself must not walk a growing list.
        std::vector<T> items = other._data;
        // Example: pushing [a, b] onto itself gives [a, b, a, b], with a and b each retained once
        // more.
        for (T obj : items)
            pushBack(obj);
    }
    void insert(ptrdiff_t index, T object)
    {
        // Index must be in 0..size(); the object lands before the element that was at that index.
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    void popBack()
    {
        // The vector must not be empty; the element is released only after it has left the list.
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    /** Removes the first match, or every match when removeAll; each removal releases once. */
    void eraseObject(T object, bool removeAll = false)
    {
        // Example: with [a, b, a], eraseObject(a, true) leaves [b] and releases a twice; without
        // removeAll only the first a goes and is released once.
        if (removeAll)
        {
            for (auto it = _data.begin(); it != _data.end();)
            {
                if (*it == object)
                {
                    it = _data.erase(it);
                    object->release();
                }
                else
                    ++it;
            }
        }
        else
        {
            auto it = std::find(_data.begin(), _data.end(), object);
            if (it != _data.end())
            {
                _data.erase(it);
                object->release();
            }
        }
    }
    iterator erase(iterator position)
    {
        T obj = *position;
        // Returns the iterator after the removed element, so a loop can go on erasing.
        iterator next = _data.erase(position);
        obj->release();
        return next;
    }
    iterator erase(iterator first, iterator last)
    {
        // The removed pointers are copied out first because erase invalidates the range; they are
        // released only once the list is consistent.
        std::vector<T> removed(first, last);
        iterator next = _data.erase(first, last);
        for (T obj : removed)
            obj->release();
        return next;
    }
    iterator erase(ptrdiff_t index) { return erase(_data.begin() + index); }

    void clear()
    {
        // Empty the list before releasing: an element's destructor may look at this vector.
        std::vector<T> old;
        old.swap(_data);
        for (T obj : old)
            obj->release();
    }

    void swap(T object1, T object2)
    {
        ptrdiff_t i1 = getIndex(object1);
        ptrdiff_t i2 = getIndex(object2);
        // Nothing happens when either object is absent; counts never change, since both stay in
        // the list.
        if (i1 >= 0 && i2 >= 0)
            std::swap(_data[static_cast<size_t>(i1)], _data[static_cast<size_t>(i2)]);
    }
    void swap(ptrdiff_t index1, ptrdiff_t index2)
    {
        std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
    }
    void replace(ptrdiff_t index, T object)
    {
        // Retaining first keeps the call valid when object is the very element already at index.
        object->retain();
        T old = _data[static_cast<size_t>(index)];
        _data[static_cast<size_t>(index)] = object;
        old->release();
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    /** The elements in order, for code that needs the plain list (sorting, searching). */
    const std::vector<T>& data() const { return _data; }
    // Changes made through this list bypass retain and release, so additions and removals made
    // there must balance counts by hand.
    std::vector<T>& data() { return _data; }

private:
    void addRefForAllObjects()
    {
        for (T obj : _data)
            obj->retain();
    }

    std::vector<T> _data;
};

} // namespace e2d
