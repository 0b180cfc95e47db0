#pragma once

#include <map>

#include "foundation/base/Ref.h"

namespace e2d {

class Renderer;

/**
 * Hands out and takes back the render-queue ids of group commands. Released ids are handed out
 * again before a new render queue is made; ids and queues are never removed. The renderer owns
 * the only instance.
 */
class GroupCommandManager : public Ref
{
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    /** A free id (the lowest one), or the id of a new render queue when none is free. */
    int getGroupID();
    /** Marks the id free (entering it when absent). */
    void releaseGroupID(int groupID);

private:
    Renderer* _renderer;
    // Ordered, so that the id handed out among several free ones does not depend on hashing.
    std::map<int, bool> _groupMapping;
};

} // namespace e2d
