#pragma once

#include <sys/types.h>

#include "foundation/base/E2DArray.h"
#include "scene/Node.h"

namespace e2d {
namespace extension {

/** One row of a table view: a plain node with the index of the row it shows, or
 *  E2D_INVALID_INDEX while it waits in the table's free list. */
class TableViewCell : public Node
{
public:
    /** Initialised and autoreleased. */
    static TableViewCell* create();

    TableViewCell() = default;

    void reset() { _idx = E2D_INVALID_INDEX; }
    ssize_t getIndex() const { return _idx; }
    void setIndex(ssize_t index) { _idx = index; }

private:
    ssize_t _idx = E2D_INVALID_INDEX;
};

} // namespace extension
} // namespace e2d
