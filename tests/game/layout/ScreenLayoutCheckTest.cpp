// The layout check on small screens of flat pictures: each rule fires where a player would see
// the fault, stays quiet where the screen reads, and names what a bad manifest row did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PackLayout.h"
#include "PictureProbe.h"
#include "foundation/math/Color.h"
#include "ui/controls/ScrollView.h"
#include "scene/LayerColor.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "screens/ModalLayer.h"
#include "support/SheetWriter.h"
#include "support/TestFonts.h"
#include "support/game/ScreenFixture.h"
#include "support/game/ScreenLayout.h"
#include "text/Label.h"

namespace {

using namespace e2d_test;

const char* const kSheet = "layout_test.plist";

content::FrameSpec row(const std::string& name, int width, int height, const std::string& kind,
                       const std::string& caption = std::string())
{
    content::FrameSpec f;
    f.sheet = kSheet;
    f.name = name;
    f.width = width;
    f.height = height;
    f.kind = kind;
    f.caption = caption;
    return f;
}

/** The frames of the test sheet, as a manifest would give them. */
const std::vector<content::FrameSpec>& rows()
{
    static const std::vector<content::FrameSpec> frames = {
        row("lt_panel", 200, 100, "panel"),
        row("lt_word", 60, 20, "title", "字"),
        row("lt_button", 80, 30, "button", "按"),
        row("lt_clear", 200, 100, "panel"),
        row("lt_back", 320, 568, "back", "背景"),
        row("lt_ok", 80, 30, "button", "好"),
        row("lt_faint", 60, 20, "title", "淡"),
        row("lt_blank", 60, 20, "title", "空"),
        row("lt_speckled", 60, 20, "title", "斑"),
    };
    return frames;
}

/** A picture of one colour. */
SheetPicture flat(const std::string& name, int width, int height, const e2d::Color4B& colour)
{
    SheetPicture p;
    p.name = name;
    p.width = width;
    p.height = height;
    for (int i = 0; i < width * height; ++i)
        p.rgba.insert(p.rgba.end(), {colour.r, colour.g, colour.b, colour.a});
    return p;
}

/** A picture of words: its face, and in its middle one glyph of ink (a box with a bar across,
 *  strokes two pixels wide) from a quarter to three quarters of its height. */
SheetPicture withWords(const std::string& name, int width, int height, const e2d::Color4B& face,
                       const e2d::Color4B& ink)
{
    SheetPicture p = flat(name, width, height, face);
    const int x0 = width * 2 / 5, x1 = width * 3 / 5, y0 = height / 4, y1 = height * 3 / 4;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            const bool stroke = x < x0 + 2 || x >= x1 - 2 || y < y0 + 2 || y >= y1 - 2 ||
                                std::abs(y - (y0 + y1) / 2) < 1;
            if (stroke)
                std::copy_n(&ink.r, 4, &p.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]);
        }
    }
    return p;
}

/** The middle of a 320 × 568 background's caption, on the window, when the picture's lower left
 *  corner stands at the origin (a pixel a point). */
e2d::Vec2 captionMiddle()
{
    const content::PixelRect band = content::labelBandOf(320, 568);
    return e2d::Vec2(band.x + band.width * 0.5f, 568.0f - (band.y + band.height * 0.5f));
}

/** The pictures that are files of their own: a background with its caption. */
std::vector<content::PictureSpec> pictureRows()
{
    content::PictureSpec scene;
    scene.file = "lt_scene.png";
    scene.kind = "background";
    scene.width = 320;
    scene.height = 568;
    scene.label = "背景";
    return {scene};
}

class ScreenLayoutCheckTest : public ScreenFixture
{
public:
    // Public: the cases of a table build their screens through them.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pack.copyFonts());
        // The pictures of words show their words in dark ink (the red button's in white); the
        // faint one in a grey on paper (1.5:1, every stroke under 48 apart from its face), the
        // speckled one too but for two black pixels (a stray dot), the blank one none at all.
        const e2d::Color4B ink(20, 20, 20, 255);
        const e2d::Color4B paper(240, 240, 240, 255);
        const e2d::Color4B faint(195, 195, 195, 255);
        SheetPicture speckled = withWords("lt_speckled.png", 60, 20, paper, faint);
        for (const int x : {24, 25})
            std::copy_n(&e2d::Color4B::BLACK.r, 4, &speckled.rgba[(size_t(5) * 60 + size_t(x)) * 4]);
        pack.writeSheet(kSheet, std::vector<SheetPicture>{
                                    flat("lt_panel.png", 200, 100, e2d::Color4B(40, 40, 160, 255)),
                                    withWords("lt_word.png", 60, 20, e2d::Color4B(250, 240, 220, 255), ink),
                                    withWords("lt_button.png", 80, 30, e2d::Color4B(40, 160, 40, 255), ink),
                                    flat("lt_clear.png", 200, 100, e2d::Color4B(0, 0, 0, 0)),
                                    flat("lt_back.png", 320, 568, e2d::Color4B(90, 90, 90, 255)),
                                    withWords("lt_ok.png", 80, 30, e2d::Color4B(160, 40, 40, 255),
                                              e2d::Color4B::WHITE),
                                    withWords("lt_faint.png", 60, 20, paper, faint),
                                    flat("lt_blank.png", 60, 20, e2d::Color4B(250, 240, 220, 255)), speckled});
        e2d::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
        ASSERT_TRUE(e2d::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(kSheet));
        pack.writePicture("images/lt_scene.png", {"lt_scene.png", 320, 568, e2d::Color4B(90, 90, 120, 255)});
        pictures.reset(new PackPictures(pack.root(), rows(), pictureRows(),
                                        pack.root() + "/" + content::layout::font("M+1P+IPAG.ttf")));
    }

    e2d::Sprite* sprite(const std::string& frame, float x, float y, e2d::Node* parent = nullptr)
    {
        e2d::Sprite* s = e2d::Sprite::createWithSpriteFrameName(frame + ".png");
        s->setAnchorPoint(e2d::Vec2(0, 0));
        s->setPosition(x, y);
        (parent ? parent : scene)->addChild(s);
        return s;
    }

    e2d::Label* label(const std::string& text, float x, float y, e2d::Node* parent = nullptr,
                      float size = 16)
    {
        e2d::Label* l = e2d::Label::createWithTTF(text, "M+1P+IPAG.ttf", size);
        l->setAnchorPoint(e2d::Vec2(0, 0));
        l->setPosition(x, y);
        (parent ? parent : scene)->addChild(l);
        return l;
    }

    e2d::MenuItemSprite* button(e2d::Menu* menu, float x, float y, const std::string& frame = "lt_button")
    {
        auto* item = e2d::MenuItemSprite::create(e2d::Sprite::createWithSpriteFrameName(frame + ".png"),
                                                 e2d::Sprite::createWithSpriteFrameName(frame + ".png"), nullptr);
        item->setAnchorPoint(e2d::Vec2(0, 0));
        item->setPosition(x, y);
        menu->addChild(item);
        return item;
    }

    /** The running scene, where the cases put their nodes. */
    e2d::Scene* screen() { return scene; }

    e2d::Menu* menu(e2d::Node* parent = nullptr)
    {
        e2d::Menu* m = e2d::Menu::create(nullptr);
        m->setPosition(0, 0);
        (parent ? parent : scene)->addChild(m);
        return m;
    }

    std::vector<LayoutFault> check(const ScreenExpectation* expected = nullptr)
    {
        step();
        ScreenLayoutCheck layout(*pictures);
        return layout.check("test screen", expected);
    }

    /** A screen of its own: a dim over the window, a panel, a title of words and two buttons. */
    struct SmallScreen
    {
        ModalLayer* layer = nullptr;
        e2d::LayerColor* dim = nullptr;
        e2d::Sprite* title = nullptr;
        e2d::MenuItemSprite* press = nullptr;
        e2d::MenuItemSprite* ok = nullptr;

        /** What it is for: its title and both buttons. */
        ScreenExpectation expected() const
        {
            ScreenExpectation e;
            e.screen = layer;
            e.screenName = "the small screen";
            e.texts = {"字"};
            e.buttons = {"lt_button.png", "lt_ok.png"};
            return e;
        }
    };

    SmallScreen smallScreen(e2d::Node* parent = nullptr, GLubyte dimAlpha = 200)
    {
        SmallScreen s;
        s.layer = new ModalLayer();
        s.layer->init();
        s.layer->autorelease();
        (parent ? parent : scene)->addChild(s.layer, 10);
        s.dim = e2d::LayerColor::create(e2d::Color4B(0, 0, 0, dimAlpha));
        s.layer->addChild(s.dim, 1);
        sprite("lt_panel", 60, 200, s.layer)->setLocalZOrder(2);
        s.title = sprite("lt_word", 130, 265, s.layer);
        s.title->setLocalZOrder(3);
        e2d::Menu* m = e2d::Menu::create(nullptr);
        m->setPosition(0, 0);
        s.layer->addChild(m, 5);
        s.press = button(m, 70, 210);
        s.ok = button(m, 170, 210, "lt_ok");
        return s;
    }

    static std::vector<std::string> rulesOf(const std::vector<LayoutFault>& faults)
    {
        std::vector<std::string> rules;
        for (const LayoutFault& f : faults)
            rules.push_back(f.rule);
        return rules;
    }

    std::unique_ptr<PackPictures> pictures;
};

using Rules = std::vector<std::string>;

TEST_F(ScreenLayoutCheckTest, EachRuleFiresOnItsFaultAndOnlyThere)
{
    struct Case
    {
        const char* name;
        std::function<void(ScreenLayoutCheckTest&)> build;
        Rules rules;
    };
    const std::vector<Case> cases = {
        {"words inside the window", [](ScreenLayoutCheckTest& t) { t.sprite("lt_word", 10, 10); }, {}},
        {"words half off the right edge", [](ScreenLayoutCheckTest& t) { t.sprite("lt_word", 290, 10); },
         {"off the window"}},
        {"a text below the window", [](ScreenLayoutCheckTest& t) { t.label("在下面", 10, -12); },
         {"off the window"}},
        {"a panel drawn over words", [](ScreenLayoutCheckTest& t) {
             t.sprite("lt_word", 50, 50);
             t.sprite("lt_panel", 20, 20);
         },
         {"covered"}},
        {"a panel under words, their plate", [](ScreenLayoutCheckTest& t) {
             t.sprite("lt_panel", 20, 20);
             t.sprite("lt_word", 50, 50);
             t.label("文字", 60, 90);
         },
         {}},
        {"a transparent picture over a text covers nothing", [](ScreenLayoutCheckTest& t) {
             t.label("文字", 60, 90);
             t.sprite("lt_clear", 20, 20);
         },
         {}},
        {"two texts on each other", [](ScreenLayoutCheckTest& t) {
             t.label("文字", 60, 90);
             t.label("文字", 70, 95);
         },
         {"labels overlap"}},
        {"two texts side by side", [](ScreenLayoutCheckTest& t) {
             t.label("文字", 60, 90);
             t.label("文字", 120, 90);
         },
         {}},
        {"a faded text is not read", [](ScreenLayoutCheckTest& t) {
             t.label("文字", 60, 90)->setOpacity(0);
             t.label("文字", 70, 95);
         },
         {}},
        {"two buttons on each other", [](ScreenLayoutCheckTest& t) {
             e2d::Menu* m = t.menu();
             t.button(m, 100, 100);
             t.button(m, 150, 110);
         },
         // Their words overlap too.
         {"labels overlap", "buttons overlap"}},
        {"two buttons that touch, a backdrop and an invisible one", [](ScreenLayoutCheckTest& t) {
             e2d::Menu* m = t.menu();
             e2d::MenuItemSprite* backdrop = t.button(m, 0, 0, "lt_panel");
             backdrop->setScale(1.6f, 5.7f);
             t.button(m, 100, 200);
             t.button(m, 180, 200);
             // A tap catcher over them that draws nothing.
             e2d::MenuItemSprite* invisible = t.button(m, 120, 190);
             invisible->setOpacity(0);
         },
         {}},
        {"a picture drawn over a button without words", [](ScreenLayoutCheckTest& t) {
             t.button(t.menu(), 20, 300, "lt_panel");
             t.sprite("lt_panel", 100, 320);
         },
         {"covered"}},
        {"a picture over a background's caption", [](ScreenLayoutCheckTest& t) {
             t.screen()->addChild(e2d::Sprite::create("lt_scene.png"));
             t.screen()->getChildren().back()->setAnchorPoint(e2d::Vec2(0, 0));
             t.sprite("lt_panel", captionMiddle().x - 100, captionMiddle().y - 50);
         },
         {"covered"}},
        {"a picture over a sheet background's caption", [](ScreenLayoutCheckTest& t) {
             t.sprite("lt_back", 0, 0);
             t.sprite("lt_panel", captionMiddle().x - 100, captionMiddle().y - 50);
         },
         {"covered"}},
        {"a background's caption wholly off the window is not seen, cut it is", [](ScreenLayoutCheckTest& t) {
             t.sprite("lt_back", 340, 0);
             t.sprite("lt_back", -captionMiddle().x, 0);
         },
         {"off the window"}},
        {"a background's caption clear of pictures", [](ScreenLayoutCheckTest& t) {
             t.screen()->addChild(e2d::Sprite::create("lt_scene.png"));
             t.screen()->getChildren().back()->setAnchorPoint(e2d::Vec2(0, 0));
             t.sprite("lt_panel", 60, 20);
         },
         {}},
        {"a button without words half off the window", [](ScreenLayoutCheckTest& t) {
             t.button(t.menu(), 250, 300, "lt_panel");
         },
         {"off the window"}},
        {"a button of words off the window is told of once, as a label", [](ScreenLayoutCheckTest& t) {
             t.button(t.menu(), -40, 300);
         },
         {"off the window"}},
        {"the screen under a modal layer is not its own", [](ScreenLayoutCheckTest& t) {
             t.sprite("lt_word", 290, 10);
             auto* top = new ModalLayer();
             top->init();
             top->autorelease();
             t.screen()->addChild(top);
             t.sprite("lt_panel", 20, 20, top);
             t.label("文字", 60, 90, top);
         },
         {}},
        {"a dim layer over the window hides what lies under it", [](ScreenLayoutCheckTest& t) {
             t.sprite("lt_word", 290, 10);
             t.screen()->addChild(e2d::LayerColor::create(e2d::Color4B(0, 0, 0, 200)));
             t.label("文字", 60, 90);
         },
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        c.build(*this);
        const std::vector<LayoutFault> faults = check();
        EXPECT_EQ(rulesOf(faults), c.rules) << ScreenLayoutCheck::describe(faults);
    }
}

/** Every fault's message holds the words. */
void expectNamed(const std::vector<LayoutFault>& faults, const std::vector<std::string>& words)
{
    for (const LayoutFault& f : faults)
    {
        for (const std::string& word : words)
            EXPECT_NE(f.message.find(word), std::string::npos) << "\"" << word << "\" in: " << f.message;
    }
}

TEST_F(ScreenLayoutCheckTest, AScreenIsHeldToWhatItIsFor)
{
    struct Case
    {
        const char* name;
        std::function<void(ScreenLayoutCheckTest&, SmallScreen&, ScreenExpectation&)> breakIt;
        Rules rules;
        /** Words every fault names (the screen or the node at fault). */
        std::vector<std::string> named;
    };
    const std::vector<Case> cases = {
        {"the screen as built", [](ScreenLayoutCheckTest&, SmallScreen&, ScreenExpectation&) {}, {}, {}},
        {"a hidden button",
         [](ScreenLayoutCheckTest&, SmallScreen& s, ScreenExpectation&) { s.ok->setVisible(false); },
         {"not shown"},
         {"expected button lt_ok.png", "Layer (the small screen)"}},
        {"a button faded out",
         [](ScreenLayoutCheckTest&, SmallScreen& s, ScreenExpectation&) { s.ok->setOpacity(0); },
         {"not shown"},
         {"expected button lt_ok.png"}},
        {"its title faded out",
         [](ScreenLayoutCheckTest&, SmallScreen& s, ScreenExpectation&) { s.title->setOpacity(0); },
         {"not shown"},
         {"expected text \"字\"", "lt_word.png"}},
        {"its dim raised over its title and buttons",
         [](ScreenLayoutCheckTest&, SmallScreen& s, ScreenExpectation&) { s.dim->setLocalZOrder(10); },
         {"covered", "covered", "covered"},
         {"is covered by colour layer"}},
        {"a button as large as the window under the raised dim: no backdrop is exempt",
         [](ScreenLayoutCheckTest&, SmallScreen& s, ScreenExpectation& e) {
             s.press->setScale(4.0f, 568.0f / 30.0f);
             s.press->setPosition(0, 0);
             s.ok->setVisible(false);
             s.dim->setLocalZOrder(10);
             e.texts.clear();
             e.buttons = {"lt_button.png"};
         },
         {"covered"},
         {"expected button lt_button.png", "colour layer"}},
        {"a button moved off the window",
         [](ScreenLayoutCheckTest&, SmallScreen& s, ScreenExpectation&) { s.ok->setPosition(-200, 210); },
         // The button's words are a label off the window too.
         {"off the window", "off the window"},
         {"lt_ok.png"}},
        {"a screen that did not open",
         [](ScreenLayoutCheckTest&, SmallScreen& s, ScreenExpectation& e) {
             s.layer->removeFromParent();
             e.screen = nullptr;
         },
         {"not on top"},
         {"the small screen did not open"}},
        {"a screen that is hidden",
         [](ScreenLayoutCheckTest&, SmallScreen& s, ScreenExpectation&) { s.layer->setVisible(false); },
         {"not on top"},
         {"Layer (the small screen) is not drawn"}},
        {"another screen opened over it",
         [](ScreenLayoutCheckTest& t, SmallScreen&, ScreenExpectation&) {
             auto* other = new ModalLayer();
             other->init();
             other->autorelease();
             t.screen()->addChild(other, 20, 7);
         },
         {"not on top"},
         {"Layer (7) is drawn over it"}},
        {"a text it does not show",
         [](ScreenLayoutCheckTest&, SmallScreen&, ScreenExpectation& e) { e.texts = {"标题"}; },
         {"not shown"},
         {"expected text \"标题\" is not drawn on Layer (the small screen)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        SmallScreen small = smallScreen();
        ScreenExpectation expected = small.expected();
        c.breakIt(*this, small, expected);
        const std::vector<LayoutFault> faults = check(&expected);
        EXPECT_EQ(rulesOf(faults), c.rules) << ScreenLayoutCheck::describe(faults);
        expectNamed(faults, c.named);
    }
}

TEST_F(ScreenLayoutCheckTest, WhatAScreenIsForIsLargeEnoughStandsOutAndFillsItsFrame)
{
    // The small screen with a label on its panel and a frame that holds a picture: a text, a
    // button and a framed picture to break.
    struct Parts
    {
        SmallScreen small;
        e2d::Label* words = nullptr;
        e2d::Node* frame = nullptr;
        e2d::Sprite* framed = nullptr;
    };
    struct Case
    {
        const char* name;
        std::function<void(ScreenLayoutCheckTest&, Parts&)> breakIt;
        Rules rules;
        /** Words every fault names (the node at fault). */
        std::vector<std::string> named;
    };
    const e2d::Color3B panelBlue(40, 40, 160);
    const std::vector<Case> cases = {
        {"the screen as built", [](ScreenLayoutCheckTest&, Parts&) {}, {}, {}},
        {"its text scaled to a speck",
         [](ScreenLayoutCheckTest&, Parts& p) { p.words->setScale(0.08f); },
         {"too small"},
         {"expected text \"说明\"", "glyphs"}},
        {"its panel scaled with the text on it: the parents' scale counts",
         [](ScreenLayoutCheckTest&, Parts& p) { p.words->getParent()->setScale(0.3f); },
         {"too small"},
         {"expected text \"说明\""}},
        {"a button scaled to a speck",
         [](ScreenLayoutCheckTest&, Parts& p) { p.small.ok->setScale(0.08f); },
         {"too small"},
         {"expected button lt_ok.png", "smaller side"}},
        {"its text in dark navy on the blue panel",
         [](ScreenLayoutCheckTest&, Parts& p) { p.words->setColor(e2d::Color3B(20, 28, 72)); },
         {"low contrast"},
         {"expected text \"说明\"", "stands out from what is drawn behind it"}},
        {"its text in the panel's own colour",
         [panelBlue](ScreenLayoutCheckTest&, Parts& p) { p.words->setColor(panelBlue); },
         {"low contrast"},
         {"expected text \"说明\"", "by 1.0:1"}},
        {"its text faded to a ghost of itself",
         [](ScreenLayoutCheckTest&, Parts& p) { p.words->setOpacity(80); },
         {"low contrast"},
         {"expected text \"说明\""}},
        {"the picture at half its frame",
         [](ScreenLayoutCheckTest&, Parts& p) { p.framed->setScale(0.5f); },
         {"short of its frame"},
         {"the framed picture", "(60.0, 400.0, 100.0 × 50.0) of its frame (60.0, 400.0, 200.0 × 100.0)"}},
        {"no picture in the frame",
         [](ScreenLayoutCheckTest&, Parts& p) { p.framed->setVisible(false); },
         {"not shown"},
         {"the framed picture", "draws no picture in its frame"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        Parts parts;
        parts.small = smallScreen();
        auto* plate = e2d::Node::create();
        plate->setPosition(75, 250);
        parts.small.layer->addChild(plate, 4);
        parts.words = label("说明", 0, 0, plate);
        parts.frame = e2d::Node::create();
        parts.frame->setContentSize(e2d::Size(200, 100));
        parts.frame->setPosition(60, 400);
        parts.small.layer->addChild(parts.frame, 4);
        parts.framed = sprite("lt_panel", 0, 0, parts.frame);
        ScreenExpectation expected = parts.small.expected();
        expected.texts.push_back("说明");
        c.breakIt(*this, parts);
        expected.framed = {{parts.frame, "the framed picture"}};
        const std::vector<LayoutFault> faults = check(&expected);
        EXPECT_EQ(rulesOf(faults), c.rules) << ScreenLayoutCheck::describe(faults);
        expectNamed(faults, c.named);
    }
}

TEST_F(ScreenLayoutCheckTest, WordsAreReadAgainstWhatLiesBehindThemAndHeldToTheFloors)
{
    // One text on a plate of its own, named as what the scene is for. The contrasts are the
    // guidelines' (relative luminance of linearised sRGB); the unlinearised ratio, which a check
    // that skipped the linearising would read, is given where it falls on the other side of 3:1.
    struct Case
    {
        const char* name;
        std::function<void(ScreenLayoutCheckTest&)> build;
        const char* text;
        Rules rules;
    };
    // Large words, whose strokes' cores are many pixels of the words' own colour.
    const auto inColourOnPlate = [](ScreenLayoutCheckTest& t, GLubyte plate, const e2d::Color3B& words) {
        e2d::LayerColor* layer = e2d::LayerColor::create(e2d::Color4B(plate, plate, plate, 255), 200, 100);
        layer->setPosition(40, 300);
        t.screen()->addChild(layer);
        t.label("说明", 70, 320, nullptr, 40)->setColor(words);
    };
    const auto onPlate = [inColourOnPlate](ScreenLayoutCheckTest& t, GLubyte plate, GLubyte words) {
        inColourOnPlate(t, plate, e2d::Color3B(words, words, words));
    };
    // A name lifted off its plate over the stage (92 grey), dark (20 grey) as on its plate: 2.76:1
    // for most of its ink, 3.83:1 where a lighter patch (114 grey) lies under the last quarter of
    // it, more than the best tenth of its ink.
    const auto overTheStage = [](ScreenLayoutCheckTest& t, GLubyte stage, GLubyte patch) {
        e2d::LayerColor* layer = e2d::LayerColor::create(e2d::Color4B(stage, stage, stage, 255), 300, 100);
        layer->setPosition(10, 300);
        t.screen()->addChild(layer);
        e2d::Label* name = t.label("梅杰德的名字", 30, 320, nullptr, 40);
        name->setColor(e2d::Color3B(20, 20, 20));
        name->setLocalZOrder(1);
        const float width = name->getContentSize().width;
        e2d::LayerColor* lighter = e2d::LayerColor::create(e2d::Color4B(patch, patch, patch, 255), width / 4.0f, 100);
        lighter->setPosition(30.0f + width * 3.0f / 4.0f, 300);
        t.screen()->addChild(lighter);
    };
    // Words drawn with an outline or a shadow: their fill reads, though their outline or shadow,
    // ink too, stands out from the stage by little, and is the most of their ink.
    const auto withEffect = [](ScreenLayoutCheckTest& t, GLubyte stage, const e2d::Color3B& fill,
                               const std::function<void(e2d::Label*)>& effect) {
        e2d::LayerColor* layer = e2d::LayerColor::create(e2d::Color4B(stage, stage, stage, 255), 300, 100);
        layer->setPosition(10, 300);
        t.screen()->addChild(layer);
        e2d::Label* l = t.label("说明文字", 40, 320, nullptr, 24);
        effect(l);
        l->setColor(fill);
    };
    // A picture of words (its glyph half its 20 pixels high) on a white plate.
    const auto wordsOnWhite = [](ScreenLayoutCheckTest& t, GLubyte opacity) {
        e2d::LayerColor* layer = e2d::LayerColor::create(e2d::Color4B::WHITE, 200, 100);
        layer->setPosition(40, 300);
        t.screen()->addChild(layer);
        t.sprite("lt_word", 100, 340)->setOpacity(opacity);
    };
    // The label's tallest letter drawn `glyph` points high.
    const auto glyphsOf = [](ScreenLayoutCheckTest& t, float glyph) {
        e2d::Label* l = t.label("说明", 80, 330);
        l->getContentSize();
        float tallest = 0.0f;
        for (const e2d::Label::LetterInfo& letter : l->getLettersInfo())
        {
            if (letter.def.validDefinition)
                tallest = std::max(tallest, letter.contentSize.height);
        }
        ASSERT_GT(tallest, 0.0f);
        l->setScale(glyph / tallest);
    };
    const std::vector<Case> cases = {
        {"grey words just under the floor (2.91:1)", [&](ScreenLayoutCheckTest& t) { onPlate(t, 60, 131); }, "说明",
         {"low contrast"}},
        {"grey words just over the floor (3.07:1; unlinearised 2.0:1)",
         [&](ScreenLayoutCheckTest& t) { onPlate(t, 60, 135); }, "说明", {}},
        {"dark grey on near black: 2.46:1 (unlinearised 4.1:1)", [&](ScreenLayoutCheckTest& t) { onPlate(t, 10, 80); },
         "说明", {"low contrast"}},
        {"white on mid grey: 4.4:1 (unlinearised 2.0:1)", [&](ScreenLayoutCheckTest& t) { onPlate(t, 120, 255); },
         "说明", {}},
        // Pure blue and pure red on black, which red's and blue's weights swapped would judge the
        // other way round (the grey cases above weigh the channels alike).
        {"pure blue on black: 2.44:1 (5.25:1 with red's weight)",
         [&](ScreenLayoutCheckTest& t) { inColourOnPlate(t, 0, e2d::Color3B(0, 0, 255)); }, "说明", {"low contrast"}},
        {"pure red on black: 5.25:1 (2.44:1 with blue's weight)",
         [&](ScreenLayoutCheckTest& t) { inColourOnPlate(t, 0, e2d::Color3B(255, 0, 0)); }, "说明", {}},
        {"a picture of words in dark ink", [](ScreenLayoutCheckTest& t) { t.sprite("lt_word", 100, 300); }, "字", {}},
        {"a faint picture of words (1.5:1, no stroke 48 apart from its face)",
         [](ScreenLayoutCheckTest& t) { t.sprite("lt_faint", 100, 300); }, "淡", {"low contrast"}},
        {"a picture of words that shows none", [](ScreenLayoutCheckTest& t) { t.sprite("lt_blank", 100, 300); }, "空",
         {"low contrast"}},
        // Read near the top of its ink's contrasts, not at its strongest pixel.
        {"a faint picture of words with a stray dark dot (two pixels of some eighty)",
         [](ScreenLayoutCheckTest& t) { t.sprite("lt_speckled", 100, 300); }, "斑", {"low contrast"}},
        // However faint a picture of words is drawn, it is read as drawn.
        {"a picture of words on white", [&](ScreenLayoutCheckTest& t) { wordsOnWhite(t, 255); }, "字", {}},
        {"a picture of words on white at 40% opacity (2.5:1)", [&](ScreenLayoutCheckTest& t) { wordsOnWhite(t, 102); },
         "字", {"low contrast"}},
        // A picture of words is as high as its rows of ink, not its box: at 0.6 its box is 12
        // points, its ink 6; at full size its ink is 10.
        {"a picture of words shrunk to 0.6 (ink 6 points, box 12)",
         [](ScreenLayoutCheckTest& t) { t.sprite("lt_word", 100, 300)->setScale(0.6f); }, "字", {"too small"}},
        {"glyphs just under the size floor (7.8 points)", [&](ScreenLayoutCheckTest& t) { glyphsOf(t, 7.8f); }, "说明",
         {"too small"}},
        {"glyphs just over the size floor (8.2 points)", [&](ScreenLayoutCheckTest& t) { glyphsOf(t, 8.2f); }, "说明",
         {}},
        // Most of a word's ink is held to the floor, not its best tenth.
        {"a name over the stage, 2.76:1 for most of its ink, 3.83:1 on a lighter patch under a quarter",
         [&](ScreenLayoutCheckTest& t) { overTheStage(t, 92, 114); }, "梅杰德", {"low contrast"}},
        {"the same name over a stage as light as the patch (3.83:1)",
         [&](ScreenLayoutCheckTest& t) { overTheStage(t, 114, 114); }, "梅杰德", {}},
        {"white words with a wide near-black outline on a dark stage",
         [&](ScreenLayoutCheckTest& t) {
             withEffect(t, 60, e2d::Color3B::WHITE,
                        [](e2d::Label* l) { l->enableOutline(e2d::Color4B(30, 30, 30, 255), 3); });
         },
         "说明文字", {}},
        {"white words on white that read by their black outline",
         [&](ScreenLayoutCheckTest& t) {
             withEffect(t, 255, e2d::Color3B::WHITE,
                        [](e2d::Label* l) { l->enableOutline(e2d::Color4B::BLACK, 2); });
         },
         "说明文字", {}},
        {"white words with a black shadow on a dark stage",
         [&](ScreenLayoutCheckTest& t) {
             withEffect(t, 40, e2d::Color3B::WHITE, [](e2d::Label* l) {
                 l->enableShadow(e2d::Color4B::BLACK, e2d::Size(3.0f, -3.0f));
             });
         },
         "说明文字", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        c.build(*this);
        ScreenExpectation expected;
        expected.screen = scene;
        expected.screenName = "the scene";
        expected.texts = {c.text};
        const std::vector<LayoutFault> faults = check(&expected);
        EXPECT_EQ(rulesOf(faults), c.rules) << ScreenLayoutCheck::describe(faults);
    }
}

TEST_F(ScreenLayoutCheckTest, EveryCopyOfANamedWordIsReadOnItsOwn)
{
    // Two rows of the same steps, as a settings screen shows the music's and the sound effects'
    // volumes: a look names each word once, and a player reads it in both rows.
    const std::vector<std::string> steps = {"关", "小", "中", "大"};
    struct Case
    {
        const char* name;
        std::function<void(std::vector<e2d::Label*>&)> change; // the second row's labels
        Rules rules;
    };
    const std::vector<Case> cases = {
        {"both rows in white", nullptr, {}},
        // White at 25% over the dark plate: 2.3:1.
        {"the second row at 25% opacity",
         [](std::vector<e2d::Label*>& row) {
             for (e2d::Label* l : row)
                 l->setOpacity(64);
         },
         {"low contrast", "low contrast", "low contrast", "low contrast"}},
        {"one step of the second row in the plate's own grey",
         [](std::vector<e2d::Label*>& row) { row[2]->setColor(e2d::Color3B(40, 40, 40)); }, {"low contrast"}},
        // Faded out or hidden, a copy is not on the window to be read.
        {"the second row faded out",
         [](std::vector<e2d::Label*>& row) {
             for (e2d::Label* l : row)
                 l->setOpacity(0);
         },
         {}},
        {"the second row hidden",
         [](std::vector<e2d::Label*>& row) {
             for (e2d::Label* l : row)
                 l->setVisible(false);
         },
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        e2d::LayerColor* plate = e2d::LayerColor::create(e2d::Color4B(40, 40, 40, 255), 280, 120);
        plate->setPosition(20, 280);
        scene->addChild(plate);
        std::vector<e2d::Label*> second;
        for (size_t k = 0; k < steps.size(); ++k)
        {
            label(steps[k], 40.0f + 60.0f * float(k), 350, nullptr, 20)->setTag(10 + int(k));
            second.push_back(label(steps[k], 40.0f + 60.0f * float(k), 300, nullptr, 20));
            second.back()->setTag(20 + int(k));
        }
        if (c.change)
            c.change(second);
        ScreenExpectation expected;
        expected.screen = scene;
        expected.screenName = "the settings";
        expected.texts = steps;
        const std::vector<LayoutFault> faults = check(&expected);
        EXPECT_EQ(rulesOf(faults), c.rules) << ScreenLayoutCheck::describe(faults);
        // Each fault names the copy that does not read, in the second row.
        for (const LayoutFault& f : faults)
        {
            bool second = false;
            for (const char* path : {"(20)", "(21)", "(22)", "(23)"})
                second = second || f.message.find(path) != std::string::npos;
            EXPECT_TRUE(second) << f.message;
        }
    }
}

TEST_F(ScreenLayoutCheckTest, AWindowThatCannotBeReadBackFailsTheLook)
{
    // The surface shrunk under the view (to 100 × 100 pixels): the pixels where the named words
    // stand cannot be read back, so how they stand out is not known, and the look says so.
    e2d::LayerColor* plate = e2d::LayerColor::create(e2d::Color4B(40, 40, 40, 255), 200, 100);
    plate->setPosition(40, 300);
    scene->addChild(plate);
    label("说明", 70, 320, nullptr, 40);
    ScreenExpectation expected;
    expected.screen = scene;
    expected.screenName = "the scene";
    expected.texts = {"说明"};
    std::vector<LayoutFault> faults = check(&expected);
    EXPECT_EQ(rulesOf(faults), Rules{}) << ScreenLayoutCheck::describe(faults);

    ASSERT_TRUE(resize(100, 100));
    faults = check(&expected);
    ASSERT_EQ(rulesOf(faults), Rules{"not read back"}) << ScreenLayoutCheck::describe(faults);
    expectNamed(faults, {"the window could not be read back", "label \"说明\"", "(the scene)", "contrast", "is not known",
                          "frame gave 0 bytes"});
}

TEST_F(ScreenLayoutCheckTest, SystemFontTextIsMeasuredByItsGlyphsOnOneLineOrWrapped)
{
    // The shell's overlays draw their words through the system font, each label whole.
    E2D_REQUIRE_TEST_FONT(face, TestFont::DejaVuSans);
    const std::string family = testFontFamily(TestFont::DejaVuSans);
    struct Case
    {
        float size;
        bool wrapped;
        Rules rules;
    };
    // A 5-point text, as under the shell's smallest; 6 points; 7 points, whose one line is over
    // 8 points high with its ascent and descent but its glyphs are not; 13 points, the shell's
    // body text.
    const std::vector<Case> cases = {{5.0f, false, {"too small"}}, {5.0f, true, {"too small"}},
                                     {6.0f, false, {"too small"}}, {6.0f, true, {"too small"}},
                                     {7.0f, false, {"too small"}}, {13.0f, false, {}},
                                     {13.0f, true, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.size)) + " points" + (c.wrapped ? ", wrapped" : ", one line"));
        scene->removeAllChildren();
        e2d::LayerColor* plate = e2d::LayerColor::create(e2d::Color4B(40, 40, 40, 255), 240, 200);
        plate->setPosition(20, 200);
        scene->addChild(plate);
        const std::string words = "post post post";
        const auto make = [&](float width) {
            e2d::Label* l = e2d::Label::createWithSystemFont(words, family, c.size, e2d::Size(width, 0.0f),
                                                             e2d::TextHAlignment::LEFT, e2d::TextVAlignment::TOP);
            l->setAnchorPoint(e2d::Vec2::ZERO);
            l->setPosition(40, 220);
            l->setTextColor(e2d::Color4B::WHITE);
            return l;
        };
        e2d::Label* text = make(c.wrapped ? c.size * 2.8f : 0.0f);
        scene->addChild(text);
        if (c.wrapped)
        {
            // One "post" a line.
            e2d::Label* oneLine = make(0.0f);
            ASSERT_GT(text->getContentSize().height, 2.5f * oneLine->getContentSize().height);
        }
        ScreenExpectation expected;
        expected.screen = scene;
        expected.screenName = "the scene";
        expected.texts = {words};
        const std::vector<LayoutFault> faults = check(&expected);
        EXPECT_EQ(rulesOf(faults), c.rules) << ScreenLayoutCheck::describe(faults);
    }
}

TEST_F(ScreenLayoutCheckTest, AButtonIsTooSmallToPressByOneReadingForTheLooksAndTheirPresses)
{
    // The part a finger aims at: the touch area, and of it what the button draws. Either side of
    // the floor, and a full-size touch area around a picture shrunk to half.
    struct Case
    {
        const char* name;
        float itemScale;
        float pictureScale;
        bool tooSmall;
    };
    // The button's picture is 30 points high.
    const std::vector<Case> cases = {
        {"just under the floor (17.6 points)", 17.6f / 30.0f, 1.0f, true},
        {"just over the floor (18.4 points)", 18.4f / 30.0f, 1.0f, false},
        {"its picture shrunk to half in its touch area", 1.0f, 0.5f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        e2d::MenuItemSprite* item = button(menu(), 100, 300);
        item->setScale(c.itemScale);
        item->getNormalImage()->setScale(c.pictureScale);
        ScreenExpectation expected;
        expected.screen = scene;
        expected.screenName = "the scene";
        expected.buttons = {"lt_button.png"};
        const std::vector<LayoutFault> faults = check(&expected);
        EXPECT_EQ(rulesOf(faults), c.tooSmall ? Rules{"too small"} : Rules{}) << ScreenLayoutCheck::describe(faults);
        const std::string why = ScreenLayoutCheck::whyNotPressable(item);
        EXPECT_EQ(why.find("too small to press") != std::string::npos, c.tooSmall) << why;
    }
}

TEST_F(ScreenLayoutCheckTest, TheWordsOfADisabledButtonNeedNotStandOut)
{
    // A grey button's words in its own grey: out of use, and meant to look it.
    for (const bool enabled : {false, true})
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        scene->removeAllChildren();
        e2d::MenuItemSprite* item = button(menu(), 60, 300, "lt_panel");
        label("停用", 80, 40, item)->setColor(e2d::Color3B(40, 40, 160));
        item->setEnabled(enabled);
        ScreenExpectation expected;
        expected.screen = scene;
        expected.screenName = "the scene";
        expected.texts = {"停用"};
        const std::vector<LayoutFault> faults = check(&expected);
        EXPECT_EQ(rulesOf(faults), enabled ? Rules{"low contrast"} : Rules{}) << ScreenLayoutCheck::describe(faults);
    }
}

TEST_F(ScreenLayoutCheckTest, TheWordsOfEachButtonALookNamesAreRead)
{
    // A look names a button by a frame it shows; the words the button draws, its picture's or a
    // label's on it, are read as a named text is, on every button that shows the frame. Tinted
    // (40, 40, 90), the green button's dark words stand out by about 1.1:1.
    struct Case
    {
        const char* name;
        std::function<void(ScreenLayoutCheckTest&, e2d::Menu*)> build;
        std::vector<std::string> buttons;
        Rules rules;
    };
    const auto tint = [](e2d::MenuItemSprite* item) { item->getNormalImage()->setColor(e2d::Color3B(40, 40, 90)); };
    // A blue button with words of its own on it.
    const auto labelled = [](ScreenLayoutCheckTest& t, e2d::Menu* m, const e2d::Color3B& words) {
        e2d::Label* l = t.label("按钮", 70, 35, t.button(m, 60, 300, "lt_panel"));
        l->setColor(words);
        return l;
    };
    const std::vector<Case> cases = {
        {"two buttons of words as drawn",
         [](ScreenLayoutCheckTest& t, e2d::Menu* m) {
             t.button(m, 40, 300);
             t.button(m, 180, 300);
         },
         {"lt_button.png"}, {}},
        {"the second tinted dark",
         [&](ScreenLayoutCheckTest& t, e2d::Menu* m) {
             t.button(m, 40, 300);
             tint(t.button(m, 180, 300));
         },
         {"lt_button.png"}, {"low contrast"}},
        {"both tinted dark",
         [&](ScreenLayoutCheckTest& t, e2d::Menu* m) {
             tint(t.button(m, 40, 300));
             tint(t.button(m, 180, 300));
         },
         {"lt_button.png"}, {"low contrast", "low contrast"}},
        {"the tinted one switched off: its words are meant to read as out of use",
         [&](ScreenLayoutCheckTest& t, e2d::Menu* m) {
             t.button(m, 40, 300);
             e2d::MenuItemSprite* off = t.button(m, 180, 300);
             tint(off);
             off->setEnabled(false);
         },
         {"lt_button.png"}, {}},
        {"white words on a blue button",
         [&](ScreenLayoutCheckTest& t, e2d::Menu* m) { labelled(t, m, e2d::Color3B::WHITE); }, {"lt_panel.png"}, {}},
        {"words in the blue button's own blue",
         [&](ScreenLayoutCheckTest& t, e2d::Menu* m) { labelled(t, m, e2d::Color3B(40, 40, 160)); },
         {"lt_panel.png"}, {"low contrast"}},
        {"words on a button shrunk to a speck on it",
         [&](ScreenLayoutCheckTest& t, e2d::Menu* m) {
             labelled(t, m, e2d::Color3B::WHITE)->setScale(0.08f);
         },
         {"lt_panel.png"}, {"too small"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        c.build(*this, menu());
        ScreenExpectation expected;
        expected.screen = scene;
        expected.screenName = "the scene";
        expected.buttons = c.buttons;
        const std::vector<LayoutFault> faults = check(&expected);
        EXPECT_EQ(rulesOf(faults), c.rules) << ScreenLayoutCheck::describe(faults);
        expectNamed(faults, {"the words of expected button " + c.buttons[0]});
    }
}

TEST_F(ScreenLayoutCheckTest, WhatAScreenOpensOverIsHiddenOrPlainlyDimmed)
{
    struct Case
    {
        const char* name;
        GLubyte dim;
        std::function<void(ScreenLayoutCheckTest&, ModalLayer*, e2d::Label*)> change;
        Rules rules;
    };
    const std::vector<Case> cases = {
        {"a light dim leaves the words below readable", 200, nullptr, {"shows through"}},
        {"a dark dim hides them", 240, nullptr, {}},
        {"the screen's own panel hides them", 200,
         [](ScreenLayoutCheckTest&, ModalLayer*, e2d::Label* below) { below->setPosition(70, 230); }, {}},
        {"the words below are hidden", 200,
         [](ScreenLayoutCheckTest&, ModalLayer*, e2d::Label* below) { below->setVisible(false); }, {}},
        {"words of the scene beside the opener are not its", 240,
         [](ScreenLayoutCheckTest& t, ModalLayer*, e2d::Label*) { t.label("旁边", 200, 40); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        auto* opener = new ModalLayer();
        opener->init();
        opener->autorelease();
        scene->addChild(opener);
        e2d::Label* below = label("下面的字", 40, 40, opener);
        SmallScreen small = smallScreen(opener, c.dim);
        if (c.change)
            c.change(*this, opener, below);
        ScreenExpectation expected = small.expected();
        expected.hidesOpener = true;
        const std::vector<LayoutFault> faults = check(&expected);
        EXPECT_EQ(rulesOf(faults), c.rules) << ScreenLayoutCheck::describe(faults);
        expectNamed(faults, {"label \"下面的字\"", "of Layer shows through Layer (the small screen)"});
    }
}

TEST_F(ScreenLayoutCheckTest, WordsReadThroughADimAreUnderNoPictureAndNotDimmedAway)
{
    struct Case
    {
        const char* name;
        GLubyte dim;
        bool pictureOver;
        Rules rules;
        std::vector<std::string> named;
    };
    const std::vector<Case> cases = {
        {"under a menu's dim", 128, false, {}, {}},
        {"under the menu's figure", 128, true, {"covered"}, {"label \"4/5\"", "picture lt_panel.png"}},
        {"under a dim too dark to read it", 250, false, {"covered"}, {"label \"4/5\"", "dimmed away"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        label("4/5", 100, 500);
        auto* menuLayer = new ModalLayer();
        menuLayer->init();
        menuLayer->autorelease();
        scene->addChild(menuLayer);
        menuLayer->addChild(e2d::LayerColor::create(e2d::Color4B(0, 0, 0, c.dim)));
        button(menu(menuLayer), 100, 100);
        if (c.pictureOver)
            sprite("lt_panel", 60, 450, menuLayer);
        ScreenExpectation expected;
        expected.screen = menuLayer;
        expected.screenName = "the menu";
        expected.buttons = {"lt_button.png"};
        expected.throughDim = {"4/5"};
        const std::vector<LayoutFault> faults = check(&expected);
        EXPECT_EQ(rulesOf(faults), c.rules) << ScreenLayoutCheck::describe(faults);
        expectNamed(faults, c.named);
    }
}

TEST_F(ScreenLayoutCheckTest, AFaultNamesTheScreenTheFrameSizeThePicturesAndTheRectangles)
{
    // As a manifest row of a row frame too tall for its screen would draw it.
    sprite("lt_word", 110, 300);
    sprite("lt_panel", 60, 250);
    const std::vector<LayoutFault> faults = check();
    ASSERT_EQ(faults.size(), 1u) << ScreenLayoutCheck::describe(faults);
    const std::string& m = faults[0].message;
    EXPECT_NE(m.find("test screen @320x568"), std::string::npos) << m;
    EXPECT_NE(m.find("picture lt_word.png [60×20 title \"字\"]"), std::string::npos) << m;
    EXPECT_NE(m.find("(110.0, 300.0, 60.0 × 20.0)"), std::string::npos) << m;
    EXPECT_NE(m.find("picture lt_panel.png [200×100 panel]"), std::string::npos) << m;
    EXPECT_NE(m.find("(60.0, 250.0, 200.0 × 100.0)"), std::string::npos) << m;
    ASSERT_EQ(faults[0].rects.size(), 2u);
    EXPECT_TRUE(faults[0].rects[0].equals(e2d::Rect(110, 300, 60, 20)))
        << faults[0].rects[0].origin.x << ", " << faults[0].rects[0].origin.y;
}

TEST_F(ScreenLayoutCheckTest, AFrameTheScreensTableLeavesOutIsNamed)
{
    // The table names the panel and the button; the word plate was forgotten, so contentgen
    // would not have refused it without a size.
    content::ScreenPicture panel{"test screen", "lt_panel.png"};
    content::ScreenPicture press{"test screen", "lt_button.png"};
    pictures.reset(new PackPictures(pack.root(), rows(), pictureRows(),
                                    pack.root() + "/" + content::layout::font("M+1P+IPAG.ttf"), {panel, press}));
    sprite("lt_panel", 20, 20);
    sprite("lt_word", 50, 300);
    button(menu(), 100, 200);
    const std::vector<LayoutFault> faults = check();
    ASSERT_EQ(rulesOf(faults), Rules{"not in the screens' table"}) << ScreenLayoutCheck::describe(faults);
    EXPECT_NE(faults[0].message.find("no row of the screens' table names lt_word.png"), std::string::npos)
        << faults[0].message;
    EXPECT_EQ(faults[0].message.find("lt_panel"), std::string::npos) << faults[0].message;
}

TEST_F(ScreenLayoutCheckTest, AScrolledTextMayLeaveItsViewAlongTheScrollingButNotAcross)
{
    auto* view = e2d::extension::ScrollView::create(e2d::Size(100, 60));
    view->setDirection(e2d::extension::ScrollView::Direction::VERTICAL);
    view->setPosition(50, 200);
    scene->addChild(view);
    // Inside, then scrolled half out at the top, then wholly out below: none is wrong.
    label("文字", 10, 20, view->getContainer());
    label("文字", 10, 50, view->getContainer());
    label("文字", 10, -40, view->getContainer());
    EXPECT_EQ(rulesOf(check()), Rules{});

    label("一行太长的文字", 10, 0, view->getContainer());
    const std::vector<LayoutFault> faults = check();
    ASSERT_EQ(rulesOf(faults), Rules{"cut by its view"}) << ScreenLayoutCheck::describe(faults);
    EXPECT_NE(faults[0].message.find("(50.0, 200.0, 100.0 × 60.0)"), std::string::npos)
        << faults[0].message;
}

TEST_F(ScreenLayoutCheckTest, APictureThatPrintsItsOwnFileNameIsNamed)
{
    // The engine prints the names on panels, and the panels are read back as sheet pictures.
    auto* face = e2d::LayerColor::create(e2d::Color4B(60, 110, 170, 255), 200, 100);
    scene->addChild(face);
    label("lt_named", 8, 70, nullptr, 12);
    label("说明", 80, 30);
    step();
    std::vector<std::uint8_t> pixels = readPixels(0, kHeight - 100, 200, 100);
    scene->removeAllChildren();

    SheetPicture named;
    named.name = "lt_named.png";
    named.width = 200;
    named.height = 100;
    named.rgba.assign(pixels.begin(), pixels.end());
    std::vector<content::FrameSpec> frames = rows();
    frames.push_back(row("lt_named", 200, 100, "panel"));
    frames.push_back(row("lt_other", 200, 100, "panel"));
    SheetPicture other = named;
    other.name = "lt_other.png";
    pack.writeSheet("layout_named.plist", std::vector<SheetPicture>{named, other});
    for (content::FrameSpec& f : frames)
    {
        if (f.name == "lt_named" || f.name == "lt_other")
            f.sheet = "layout_named.plist";
    }
    e2d::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("layout_named.plist");
    pictures.reset(new PackPictures(pack.root(), frames, pictureRows(),
                                    pack.root() + "/" + content::layout::font("M+1P+IPAG.ttf")));

    // The same picture under another name prints a name that is not its own.
    sprite("lt_named", 0, 300);
    sprite("lt_other", 0, 100);
    const std::vector<LayoutFault> faults = check();
    ASSERT_EQ(rulesOf(faults), Rules{"file name"}) << ScreenLayoutCheck::describe(faults);
    EXPECT_NE(faults[0].message.find("picture lt_named.png"), std::string::npos) << faults[0].message;
    EXPECT_NE(faults[0].message.find("prints its file name \"lt_named\""), std::string::npos)
        << faults[0].message;
}

} // namespace
