#pragma once

/**
 * The loading screen's sheet as every modal screen of the game takes it: made, the screen adds
 * the sheet to the sprite-frame cache; gone, it asks the cache to remove a frame of the sheet's
 * name. No frame has that name, so nothing is removed, but the cache forgets which sheets it
 * read and reads each again on its next request. A member of each screen; main thread only.
 */
class ModalSheet
{
public:
    static const char* const kName; // "loading/main_gameimage_loading.plist"

    ModalSheet();
    ~ModalSheet();
    ModalSheet(const ModalSheet&) = delete;
    ModalSheet& operator=(const ModalSheet&) = delete;
};
