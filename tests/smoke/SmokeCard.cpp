// The launcher's smoke program: it reports the engine it runs on and shows a test card: colour
// bars laid out in design points (drawn with scissored clears, so that no renderer is involved)
// and a square where the last touch was. The launcher's command-line tests run it.
#include <cstdio>

#include "core/base/Version.h"
#include "core/events/EventDispatcher.h"
#include "core/events/EventListenerTouchOneByOne.h"
#include "core/events/Touch.h"
#include "core/frame/Director.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "platform/linux/GL.h"
#include "platform/linux/Launcher.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

struct Colour
{
    GLubyte r, g, b;
};

// Left to right across the 320-point design width, 40 points each; the band along the bottom
// quarter repeats them right to left, so a picture shows which way is up.
const Colour kBars[] = {
    {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
    {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {128, 128, 128},
};
const float kBarWidth = 40.0f;
const int kBarCount = sizeof kBars / sizeof kBars[0];
const float kSquareSide = 20.0f;
const Colour kSquare = {255, 128, 0};

void clearRect(e2d::GLView* view, float x, float y, float w, float h, const Colour& colour)
{
    view->setScissorInPoints(x, y, w, h);
    glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

class TestCard : public e2d::Node
{
public:
    static TestCard* create()
    {
        TestCard* card = new TestCard();
        card->autorelease();
        return card;
    }

    void draw(e2d::Renderer*, const e2d::Mat4&, uint32_t) override
    {
        e2d::Director* director = e2d::Director::getInstance();
        e2d::GLView* view = director->getOpenGLView();
        if (!view)
            return;
        const float height = director->getWinSize().height;
        glEnable(GL_SCISSOR_TEST);
        const float band = height / 4;
        for (int i = 0; i < kBarCount; ++i)
        {
            clearRect(view, i * kBarWidth, band, kBarWidth, height - band, kBars[i]);
            clearRect(view, i * kBarWidth, 0.0f, kBarWidth, band, kBars[kBarCount - 1 - i]);
        }
        if (_touched)
            clearRect(view, _touch.x - kSquareSide / 2, _touch.y - kSquareSide / 2, kSquareSide,
                      kSquareSide, kSquare);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    void onEnter() override
    {
        Node::onEnter();
        auto* listener = e2d::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](e2d::Touch* touch, e2d::Event*) {
            _touch = touch->getLocation();
            _touched = true;
            return true;
        };
        listener->onTouchMoved = [this](e2d::Touch* touch, e2d::Event*) {
            _touch = touch->getLocation();
        };
        e2d::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            listener, this);
    }

private:
    e2d::Vec2 _touch;
    bool _touched = false;
};

class SmokeApplication : public e2d::Application
{
public:
    bool applicationDidFinishLaunching() override
    {
        e2d::Director* director = e2d::Director::getInstance();
        e2d::GLView* view = director->getOpenGLView();
        if (!view)
            return false;
        director->setAnimationInterval(1.0 / 60);
        director->setContentScaleFactor(2.0f);
        view->setDesignResolutionSize(320, 568, e2d::ResolutionPolicy::FIXED_HEIGHT);
        e2d::Scene* scene = e2d::Scene::create();
        scene->addChild(TestCard::create());
        director->runWithScene(scene);
        return true;
    }

    void applicationDidEnterBackground() override
    {
        e2d::Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override
    {
        e2d::Director::getInstance()->startAnimation();
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::printf("%s\n", e2d::e2dVersion());
    std::fflush(stdout);
    SmokeApplication application;
    return e2d::Launcher::main(argc, argv);
}
