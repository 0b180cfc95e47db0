/*
 * Lists the flat one-colour frames the story screens are drawn from, each with its width, height
 * and colour. The vector is built once, on the first call, as a function-local static, and every
 * caller shares it. Most colours come from `storyColour`, so pixel tests can look for the same
 * values. The "on" states of auto and skip use a green that differs from `kButton`, which their
 * "off" states use, so the two states can be told apart by pixel.
 */
#include "support/game/StoryFrames.h"

namespace e2d_test {

const std::vector<FlatFrame>& storyFrames()
{
    using namespace storyColour;
    // The static is initialised once, even across threads, and lives until the program ends, so
    // the returned reference never dangles. `main_back_common.png` is 320 × 568, the whole design
    // canvas. The three save-slot numbers differ only in colour, which lets each be found alone.
    static const std::vector<FlatFrame> frames = {
        {"main_talk_window.png", 300, 120, kWindow},
        {"main_talk_name.png", 100, 24, kNamePlate},
        {"main_talk_next.png", 20, 14, kNextArrow},
        {"main_btn_log.png", 60, 30, kButton},
        {"main_btn_auto_off.png", 60, 30, kButton},
        {"main_btn_auto_on.png", 60, 30, e2d::Color4B(40, 200, 40, 255)},
        {"main_btn_skip_off.png", 60, 30, kButton},
        {"main_btn_skip_on.png", 60, 30, e2d::Color4B(40, 200, 40, 255)},
        {"main_btn_menu.png", 60, 30, kButton},
        {"main_btn_choices.png", 240, 40, kChoice},
        {"main_frame_log.png", 280, 400, kLogFrame},
        {"main_log_scrollbar.png", 10, 300, kScrollBar},
        {"main_log_scrollbar_slider.png", 10, 30, kSlider},
        {"main_btn_back.png", 80, 30, e2d::Color4B(120, 40, 40, 255)},
        {"main_back_common.png", 320, 568, e2d::Color4B(250, 245, 235, 255)},
        {"main_pagetitle_back.png", 200, 40, e2d::Color4B(180, 140, 100, 255)},
        {"main_savedata_title_save.png", 100, 20, e2d::Color4B(0, 0, 120, 255)},
        {"main_savedata_title_load.png", 100, 20, e2d::Color4B(0, 120, 0, 255)},
        {"main_frame_3.png", 300, 330, e2d::Color4B(210, 200, 190, 255)},
        {"main_savedata_frame.png", 270, 90, kSaveRow},
        {"main_savedata_number_1.png", 20, 20, e2d::Color4B(10, 10, 10, 255)},
        {"main_savedata_number_2.png", 20, 20, e2d::Color4B(20, 20, 20, 255)},
        {"main_savedata_number_3.png", 20, 20, e2d::Color4B(30, 30, 30, 255)},
        {"main_savedata_icon_nodata.png", 40, 40, e2d::Color4B(128, 128, 128, 255)},
        {"main_savedata_icon_allevent.png", 40, 40, e2d::Color4B(255, 255, 0, 255)},
        {"main_savedata_icon_anubis.png", 40, 40, e2d::Color4B(0, 0, 255, 255)},
        {"main_savedata_icon_horus.png", 40, 40, e2d::Color4B(255, 0, 0, 255)},
        {"main_savedata_icon_medjed.png", 40, 40, e2d::Color4B(0, 255, 0, 255)},
        {"main_frame_4.png", 236, 172, e2d::Color4B(200, 200, 255, 255)},
        {"main_btn_yes.png", 100, 40, e2d::Color4B(0, 255, 0, 255)},
        {"main_btn_no.png", 100, 40, e2d::Color4B(255, 0, 0, 255)},
        {"main_btn_close.png", 100, 40, e2d::Color4B(0, 0, 255, 255)},
    };
    // Callers get a reference, not a copy.
    return frames;
}

} // namespace e2d_test
