#pragma once

#include <string>

#include "screens/ModalLayer.h"
#include "screens/ModalSheet.h"
#include "story/SaveLoadParent.h"

class GameMenuDelegate;

/**
 * The modal menu over a running act: save, load, help, settings, back to the title and close,
 * in two columns. Saving and loading open the save screen over it (load only while a save slot
 * holds a game); title and close go to the game scene, which plays their click.
 */
class GameMenuLayer : public ModalLayer, public SaveLoadParent
{
public:
    /** Tags (and z-orders) of the children and of the buttons. */
    enum
    {
        kTagDim = 1,
        kTagMascot = 3,
        kTagFrame = 3,
        kTagMenu = 4,
        kTagSave = 5,
        kTagLoad = 6,
        kTagSetting = 8,
        kTagHelp = 10,
        kTagTitle = 11,
        kTagClose = 12,
        kTagSaveScreen = 20,
        kTagLoadScreen = 21,
        kTagSettingScreen = 23,
        kTagHelpScreen = 24,
    };

    /** The delegate may be null. */
    static GameMenuLayer* create(GameMenuDelegate* delegate);

    bool init(GameMenuDelegate* delegate);
    std::string getDescription() const override;
    void onEnterTransitionDidFinish() override;

    /** Enables the load button. */
    void enableLoadButton();
    /** Whether a save slot (1 to 3) holds a game (act 1 or later). */
    static bool hasSavedGame();

    // SaveLoadParent: the menu's own ad layout again, and a save enables loading.
    int getSaveLoadCloseSceneId() const override;
    void saveCompleted() override;

    void saveTouched(e2d::Ref* sender);
    void loadTouched(e2d::Ref* sender);
    void helpTouched(e2d::Ref* sender);
    void settingTouched(e2d::Ref* sender);
    void titleTouched(e2d::Ref* sender);
    void closeTouched(e2d::Ref* sender);

protected:
    GameMenuLayer() = default;
    ~GameMenuLayer() override = default;

private:
    using ModalLayer::init;

    GameMenuDelegate* _delegate = nullptr;
    /** The loading screen's sheet, read while the layer lives. */
    ModalSheet _sheet;
};
