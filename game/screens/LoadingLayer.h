#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screens/ModalLayer.h"
#include "screens/ModalSheet.h"

class LoadingDelegate;

/**
 * The modal screen between the decision to play an act and the game scene. It loads nothing: a
 * gauge fills in three randomly paced climbs within 4.0 to 5.0 s while the mascot walks, and
 * when the gauge is full the delegate is told, which replaces the scene. Its only button, the
 * game-start button, is hidden and disabled, so a tap changes nothing.
 */
class LoadingLayer : public ModalLayer
{
public:
    /** Tags (and z-orders) of the children. */
    enum
    {
        kTagDim = 1,
        kTagMascot = 2,
        kTagMenu = 3,
        kTagStartButton = 4,
        kTagGauge = 5,
        kTagText = 6,
        kTagPacer = 7,
    };
    static constexpr float kMascotInterval = 1.0f / 60.0f;

    /** The pace of one loading, a pure function of ten random draws: the total time T, the six
     *  steps (delay, climb to y1, delay, climb to y2, delay, fill) that add up to T, and the two
     *  intermediate percentages. */
    struct Pacing
    {
        float total = 0.0f;
        std::array<float, 6> durations{};
        float firstTarget = 0.0f;
        float secondTarget = 0.0f;
    };
    static Pacing pacingFor(const std::array<std::uint32_t, 10>& draws);

    /** The delegate may be null (not kept alive by the screen). */
    static LoadingLayer* create(LoadingDelegate* delegate);

    bool init(LoadingDelegate* delegate);
    std::string getDescription() const override;

    /** The hidden button's action: the delegate is told. */
    void startTouched(e2d::Ref* sender);
    /** Every frame: the gauge follows the pacer's y, clamped to 0..100. */
    void updateGauge(float delta);
    /** The pacer's last step: the gauge full, the delegate told (while the menu stands), the
     *  text hidden. */
    void finishLoading();
    /** The pace of this loading, as drawn at creation. */
    const Pacing& getPacing() const { return _pacing; }

protected:
    LoadingLayer() = default;
    ~LoadingLayer() override = default;

private:
    using ModalLayer::init;

    /** Ten draws from the game's random numbers, then the pacer's run. */
    void startPacer();

    ModalSheet _sheet;
    LoadingDelegate* _delegate = nullptr;
    Pacing _pacing;
};
