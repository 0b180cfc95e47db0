// The launcher's smoke program: it reports the engine it runs on and shows a test card: colour
// bars laid out in design points (drawn with scissored clears, so that no renderer is involved),
// a square where the last touch was, a list that a drag scrolls and a text box to type or paste
// into. The launcher's command-line tests run it.
#include <cstdio>
#include <string>

#include "foundation/base/Version.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "foundation/events/Touch.h"
#include "director/Director.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/controls/TableView.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "platform/linux/GL.h"
#include "director/linux/Launcher.h"
#include "scene/LayerColor.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "text/Label.h"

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

// The list and the box stay clear of the rows the launcher's tests read the bars on (the top
// row, the middle of the upper bars and the edges of the bottom band).
const e2d::Rect kList(40.0f, 385.0f, 240.0f, 150.0f);
const float kRowHeight = 30.0f;
const e2d::Rect kBox(40.0f, 198.0f, 240.0f, 34.0f);

/** Forty numbered stripes, the rows of the card's list. */
class CardRows : public e2d::extension::TableViewDataSource
{
public:
    e2d::Size tableCellSizeForIndex(e2d::extension::TableView*, ssize_t) override
    {
        return e2d::Size(kList.size.width, kRowHeight);
    }
    e2d::extension::TableViewCell* tableCellAtIndex(e2d::extension::TableView* table,
                                                    ssize_t idx) override
    {
        enum
        {
            kStripe = 1,
            kText = 2,
        };
        e2d::extension::TableViewCell* cell = table->dequeueCell();
        if (cell == nullptr)
        {
            cell = e2d::extension::TableViewCell::create();
            cell->addChild(
                e2d::LayerColor::create(e2d::Color4B::WHITE, kList.size.width, kRowHeight), 0,
                kStripe);
            e2d::Label* text = e2d::Label::createWithSystemFont("", "", 16);
            text->setAnchorPoint(e2d::Vec2(0.0f, 0.5f));
            text->setPosition(e2d::Vec2(10.0f, kRowHeight / 2));
            text->setColor(e2d::Color3B::BLACK);
            cell->addChild(text, 1, kText);
        }
        cell->getChildByTag(kStripe)->setColor(idx % 2 == 0 ? e2d::Color3B(235, 235, 235)
                                                            : e2d::Color3B(190, 210, 240));
        const std::string number = std::to_string(idx + 1);
        static_cast<e2d::Label*>(cell->getChildByTag(kText))
            ->setString("第 " + number + " 行 · row " + number);
        return cell;
    }
    ssize_t numberOfCellsInTableView(e2d::extension::TableView*) override { return 40; }
};

void addWidgets(e2d::Scene* scene, CardRows* rows)
{
    auto* list = e2d::extension::TableView::create(rows, kList.size);
    list->setVerticalFillOrder(e2d::extension::TableView::VerticalFillOrder::TOP_DOWN);
    list->reloadData();
    list->setPosition(kList.origin);
    scene->addChild(list);

    e2d::SpriteFrame* white =
        e2d::SpriteFrame::createWithTexture(e2d::Sprite::getWhiteTexture(), e2d::Rect(0, 0, 2, 2));
    auto* box = e2d::extension::EditBox::create(
        kBox.size, e2d::extension::Scale9Sprite::createWithSpriteFrame(white));
    if (box == nullptr)
        return;
    box->setAnchorPoint(e2d::Vec2::ZERO);
    box->setPosition(kBox.origin);
    box->setFont("", 18);
    box->setFontColor(e2d::Color3B::BLACK);
    box->setPlaceHolder("点这里输入 · type here");
    box->setMaxLength(20);
    box->setReturnType(e2d::extension::EditBox::KeyboardReturnType::DONE);
    scene->addChild(box);
}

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
        addWidgets(scene, &_rows);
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

private:
    CardRows _rows;
};

} // namespace

int main(int argc, char** argv)
{
    std::printf("%s\n", e2d::e2dVersion());
    std::fflush(stdout);
    SmokeApplication application;
    return e2d::Launcher::main(argc, argv);
}
