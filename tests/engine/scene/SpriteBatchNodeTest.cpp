/*
 * Checks SpriteBatchNode, which holds sprites of one texture and keeps a quad for each batched
 * sprite in a TextureAtlas, in painting order. The fixture makes 2×2 sprites of an 8×8 white
 * texture. settle does what a visit does before drawing: it sorts, then has each child rewrite its
 * quad. atlasOrder reads the names back in atlas order and checks that each sprite's index and
 * quad match its slot. Later tests run scenes through the GL fixture to count draw calls or read a
 * pixel.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/AutoreleasePool.h"
#include "core/frame/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

#include "SheetTestSupport.h"

using namespace e2d;
using e2d_test::LogLines;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

bool sameQuad(const V3F_C4B_T2F_Quad& a, const V3F_C4B_T2F_Quad& b)
{
    // Compares every byte of the two quads, so equality is exact, with no float tolerance.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class SpriteBatchNodeTest : public e2d_test::SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // A fatal failure in the GL setup stops here, before a texture is requested.
        if (HasFatalFailure())
            return;
        texture = rawTexture("batch", 8, 8);
    }

    /** A named sprite of the batch texture, at a position of its own so its quad is unique. */
    Sprite* make(const std::string& name)
    {
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
        sprite->setName(name);
        // ++_made % 100 * 3 groups as ((++_made) % 100) * 3: the first sprite gets x 3, the 99th x
        // 297, the 100th x 0, and the 101st x 3 again. Positions repeat only after 100 sprites.
        sprite->setPosition(static_cast<float>(++_made % 100 * 3), 1);
        return sprite;
    }

    /** What the batch's next visit does before drawing: sort and renumber, rewrite quads. */
    static void settle(SpriteBatchNode* batch)
    {
        batch->sortAllChildren();
        for (Node* child : batch->getChildren())
            child->updateTransform();
    }

    /** The descendants' names in atlas order; each must hold its own index and quad. */
    static std::vector<std::string> atlasOrder(SpriteBatchNode* batch)
    {
        std::vector<std::string> names;
        const std::vector<Sprite*>& descendants = batch->getDescendants();
        V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
        // The atlas must hold exactly one quad per descendant, with no leftovers from removed
        // sprites.
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(),
                  static_cast<ssize_t>(descendants.size()));
        for (size_t i = 0; i < descendants.size(); ++i)
        {
            names.push_back(descendants[i]->getName());
            EXPECT_EQ(descendants[i]->getAtlasIndex(), static_cast<ssize_t>(i));
            EXPECT_TRUE(sameQuad(quads[i], descendants[i]->getQuad())) << "quad " << i;
        }
        return names;
    }

    void show(Scene* scene)
    {
        use2DProjection();
        director()->runWithScene(scene);
        // Two frames, so the scene has entered and been drawn before anything is measured.
        stepFrames(2);
    }

    ssize_t drawCalls() const { return director()->getRenderer()->getDrawnBatches(); }

    Texture2D* texture = nullptr;

private:
    int _made = 0;
};

TEST_F(SpriteBatchNodeTest, CapacityZeroIsTwentyNineAndGrowsByAThird)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    // A requested capacity of 0 gives 29, the same as the default used below.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    for (int i = 0; i < 29; ++i)
        batch->addChild(make("s"));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    batch->addChild(make("s"));
    // The 30th sprite grows the atlas to 40, which is 30 × 4 / 3 for the 30 quads it must hold.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30);
    EXPECT_EQ(SpriteBatchNode::createWithTexture(texture)->getTextureAtlas()->getCapacity(), 29);
}

TEST_F(SpriteBatchNodeTest, QuadsFollowThePaintersOrderOfTheTree)
{
    struct Case
    {
        const char* name;
        std::function<void(SpriteBatchNode*, std::map<std::string, Sprite*>&)> build;
        std::vector<std::string> expected;
    };
    // Every case expects painting order: a sprite's children below z 0 come before it, the rest
    // after it, recursively, and siblings sort by z then arrival. In the nested case B sits at -1
    // under A, so B's subtree C, B, D precedes A, and E follows. The map is filled only by the
    // first case.
    const std::vector<Case> cases = {
        {"children around their sprite",
         [this](SpriteBatchNode* batch, std::map<std::string, Sprite*>& s) {
             s["A"] = make("A");
             batch->addChild(s["A"]);
             s["A"]->addChild(make("a+"), 1);
             s["A"]->addChild(make("a-"), -1);
         },
         {"a-", "A", "a+"}},
        {"nested",
         [this](SpriteBatchNode* batch, std::map<std::string, Sprite*>&) {
             Sprite* a = make("A");
             Sprite* b = make("B");
             b->addChild(make("D"), 1);
             b->addChild(make("C"), -1);
             a->addChild(b, -1);
             a->addChild(make("E"), 1);
             batch->addChild(a);
         },
         {"C", "B", "D", "A", "E"}},
        {"only negative children go before",
         [this](SpriteBatchNode* batch, std::map<std::string, Sprite*>&) {
             Sprite* a = make("A");
             batch->addChild(a);
             a->addChild(make("b"), -1);
             a->addChild(make("a"), -2);
         },
         {"a", "b", "A"}},
        {"siblings by z then arrival",
         [this](SpriteBatchNode* batch, std::map<std::string, Sprite*>&) {
             batch->addChild(make("two"), 2);
             batch->addChild(make("zero"), 0);
             batch->addChild(make("zero2"), 0);
             batch->addChild(make("minus"), -1);
         },
         {"minus", "zero", "zero2", "two"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        std::map<std::string, Sprite*> sprites;
        c.build(batch, sprites);
        settle(batch);
        EXPECT_THAT(atlasOrder(batch), ElementsAreArray(c.expected));
    }
}

TEST_F(SpriteBatchNodeTest, ReorderingMovesQuadsBySwapping)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = make("a");
    Sprite* b = make("b");
    Sprite* c = make("c");
    batch->addChild(a);
    batch->addChild(b);
    batch->addChild(c);
    settle(batch);
    const V3F_C4B_T2F_Quad quadOfA = batch->getTextureAtlas()->getQuads()[0];

    batch->reorderChild(a, 5);
    // Only a sort, no updateTransform, so an unchanged quad at slot 2 shows that the old bytes
    // were moved rather than written again.
    batch->sortAllChildren();
    // No quad rewritten: a's quad was moved to the end by swaps.
    EXPECT_TRUE(sameQuad(batch->getTextureAtlas()->getQuads()[2], quadOfA));
    EXPECT_THAT(atlasOrder(batch), ElementsAre("b", "c", "a"));

    // Inside a batched sprite: the mark climbs to the batch.
    Sprite* child1 = make("c1");
    Sprite* child2 = make("c2");
    c->addChild(child1, 1);
    c->addChild(child2, 2);
    settle(batch);
    EXPECT_THAT(atlasOrder(batch), ElementsAre("b", "c", "c1", "c2", "a"));
    // A z change on a child of a batched sprite is enough for the next settle to re-sort the whole
    // atlas: c2 moves ahead of its parent c.
    c->reorderChild(child2, -1);
    settle(batch);
    EXPECT_THAT(atlasOrder(batch), ElementsAre("b", "c2", "c", "c1", "a"));
}

TEST_F(SpriteBatchNodeTest, ReorderingToTheSameZMarksNothing)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = make("a");
    Sprite* b = make("b");
    batch->addChild(a, 1);
    batch->addChild(b, 1);
    settle(batch);
    const int arrival = a->getOrderOfArrival();
    // Unlike ProtectedNode's reorder, the same z keeps the old arrival, so a stays ahead of b.
    batch->reorderChild(a, 1);
    EXPECT_EQ(a->getOrderOfArrival(), arrival);
    settle(batch);
    EXPECT_THAT(atlasOrder(batch), ElementsAre("a", "b"));
}

TEST_F(SpriteBatchNodeTest, RemovingFromTheMiddleLeavesNoGap)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* middle = make("m");
    middle->addChild(make("m1"));
    batch->addChild(make("a"));
    batch->addChild(middle);
    batch->addChild(make("z"));
    settle(batch);
    EXPECT_THAT(atlasOrder(batch), ElementsAre("a", "m", "m1", "z"));

    // Retained so that middle outlives its removal and can be inspected.
    middle->retain();
    // Removing middle takes its child m1 with it; z moves down to close the gap, as atlasOrder
    // checks.
    batch->removeChild(middle, true);
    EXPECT_THAT(atlasOrder(batch), ElementsAre("a", "z"));
    EXPECT_EQ(middle->getBatchNode(), nullptr);
    EXPECT_EQ(middle->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    Sprite* m1 = static_cast<Sprite*>(middle->getChildren().at(0));
    EXPECT_EQ(m1->getBatchNode(), nullptr);
    // Standalone again: its quad is back in its own space.
    EXPECT_EQ(middle->getQuad().bl.vertices.x, 0.0f);
    middle->release();

    // Not a child: nothing happens.
    batch->removeChild(make("stranger"), true);
    EXPECT_THAT(atlasOrder(batch), ElementsAre("a", "z"));

    batch->removeAllChildren();
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(batch->getDescendants().empty());
}

TEST_F(SpriteBatchNodeTest, MovingABatchedParentRewritesItsChildrensQuads)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = make("p");
    parent->setAnchorPoint(Vec2::ZERO);
    parent->setPosition(10, 20);
    Sprite* child = make("c");
    child->setAnchorPoint(Vec2::ZERO);
    child->setPosition(1, 2);
    parent->addChild(child);
    batch->addChild(parent);
    settle(batch);
    const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    // Child at (1, 2) under a parent at (10, 20), both anchored at the lower-left: its bottom-left
    // corner is at (11, 22) in batch space.
    EXPECT_EQ(quads[1].bl.vertices.x, 11.0f);
    EXPECT_EQ(quads[1].bl.vertices.y, 22.0f);

    parent->setPosition(30, 40);
    EXPECT_TRUE(child->isDirty()) << "marked with its parent";
    settle(batch);
    EXPECT_EQ(quads[1].bl.vertices.x, 31.0f);
    EXPECT_EQ(quads[1].bl.vertices.y, 42.0f);
    // The parent's own 2-wide quad at x 30 ends at 32.
    EXPECT_EQ(quads[0].tr.vertices.x, 32.0f);
    EXPECT_FALSE(child->isDirty());

    // Scale and rotation reach the child too.
    parent->setScale(2);
    settle(batch);
    // With scale 2 the child's top-right x is 30 + 2 × (1 + 2) = 36.
    EXPECT_EQ(quads[1].tr.vertices.x, 30.0f + 2 * 3);
}

TEST_F(SpriteBatchNodeTest, AHiddenSpriteCollapsesItsSubtree)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = make("p");
    Sprite* child = make("c");
    parent->addChild(child);
    batch->addChild(parent);
    settle(batch);
    parent->setVisible(false);
    settle(batch);
    const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    for (int i = 0; i < 2; ++i)
    {
        // Hiding the parent zeroes the quads of both parent and child, so the collapsed quads draw
        // nothing while the slots stay in place.
        EXPECT_EQ(quads[i].tr.vertices.x, 0.0f);
        EXPECT_EQ(quads[i].tr.vertices.y, 0.0f);
    }
    parent->setVisible(true);
    settle(batch);
    EXPECT_NE(quads[1].tr.vertices.x, 0.0f);
}

TEST_F(SpriteBatchNodeTest, BatchedSpritesKeepTheBatchTextureAndPushColourAtOnce)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* sprite = make("s");
    batch->addChild(sprite);
    settle(batch);
    // A batched sprite ignores the new texture and keeps the batch's own.
    sprite->setTexture(rawTexture("other", 2, 2));
    EXPECT_EQ(sprite->getTexture(), texture);
    sprite->setColor(Color3B(10, 20, 30));
    // No settle comes before this: the colour is written into the atlas quad at once.
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[0].tl.colors, Color4B(10, 20, 30, 255));
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(texture->getName()) + ">");
    batch->setTag(4);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = 4>");
}

TEST_F(SpriteBatchNodeTest, AnAtlasIsSwappedOnlyWhileNoSpriteHasItsQuadInIt)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    TextureAtlas* current = batch->getTextureAtlas();
    Sprite* sprite = make("s");
    batch->addChild(sprite);
    settle(batch);

    // Offered and dropped by its maker: were it taken, the sprite would write into the freed
    // old atlas, and the batch would draw from one that no longer holds its quad.
    auto* offered = new TextureAtlas();
    ASSERT_TRUE(offered->initWithTexture(texture, 4));
    {
        LogLines lines;
        batch->setTextureAtlas(offered);
        // Exactly one log line names SpriteBatchNode when the swap is turned down.
        EXPECT_EQ(lines.countContaining("SpriteBatchNode"), 1) << lines.joined();
    }
    offered->release();
    EXPECT_EQ(batch->getTextureAtlas(), current);
    sprite->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(current->getQuads()[0].tl.colors, Color4B(10, 20, 30, 255));
    EXPECT_THAT(atlasOrder(batch), ElementsAre("s"));

    // Emptied, the batch takes an atlas, and the sprites that come later write into it.
    batch->removeAllChildren();
    auto* taken = new TextureAtlas();
    ASSERT_TRUE(taken->initWithTexture(texture, 4));
    {
        LogLines lines;
        // With no sprite left in the batch the swap logs nothing.
        batch->setTextureAtlas(taken);
        EXPECT_TRUE(lines.lines().empty()) << lines.joined();
    }
    taken->release();
    // Still the batch's atlas after the maker's release, and the later sprite writes into it
    // below.
    ASSERT_EQ(batch->getTextureAtlas(), taken);
    Sprite* later = make("later");
    batch->addChild(later);
    settle(batch);
    later->setColor(Color3B(40, 50, 60));
    EXPECT_EQ(taken->getQuads()[0].tl.colors, Color4B(40, 50, 60, 255));
    EXPECT_THAT(atlasOrder(batch), ElementsAre("later"));
}

TEST_F(SpriteBatchNodeTest, TheBlendFunctionFollowsTheTexture)
{
    EXPECT_EQ(SpriteBatchNode::createWithTexture(texture)->getBlendFunc(),
              BlendFunc::ALPHA_PREMULTIPLIED);
    Texture2D* straight = rawTexture("straight", 2, 2, {}, false);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(straight);
    // A texture without premultiplied alpha gives the non-premultiplied blend.
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    batch->setBlendFunc(BlendFunc::ADDITIVE);
    batch->setTexture(texture);
    // Moving to a premultiplied texture keeps a custom blend, while moving back to a straight
    // texture resets it.
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ADDITIVE) << "a premultiplied texture keeps it";
    batch->setTexture(straight);
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(batch->getTexture(), straight);
}

TEST_F(SpriteBatchNodeTest, TextStyleQuadsWithoutNodes)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 2);
    Sprite* letter = make("letter");
    letter->setAnchorPoint(Vec2::ZERO);
    letter->setPosition(5, 6);
    // Quads are inserted straight from the sprite, with no child added; the 2-quad atlas grows to
    // hold the third.
    batch->insertQuadFromSprite(letter, 0);
    batch->insertQuadFromSprite(letter, 1);
    letter->setPosition(7, 6);
    batch->insertQuadFromSprite(letter, 2);
    TextureAtlas* atlas = batch->getTextureAtlas();
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_GE(atlas->getCapacity(), 3) << "grown as needed";
    EXPECT_EQ(atlas->getQuads()[0].bl.vertices.x, 5.0f);
    EXPECT_EQ(atlas->getQuads()[2].bl.vertices.x, 7.0f);
    EXPECT_EQ(letter->getBatchNode(), batch);
    EXPECT_EQ(batch->getChildrenCount(), 0);

    // A letter sprite over the quad at index 1, as text takes it out for effects.
    Sprite* second = make("second");
    second->setBatchNode(batch);
    // The sprite is put over the existing quad at index 1, with tag 1 and no new quad, and becomes
    // the only descendant.
    batch->addSpriteWithoutQuad(second, 1, 1);
    EXPECT_EQ(batch->getChildByTag(1), second);
    EXPECT_EQ(second->getAtlasIndex(), 1);
    EXPECT_EQ(atlas->getTotalQuads(), 3) << "no quad added";
    EXPECT_THAT(batch->getDescendants(), ElementsAre(second));
    // The add does not leave a re-sort pending.
    second->setPosition(50, 60);
    batch->sortAllChildren();
    EXPECT_EQ(second->getAtlasIndex(), 1);
    second->updateTransform();
    // A 2×2 sprite with the default centre anchor at (50, 60) has its bottom-left corner at x 50 −
    // 1 = 49, written into slot 1 it was given.
    EXPECT_EQ(atlas->getQuads()[1].bl.vertices.x, 49.0f);
}

TEST_F(SpriteBatchNodeTest, DrawCallsPerTextureRun)
{
    Texture2D* other = rawTexture("other", 2, 2);
    struct Case
    {
        const char* name;
        std::function<void(Scene*)> build;
        ssize_t drawCalls;
    };
    // Free sprites of one texture draw in one call; one sprite of another texture at index 50
    // splits them into three runs (0–49, 50, 51–99). The batch draws its 100 quads in one call,
    // and an empty batch draws none.
    const std::vector<Case> cases = {
        {"100 sprites of one texture",
         [&](Scene* scene) {
             for (int i = 0; i < 100; ++i)
                 scene->addChild(make("s"));
         },
         1},
        {"one of another texture between",
         [&](Scene* scene) {
             for (int i = 0; i < 100; ++i)
                 scene->addChild(i == 50 ? Sprite::createWithTexture(other) : make("s"));
         },
         3},
        {"a batch",
         [&](Scene* scene) {
             SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
             for (int i = 0; i < 100; ++i)
                 batch->addChild(make("s"));
             scene->addChild(batch);
         },
         1},
        {"an empty batch",
         [&](Scene* scene) { scene->addChild(SpriteBatchNode::createWithTexture(texture)); },
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        c.build(scene);
        // Only the first case starts the director; later cases replace the running scene and step
        // one frame.
        if (director()->getRunningScene())
        {
            director()->replaceScene(scene);
            stepFrames(1);
        }
        else
        {
            show(scene);
        }
        EXPECT_EQ(drawCalls(), c.drawCalls);
    }
}

TEST_F(SpriteBatchNodeTest, AMissingPictureGivesNoBatch)
{
    LogLines lines;
    EXPECT_EQ(SpriteBatchNode::create("missing.png"), nullptr);
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
    // The missing file and the null texture each log one line.
    EXPECT_EQ(lines.countContaining("SpriteBatchNode"), 2) << lines.joined();

    // The node initialiser sets a batch up over an empty texture.
    struct PlainBatch : SpriteBatchNode
    {
    };
    // A bare subclass, made with new, so that init runs on a batch no create call has set up.
    auto* plain = new PlainBatch();
    EXPECT_TRUE(plain->init());
    ASSERT_NE(plain->getTexture(), nullptr);
    EXPECT_EQ(plain->getTexture()->getName(), 0u);
    EXPECT_EQ(plain->getTextureAtlas()->getCapacity(), SpriteBatchNode::DEFAULT_CAPACITY);
    plain->release();
}

TEST_F(SpriteBatchNodeTest, OnlySpritesJoinABatch)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* sprite = make("s");
    batch->addChild(sprite);
    Sprite* withNode = make("w");
    withNode->addChild(Node::create());

    LogLines lines;
    batch->addChild(Node::create());
    batch->addChild(Node::create(), 1, std::string("n"));
    sprite->addChild(Node::create());
    batch->addChild(withNode);
    sprite->addChild(withNode);
    // Five refused adds: two plain nodes to the batch, one plain node to a batched sprite, and a
    // sprite holding a plain node both to the batch and to a batched sprite.
    EXPECT_EQ(lines.countContaining("refused"), 5) << lines.joined();
    EXPECT_THAT(batch->getChildren().data(), ElementsAre(sprite));
    EXPECT_EQ(sprite->getChildrenCount(), 0);
    EXPECT_EQ(batch->getDescendants().size(), 1u);
    // The refused sprite never joined the batch.
    EXPECT_EQ(withNode->getBatchNode(), nullptr);

    // A standalone sprite takes any node.
    Sprite* standalone = make("free");
    standalone->addChild(Node::create());
    EXPECT_EQ(standalone->getChildrenCount(), 1);
}

TEST_F(SpriteBatchNodeTest, TheLargestAtlasIsDrawnInOneCallAndTheNextSpriteIsRefused)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    // Fills the atlas to MAX_CAPACITY with 1×1 sprites; each add takes one quad.
    for (ssize_t i = 0; i < TextureAtlas::MAX_CAPACITY; ++i)
        batch->addChild(Sprite::createWithTexture(texture, Rect(0, 0, 1, 1)));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), TextureAtlas::MAX_CAPACITY);
    {
        LogLines lines;
        batch->addChild(make("one too many"));
        Sprite* withChild = make("two");
        withChild->addChild(make("too many"));
        // This sprite with a child would need two quads, so it is refused as a whole, just like
        // the single sprite above.
        batch->addChild(withChild);
        EXPECT_EQ(lines.countContaining("SpriteBatchNode"), 2) << lines.joined();
        EXPECT_EQ(batch->getChildrenCount(), TextureAtlas::MAX_CAPACITY);
        EXPECT_EQ(withChild->getBatchNode(), nullptr);
    }
    {
        LogLines lines;
        // Inserting a raw quad at the full capacity is refused too and leaves the count unchanged.
        batch->insertQuadFromSprite(make("letter"), TextureAtlas::MAX_CAPACITY);
        EXPECT_EQ(lines.countContaining("SpriteBatchNode"), 1) << lines.joined();
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_CAPACITY);
    }
    Scene* scene = Scene::create();
    scene->addChild(batch);
    show(scene);
    // The full atlas still draws in a single call.
    EXPECT_EQ(drawCalls(), 1);
}

TEST_F(SpriteBatchNodeTest, ASpriteKeptAfterItsBatchIsGoneDrawsItself)
{
    auto* kept = Sprite::createWithTexture(rawTexture("red", 2, 2, {}, true, e2d_test::kRed));
    kept->retain();
    kept->setAnchorPoint(Vec2::ZERO);
    kept->setPosition(10, 10);
    // A 2×2 red texture scaled by 5 and anchored at (10, 10) covers 10 to 20 on both axes, so
    // pixel (12, 12) lies inside it.
    kept->setScale(5);
    {
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        batch->retain();
        batch->addChild(kept);
        settle(batch);
        // Draining the pool leaves the batch with only its retain, so the release below destroys
        // it while kept stays alive through its own retain.
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        batch->release();
    }
    EXPECT_EQ(kept->getBatchNode(), nullptr);
    EXPECT_EQ(kept->getTextureAtlas(), nullptr);
    // Colour and opacity are set after the batch is gone, while kept has neither a batch nor an
    // atlas.
    kept->setColor(Color3B(255, 255, 255));
    kept->setOpacity(255);
    kept->removeFromParent();

    Scene* scene = Scene::create();
    scene->addChild(kept);
    kept->release();
    show(scene);
    EXPECT_TRUE(glPixelIs(12, 12, e2d_test::kRed));
    EXPECT_EQ(drawCalls(), 1);
}

TEST_F(SpriteBatchNodeTest, RemovingAChildWhoseQuadIsGoneIsQuiet)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = make("a");
    Sprite* b = make("b");
    batch->addChild(a);
    batch->addChild(b);
    settle(batch);
    // Empties the atlas behind the batch's back, so the children keep indices with no quads behind
    // them.
    batch->getTextureAtlas()->removeAllQuads();

    LogLines lines;
    batch->removeChild(a, true);
    // Removing a child whose quad is already gone logs nothing; the remaining child b moves to
    // index 0.
    EXPECT_EQ(lines.lines().size(), 0u) << lines.joined();
    EXPECT_EQ(batch->getChildrenCount(), 1);
    EXPECT_EQ(b->getAtlasIndex(), 0);
    EXPECT_EQ(a->getBatchNode(), nullptr);
}

} // namespace
