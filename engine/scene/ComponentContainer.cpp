/*
 * Keeps a node's components in a name-keyed map that is created on the first add, with each
 * component retained while attached. Attaching sets the owner and then calls onEnter; removal
 * erases the entry before onExit and releases last. visit updates a retained snapshot, so
 * components may add or remove others during the walk. It also holds the owner, so an update that
 * deletes the node cannot pull the container away.
 */
#include "scene/ComponentContainer.h"

#include <utility>

#include "foundation/base/Log.h"
#include "scene/Component.h"
#include "scene/Node.h"

namespace e2d {

ComponentContainer::ComponentContainer(Node* owner) : _components(nullptr), _owner(owner) {}

ComponentContainer::~ComponentContainer()
{
    if (!_components)
        return;
    for (auto& entry : *_components)
        entry.second->release();
    delete _components;
    _components = nullptr;
}

Component* ComponentContainer::get(const std::string& name) const
{
    if (!_components)
        return nullptr;
    auto it = _components->find(name);
    return it != _components->end() ? it->second : nullptr;
}

bool ComponentContainer::add(Component* component)
{
    if (!component)
    {
        log("ComponentContainer::add: a null component is refused");
        return false;
    }
    if (!_components)
    {
        _components = new ComponentMap();
        _components->max_load_factor(1.0f);
    }
    // Checked before anything is touched, so a duplicate name leaves the component's owner and
    // reference count as they were.
    if (_components->count(component->getName()) != 0)
    {
        log("ComponentContainer::add: a component named \"%s\" is already attached",
            component->getName().c_str());
        return false;
    }
    component->setOwner(_owner);
    component->retain();
    _components->emplace(component->getName(), component);
    component->onEnter();
    return true;
}

bool ComponentContainer::remove(const std::string& name)
{
    if (!_components)
        return false;
    auto it = _components->find(name);
    if (it == _components->end())
        return false;
    Component* component = it->second;
    // Erased before onExit, so a lookup made from inside onExit already misses it; release comes
    // last because it may delete the component.
    _components->erase(it);
    component->onExit();
    component->setOwner(nullptr);
    component->release();
    return true;
}

void ComponentContainer::removeAll()
{
    if (!_components)
        return;
    // Taken out first: an onExit that removes a component finds nothing to change.
    ComponentMap* components = _components;
    _components = nullptr;
    for (auto& entry : *components)
    {
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
    for (auto& entry : *components)
        entry.second->release();
    delete components;
    if (_owner)
        _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float delta)
{
    if (!_components)
        return;

    Node* owner = _owner;
    if (owner)
        owner->retain();

    // A nested visit (an update that updates the owner) gets a list of its own.
    std::vector<Component*> snapshot;
    // Borrows the kept buffer; a nested visit then finds _visitScratch empty and builds its own
    // list.
    snapshot.swap(_visitScratch);
    for (auto& entry : *_components)
    {
        entry.second->retain();
        snapshot.push_back(entry.second);
    }
    for (Component* component : snapshot)
    {
        // Skips a component removed during this walk, or replaced by another of the same name; the
        // retain above keeps its name readable.
        if (get(component->getName()) == component)
            component->update(delta);
    }
    for (Component* component : snapshot)
        component->release();
    snapshot.clear();
    // The larger of the two buffers is kept for the next frame.
    if (snapshot.capacity() > _visitScratch.capacity())
        snapshot.swap(_visitScratch);

    // Last: the owner's final release deletes this container.
    if (owner)
        owner->release();
}

bool ComponentContainer::isEmpty() const
{
    return !_components || _components->empty();
}

} // namespace e2d
