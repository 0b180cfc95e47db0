/*
 * Runs every node's actions once per frame, keyed by node in a uthash table whose insertion order
 * sets the walk order. Each entry retains its node and keeps that node's actions in an array.
 * addAction starts an action at once, and update steps each action of each unpaused entry and
 * removes the ones that are done. Removals can happen during update, even from inside a step, so
 * the entry and action being walked are never freed then. The action is retained as salvaged, and
 * the entry is only marked, until the walk has passed them.
 */
#include "scene/actions/ActionManager.h"

#include <new>

#include <uthash.h>

#include "scene/actions/Action.h"
#include "foundation/base/E2DArray.h"
#include "foundation/base/Log.h"
#include "scene/Node.h"

namespace e2d {

/** One node's actions. The hash keeps insertion order, which is the order of the frame walk. */
struct ActionManager::TargetEntry
{
    e2dArray* actions;
    Node* target;
    // The index of the action being stepped. Removals adjust it so the walk continues at the right
    // action.
    int actionIndex;
    // The action whose step is in progress, or null between steps.
    Action* currentAction;
    // Set once currentAction has been retained because it was removed during its own step; update
    // then drops that extra reference.
    bool currentActionSalvaged;
    // A paused entry keeps its actions, but update skips them.
    bool paused;
    UT_hash_handle hh;
};

namespace {

// The starting capacity of each entry's action array; it doubles when full.
constexpr std::int64_t kActionsPerTargetCapacity = 4;

} // namespace

ActionManager::ActionManager()
    : _targets(nullptr), _currentTarget(nullptr), _currentTargetSalvaged(false)
{
}

ActionManager::~ActionManager()
{
    // Removes every entry, releasing each node the manager retained.
    removeAllActions();
}

ActionManager::TargetEntry* ActionManager::findEntry(const Node* target) const
{
    // The table only compares addresses; it never writes through the key.
    Node* key = const_cast<Node*>(target);
    TargetEntry* found = nullptr;
    HASH_FIND_PTR(_targets, &key, found);
    return found;
}

void ActionManager::deleteEntry(TargetEntry* entry)
{
    e2dArrayFree(entry->actions);
    HASH_DEL(_targets, entry);
    // Last, because the node's destruction may reach back into this manager.
    Node* target = entry->target;
    delete entry;
    target->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
    {
        log("ActionManager::addAction: refused a null %s", !action ? "action" : "target");
        return;
    }

    TargetEntry* entry = findEntry(target);
    if (!entry)
    {
        // The parentheses value-initialize the entry, so the array, index, current action and
        // flags all start empty.
        entry = new (std::nothrow) TargetEntry();
        if (!entry)
        {
            log("ActionManager::addAction: out of memory");
            return;
        }
        // paused is set only for a new entry; an existing entry keeps its own state whatever is
        // passed here.
        entry->paused = paused;
        // The node stays retained while it has an entry, and deleteEntry releases it.
        target->retain();
        entry->target = target;
        HASH_ADD_PTR(_targets, target, entry);
    }

    bool room = false;
    if (!entry->actions)
    {
        entry->actions = e2dArrayNew(kActionsPerTargetCapacity);
        room = entry->actions != nullptr;
    }
    else
    {
        room = entry->actions->num < entry->actions->max || e2dArrayDoubleCapacity(entry->actions);
    }
    if (!room)
    {
        log("ActionManager::addAction: out of memory");
        // An entry left with no action is deleted here, except the entry update is walking, which
        // must not be freed during its own turn.
        if ((!entry->actions || entry->actions->num == 0) && entry != _currentTarget)
            deleteEntry(entry);
        return;
    }

    e2dArrayAppendObject(entry->actions, action);
    // The action starts as soon as it is added, so it reads its node's state now rather than at
    // the next frame.
    action->startWithTarget(target);
}

void ActionManager::removeAllActions()
{
    for (TargetEntry* entry = _targets; entry;)
    {
        // next is read first because removing the actions may delete this entry.
        TargetEntry* next = static_cast<TargetEntry*>(entry->hh.next);
        removeAllActionsFromTarget(entry->target);
        entry = next;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    if (!target)
        return;
    TargetEntry* entry = findEntry(target);
    if (!entry)
        return;

    if (entry->actions && entry->currentAction && !entry->currentActionSalvaged &&
        e2dArrayContainsObject(entry->actions, entry->currentAction))
    {
        // The step in progress still runs inside this action.
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    if (entry->actions)
        e2dArrayRemoveAllObjects(entry->actions);

    // The entry being walked is only marked here, and update deletes it after its turn.
    if (entry == _currentTarget)
        _currentTargetSalvaged = true;
    else
        deleteEntry(entry);
}

void ActionManager::removeActionAtIndex(std::int64_t index, TargetEntry* entry)
{
    Action* action = static_cast<Action*>(entry->actions->arr[index]);
    if (action == entry->currentAction && !entry->currentActionSalvaged)
    {
        action->retain();
        entry->currentActionSalvaged = true;
    }

    // If the walk is at index 2 and index 1 is removed, the index becomes 1, and the loop's
    // increment then lands on 2, the action that was at 3.
    e2dArrayRemoveObjectAtIndex(entry->actions, index, true);

    // Keeps the walk on the action that followed the removed one.
    if (entry->actionIndex >= index)
        entry->actionIndex--;

    // An entry left empty is deleted, or only marked while update is walking it.
    if (entry->actions->num == 0)
    {
        if (entry == _currentTarget)
            _currentTargetSalvaged = true;
        else
            deleteEntry(entry);
    }
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;
    TargetEntry* entry = findEntry(action->getOriginalTarget());
    if (!entry || !entry->actions)
        return;
    // Only the first occurrence of the action in that node's list is removed.
    std::int64_t index = e2dArrayGetIndexOfObject(entry->actions, action);
    if (index != E2D_INVALID_INDEX)
        removeActionAtIndex(index, entry);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions)
        return;
    // Reading the count once is enough because the loop ends after the first removal.
    std::int64_t limit = entry->actions->num;
    for (std::int64_t i = 0; i < limit; ++i)
    {
        auto* action = static_cast<Action*>(entry->actions->arr[i]);
        // Only the first action with this tag whose original target is this node is removed.
        if (action->getTag() == tag && action->getOriginalTarget() == target)
        {
            removeActionAtIndex(i, entry);
            break;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions)
        return nullptr;
    for (std::int64_t i = 0; i < entry->actions->num; ++i)
    {
        auto* action = static_cast<Action*>(entry->actions->arr[i]);
        // Returns the first action with the tag, without the original-target check that
        // removeActionByTag makes.
        if (action->getTag() == tag)
            return action;
    }
    return nullptr;
}

std::int64_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    TargetEntry* entry = findEntry(target);
    return entry && entry->actions ? entry->actions->num : 0;
}

void ActionManager::pauseTarget(Node* target)
{
    // A node without an entry is ignored, so a pause made before its first action is not kept.
    if (TargetEntry* entry = findEntry(target))
        entry->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (TargetEntry* entry = findEntry(target))
        entry->paused = false;
}

void ActionManager::update(float dt)
{
    for (TargetEntry* entry = _targets; entry;)
    {
        // _currentTarget marks the entry that removals must not delete during its turn.
        _currentTarget = entry;
        _currentTargetSalvaged = false;

        if (!entry->paused)
        {
            // The count is read again on every pass: steps may add or remove actions.
            for (entry->actionIndex = 0; entry->actionIndex < entry->actions->num;
                 entry->actionIndex++)
            {
                auto* action = static_cast<Action*>(entry->actions->arr[entry->actionIndex]);
                entry->currentAction = action;
                entry->currentActionSalvaged = false;

                // An action that is still listed after its stop (it was added twice, or stopped
                // by hand) has no node to work on: it leaves without another step.
                if (!action->getTarget())
                {
                    entry->currentAction = nullptr;
                    removeActionAtIndex(entry->actionIndex, entry);
                    continue;
                }

                action->step(dt);

                if (entry->currentActionSalvaged)
                {
                    // Removed during its own step: drop the reference that kept it alive.
                    action->release();
                }
                else if (action->isDone())
                {
                    action->stop();
                    // Cleared first so that the removal does not keep it alive.
                    entry->currentAction = nullptr;
                    removeAction(action);
                }
                // Cleared after every step, so removals made between steps do not retain an
                // action.
                entry->currentAction = nullptr;
            }
        }

        // Read only now: the turn may have deleted any other entry.
        TargetEntry* next = static_cast<TargetEntry*>(entry->hh.next);

        // A marked entry is deleted only if it is still empty; an action added to it during the
        // turn keeps it.
        if (_currentTargetSalvaged && entry->actions->num == 0)
            deleteEntry(entry);

        entry = next;
    }
    // Cleared after the walk, so later removals delete their entries at once.
    _currentTarget = nullptr;
}

} // namespace e2d
