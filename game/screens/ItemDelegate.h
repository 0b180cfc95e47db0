#pragma once

/** The hearts panel, told by its item screen that the screen is closing. */
class ItemDelegate
{
public:
    virtual ~ItemDelegate() = default;

    virtual void itemLayerClosed() = 0;
};
