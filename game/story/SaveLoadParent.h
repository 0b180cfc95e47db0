#pragma once

/**
 * The screen that opens the save and load screen over itself (the in-game menu, the title
 * menu): the screen id to report when the save and load screen closes, and the news of a save.
 */
class SaveLoadParent
{
public:
    virtual ~SaveLoadParent() = default;

    /** The id `NativeBridge::setScene` gets when the save and load screen closes over this
     *  screen: 4 over the in-game menu, 0 over the title menu. */
    virtual int getSaveLoadCloseSceneId() const = 0;
    /** A save into a slot has succeeded (the in-game menu enables its load button). */
    virtual void saveCompleted() {}
};
