#pragma once

/** The owner of a hearts panel (the game layer, the title menu, the chapter end), told when the
 *  panel's item screen has closed so that it can report its own screen id again. */
class EnergyDelegate
{
public:
    virtual ~EnergyDelegate() = default;

    virtual void energyItemClosed() = 0;
};
