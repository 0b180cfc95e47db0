/*
 * Tests of Renderer through the director's renderer and, in a few cases, a renderer made by the
 * test: how queued commands batch into draws and material set-ups, the order in which queues and
 * groups run, frame counters, the VAO and plain upload paths, oversized quad commands, failed
 * buffer mapping, world-space quads, visibility checks, and bad input refused with log lines.
 * Before each test the fixture sets a 2D projection, clears the screen, and makes a white texture,
 * a 2 × 2 four-colour texture and the sprite program state. Commands built by its helpers live in
 * deques the fixture owns, so the pointers given to addCommand stay valid until the test ends.
 * Custom commands from tracer append labels, so tests compare the order in which commands ran.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Configuration.h"
#include "director/Director.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "support/GLCallRecorder.h"
#include "support/RenderFixture.h"

#include "RenderTestSupport.h"

namespace {

using namespace e2d;
using e2d_test::GLCallRecorder;
using e2d_test::Rgba;
using e2d_test::kRed;
using e2d_test::kGreen;
using e2d_test::kBlue;
using e2d_test::kWhite;
using e2d_test::kClear;
using e2d_test::rectQuad;
using e2d_test::translation;

class RendererTest : public e2d_test::RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // Nothing below may run if the base fixture failed before making the context.
        if (HasFatalFailure())
            return;
        // The 2D projection makes quad coordinates pixel coordinates with the origin at the bottom
        // left.
        use2DProjection();
        clearScreen();
        _white = makeTexture(GL_RGBA, 1, 1, {255, 255, 255, 255});
        // Red, green / blue, white; the first row is the quads' top.
        _four = makeTexture(GL_RGBA, 2, 2,
                            {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
        _sprite = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(_sprite, nullptr);
    }

    // The director owns this renderer; most tests queue commands on it.
    Renderer* renderer() const { return director()->getRenderer(); }

    /** A quad command of the quads (kept alive by the test) for the sprite program. */
    QuadCommand* quadCommand(std::vector<V3F_C4B_T2F_Quad> quads, GLuint texture,
                             const Mat4& mv = Mat4::IDENTITY, float order = 0.0f)
    {
        // push_back on a deque moves no existing element, so commands made earlier still point at
        // their quads; the quads move into the store and the command points at the stored copy.
        _quadStore.push_back(std::move(quads));
        _quadCommands.emplace_back();
        QuadCommand& command = _quadCommands.back();
        // Blending is disabled, so texture colours reach the pixels unchanged.
        command.init(order, texture, _sprite, BlendFunc::DISABLE, _quadStore.back().data(),
                     static_cast<ssize_t>(_quadStore.back().size()), mv);
        return &command;
    }

    /** The same for quads already in world space; `mv` is only handed to the program. */
    QuadCommand* worldQuadCommand(std::vector<V3F_C4B_T2F_Quad> quads, GLuint texture,
                                  const Mat4& mv)
    {
        _quadStore.push_back(std::move(quads));
        // The matrix is stored too: a world-space command refers to the matrix it is given, as the
        // world-space test checks by address.
        _matrixStore.push_back(mv);
        _quadCommands.emplace_back();
        QuadCommand& command = _quadCommands.back();
        command.initWorldSpace(0.0f, texture, _sprite, BlendFunc::DISABLE,
                               _quadStore.back().data(),
                               static_cast<ssize_t>(_quadStore.back().size()),
                               _matrixStore.back());
        return &command;
    }

    /** A custom command that appends `label` to `trace`. */
    CustomCommand* tracer(std::vector<std::string>* trace, std::string label, float order = 0.0f)
    {
        _customCommands.emplace_back();
        CustomCommand& command = _customCommands.back();
        command.init(order);
        // trace is captured as a pointer and label by value; trace must outlive the frame that
        // runs the command.
        command.func = [trace, label] { trace->push_back(label); };
        return &command;
    }

    GLuint _white = 0;
    GLuint _four = 0;
    GLProgramState* _sprite = nullptr;
    // Deques keep the quad vectors, matrices and commands at fixed addresses for the whole test.
    std::deque<std::vector<V3F_C4B_T2F_Quad>> _quadStore;
    std::deque<Mat4> _matrixStore;
    std::deque<QuadCommand> _quadCommands;
    std::deque<CustomCommand> _customCommands;
};

// Batching

TEST_F(RendererTest, BatchingTableGivesDrawCallsVerticesAndMaterialSetUps)
{
    // 'A', 'B': quads of two materials; 'Z': material 0 (a state with uniform values); 'C' custom;
    // 'G' an empty group; 'M' a mesh; 'X' a batch command (without an atlas it draws nothing, but
    // it still ends the run). The programs of A, B and Z read their matrix, so every
    // useMaterial of a command with a matrix of its own writes one matrix: that counts them.
    GLProgramState* mvp =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    GLProgramState* uniforms =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    GLProgramState* meshProgram = e2d_test::meshState(GLProgram::SHADER_3D_POSITION);
    ASSERT_NE(mvp, nullptr);
    ASSERT_NE(uniforms, nullptr);
    ASSERT_NE(meshProgram, nullptr);
    // Matrix writes are counted only while one of these two programs is current, so the mesh
    // program's writes are left out.
    const GLuint counted[] = {mvp->getGLProgram()->getProgram(),
                              uniforms->getGLProgram()->getProgram()};
    e2d_test::MeshBuffers meshBuffers(0, 0, 4, 4);

    struct Case
    {
        const char* commands;
        int draws;
        int vertices;
        int materialSetUps;
    };
    // Each quad is 6 vertices. "AAZA": the two A quads share one draw, Z draws alone because id 0
    // never batches, and the last A starts a new run: 3 draws, 24 vertices, 3 set-ups. "ACA",
    // "AGA" and "AXA": the command between ends the run, giving 2 draws of 6. "AMA": the mesh
    // draws its own 6 vertices but its program is not counted, so 2 set-ups. "MM": 2 mesh draws
    // and no counted set-up.
    const Case cases[] = {
        {"", 0, 0, 0},
        {"AAA", 1, 18, 1},
        {"AAZA", 3, 24, 3},
        {"ABA", 3, 18, 3},
        {"ZZ", 2, 12, 2},
        {"ACA", 2, 12, 2},
        {"AGA", 2, 12, 2},
        {"AXA", 2, 12, 2},
        {"AMA", 3, 18, 2},
        {"MM", 2, 12, 0},
        {"AZZB", 4, 24, 4},
    };
    // The same quad feeds every quad command; only the matrix differs.
    const V3F_C4B_T2F_Quad quad = rectQuad(0, 0, 2, 2);
    int frame = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("commands \"") + c.commands + "\"");
        std::deque<QuadCommand> quads;
        std::deque<CustomCommand> customs;
        std::deque<GroupCommand> groups;
        std::deque<MeshCommand> meshes;
        std::deque<BatchCommand> batches;
        for (const char* kind = c.commands; *kind != '\0'; ++kind)
        {
            // A matrix never used before, so that its write reaches GL.
            const Mat4 mv = translation(static_cast<float>(++frame), 0.5f);
            switch (*kind)
            {
            case 'A':
            case 'B':
            case 'Z':
                quads.emplace_back();
                quads.back().init(0.0f, *kind == 'B' ? _four : _white,
                                  *kind == 'Z' ? uniforms : mvp, BlendFunc::DISABLE,
                                  const_cast<V3F_C4B_T2F_Quad*>(&quad), 1, mv);
                renderer()->addCommand(&quads.back());
                break;
            case 'C':
                customs.emplace_back();
                customs.back().init(0.0f);
                renderer()->addCommand(&customs.back());
                break;
            case 'G':
                groups.emplace_back();
                groups.back().init(0.0f);
                renderer()->addCommand(&groups.back());
                break;
            case 'X':
                batches.emplace_back();
                // A null atlas makes the batch command draw nothing.
                batches.back().init(0.0f, uniforms->getGLProgram(), BlendFunc::DISABLE, nullptr,
                                    mv);
                renderer()->addCommand(&batches.back());
                break;
            case 'M':
                meshes.emplace_back();
                meshes.back().init(0.0f, 0, meshProgram, BlendFunc::DISABLE,
                                   meshBuffers.vertexBuffer, meshBuffers.indexBuffer,
                                   GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, mv);
                renderer()->addCommand(&meshes.back());
                break;
            }
        }

        int materialSetUps = 0;
        GLCallRecorder recorder;
        // One matrix write marks one material set-up, since the programs of A, B and Z read their
        // matrix.
        recorder.calls().UniformMatrix4fv.onCall = [&](GLint, GLsizei, GLboolean, const GLfloat*) {
            GLint current = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            for (GLuint program : counted)
                materialSetUps += static_cast<GLuint>(current) == program ? 1 : 0;
        };
        renderer()->render();
        EXPECT_EQ(renderer()->getDrawnBatches(), c.draws);
        EXPECT_EQ(renderer()->getDrawnVertices(), c.vertices);
        // Every draw in these cases goes through glDrawElements, so its count equals the draw
        // count.
        EXPECT_EQ(recorder.calls().DrawElements.count, c.draws);
        EXPECT_EQ(materialSetUps, c.materialSetUps);
    }
}

TEST_F(RendererTest, EqualMeshMaterialsShareOneSetUp)
{
    GLProgramState* state = e2d_test::meshState(GLProgram::SHADER_3D_POSITION);
    ASSERT_NE(state, nullptr);
    e2d_test::MeshBuffers buffers(0, 0, 4, 4);
    // Same contents, different buffer name: the vertex buffer is part of a mesh's material.
    e2d_test::MeshBuffers otherBuffers(0, 0, 4, 4);
    MeshCommand first;
    MeshCommand same;
    MeshCommand other;
    for (MeshCommand* mesh : {&first, &same, &other})
    {
        mesh->init(0.0f, 0, state, BlendFunc::DISABLE,
                   mesh == &other ? otherBuffers.vertexBuffer : buffers.vertexBuffer,
                   buffers.indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY);
        // With depth writing on, each run is expected to open with glDepthMask(GL_TRUE) and close
        // with glDepthMask(GL_FALSE), so counting those calls counts runs.
        mesh->setDepthWriteEnabled(true);
    }
    ASSERT_EQ(first.getMaterialID(), same.getMaterialID());
    ASSERT_NE(first.getMaterialID(), other.getMaterialID());

    struct Case
    {
        const char* name;
        std::vector<MeshCommand*> meshes;
        int runs;
    };
    // "equal, other, equal": the other mesh sits between the two equal ones, so they cannot share
    // a run and there are 3.
    const Case cases[] = {
        {"equal materials", {&first, &same}, 1},
        {"different materials", {&first, &other}, 2},
        {"equal, other, equal", {&first, &other, &same}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (MeshCommand* mesh : c.meshes)
            renderer()->addCommand(mesh);
        int opened = 0;
        int closed = 0;
        GLCallRecorder recorder;
        recorder.calls().DepthMask.onCall = [&](GLboolean flag) {
            (flag == GL_TRUE ? opened : closed) += 1;
        };
        renderer()->render();
        EXPECT_EQ(opened, c.runs);
        EXPECT_EQ(closed, c.runs);
        // Every mesh still draws once, whatever the runs.
        EXPECT_EQ(renderer()->getDrawnBatches(), static_cast<ssize_t>(c.meshes.size()));
    }
    // Each run ended with depth writes off; switching them back on leaves the mask as before for
    // later tests.
    glDepthMask(GL_TRUE);
}

// Order

TEST_F(RendererTest, QueuesRunByGlobalOrderThenArrival)
{
    std::vector<std::string> trace;
    renderer()->addCommand(tracer(&trace, "2", 2.0f));
    renderer()->addCommand(tracer(&trace, "0a"));
    renderer()->addCommand(tracer(&trace, "-1", -1.0f));
    // The expected trace places NaN between 0a and 0b, so it is expected to run with the zero
    // orders, by arrival.
    renderer()->addCommand(tracer(&trace, "NaN", std::numeric_limits<float>::quiet_NaN()));
    renderer()->addCommand(tracer(&trace, "0b"));
    // -0.0 equals 0.0, so it runs with the zero orders after 0b.
    renderer()->addCommand(tracer(&trace, "-0", -0.0f));
    renderer()->render();
    // Negative orders come first, then order 0 (0a, NaN, 0b, -0 by arrival), then positive.
    EXPECT_EQ(trace, (std::vector<std::string>{"-1", "0a", "NaN", "0b", "-0", "2"}));
}

TEST_F(RendererTest, EqualGlobalOrdersKeepTheirArrivalOrder)
{
    std::vector<std::string> trace;
    std::vector<std::string> expectedNegative;
    std::vector<std::string> expectedPositive;
    for (int i = 0; i < 100; ++i)
    {
        const bool positive = i % 2 == 0;
        const std::string label = std::to_string(i);
        // Even i get 1, odd get -1, so the expected trace is the 50 odd labels in arrival order
        // followed by the 50 even ones.
        renderer()->addCommand(tracer(&trace, label, positive ? 1.0f : -1.0f));
        (positive ? expectedPositive : expectedNegative).push_back(label);
    }
    renderer()->render();
    std::vector<std::string> expected = expectedNegative;
    expected.insert(expected.end(), expectedPositive.begin(), expectedPositive.end());
    EXPECT_EQ(trace, expected);
}

TEST_F(RendererTest, LargeQueuesSortByOrderThenArrival)
{
    // Enough commands in each list for the sort of large lists; orders repeat so that arrival
    // decides among equals, and span the floats' range on both sides of zero.
    const float orders[] = {-std::numeric_limits<float>::infinity(),
                            -3.0e38f,
                            -2.0f,
                            -1.0f,
                            -0.5f,
                            -1.0e-30f,
                            1.0e-30f,
                            0.5f,
                            1.0f,
                            1.0f + 1.0e-7f,
                            256.0f,
                            3.0e38f,
                            std::numeric_limits<float>::infinity()};
    // 1500 commands are enough for the sort of large lists, as the comment above says.
    constexpr int kCount = 1500;
    struct Queued
    {
        float order;
        int arrival;
    };
    std::vector<Queued> expected;
    std::vector<int> trace;
    std::deque<CustomCommand> commands;
    for (int i = 0; i < kCount; ++i)
    {
        // Spreads the 13 orders over the commands: i = 0 gives index 0 (-infinity), i = 1 gives 7
        // (0.5), i = 13 gives (91 + 1) mod 13 = 1 (-3e38). 1.0f + 1.0e-7f rounds to the float just
        // above 1.0, so two neighbouring floats must still be told apart.
        const float order = orders[(i * 7 + i / 13) % 13];
        expected.push_back({order, i});
        commands.emplace_back();
        commands.back().init(order);
        commands.back().func = [&trace, i] { trace.push_back(i); };
        renderer()->addCommand(&commands.back());
    }
    renderer()->render();

    // stable_sort by order alone keeps equal orders in arrival order, which is what the renderer
    // is expected to do.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Queued& a, const Queued& b) { return a.order < b.order; });
    std::vector<int> expectedTrace;
    for (const Queued& queued : expected)
        expectedTrace.push_back(queued.arrival);
    EXPECT_EQ(trace, expectedTrace);
}

TEST_F(RendererTest, NestedGroupsRunAtTheirPlace)
{
    std::vector<std::string> trace;
    GroupCommand outer;
    GroupCommand inner;
    outer.init(0.0f);
    inner.init(0.0f);

    renderer()->addCommand(tracer(&trace, "a"));
    renderer()->addCommand(&outer);
    // Commands added until the matching popGroup go to the outer group's queue, not queue 0.
    renderer()->pushGroup(outer.getRenderQueueID());
    renderer()->addCommand(tracer(&trace, "outer +1", 1.0f));
    renderer()->addCommand(tracer(&trace, "outer 0"));
    renderer()->addCommand(&inner);
    renderer()->pushGroup(inner.getRenderQueueID());
    renderer()->addCommand(tracer(&trace, "inner 0"));
    renderer()->addCommand(tracer(&trace, "inner -1", -1.0f));
    renderer()->popGroup();
    renderer()->addCommand(tracer(&trace, "outer -1", -1.0f));
    renderer()->popGroup();
    renderer()->addCommand(tracer(&trace, "b"));
    renderer()->addCommand(tracer(&trace, "-1", -1.0f));
    renderer()->render();

    // Queue 0 runs "-1" first, then "a", then the outer group at its place as an order-0 command
    // arrived after "a". Inside it, -1 runs first, then "outer 0", then the inner group, which
    // arrived after it, then "outer +1"; "b" follows last.
    EXPECT_EQ(trace, (std::vector<std::string>{"-1", "a", "outer -1", "outer 0", "inner -1",
                                               "inner 0", "outer +1", "b"}));
}

// Frames

TEST_F(RendererTest, EmptyFrameDrawsNothingAndZeroesTheCounters)
{
    renderer()->addCommand(quadCommand({rectQuad(0, 0, 2, 2)}, _white));
    renderer()->render();
    // The first frame drew, so zero counters below must come from the empty frame.
    ASSERT_EQ(renderer()->getDrawnBatches(), 1);

    GLCallRecorder recorder;
    renderer()->render();
    EXPECT_EQ(renderer()->getDrawnBatches(), 0);
    EXPECT_EQ(renderer()->getDrawnVertices(), 0);
    EXPECT_EQ(recorder.calls().DrawElements.count, 0);
    // No buffer upload in an empty frame.
    EXPECT_EQ(recorder.calls().BufferData.count, 0);
}

TEST_F(RendererTest, RenderBeforeInitGLViewDrawsNothingAndForgetsTheQueues)
{
    // A renderer separate from the director's; only its own queues are involved.
    Renderer own;
    std::vector<std::string> trace;
    own.addCommand(tracer(&trace, "early"));
    {
        GLCallRecorder recorder;
        own.render();
        EXPECT_EQ(recorder.calls().DrawElements.count, 0);
        // Before initGLView no draw is issued and no buffer is made.
        EXPECT_EQ(recorder.calls().GenBuffers.count, 0);
    }
    own.initGLView();
    own.render();
    // The render before initGLView dropped the queued command; the render after it found nothing
    // to run.
    EXPECT_TRUE(trace.empty()) << "the command queued before initGLView was forgotten";

    own.addCommand(tracer(&trace, "late"));
    own.render();
    // Once initialised, the renderer runs what is queued normally.
    EXPECT_EQ(trace, (std::vector<std::string>{"late"}));
}

TEST_F(RendererTest, CleanForgetsQueuedCommands)
{
    std::vector<std::string> trace;
    renderer()->addCommand(tracer(&trace, "dropped"));
    renderer()->addCommand(quadCommand({rectQuad(0, 0, 2, 2)}, _white));
    // clean drops both the custom command and the quad command before render.
    renderer()->clean();
    renderer()->render();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(renderer()->getDrawnBatches(), 0);
}

/** Draws two textured quads, one scaled and moved, one turned a quarter and moved, and reads
 *  the area back (rows top-down). */
std::vector<std::uint8_t> drawTwoTexturedQuads(Renderer* renderer, QuadCommand* scaled,
                                              QuadCommand* turned)
{
    // A clear to transparent black of its own, so both paths start from the same pixels whatever
    // the fixture's clear colour.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->addCommand(scaled);
    renderer->addCommand(turned);
    renderer->render();
    // 256 × 256 from the origin covers both quads, which reach (200, 120).
    std::vector<std::uint8_t> pixels(256 * 256 * 4);
    glReadPixels(0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(RendererTest, VAOAndPlainPathsDrawTheSamePixels)
{
    // The comparison needs the director's renderer on the VAO path; a plain renderer is made
    // below.
    ASSERT_TRUE(renderer()->usesVAO()) << "the director's renderer should take the VAO path";

    Mat4 scaled = translation(50, 50);
    Mat4 scale;
    // Scaling x and y by 2 after moving to (50, 50) turns the 20 × 20 quad into (50, 50)-(90, 90).
    scale.m[0] = 2.0f;
    scale.m[5] = 2.0f;
    scaled.multiply(scale);
    // A quarter turn: (x, y) → (−y, x), then moved to (200, 100).
    Mat4 turned = translation(200, 100);
    turned.multiply(Mat4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    QuadCommand* first = quadCommand({rectQuad(0, 0, 20, 20)}, _four, scaled);
    QuadCommand* second = quadCommand({rectQuad(0, 0, 20, 20)}, _four, turned);

    const std::vector<std::uint8_t> vaoPixels = drawTwoTexturedQuads(renderer(), first, second);
    // The scaled quad covers (50, 50)-(90, 90): red top left, green top right, blue bottom left.
    EXPECT_TRUE(glPixelIs(55, 85, kRed));
    EXPECT_TRUE(glPixelIs(85, 85, kGreen));
    EXPECT_TRUE(glPixelIs(55, 55, kBlue));
    EXPECT_TRUE(glPixelIs(85, 55, kWhite));
    EXPECT_TRUE(glPixelIs(91, 70, kClear));
    // The turned quad covers (180, 100)-(200, 120); its top-left corner went to the bottom left.
    EXPECT_TRUE(glPixelIs(182, 102, kRed));
    EXPECT_TRUE(glPixelIs(182, 118, kGreen));
    EXPECT_TRUE(glPixelIs(198, 102, kBlue));
    EXPECT_TRUE(glPixelIs(198, 118, kWhite));

    std::vector<std::uint8_t> plainPixels;
    {
        // The renderer is made and initialised while VAO support is hidden, so it takes the plain
        // path.
        e2d_test::ScopedNoVAOSupport noVAO;
        Renderer plain;
        plain.initGLView();
        ASSERT_FALSE(plain.usesVAO());
        GLCallRecorder recorder;
        plainPixels = drawTwoTexturedQuads(&plain, first, second);
        EXPECT_EQ(recorder.calls().MapBufferOES.count, 0);
        EXPECT_EQ(recorder.calls().BindVertexArrayOES.count, 0);
        // Both quads share one material, so one draw; the plain path neither maps the buffer nor
        // binds a VAO.
        EXPECT_EQ(recorder.calls().DrawElements.count, 1);
    }
    // Pixels must match byte for byte.
    EXPECT_TRUE(vaoPixels == plainPixels) << "the two paths drew different pixels";
}

TEST_F(RendererTest, OversizedQuadCommandIsDrawnInRunsOfTheArraySize)
{
    // 20,000 one-pixel quads over a 200 × 100 area: every pixel drawn, in two draws.
    std::vector<V3F_C4B_T2F_Quad> pixels;
    pixels.reserve(20000);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            pixels.push_back(rectQuad(static_cast<float>(x), static_cast<float>(y), 1, 1));
    // One command of all 20,000 quads, sprite program, white texture.
    renderer()->addCommand(quadCommand(pixels, _white));
    {
        GLCallRecorder recorder;
        renderer()->render();
        // The test expects two draws: the array holds fewer than 20,000 quads but at least half of
        // them.
        EXPECT_EQ(recorder.calls().DrawElements.count, 2);
    }
    EXPECT_EQ(renderer()->getDrawnBatches(), 2);
    EXPECT_EQ(renderer()->getDrawnVertices(), 20000 * 6);
    // Every byte of the covered area, alpha included, must be 255: white, opaque and with no gap
    // between quads.
    const std::vector<std::uint8_t> area = readPixels(0, kHeight - 100, 200, 100);
    ASSERT_EQ(area.size(), 200u * 100u * 4u);
    int unlit = 0;
    for (std::size_t i = 0; i < area.size(); ++i)
        unlit += area[i] != 255 ? 1 : 0;
    EXPECT_EQ(unlit, 0);
    // Just past the right and top edges of the covered area.
    EXPECT_TRUE(glPixelIs(200, 50, kClear));
    EXPECT_TRUE(glPixelIs(100, 100, kClear));

    // Around the array's size; each command of the row has its own matrix. A draw forced by a
    // full array keeps the material, so the second command sets nothing up again.
    GLProgramState* mvp =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    struct Case
    {
        std::vector<int> counts;
        int draws;
        int materialSetUps;
    };
    // VBO_SIZE quads fill the array exactly: one draw. One more forces a second draw. VBO_SIZE - 1
    // and 1 fit together. VBO_SIZE then 1 forces a draw after the first command, yet the material
    // is kept, so one matrix write. 2 × VBO_SIZE + 5 needs 3 draws.
    const Case cases[] = {
        {{Renderer::VBO_SIZE}, 1, 1},
        {{Renderer::VBO_SIZE + 1}, 2, 1},
        {{Renderer::VBO_SIZE - 1, 1}, 1, 1},
        {{Renderer::VBO_SIZE, 1}, 2, 1},
        {{2 * Renderer::VBO_SIZE + 5}, 3, 1},
    };
    std::vector<V3F_C4B_T2F_Quad> many(2 * Renderer::VBO_SIZE + 5, rectQuad(0, 0, 1, 1));
    float shift = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.counts));
        std::deque<QuadCommand> commands;
        for (int count : c.counts)
        {
            commands.emplace_back();
            // A new shift each time gives every command a matrix never used before, so a write is
            // not skipped as a repeat.
            shift += 1.0f;
            commands.back().init(0.0f, _white, mvp, BlendFunc::DISABLE, many.data(), count,
                                 translation(shift, 0.0f));
            renderer()->addCommand(&commands.back());
        }
        int matrixWrites = 0;
        GLCallRecorder recorder;
        recorder.calls().UniformMatrix4fv.onCall = [&](GLint, GLsizei, GLboolean,
                                                       const GLfloat*) { ++matrixWrites; };
        renderer()->render();
        EXPECT_EQ(recorder.calls().DrawElements.count, c.draws);
        EXPECT_EQ(matrixWrites, c.materialSetUps);
    }
}

TEST_F(RendererTest, FailedBufferMappingFallsBackToBufferDataLoggedOnce)
{
    ASSERT_TRUE(renderer()->usesVAO());
    // Without the extension the mapped path, and so its failure, never happens.
    ASSERT_TRUE(Configuration::getInstance()->checkForGLExtension("GL_OES_mapbuffer"))
        << "the context lists no buffer mapping: the mapped path is never taken";

    e2d_test::LogLines log;
    GLCallRecorder recorder;
    // Mapping always fails, so each frame has to fall back to glBufferData.
    recorder.calls().MapBufferOES.replacement = [](GLenum, GLenum) -> void* { return nullptr; };
    for (int frame = 0; frame < 2; ++frame)
    {
        clearScreen();
        renderer()->addCommand(quadCommand({rectQuad(10, 10, 20, 20)}, _four));
        renderer()->addCommand(quadCommand({rectQuad(60, 10, 10, 10)}, _white));
        renderer()->render();
        // The fallback upload must still draw correct pixels on both frames.
        EXPECT_TRUE(glPixelIs(12, 28, kRed));
        EXPECT_TRUE(glPixelIs(28, 12, kWhite));
        EXPECT_TRUE(glPixelIs(65, 15, kWhite));
        EXPECT_TRUE(glPixelIs(40, 15, kClear));
    }
    // Mapping is tried on each of the two frames, and a failed map is never unmapped.
    EXPECT_EQ(recorder.calls().MapBufferOES.count, 2);
    EXPECT_EQ(recorder.calls().UnmapBufferOES.count, 0);
    // The failure is logged once although it happens on both frames.
    EXPECT_EQ(log.countContaining("mapping the vertex buffer failed"), 1) << log.joined();
}

TEST_F(RendererTest, MappedUploadReachesTheBuffer)
{
    ASSERT_TRUE(renderer()->usesVAO());
    GLCallRecorder recorder;
    renderer()->addCommand(quadCommand({rectQuad(10, 10, 20, 20)}, _four));
    renderer()->render();
    // One map per frame when the extension is present, none without it; the pixels check that the
    // mapped data reached the buffer.
    EXPECT_EQ(recorder.calls().MapBufferOES.count,
              Configuration::getInstance()->checkForGLExtension("GL_OES_mapbuffer") ? 1 : 0);
    EXPECT_TRUE(glPixelIs(12, 28, kRed));
    EXPECT_TRUE(glPixelIs(28, 12, kWhite));
}

TEST_F(RendererTest, WorldSpaceQuadsAreCopiedAsTheyAreAndBatchWithTransformedOnes)
{
    for (bool vao : {true, false})
    {
        SCOPED_TRACE(vao ? "VAO path" : "plain path");
        // onPath supplies a renderer on the chosen path for this iteration.
        const e2d_test::RendererOnPath onPath(vao, renderer());
        Renderer* target = onPath.get();
        clearScreen();
        // The same matrix on both: the node-space quad is moved by it, the world-space one not.
        const Mat4 moved = translation(100, 0);
        // Both commands get the same matrix: the world-space quad stays at (10, 10), while the
        // node-space one is moved 100 to the right.
        QuadCommand* world = worldQuadCommand({rectQuad(10, 10, 20, 20)}, _four, moved);
        QuadCommand* node = quadCommand({rectQuad(10, 10, 20, 20)}, _four, moved);
        EXPECT_TRUE(world->isWorldSpace());
        EXPECT_FALSE(node->isWorldSpace());
        EXPECT_EQ(&world->getModelView(), &_matrixStore.back()) << "referred to, not copied";
        // World space is not part of the material id, so both quads are expected to share one
        // draw.
        EXPECT_EQ(world->getMaterialID(), node->getMaterialID());
        target->addCommand(world);
        target->addCommand(node);
        target->render();
        EXPECT_EQ(target->getDrawnBatches(), 1) << "one material, one draw";
        EXPECT_TRUE(glPixelIs(12, 28, kRed));
        EXPECT_TRUE(glPixelIs(28, 12, kWhite));
        EXPECT_TRUE(glPixelIs(112, 28, kRed));
        EXPECT_TRUE(glPixelIs(128, 12, kWhite));
        EXPECT_TRUE(glPixelIs(60, 20, kClear));
    }
}

// Visibility

TEST_F(RendererTest, CheckVisibilityComparesStrictly)
{
    // The cases depend on a 320 × 568 window; the boundaries below are its edges.
    ASSERT_EQ(director()->getWinSize().width, 320.0f);
    ASSERT_EQ(director()->getWinSize().height, 568.0f);
    // A quarter turn maps the 20 × 10 box to x from -10 to 0 and y from 0 to 20, so at x = 330 it
    // spans 320 to 330 and only touches the right edge.
    const Mat4 quarterTurn(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // Doubling x and y makes the box 40 × 20: at x = 320 it touches the right edge, and at 319 it
    // overlaps by one pixel.
    Mat4 doubled;
    doubled.m[0] = 2.0f;
    doubled.m[5] = 2.0f;

    struct Case
    {
        const char* name;
        Mat4 local;
        float x;
        float y;
        bool visible;
    };
    // A 20 × 10 box; half the window is 160 × 284.
    const Case cases[] = {
        {"at the origin", Mat4::IDENTITY, 0, 0, true},
        {"touching the right edge", Mat4::IDENTITY, 320, 0, false},
        {"overlapping the right edge", Mat4::IDENTITY, 319.5f, 0, true},
        {"touching the left edge", Mat4::IDENTITY, -20, 0, false},
        {"overlapping the left edge", Mat4::IDENTITY, -19.5f, 0, true},
        {"touching the top edge", Mat4::IDENTITY, 0, 568, false},
        {"overlapping the top edge", Mat4::IDENTITY, 0, 567.5f, true},
        {"touching the bottom edge", Mat4::IDENTITY, 0, -10, false},
        {"overlapping the bottom edge", Mat4::IDENTITY, 0, -9.5f, true},
        {"turned, touching the right edge", quarterTurn, 330, 0, false},
        {"turned, overlapping the right edge", quarterTurn, 329.5f, 0, true},
        {"doubled, touching the right edge", doubled, 320, 0, false},
        {"doubled, overlapping the right edge", doubled, 319, 0, true},
        {"far away", Mat4::IDENTITY, 5000, 5000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The translation applies after the local matrix, so the box is first turned or scaled
        // about its origin, then moved to (x, y).
        Mat4 transform = translation(c.x, c.y);
        transform.multiply(c.local);
        EXPECT_EQ(renderer()->checkVisibility(transform, Size(20, 10)), c.visible);
        // The same box as a quad in world space, as sprites ask.
        V3F_C4B_T2F_Quad quad = rectQuad(0, 0, 20, 10);
        // Moving each corner into world space gives the quad overload the same box as the
        // transform overload.
        for (V3F_C4B_T2F* vertex : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
            transform.transformPoint(&vertex->vertices);
        EXPECT_EQ(renderer()->checkVisibility(quad), c.visible) << "as a world quad";
    }
}

// Bad input

TEST_F(RendererTest, BadInputIsSkippedWithALogLine)
{
    e2d_test::LogLines log;
    std::vector<std::string> trace;
    V3F_C4B_T2F_Quad quad = rectQuad(0, 0, 4, 4);

    QuadCommand empty;
    QuadCommand negative;
    QuadCommand noQuads;
    QuadCommand noState;
    // Zero count, negative count, null quads and null state: each of the four is expected to be
    // skipped with its own "quad command" log line.
    empty.init(0.0f, _white, _sprite, BlendFunc::DISABLE, &quad, 0, Mat4::IDENTITY);
    negative.init(0.0f, _white, _sprite, BlendFunc::DISABLE, &quad, -5, Mat4::IDENTITY);
    noQuads.init(0.0f, _white, _sprite, BlendFunc::DISABLE, nullptr, 3, Mat4::IDENTITY);
    noState.init(0.0f, _white, nullptr, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY);
    for (QuadCommand* command : {&empty, &negative, &noQuads, &noState})
        renderer()->addCommand(command);
    // A null command is expected to be logged once; the unknown-type command adds no expected
    // line.
    renderer()->addCommand(nullptr);
    RenderCommand unknown;
    renderer()->addCommand(&unknown);

    // Popping queue 0 and pushing a queue that does not exist change nothing; the pops that
    // match the refused pushes stay balanced.
    GroupCommand outer;
    outer.init(0.0f);
    // Popping while on queue 0 is logged and changes nothing.
    renderer()->popGroup();
    renderer()->addCommand(&outer);
    renderer()->pushGroup(outer.getRenderQueueID());
    // -1 and the queue count (one past the last id) are not queues; each push is logged as such.
    renderer()->pushGroup(-1);
    renderer()->pushGroup(renderer()->getRenderQueueCount());
    renderer()->addCommand(tracer(&trace, "in the outer group"));
    renderer()->popGroup();
    renderer()->popGroup();
    renderer()->popGroup();
    renderer()->addCommand(tracer(&trace, "still in queue 0"));

    // A group whose own queue holds it is not entered again.
    GroupCommand loop;
    loop.init(0.0f);
    renderer()->addCommand(&loop);
    renderer()->pushGroup(loop.getRenderQueueID());
    // The group added to its own queue is refused with a log line, while the tracer added next
    // still runs inside the group.
    renderer()->addCommand(&loop);
    renderer()->addCommand(tracer(&trace, "in the group"));
    renderer()->popGroup();

    // The only valid quad command, and so the one batch expected to be drawn.
    renderer()->addCommand(quadCommand({rectQuad(10, 10, 4, 4)}, _white));
    renderer()->render();

    EXPECT_EQ(trace, (std::vector<std::string>{"in the outer group", "still in queue 0",
                                               "in the group"}));
    // Nothing from the refused commands reaches a draw.
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    EXPECT_TRUE(glPixelIs(11, 11, kWhite));
    EXPECT_TRUE(glPixelIs(1, 1, kClear));
    EXPECT_EQ(log.countContaining("quad command"), 4) << log.joined();
    EXPECT_EQ(log.countContaining("null command"), 1) << log.joined();
    EXPECT_EQ(log.countContaining("popGroup"), 1) << log.joined();
    EXPECT_EQ(log.countContaining("is not a render queue"), 2) << log.joined();
    EXPECT_EQ(log.countContaining("contains its own group command"), 1) << log.joined();
}

} // namespace
