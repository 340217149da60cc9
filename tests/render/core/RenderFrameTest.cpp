// The frame of the render object: the world from a player, views into a caller's target and
// images rendered on request.

#include "math/Transform.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/ConsoleVariables.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

namespace {

using Call = RecordingRenderer::Call;

// A projection with a distinct value in every element, as a player gives it (square view).
mat4 sampleProjection() {
    float m[16];
    for (int i = 0; i < 16; i++)
        m[i] = 0.5f + float(i) * 0.25f;
    return mat4(m);
}

mat4 sampleModelview() {
    float m[16] = {0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f,  0.0f, 0.0f,
                   1.0f, 0.0f, 0.0f,  0.0f, 3.0f, -2.0f, 7.0f, 1.0f};
    return mat4(m);
}

glm::mat4 toGlm(const mat4 &m) {
    return glm::make_mat4(m.mat);
}

void expectNear(const mat4 &actual, const glm::mat4 &expected, const char *what) {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++)
            EXPECT_NEAR(actual.element(r, c), expected[c][r], 1e-6)
                << what << " (" << r << ", " << c << ")";
    }
}

// The projection as the renderer must see it: element (0, 0) times height over width.
mat4 corrected(mat4 projection, float aspect) {
    projection.m00 *= aspect;
    return projection;
}

class RenderFrameTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        makeRender();
        renderer = render->recording_renderer;
        player.view.projection = sampleProjection();
        player.view.modelview = sampleModelview();
        player.view.offset = translate(0.0f, 1.5f, 0.0f);
        player.view.post_materials = "player_post";
        player.view.viewport_mask = 0x5;
        player.view.reflection_mask = 0x3;
        render->setPostMaterials("settings_post");
    }

    // A target whose colour texture reads back the given images, face after face.
    void makeTargets(std::vector<Image> readbacks, int flipped) {
        host.make_target = [this, readbacks, flipped]() {
            auto *texture = new FakeTexture(&events, "color");
            texture->readbacks = readbacks;
            texture->flipped = flipped;
            return new FakeTextureRender(&events, texture);
        };
    }

    RecordingRenderer *renderer = nullptr;
    TestPlayer player;
};

TEST_F(RenderFrameTest, TheWorldIsRenderedFromThePlayerCorrectedToTheViewport) {
    host.game_player = &player;
    // The visualizer takes the view only while it is on.
    visualizer.setEnabled(1);
    render->renderWorld();
    ASSERT_EQ(renderer->calls.size(), 1u);
    const Call &call = renderer->calls[0];
    EXPECT_EQ(call.kind, "world");
    EXPECT_TRUE(call.bracketed);
    expectNear(call.projection, toGlm(corrected(sampleProjection(), 0.5625f)), "projection");
    glm::mat4 modelview =
        glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 1.5f, 0.0f)) * toGlm(sampleModelview());
    expectNear(call.modelview, modelview, "modelview");
    EXPECT_EQ(visualizer.getProjection(), call.projection);
    EXPECT_EQ(visualizer.getModelview(), call.modelview);
    EXPECT_EQ(call.materials, "player_post,settings_post");
    EXPECT_EQ(call.viewport, 0x5);
    EXPECT_EQ(call.reflection, 0x3);
    EXPECT_EQ(call.shadows, 1);
    EXPECT_EQ(renderer->begins, 1);
    EXPECT_EQ(renderer->ends, 1);
    EXPECT_TRUE(render->recording_state->clears.empty());
}

struct ViewportCase {
    int width;
    int height;
    float factor;
};

TEST_F(RenderFrameTest, TheAspectFollowsTheViewport) {
    host.game_player = &player;
    const ViewportCase cases[] = {
        {1280, 720, 0.5625f}, {720, 1280, 1280.0f / 720.0f}, {512, 512, 1.0f}, {0, 0, 1.0f}};
    for (const ViewportCase &c : cases) {
        render->recording_state->setViewport(0, 0, c.width, c.height);
        renderer->calls.clear();
        render->renderWorld();
        ASSERT_EQ(renderer->calls.size(), 1u);
        EXPECT_FLOAT_EQ(renderer->calls[0].projection.m00, sampleProjection().m00 * c.factor)
            << c.width << "x" << c.height;
        EXPECT_EQ(renderer->calls[0].projection.m11, sampleProjection().m11);
    }
}

// The editor's player takes precedence over the game's.
TEST_F(RenderFrameTest, TheEditorsPlayerComesFirst) {
    TestPlayer editor = player;
    editor.view.post_materials = "";
    editor.view.viewport_mask = 0x40;
    host.game_player = &player;
    host.editor_player = &editor;
    render->setPostMaterials(nullptr);
    render->renderWorld();
    ASSERT_EQ(renderer->calls.size(), 1u);
    EXPECT_EQ(renderer->calls[0].viewport, 0x40);
    EXPECT_EQ(renderer->calls[0].materials, ",");
}

// Without a player the frame is the background colour; a disabled render draws nothing.
TEST_F(RenderFrameTest, WithoutAPlayerTheTargetIsCleared) {
    render->setBackgroundColor(vec4(0.25f, 0.5f, 0.75f, 1.0f));
    render->renderWorld();
    EXPECT_TRUE(renderer->calls.empty());
    ASSERT_EQ(render->recording_state->clears.size(), 1u);
    const RecordingRenderState::Clear &clear = render->recording_state->clears[0];
    EXPECT_EQ(clear.mask, 63);
    EXPECT_EQ(clear.color, vec4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(clear.depth, 1.0f);
    EXPECT_EQ(clear.stencil, 0);
    EXPECT_EQ(renderer->begins, 1);
    EXPECT_EQ(renderer->ends, 1);

    render->setEnabled(0);
    host.game_player = &player;
    render->renderWorld();
    EXPECT_EQ(renderer->begins, 1);
    EXPECT_TRUE(renderer->calls.empty());
}

// Each eye's frustum shifts by half the separation scaled at the stereo distance, and the eye
// moves by half the separation.
TEST_F(RenderFrameTest, StereoEyesAreShiftedAndMoved) {
    ScopedVariable stereo("render_stereo", 1);
    console.run("render_restart");
    render->setStereoSeparation(0.065f);
    render->setStereoDistance(2.5f);
    host.game_player = &player;
    render->renderWorld();
    ASSERT_EQ(renderer->calls.size(), 1u);
    const Call &call = renderer->calls[0];
    EXPECT_EQ(call.kind, "world stereo");
    EXPECT_EQ(call.materials, "player_post,settings_post");
    EXPECT_EQ(call.viewport, 0x5);
    EXPECT_EQ(call.shadows, 1);

    glm::mat4 projection = toGlm(corrected(sampleProjection(), 0.5625f));
    glm::mat4 modelview =
        glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 1.5f, 0.0f)) * toGlm(sampleModelview());
    float half = 0.065f * 0.5f;
    float shift = half * projection[0][0] / 2.5f;
    for (int eye = 0; eye < 2; eye++) {
        float side = eye == 0 ? 1.0f : -1.0f;
        glm::mat4 eye_projection = projection;
        eye_projection[2][0] += side * shift;
        expectNear(call.eye_projections[eye], eye_projection,
                   eye ? "projection 1" : "projection 0");
        expectNear(call.eye_modelviews[eye],
                   glm::translate(glm::mat4(1.0f), glm::vec3(side * half, 0.0f, 0.0f)) * modelview,
                   eye ? "modelview 1" : "modelview 0");
    }

    // Without post materials the frame is mono, whatever the stereo setting.
    ScopedVariable skip("render_skip_post_materials", 1);
    renderer->calls.clear();
    render->renderWorld();
    ASSERT_EQ(renderer->calls.size(), 1u);
    EXPECT_EQ(renderer->calls[0].kind, "world");
    stereo.restore();
    console.run("render_restart");
}

// The entry points into a caller's target correct the projection the same way and run between
// the renderer's begin and end; none runs while the splash screen is shown.
TEST_F(RenderFrameTest, ViewsIntoTheCallersTarget) {
    const mat4 projection = sampleProjection();
    const mat4 modelview = sampleModelview();
    const mat4 eyes[2] = {projection, translate(1.0f, 0.0f, 0.0f) * projection};
    const mat4 eye_modelviews[2] = {modelview, modelview};
    Vector<Material *> materials;
    auto renderAll = [&]() {
        render->renderView(projection, modelview, "view_post", 1, 2, 3);
        render->renderNode(projection, modelview, nullptr, "node_post", 4, 5, 6);
        render->renderMaterial(projection, modelview, nullptr, nullptr);
        render->renderViewStereo(projection, modelview, eyes, eye_modelviews, "stereo_post", 7, 8,
                                 9);
        render->renderProcedurals(materials);
    };
    host.splash = 1;
    renderAll();
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_EQ(renderer->begins, 0);

    host.splash = 0;
    renderAll();
    ASSERT_EQ(renderer->calls.size(), 5u);
    const char *kinds[] = {"view", "node", "material", "view stereo", "procedurals"};
    for (int i = 0; i < 5; i++) {
        const Call &call = renderer->calls[i];
        EXPECT_EQ(call.kind, kinds[i]);
        EXPECT_TRUE(call.bracketed) << kinds[i];
        if (i < 4) {
            EXPECT_EQ(call.projection, corrected(projection, 0.5625f)) << kinds[i];
            EXPECT_EQ(call.modelview, modelview) << kinds[i];
        }
    }
    EXPECT_EQ(renderer->calls[0].materials, "view_post");
    EXPECT_EQ(renderer->calls[0].viewport, 1);
    EXPECT_EQ(renderer->calls[0].reflection, 2);
    EXPECT_EQ(renderer->calls[0].shadows, 3);
    EXPECT_EQ(renderer->calls[1].materials, "node_post");
    EXPECT_EQ(renderer->calls[1].shadows, 6);
    const Call &stereo = renderer->calls[3];
    EXPECT_EQ(stereo.eye_projections[0], corrected(eyes[0], 0.5625f));
    EXPECT_EQ(stereo.eye_projections[1], corrected(eyes[1], 0.5625f));
    EXPECT_EQ(stereo.eye_modelviews[0], modelview);
    EXPECT_EQ(stereo.reflection, 8);
    EXPECT_EQ(renderer->begins, 5);
    EXPECT_EQ(renderer->ends, 5);
}

// Two rows, top red and bottom blue, as a target reads them back.
Image twoRows() {
    Image image;
    image.create2D(1, 2, Image::IMAGE_FORMAT_RGB8);
    image.set2D(0, 0, 255, 0, 0, 255);
    image.set2D(0, 1, 0, 0, 255, 255);
    return image;
}

struct ImageCase {
    int hdr;
    int skip_before;
    int flipped;
    int flags;
    int skip_during;
    int top_red;
};

// The image is rendered as a view without the visualizer, with post materials only when it is
// not HDR; both settings come back, and rows come out top-down on every back end.
TEST_F(RenderFrameTest, ImagesAreRenderedAsViewsAndReadBackTopDown) {
    const ImageCase cases[] = {
        {0, 0, 0, 0x8102, 0, 0},
        {1, 0, 0, 0x8110, 1, 0},
        {1, 1, 1, 0x8110, 1, 1},
        {0, 1, 1, 0x8102, 1, 1},
    };
    auto &skip = consoleVariable<ConsoleVariable<int>>("render_skip_post_materials");
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.hdr * 100 + c.skip_before * 10 + c.flipped);
        skip.set(c.skip_before);
        visualizer.setEnabled(1);
        makeTargets({twoRows()}, c.flipped);
        int skip_during = -1, visualizer_during = -1;
        renderer->during = [&]() {
            skip_during = *skip.get();
            visualizer_during = visualizer.isEnabled();
        };
        renderer->calls.clear();
        host.targets.clear();
        events.clear();
        Image image;
        image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
        render->renderImage2D(sampleProjection(), sampleModelview(), image, 320, 200, "post",
                              c.hdr);
        ASSERT_EQ(host.targets.size(), 1u);
        EXPECT_EQ(host.targets[0].width, 320);
        EXPECT_EQ(host.targets[0].height, 200);
        EXPECT_EQ(host.targets[0].flags, c.flags);
        ASSERT_EQ(renderer->calls.size(), 1u);
        EXPECT_EQ(renderer->calls[0].kind, "view");
        EXPECT_EQ(renderer->calls[0].materials, "post");
        EXPECT_EQ(renderer->calls[0].viewport, -1);
        EXPECT_EQ(renderer->calls[0].reflection, -1);
        EXPECT_EQ(skip_during, c.skip_during);
        EXPECT_EQ(visualizer_during, 0);
        EXPECT_EQ(*skip.get(), c.skip_before);
        EXPECT_EQ(visualizer.isEnabled(), 1);
        EXPECT_EQ(events,
                  (Events{"enable", "flush", "disable", "target deleted", "color deleted"}));
        ASSERT_EQ(image.getHeight(), 2);
        EXPECT_EQ(image.get2D(0, 0).i[0], c.top_red ? 255 : 0);
        EXPECT_EQ(image.get2D(0, 1).i[0], c.top_red ? 0 : 255);
    }
    skip.set(0);
    renderer->during = nullptr;
}

// A back end that reads nothing back leaves the image empty; so does one without targets.
TEST_F(RenderFrameTest, AnImageWithoutReadBackStaysEmpty) {
    Image image;
    image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    render->renderImage2D(sampleProjection(), sampleModelview(), image, 16, 16, "", 0);
    EXPECT_FALSE(image.isLoaded());
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_EQ(visualizer.isEnabled(), 0);

    visualizer.setEnabled(1);
    makeTargets({}, 0);
    image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    render->renderImage2D(sampleProjection(), sampleModelview(), image, 16, 16, "", 0);
    EXPECT_FALSE(image.isLoaded());
    EXPECT_EQ(renderer->calls.size(), 1u);
    EXPECT_EQ(visualizer.isEnabled(), 1);
}

// A face of a cube as a target reads it back: red tells the face, green the row.
Image faceImage(int face, int size) {
    Image image;
    image.create2D(size, size, Image::IMAGE_FORMAT_RGBA8);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++)
            image.set2D(x, y, face * 40, y, 0, 255);
    }
    return image;
}

// The six faces are rendered from the position along the cube faces in order, without aspect
// correction; each read-back fills its face, and a face that reads nothing back is left out.
TEST_F(RenderFrameTest, CubeImagesRenderTheSixFaces) {
    const vec3 position(1.0f, -2.0f, 3.5f);
    std::vector<Image> faces;
    for (int face = 0; face < 6; face++)
        faces.push_back(faceImage(face, 4));
    makeTargets(faces, 1);
    Image image;
    render->renderImageCube(sampleProjection(), position, image, 4, "cube_post", 0);
    ASSERT_EQ(renderer->calls.size(), 6u);
    for (int face = 0; face < 6; face++) {
        const Call &call = renderer->calls[face];
        EXPECT_EQ(call.kind, "world");
        EXPECT_EQ(call.materials, "cube_post");
        EXPECT_EQ(call.projection, sampleProjection());
        glm::mat4 expected = toGlm(cubeTransform(face)) *
                             glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, 2.0f, -3.5f));
        expectNear(call.modelview, expected, "face modelview");
    }
    ASSERT_EQ(image.getType(), Image::IMAGE_CUBE);
    EXPECT_EQ(image.getWidth(), 4);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    // Targets that store rows top-down are flipped for a cube: row 0 comes from the last row.
    for (int face = 0; face < 6; face++) {
        EXPECT_EQ(image.getCube(0, 0, face).i[0], face * 40) << face;
        EXPECT_EQ(image.getCube(0, 0, face).i[1], 3) << face;
    }

    // Faces 0 and 1 read nothing back and face 5 is of another size: the cube takes the
    // format of the first face read back, and only the faces that fit are filled.
    makeTargets(
        {Image(), Image(), faceImage(2, 4), faceImage(3, 4), faceImage(4, 4), faceImage(5, 2)}, 0);
    renderer->calls.clear();
    Image partial;
    render->renderImageCube(sampleProjection(), position, partial, 4, "", 0);
    EXPECT_EQ(renderer->calls.size(), 6u);
    ASSERT_EQ(partial.getType(), Image::IMAGE_CUBE);
    EXPECT_EQ(partial.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    const int red[6] = {0, 0, 80, 120, 160, 0};
    for (int face = 0; face < 6; face++) {
        EXPECT_EQ(partial.getCube(0, 0, face).i[0], red[face]) << face;
        EXPECT_EQ(partial.getCube(0, 0, face).i[3], face >= 2 && face <= 4 ? 255 : 0) << face;
    }

    // Nothing read back: no cube, rather than one of an undefined format.
    makeTargets({}, 0);
    Image none;
    none.create2D(2, 2, Image::IMAGE_FORMAT_RGB8);
    render->renderImageCube(sampleProjection(), position, none, 4, "", 1);
    EXPECT_FALSE(none.isLoaded());
}

} // namespace
