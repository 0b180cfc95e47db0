#pragma once

#include <string>

#include "foundation/base/Ref.h"

namespace e2d {

class Node;

/** A named part attached to a node: told when it is attached and detached, and updated with the
 *  node while the node's per-frame update is scheduled. The engine defines no component type of
 *  its own; the owner is a plain link, not retained. */
class Component : public Ref
{
public:
    /** A component without a name, autoreleased. */
    static Component* create();

    ~Component() override;

    virtual bool init();
    /** After the component is attached. */
    virtual void onEnter();
    /** Before the component is detached. */
    virtual void onExit();
    /** Once per frame of the owner's update. */
    virtual void update(float delta);

    const std::string& getName() const { return _name; }
    /** The key under which the owner keeps it: set it before attaching. */
    void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

protected:
    Component();

    std::string _name;
    Node* _owner;
};

} // namespace e2d
