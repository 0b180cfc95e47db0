#pragma once

#include <cstdint>

#include "foundation/base/Ref.h"

namespace e2d {

class Action;
class Node;

/** Runs the actions of every node, once per frame, from the scheduler's first per-frame update.
 *
 *  Nodes are kept in order of their first action; each node's actions run in the order they
 *  were added. An action's step may add or remove any action, its own included, or all actions
 *  of any node: the walk in progress neither skips an action nor steps one twice, and the action
 *  and node being stepped stay alive until their turn ends. Removing an action never calls its
 *  `stop`; only completion does, just before the removal. Frame thread only. */
class ActionManager : public Ref
{
public:
    ActionManager();
    ~ActionManager() override;

    /** Appends `action` to the target's list (retained) and starts it on `target`. `paused`
     *  only applies to a target without actions; an existing entry keeps its state. A null
     *  action or target is refused with a log line. */
    void addAction(Action* action, Node* target, bool paused);

    /** Removes every action of every target. */
    void removeAllActions();
    /** A null target, or one without actions, is ignored. */
    void removeAllActionsFromTarget(Node* target);
    /** Removes the first occurrence from the list of the action's original target. */
    void removeAction(Action* action);
    /** Removes the first action of `target` with this tag that was started on `target`. */
    void removeActionByTag(int tag, Node* target);

    /** The first action in the target's list with this tag, or null. */
    Action* getActionByTag(int tag, const Node* target) const;
    /** How many actions the target's list holds (an action added twice counts twice). */
    std::int64_t getNumberOfRunningActionsInTarget(const Node* target) const;

    /** Stops stepping the target's actions until resumed. A target without actions is ignored:
     *  the paused flag of the first `addAction` decides its first state. */
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    /** One frame of every action; called by the scheduler. */
    void update(float dt);

    struct TargetEntry;

private:
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    TargetEntry* findEntry(const Node* target) const;
    void removeActionAtIndex(std::int64_t index, TargetEntry* entry);
    void deleteEntry(TargetEntry* entry);

    TargetEntry* _targets;
    TargetEntry* _currentTarget;
    bool _currentTargetSalvaged;
};

} // namespace e2d
