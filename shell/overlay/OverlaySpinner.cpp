/*
 * Shows one bar on a hub node centred in a square; turning the hub turns the bar around the
 * square's centre. The angle is chosen from the clock in 30-degree steps each time the view is
 * stepped.
 */
#include "overlay/OverlaySpinner.h"

#include <cmath>

#include "overlay/OverlayStyle.h"
#include "scene/LayerColor.h"

using namespace OverlayStyle;

OverlaySpinner* OverlaySpinner::create()
{
    OverlaySpinner* spinner = new OverlaySpinner();
    if (!spinner->init())
    {
        delete spinner;
        return nullptr;
    }
    spinner->autorelease();
    return spinner;
}

bool OverlaySpinner::init()
{
    if (!initWithFrame(e2d::Rect(0, 0, kSpinnerSide, kSpinnerSide)))
        return false;
    setBackgroundColor(kSpinnerBack);
    _hub = e2d::Node::create();
    _hub->setPosition(kSpinnerSide * 0.5f, kSpinnerSide * 0.5f);
    addChild(_hub);
    e2d::LayerColor* bar = e2d::LayerColor::create(e2d::Color4B(255, 255, 255, 255), 4.0f, 14.0f);
    if (bar == nullptr)
        return false;
    // The 4-point-wide bar is shifted half its width to the left, so it stands on the hub's centre
    // line and reaches upwards from just above the pivot.
    bar->setPosition(-2.0f, 2.0f);
    _hub->addChild(bar);
    return true;
}

void OverlaySpinner::centreIn(const e2d::Rect& box)
{
    setFrame(e2d::Rect(std::round(box.origin.x + (box.size.width - kSpinnerSide) * 0.5f),
                       std::round(box.origin.y + (box.size.height - kSpinnerSide) * 0.5f),
                       kSpinnerSide, kSpinnerSide));
}

float OverlaySpinner::getAngle() const
{
    return _hub->getRotation();
}

void OverlaySpinner::onEnter()
{
    OverlayView::onEnter();
    startStepping();
}

bool OverlaySpinner::step(std::int64_t now)
{
    const bool animating = OverlayView::step(now);
    // Twelve positions a second, as the platform's indicator turns.
    const std::int64_t position = (now / (1000000 / 12)) % 12;
    _hub->setRotation(static_cast<float>(position) * 30.0f);
    // Keeps stepping while the spinner runs in the scene, even when no frame animation is left.
    return isRunning() || animating;
}
