#pragma once

/** The owner of the in-game menu: told when the menu's close or title button was pressed. */
class GameMenuDelegate
{
public:
    virtual ~GameMenuDelegate() = default;

    /** The menu was closed with its close button: play goes on. */
    virtual void gameMenuClosed() = 0;
    /** The menu's title button: play ends and the title follows. */
    virtual void backToTitle() = 0;
};
