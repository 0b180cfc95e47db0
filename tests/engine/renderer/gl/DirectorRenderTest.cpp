/*
 * Drives whole director frames over a small scene and checks the pixels left by three render
 * paths: a quad command placed by its node, a custom command drawing a rectangle, and a group
 * command with its own render queue. The fixture makes two 1x1 textures that TestScene's quad
 * commands sample. runTestScene sets a 2D projection, starts the scene and steps frames, and
 * expectTestScenePixels probes inside and just outside each shape. The second test ends the
 * director, checks that the program cache, program state cache and primitive program were dropped,
 * then attaches a new view and draws the same scene again.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include "director/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/DrawPrimitives.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "support/GLCallRecorder.h"
#include "support/RenderFixture.h"

namespace {

using namespace e2d;
using e2d_test::CommandNode;
using e2d_test::Rgba;
using e2d_test::kBlack;
using e2d_test::kRed;
using e2d_test::kGreen;
using e2d_test::kBlue;

/**
 * A scene of three test nodes: a red quad command placed by its node at (100, 200), a custom
 * command filling (10, 10)-(30, 30) green, and a group node whose blue quad sits in its own render
 * queue at (200, 300). The commands live as long as the object.
 */
class TestScene
{
public:
    TestScene(GLuint red, GLuint blue)
    {
        GLProgramState* sprite = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        // One 10x10 quad is shared by both quad commands, and each command gets its node's
        // transform, so red lands at (100, 200)-(110, 210) and blue at (200, 300)-(210, 310),
        // which the probes at 105/111 and 305/311 check.
        _quad = e2d_test::rectQuad(0, 0, 10, 10);

        scene = Scene::create();
        // Unlike the grouped node, this callback adds no command itself: _redQuads is listed at
        // creation and only re-initialised here with the node's current transform.
        CommandNode* placed = CommandNode::create(
            {&_redQuads}, [this, sprite, red](Renderer*, const Mat4& transform) {
                _redQuads.init(0.0f, red, sprite, BlendFunc::DISABLE, &_quad, 1, transform);
            });
        placed->setPosition(100, 200);
        scene->addChild(placed);

        _rect.init(0.0f);
        // Forces opaque replacement blending, so the probe at (20, 20) reads exact green whatever
        // blend state earlier commands left.
        _rect.func = [] {
            GLStateCache::blendFunc(GL_ONE, GL_ZERO);
            DrawPrimitives::drawSolidRect(Vec2(10, 10), Vec2(30, 30), Color4F(0, 1, 0, 1));
        };
        scene->addChild(CommandNode::create({&_rect}));

        // Queues the group command first and pushes its queue, so the blue quad goes into the
        // group's queue; the push and pop must pair up around it.
        CommandNode* grouped = CommandNode::create(
            {}, [this, sprite, blue](Renderer* renderer, const Mat4& transform) {
                _group.init(0.0f);
                renderer->addCommand(&_group);
                renderer->pushGroup(_group.getRenderQueueID());
                _blueQuads.init(0.0f, blue, sprite, BlendFunc::DISABLE, &_quad, 1, transform);
                renderer->addCommand(&_blueQuads);
                renderer->popGroup();
            });
        grouped->setPosition(200, 300);
        scene->addChild(grouped);
    }

    Scene* scene = nullptr;

private:
    // Both quad commands are given &_quad, so the quad data must stay in place for as long as they
    // draw.
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _redQuads;
    QuadCommand _blueQuads;
    CustomCommand _rect;
    GroupCommand _group;
};

class DirectorRenderTest : public e2d_test::RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A 1x1 texture samples the same colour at every coordinate, so each quad comes out solid
        // red or blue.
        _red = makeTexture(GL_RGBA, 1, 1, {255, 0, 0, 255});
        _blue = makeTexture(GL_RGBA, 1, 1, {0, 0, 255, 255});
    }

    /** Runs the test scene for two frames (the first after a start is skipped). */
    void runTestScene(TestScene& test)
    {
        use2DProjection();
        director()->runWithScene(test.scene);
        stepFrames(2);
    }

    void expectTestScenePixels()
    {
        EXPECT_TRUE(glPixelIs(105, 205, kRed));
        EXPECT_TRUE(glPixelIs(20, 20, kGreen));
        EXPECT_TRUE(glPixelIs(205, 305, kBlue));
        // A probe one pixel past each shape's far edge must stay black, which catches a shape
        // drawn too large or at the wrong offset.
        EXPECT_TRUE(glPixelIs(111, 205, kBlack));
        EXPECT_TRUE(glPixelIs(31, 20, kBlack));
        EXPECT_TRUE(glPixelIs(205, 311, kBlack));
        EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 3) << "quad, rectangle, group";
    }

    GLuint _red = 0;
    GLuint _blue = 0;
};

TEST_F(DirectorRenderTest, SceneOfTestNodesDrawsThroughDrawScene)
{
    TestScene test(_red, _blue);
    runTestScene(test);
    expectTestScenePixels();
    // At least one counted frame shows the drawing went through the director's frame loop.
    EXPECT_GE(director()->getTotalFrames(), 1u);
}

TEST_F(DirectorRenderTest, PurgeLeavesNoCachesAndANewDirectorDrawsAgain)
{
    {
        // The scoped block destroys this TestScene and its commands before the purged state is
        // checked.
        TestScene test(_red, _blue);
        runTestScene(test);
        expectTestScenePixels();
        ASSERT_NE(GLProgramCache::peekInstance(), nullptr);
        ASSERT_NE(GLProgramStateCache::peekInstance(), nullptr);
        ASSERT_NE(DrawPrimitives::getProgram(), nullptr);

        // end() is followed by one mainLoop() pass, and after it the director instance and all
        // three caches are expected to be gone.
        director()->end();
        director()->mainLoop();
    }
    ASSERT_EQ(Director::peekInstance(), nullptr);
    EXPECT_EQ(GLProgramCache::peekInstance(), nullptr);
    EXPECT_EQ(GLProgramStateCache::peekInstance(), nullptr);
    EXPECT_EQ(DrawPrimitives::getProgram(), nullptr);
    {
        // The state cache was forgotten: a texture bound before the purge reaches GL again.
        e2d_test::GLCallRecorder recorder;
        // A fresh state cache has no record of this texture, so the bind must reach GL instead of
        // being filtered out as redundant.
        GLStateCache::bindTexture2D(_blue);
        EXPECT_EQ(recorder.calls().BindTexture.count, 1);
    }

    // A new director needs a view and a known GL state before the same scene can be drawn again.
    attachView();
    resetGLState();
    TestScene again(_red, _blue);
    runTestScene(again);
    expectTestScenePixels();
}

} // namespace
