/*
 * Creates autoreleased cells; a cell whose init fails is deleted and null is returned instead.
 */
#include "ui/controls/TableViewCell.h"

namespace e2d {
namespace extension {

TableViewCell* TableViewCell::create()
{
    auto* cell = new TableViewCell();
    if (!cell->init())
    {
        delete cell;
        return nullptr;
    }
    cell->autorelease();
    return cell;
}

} // namespace extension
} // namespace e2d
