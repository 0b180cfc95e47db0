/*
 * Shows a timed progress gauge with no loading behind it, then hands control to its delegate. init
 * builds the children and then calls startPacer. startPacer turns ten GameRandom draws into a
 * Pacing and runs delays and moves on an empty pacer layer whose y stands for the percentage.
 * updateGauge copies that y onto the gauge every frame. The sequence's last step, finishLoading,
 * fills the gauge and tells the delegate. Children are found again only by their tags, so the
 * pacer must be added before startPacer runs.
 */
#include "screens/LoadingLayer.h"

#include <algorithm>
#include <new>

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "director/Director.h"
#include "scene/LayerColor.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "screens/CommonHelper.h"
#include "screens/LoadingDelegate.h"
#include "screens/MedjedSprite.h"
#include "screens/MeterSprite.h"
#include "screens/VisibleRect.h"
#include "story/GameRandom.h"
#include "story/ScopedRetain.h"

namespace {

constexpr int kDimOpacity = 240;
/** The gauge stands at this fraction of the window's height. */
constexpr float kGaugeHeight = 0.3f;
/** The last climb ends at x 0.7: only y carries the percentage. */
constexpr float kFinalX = 0.7f;

} // namespace

LoadingLayer::Pacing LoadingLayer::pacingFor(const std::array<std::uint32_t, 10>& r)
{
    Pacing pacing;
    // r[0] % 11 lies in 0..10, so the total runs from 4.0 to 5.0 s.
    pacing.total = static_cast<float>(r[0] % 11 + 40) * 0.1f;
    // a, c, d and e lie in 5..20, and b and f lie in 20..40. The sum therefore lies in 60..160 and
    // is never zero.
    const std::uint32_t a = (r[1] & 15) + 5;
    const std::uint32_t b = r[2] % 21 + 20;
    const std::uint32_t c = (r[3] & 15) + 5;
    const std::uint32_t d = (r[4] & 15) + 5;
    const std::uint32_t e = (r[5] & 15) + 5;
    const std::uint32_t f = r[6] % 21 + 20;
    const float sum = static_cast<float>(a + b + c + d + e + f);
    const std::uint32_t g = r[7] % 21;
    const std::uint32_t h = r[8] % 21;
    const std::uint32_t k = r[9] % 11;
    // The divisor exceeds g + h + 80 by at least 20, so both targets stay below 100. The first
    // target, g + 40, always stays below the second. Their ranges are about 30.8..50 and
    // 72.7..85.7.
    const float divisor = static_cast<float>(g + h + 80 + k + 20);
    // With all ten draws 0: the total is 4.0 s, the sum is 60 and the divisor is 100. The targets
    // are then 40 and 80, and the six durations are 0.33, 0.33, 0.33, 1.33, 1.33 and 0.33 s.
    pacing.firstTarget = static_cast<float>(g + 40) * 100.0f / divisor;
    pacing.secondTarget = static_cast<float>(g + h + 80) * 100.0f / divisor;
    // Delay, climb, delay, climb, delay, fill.
    const std::uint32_t parts[6] = {d, a, e, b, f, c};
    // Each duration is its part's share of sum times total, so the six always add up to total.
    for (int i = 0; i < 6; ++i)
        pacing.durations[i] = pacing.total * static_cast<float>(parts[i]) / sum;
    return pacing;
}

LoadingLayer* LoadingLayer::create(LoadingDelegate* delegate)
{
    auto* layer = new (std::nothrow) LoadingLayer();
    if (layer && layer->init(delegate))
    {
        layer->autorelease();
        return layer;
    }
    // Deleting null is a no-op; otherwise this frees a layer whose init failed.
    delete layer;
    return nullptr;
}

bool LoadingLayer::init(LoadingDelegate* delegate)
{
    if (!ModalLayer::init())
        return false;
    _delegate = delegate;
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    const e2d::Vec2 centre = VisibleRect::center();
    const float gaugeY = kGaugeHeight * window.height;

    if (e2d::LayerColor* dim = e2d::LayerColor::create(e2d::Color4B(0, 0, 0, kDimOpacity)))
        addChild(dim, kTagDim, kTagDim);

    if (MedjedSprite* mascot = MedjedSprite::create("main_medjed.png", MedjedSprite::kModeToAndFro))
    {
        const e2d::Size size = mascot->getContentSize();
        mascot->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        // The mascot's centre stands one of its widths in from the right edge and 0.7 of its
        // height below the top.
        mascot->setPosition(window.width - size.width, window.height - 0.7f * size.height);
        mascot->schedule(E2D_SCHEDULE_SELECTOR(MedjedSprite::update), kMascotInterval);
        addChild(mascot, kTagMascot, kTagMascot);
    }

    // The menu stands even without its button: it is what lets the delegate be told.
    float buttonHeight = 0.0f;
    if (e2d::Menu* menu = e2d::Menu::create(nullptr))
    {
        float x = window.width;
        if (e2d::MenuItemSprite* start = CommonHelper::createGreyPressButton(
                "loading_btn_gamestart.png", [this](e2d::Ref* sender) { startTouched(sender); }))
        {
            start->setEnabled(false);
            const e2d::Size size = start->getContentSize();
            buttonHeight = size.height;
            x -= 0.55f * size.width;
            menu->addChild(start, 0, kTagStartButton);
        }
        // Without the button, buttonHeight stays 0 and the menu stands at the gauge's height at
        // the window's right edge.
        menu->setPosition(x, gaugeY - 1.3f * buttonHeight);
        menu->setVisible(false);
        addChild(menu, kTagMenu, kTagMenu);
    }

    if (MeterSprite* gauge = MeterSprite::create("loading_gage_empty.png", "loading_gage_full.png"))
    {
        gauge->setPercentage(0.0f);
        gauge->setPosition(centre.x, gaugeY);
        addChild(gauge, kTagGauge, kTagGauge);
    }

    if (e2d::Sprite* text = CommonHelper::createSpriteByName("loading_text.png"))
    {
        // Like the menu, the text drops by buttonHeight below the gauge, so with no button it sits
        // at the gauge's height.
        text->setPosition(window.width - 0.75f * text->getContentSize().width,
                          gaugeY - buttonHeight);
        addChild(text, kTagText, kTagText);
    }

    // The pacer is an empty layer that is never drawn. Only its position matters: it starts at the
    // origin, so the gauge starts at 0.
    if (e2d::Layer* pacer = e2d::Layer::create())
    {
        pacer->setPosition(e2d::Vec2::ZERO);
        addChild(pacer, kTagPacer, kTagPacer);
    }

    // The gauge updates on every frame. startPacer comes last because it looks up the pacer by
    // tag.
    schedule(E2D_SCHEDULE_SELECTOR(LoadingLayer::updateGauge));
    startPacer();
    return true;
}

std::string LoadingLayer::getDescription() const
{
    return e2d::StringUtils::format("<LoadingLayer | Tag = %d>", getTag());
}

void LoadingLayer::startPacer()
{
    std::array<std::uint32_t, 10> draws;
    for (std::uint32_t& draw : draws)
        draw = GameRandom::next();
    _pacing = pacingFor(draws);
    e2d::Node* pacer = getChildByTag(kTagPacer);
    if (!pacer)
    {
        e2d::log("LoadingLayer: no pacer can be made; the gauge stays");
        return;
    }
    const std::array<float, 6>& t = _pacing.durations;
    // The pacer's y goes 0, firstTarget, secondTarget, then 100. The sequence's length equals
    // _pacing.total, and the final callback runs after the fill.
    pacer->runAction(e2d::Sequence::create(
        e2d::DelayTime::create(t[0]),
        e2d::MoveTo::create(t[1], e2d::Vec2(0.0f, _pacing.firstTarget)),
        e2d::DelayTime::create(t[2]),
        e2d::MoveTo::create(t[3], e2d::Vec2(0.0f, _pacing.secondTarget)),
        e2d::DelayTime::create(t[4]), e2d::MoveTo::create(t[5], e2d::Vec2(kFinalX, 100.0f)),
        e2d::CallFunc::create([this]() { finishLoading(); }), nullptr));
}

void LoadingLayer::startTouched(e2d::Ref*)
{
    if (_delegate)
        _delegate->loadingCompleted();
}

void LoadingLayer::updateGauge(float)
{
    e2d::Node* pacer = getChildByTag(kTagPacer);
    // The dynamic_cast ignores any child at the gauge's tag that is not a MeterSprite. A pacer at
    // y 40.0 shows 40%.
    auto* gauge = dynamic_cast<MeterSprite*>(getChildByTag(kTagGauge));
    if (pacer && gauge)
        gauge->setPercentage(std::min(std::max(pacer->getPositionY(), 0.0f), 100.0f));
}

void LoadingLayer::finishLoading()
{
    // Per-frame copying stops first, then the gauge is set to 100 directly.
    unschedule(E2D_SCHEDULE_SELECTOR(LoadingLayer::updateGauge));
    if (auto* gauge = dynamic_cast<MeterSprite*>(getChildByTag(kTagGauge)))
        gauge->setPercentage(100.0f);
    // The delegate replaces the scene; the screen stays until the scene goes.
    ScopedRetain keep(this);
    // The delegate is told only while a Menu stands at kTagMenu.
    if (dynamic_cast<e2d::Menu*>(getChildByTag(kTagMenu)) && _delegate)
        _delegate->loadingCompleted();
    // The text is hidden after the delegate call; the retain above keeps this layer alive for the
    // lookup.
    if (e2d::Node* text = getChildByTag(kTagText))
        text->setVisible(false);
}
