#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace e2d {

class Component;
class Node;

/** The components of one node by name (each retained). Owned and deleted by the node; the map
 *  exists only while components are attached through it. */
class ComponentContainer
{
public:
    explicit ComponentContainer(Node* owner);
    /** Releases the components without telling them. */
    virtual ~ComponentContainer();

    /** The component of that name, or null. */
    virtual Component* get(const std::string& name) const;
    /** Attaches the component under its name: owner set, retained, onEnter. False, with nothing
     *  changed, when the name is taken. */
    virtual bool add(Component* component);
    /** onExit, owner cleared, released. False when no component has the name. */
    virtual bool remove(const std::string& name);
    /** Every component gets onExit and loses its owner, then all are released; the owner's
     *  per-frame update is unscheduled. */
    virtual void removeAll();
    /** Updates every component, the owner kept alive meanwhile. A component may remove itself
     *  or others from its update: the walk goes over a retained copy of the list and skips what
     *  was removed. */
    virtual void visit(float delta);

    bool isEmpty() const;

private:
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    using ComponentMap = std::unordered_map<std::string, Component*>;

    ComponentMap* _components;
    Node* _owner;
    // Kept between frames so that a steady frame allocates nothing.
    std::vector<Component*> _visitScratch;
};

} // namespace e2d
