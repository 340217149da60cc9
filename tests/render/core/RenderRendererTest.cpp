// The frame driver's camera state, view stack, masks and flags, and the shader, material and
// transform steps that objects call while they draw.

#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records whether a material was made current with or without its textures, and each flush.
class RendererMaterialState : public RecordingRenderState {
public:
    // Compares with the current material before the base class replaces it, so setting the same
    // one again leaves no event. Calls that arrive while textures are being bound are left out
    // too, because setMaterialTextures() has already recorded them.
    void setMaterial(Material *material) override {
        if (material != getMaterial() && !binding_textures)
            material_events.push_back("material");
        RenderState::setMaterial(material);
    }
    void setMaterialTextures(int pass, Material *material) override {
        material_events.push_back("textures " + std::to_string(pass));
        // Raised around the base call, so that a setMaterial() made inside it does not add a
        // second event for the same binding.
        binding_textures = true;
        RenderState::setMaterialTextures(pass, material);
        binding_textures = false;
    }
    // Counts and does nothing else; the tests compare the number with the transforms they sent.
    void flushShader() override { flushes++; }

    std::vector<std::string> material_events;
    int flushes = 0;

private:
    bool binding_textures = false;
};

// The driver over the null render, with its own state; the pass hooks record the masks and
// flags they run with.
class RendererProbe : public RenderRenderer {
public:
    // Puts the test's state in place after the base is built; the state is borrowed from the
    // fixture.
    RendererProbe(Render *render, RenderState *probe_state) : RenderRenderer(render) {
        state = probe_state;
    }

    struct Pass {
        std::string kind;
        // The initializer lists in the tests and in record() follow this order.
        int viewport, reflection, node, stereo, view;

        // Lets a whole vector of passes be compared in one check.
        bool operator==(const Pass &) const = default;
    };

    std::vector<Pass> passes;

protected:
    // The three hooks replace the drawing, so the entry points run without a scene, and a null
    // node will do.
    void render_mono(const char *, int) override { record("mono"); }
    void render_stereo(const mat4 *, const mat4 *, const char *, int) override { record("stereo"); }
    void render_node(Node *, const char *, int) override { record("node"); }

private:
    void record(const char *kind) {
        // Read while the entry point is still running; by the time it returns, the masks and flags
        // have gone back to their defaults.
        passes.push_back({kind, getViewportMask(), getReflectionMask(), getNodeFlag(),
                          getStereoFlag(), getViewFlag()});
    }
};

static void render_expect_near(const mat4 &a, const mat4 &b, float tolerance) {
    // Goes through the elements in storage order and names the index, so a failure shows which one
    // is off.
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.mat[i], b.mat[i], tolerance) << "element " << i;
}

// Three rows of a 4 x 4 matrix applied to a point.
static vec3 render_apply_rows(const float *rows, const vec3 &p) {
    // The fourth row is taken as 0 0 0 1 and needs no storage. A row of 1 0 0 5 applied to the
    // point (2, 0, 0) gives 2 + 5 = 7.
    vec3 ret;
    for (int r = 0; r < 3; r++)
        ret[r] =
            rows[4 * r] * p.x + rows[4 * r + 1] * p.y + rows[4 * r + 2] * p.z + rows[4 * r + 3];
    return ret;
}

// Builds the driver over a null render, with a state that records material bindings and flushes,
// so the tests can read what would have reached the device.
class RenderRendererTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        // Kept as a plain pointer to what makeNullRender() returns; the tests read its counters
        // and instance buffer through it.
        null_render_object = &makeNullRender();
        renderer = std::make_unique<RendererProbe>(null_render_object, &probe_state);
    }
    void TearDown() override {
        // The driver goes before the base fixture is torn down, since it works on that fixture's
        // render.
        renderer.reset();
        NULLBackEndFixture::TearDown();
    }

    // Every point of the segment maps through the rows as through modelview * transform.
    void expectTransformRows(const float *rows, const mat4 &transform) {
        // The origin checks the translation column alone; the other two points, with no zero
        // coordinate, bring in the whole of each row.
        for (const vec3 &p : {vec3(0.0f), vec3(1.0f, -2.0f, 3.0f), vec3(-7.5f, 0.25f, 40.0f)}) {
            vec3 world, expected;
            // The expected point is carried first into the world and then into view space, without
            // forming the matrix product, so an error in the driver's product cannot hide in the
            // test.
            mul(world, transform, p);
            mul(expected, renderer->getModelview(), world);
            vec3 got = render_apply_rows(rows, p);
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(got[k], expected[k], 1e-4f);
        }
    }

    NULLRender *null_render_object = nullptr;
    RendererMaterialState probe_state;
    std::unique_ptr<RendererProbe> renderer;
};

// All three coordinates differ in size and one is negative, so a swapped axis or a lost sign shows
// up.
static const vec3 render_eye(3.0f, -2.0f, 5.0f);

TEST_F(RenderRendererTest, NearAndFarComeFromTheProjection) {
    struct Case {
        const char *name;
        mat4 projection;
        float znear, zfar;
    };
    // The three kinds of projection store the planes differently. The off-centre frustum also
    // shows that its skew does not disturb the result.
    const Case cases[] = {
        {"perspective", perspective(70.0f, 16.0f / 9.0f, 0.25f, 900.0f), 0.25f, 900.0f},
        {"off-centre frustum", frustum(-0.3f, 0.5f, -0.2f, 0.4f, 1.5f, 60.0f), 1.5f, 60.0f},
        {"orthographic", ortho(-10.0f, 10.0f, -5.0f, 5.0f, 2.0f, 50.0f), 2.0f, 50.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer->setProjection(c.projection);
        // The tolerance grows with the distance: 0.09 for a far plane at 900, but 0.000025 for a
        // near plane at 0.25.
        EXPECT_NEAR(renderer->getZNear(), c.znear, c.znear * 1e-4f);
        EXPECT_NEAR(renderer->getZFar(), c.zfar, c.zfar * 1e-4f);
        // setProjection() also sets the reference projection.
        EXPECT_EQ(renderer->getReferenceProjection(), c.projection);
    }
}

TEST_F(RenderRendererTest, CameraFromModelviewAndFrustumInViewSpace) {
    // The planes at 0.5 and 100 decide the frustum checks further down.
    renderer->setProjection(perspective(60.0f, 1.5f, 0.5f, 100.0f));
    mat4 modelview = lookAt(render_eye, vec3(10.0f, 4.0f, -1.0f), vec3(0.0f, 0.0f, 1.0f));
    renderer->setModelview(modelview);

    EXPECT_EQ(renderer->getModelview(), modelview);
    // The position is not passed in anywhere: it has to come out of the inverse of the modelview,
    // with w set to 1.
    const vec4 &camera = renderer->getCameraPosition();
    EXPECT_NEAR(camera.x, render_eye.x, 1e-5f);
    EXPECT_NEAR(camera.y, render_eye.y, 1e-5f);
    EXPECT_NEAR(camera.z, render_eye.z, 1e-5f);
    EXPECT_EQ(camera.w, 1.0f);
    mat4 product;
    mul(product, modelview, renderer->getIModelview());
    render_expect_near(product, mat4_identity, 1e-5f);

    // The frustum looks down -z from the origin whatever the camera: the visibility job carries
    // it into the world.
    const BoundFrustum &view = renderer->getFrustum();
    // -1 and -99 lie between the planes, -0.4 is in front of the near one, -101 is beyond the far
    // one, and 1 is behind the camera. At a depth of 10 a field of 60 degrees reaches 10 *
    // tan(30), about 5.8, so a height of 30 is outside.
    EXPECT_TRUE(view.inside(vec3(0.0f, 0.0f, -1.0f)));
    EXPECT_TRUE(view.inside(vec3(0.0f, 0.0f, -99.0f)));
    EXPECT_FALSE(view.inside(vec3(0.0f, 0.0f, -0.4f)));
    EXPECT_FALSE(view.inside(vec3(0.0f, 0.0f, -101.0f)));
    EXPECT_FALSE(view.inside(vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_FALSE(view.inside(vec3(0.0f, 30.0f, -10.0f)));
    // The occluder works in view space as well: the box tested is around (0, 0, -10), straight
    // ahead of the camera.
    EXPECT_TRUE(
        renderer->getOccluder().inside(vec3(-1.0f, -1.0f, -11.0f), vec3(1.0f, 1.0f, -9.0f)));
}

TEST_F(RenderRendererTest, ViewStackRestoresEveryLevel) {
    struct View {
        mat4 projection;
        mat4 modelview;
    };
    std::vector<View> views;
    // One view more than the stack holds, so the last is current when the stack is already full.
    for (int i = 0; i < RenderRenderer::VIEW_STACK_SIZE + 1; i++) {
        float f = float(i);
        // Every parameter depends on the index, so no two levels can be confused. View 2 has a
        // field of 60, an aspect of 3, planes at 0.3 and 300, and its eye at (2, 4, 1).
        views.push_back(
            {perspective(50.0f + 5.0f * f, 1.0f + f, 0.1f * (f + 1.0f), 100.0f * (f + 1.0f)),
             lookAt(vec3(f, 2.0f * f, 1.0f), vec3(-f, 5.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f))});
    }
    auto set = [&](const View &v) {
        renderer->setProjection(v.projection);
        renderer->setModelview(v.modelview);
    };
    for (int i = 0; i < RenderRenderer::VIEW_STACK_SIZE; i++) {
        set(views[i]);
        renderer->pushView();
    }
    set(views.back());
    // The refused push is reported and counted as lost, and the number of stored views does not
    // change.
    renderer->pushView();
    EXPECT_TRUE(log.has("RenderRenderer::pushView(): view stack overflow"));
    EXPECT_EQ(renderer->getNumViews(), RenderRenderer::VIEW_STACK_SIZE);
    EXPECT_EQ(renderer->getNumLostViews(), 1);

    int resets = probe_state.resets;
    // This pop pairs with the refused push. It uses up the lost count, so the view stays as it is
    // and the state is not reset; taking a stored entry here would shift every later pop by one
    // level.
    renderer->popView();
    EXPECT_EQ(renderer->getNumViews(), RenderRenderer::VIEW_STACK_SIZE)
        << "the pop of the refused push leaves the four entries to their own pops";
    EXPECT_EQ(renderer->getModelview(), views.back().modelview);
    EXPECT_EQ(probe_state.resets, resets);
    for (int i = RenderRenderer::VIEW_STACK_SIZE - 1; i >= 0; i--) {
        SCOPED_TRACE(i);
        // Saves the camera of the level being left; the checks after the pop show that the camera
        // comes from the stack entry and not from this copy.
        renderer->saveCamera();
        renderer->popView();
        // Built with an identity modelview because the driver keeps its frustum in view space.
        BoundFrustum expected(views[i].projection, mat4_identity);
        EXPECT_EQ(renderer->getProjection(), views[i].projection);
        EXPECT_EQ(renderer->getReferenceProjection(), views[i].projection);
        EXPECT_EQ(renderer->getModelview(), views[i].modelview);
        EXPECT_TRUE(renderer->getFrustum().compare(expected));
        float znear, zfar;
        // The planes are taken from the same projection by the same function, so they can be
        // compared exactly.
        decomposeProjection(views[i].projection, znear, zfar);
        EXPECT_EQ(renderer->getZNear(), znear);
        EXPECT_EQ(renderer->getZFar(), zfar);
        // The eye of view i was placed at (i, 2i, 1).
        EXPECT_NEAR(renderer->getCameraPosition().x, float(i), 1e-5f);
        EXPECT_NEAR(renderer->getCameraPosition().y, 2.0f * float(i), 1e-5f);
    }
    // One reset for each pop that brought a view back, and none for the pop of the refused push.
    EXPECT_EQ(probe_state.resets, resets + RenderRenderer::VIEW_STACK_SIZE);
    log.clear();
    // A pop on the empty stack is reported and leaves the current view alone.
    renderer->popView();
    EXPECT_TRUE(log.has("RenderRenderer::popView(): view stack underflow"));
    EXPECT_EQ(renderer->getModelview(), views[0].modelview);
}

TEST_F(RenderRendererTest, SavedCameraComesBackWithoutTheView) {
    renderer->setProjection(perspective(60.0f, 1.0f, 0.5f, 300.0f));
    renderer->setModelview(lookAt(render_eye, vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    // Keeps the camera position and planes, so a pass may switch to a flat screen view and still
    // have the scene's camera to hand.
    renderer->saveCamera();
    mat4 ortho_view = ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    renderer->setProjection(ortho_view);
    renderer->setModelview(mat4_identity);
    // Setting the modelview moved the camera to the origin, so the values checked after the
    // restore can only come from the saved copy.
    EXPECT_EQ(renderer->getCameraPosition(), vec4(0.0f, 0.0f, 0.0f, 1.0f));

    renderer->restoreCamera();
    EXPECT_NEAR(renderer->getCameraPosition().x, render_eye.x, 1e-5f);
    EXPECT_NEAR(renderer->getCameraPosition().z, render_eye.z, 1e-5f);
    EXPECT_NEAR(renderer->getZNear(), 0.5f, 1e-5f);
    // The far plane is recovered from the projection in single precision, hence a wider tolerance
    // than for the near one.
    EXPECT_NEAR(renderer->getZFar(), 300.0f, 1e-2f);
    // The matrices of the screen view stay in place: restoreCamera() brings back the camera values
    // and not the view they came from.
    EXPECT_EQ(renderer->getProjection(), ortho_view);
    EXPECT_EQ(renderer->getModelview(), mat4_identity);
}

TEST_F(RenderRendererTest, EntryPointsHoldTheirMasksAndFlags) {
    using Pass = RendererProbe::Pass;
    // One matrix per eye; the stereo hook ignores them.
    const mat4 eyes[2] = {mat4_identity, mat4_identity};
    renderer->begin();
    // -1 has all bits set, so outside an entry point no viewport or reflection is masked out.
    EXPECT_EQ(renderer->getViewportMask(), -1);
    EXPECT_EQ(renderer->getReflectionMask(), -1);

    // Each call gets masks of its own, so a value left over from the call before would show in the
    // recorded passes.
    renderer->renderWorld("", 5, 6, 1);
    renderer->renderWorldStereo(eyes, eyes, "", 7, 8, 1);
    renderer->renderView("", 9, 10, 0);
    renderer->renderViewStereo(eyes, eyes, "", 11, 12, 0);
    renderer->renderNode(nullptr, "", 13, 14, 1);
    // After the kind come the viewport mask, reflection mask, node, stereo and view flags. The
    // view flag is 1 for the two renderView calls and 0 for the rest.
    std::vector<Pass> expected = {
        {"mono", 5, 6, 0, 0, 0},     {"stereo", 7, 8, 0, 1, 0}, {"mono", 9, 10, 0, 0, 1},
        {"stereo", 11, 12, 0, 1, 1}, {"node", 13, 14, 1, 0, 0},
    };
    EXPECT_EQ(renderer->passes, expected);
    // Every entry point has put the defaults back by the time it returns.
    EXPECT_EQ(renderer->getViewportMask(), -1);
    EXPECT_EQ(renderer->getReflectionMask(), -1);
    EXPECT_EQ(renderer->getNodeFlag() + renderer->getStereoFlag() + renderer->getViewFlag(), 0);
    renderer->end();
}

TEST_F(RenderRendererTest, BeginClearsModeFlags) {
    EXPECT_FALSE(renderer->isAuxiliary());
    // Each mode is set alone and cleared again, so isAuxiliary() has to notice every single one
    // and not just the first.
    for (int mode = 0; mode < RenderRenderer::NUM_AUXILIARY_MODES; mode++) {
        renderer->setAuxiliaryFlag(mode, 1);
        EXPECT_TRUE(renderer->isAuxiliary());
        EXPECT_EQ(renderer->getAuxiliaryFlag(mode), 1);
        renderer->setAuxiliaryFlag(mode, 0);
        EXPECT_FALSE(renderer->isAuxiliary());
    }
    // Flags left standing from an earlier frame must not leak into the next; begin() is where they
    // are dropped.
    renderer->setReflectionFlag(1);
    renderer->setSecondPassFlag(1);
    renderer->setAuxiliaryFlag(RenderRenderer::AUXILIARY_PASS, 1);
    renderer->begin();
    EXPECT_EQ(renderer->getReflectionFlag(), 0);
    EXPECT_EQ(renderer->getSecondPassFlag(), 0);
    EXPECT_FALSE(renderer->isAuxiliary());
    renderer->end();
}

// A shadow needs the textures of a material when fading, alpha test or tessellation is on;
// otherwise making the material current is enough. The deferred and ambient passes bind them in
// any case.
TEST_F(RenderRendererTest, ShadowPassBindsTexturesOnlyWhereTheyDecideCoverage) {
    struct Case {
        const char *name;
        int pass;
        int fading;
        int alpha_test;
        // A state that is present but 0 has to act like a missing one, which the last case checks.
        int tessellation; // -1: no such state
        const char *expected;
    };
    const Case cases[] = {
        {"deferred", Material::PASS_DEFERRED, 0, 0, -1, "textures 1"},
        {"ambient fading", Material::PASS_AMBIENT, 1, 0, -1, "textures 5"},
        {"shadow", Material::PASS_SHADOW, 0, 0, -1, "material"},
        {"shadow fading", Material::PASS_SHADOW, 1, 0, -1, "textures 12"},
        {"shadow alpha test", Material::PASS_SHADOW, 0, 1, -1, "textures 12"},
        {"shadow tessellated", Material::PASS_SHADOW, 0, 0, 1, "textures 12"},
        {"shadow tessellation off", Material::PASS_SHADOW, 0, 0, 0, "material"},
    };
    FakeShader shader({"s_transform"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new material for each case, so options and states do not carry over.
        Material material;
        material.setOption(Material::OPTION_ALPHA_TEST, c.alpha_test);
        if (c.tessellation != -1)
            material.addState("tessellation", c.tessellation);
        mat4 transform = translate(1.0f, 2.0f, 3.0f);
        RenderSurface surface;
        surface.fading = int8_t(c.fading);
        // The record keeps the address, so the matrix has to live until the draw is set up.
        surface.transform = &transform;
        probe_state.material_events.clear();

        renderer->setShaderSurface(c.pass, &surface, &shader, &material);
        EXPECT_EQ(probe_state.material_events, std::vector<std::string>{c.expected});
        EXPECT_EQ(renderer->getCurrentMaterial(), &material);
        EXPECT_EQ(probe_state.getMaterial(), &material);
        // The driver must let go of the material before it leaves scope at the end of this round.
        // The next one may well get the same address and would then pass for the one already
        // bound.
        renderer->resetShader();
        EXPECT_EQ(renderer->getCurrentMaterial(), nullptr);
        EXPECT_EQ(probe_state.getShader(), nullptr);
    }
}

TEST_F(RenderRendererTest, RunOfRecordsBindsTheMaterialOnce) {
    renderer->setModelview(lookAt(render_eye, vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    FakeShader first({"s_transform"}), second({"s_transform"});
    Material material;
    mat4 transforms[3] = {translate(1.0f, 0.0f, 0.0f), rotate(vec3(0.0f, 0.0f, 1.0f), 30.0f),
                          scale(2.0f, 3.0f, 4.0f) * translate(-5.0f, 1.0f, 2.0f)};
    RenderSurface records[3];
    for (int i = 0; i < 3; i++)
        records[i].transform = &transforms[i];

    // Taken as a base, because the counters may already have moved; the checks below look at the
    // increase.
    const int shaders = null_render_object->getNumShaders();
    const int materials = null_render_object->getNumMaterials();
    for (int i = 0; i < 3; i++) {
        renderer->setShaderSurface(Material::PASS_DEFERRED, &records[i], &first, &material);
        // Every record sends its transform exactly once, even when shader and material stay the
        // same.
        ASSERT_EQ(first.calls.size(), size_t(i + 1));
        // Three rows of four floats: 12 * 4 = 48 bytes.
        EXPECT_EQ(first.calls.back().size, 48);
        expectTransformRows(first.calls.back().values.data(), transforms[i]);
    }
    // Three records lead to one binding of the material but to three flushes, as the transform
    // changes for each of them.
    EXPECT_EQ(probe_state.material_events, std::vector<std::string>{"textures 1"});
    EXPECT_EQ(probe_state.flushes, 3);
    EXPECT_EQ(null_render_object->getNumShaders(), shaders + 1);
    EXPECT_EQ(null_render_object->getNumMaterials(), materials + 1);

    // Another shader forgets the material: it is bound again for the new program.
    renderer->setShaderSurface(Material::PASS_DEFERRED, &records[0], &second, &material);
    // The same material again, and still a second event.
    EXPECT_EQ(probe_state.material_events, (std::vector<std::string>{"textures 1", "textures 1"}));
    EXPECT_EQ(probe_state.getShader(), &second);
    EXPECT_EQ(null_render_object->getNumShaders(), shaders + 2);
    EXPECT_EQ(null_render_object->getNumMaterials(), materials + 2);

    // A shadow pass that makes the material current without its textures binds nothing.
    renderer->setShaderSurface(Material::PASS_SHADOW, &records[0], &first, &material);
    EXPECT_EQ(null_render_object->getNumShaders(), shaders + 3);
    // The material count stays where it was while the shader count goes up, since it follows
    // bindings with textures.
    EXPECT_EQ(null_render_object->getNumMaterials(), materials + 2);
}

TEST_F(RenderRendererTest, ShaderWithoutMaterialTakesTheModelview) {
    renderer->setModelview(lookAt(render_eye, vec3(1.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
    // s_transform comes second here and so has location 1; an upload to location 0 would mean the
    // name was not looked up.
    FakeShader shader({"s_instances", "s_transform"});
    Material material;
    // The record carries no transform. The two setup calls together must produce a single upload,
    // the one checked below.
    RenderSurface surface;
    renderer->setShaderSurface(Material::PASS_AMBIENT, &surface, &shader, &material);
    int flushes = probe_state.flushes;

    // Without a material there is no object to take a transform from, so the modelview alone is
    // sent and flushed, and the earlier material is forgotten.
    renderer->setShader(Material::PASS_AMBIENT, &shader);
    EXPECT_EQ(renderer->getCurrentMaterial(), nullptr);
    EXPECT_EQ(probe_state.flushes, flushes + 1);
    ASSERT_EQ(shader.calls.size(), 1u);
    EXPECT_EQ(shader.calls[0].location, 1);
    // With the identity as the object's transform, the expected rows are those of the modelview.
    expectTransformRows(shader.calls[0].values.data(), mat4_identity);

    // Given rows go to the shader as they are.
    const float rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // No modelview is multiplied in: the caller has done that already.
    renderer->setShaderTransform(rows);
    EXPECT_EQ(shader.calls.back().values, std::vector<float>(rows, rows + 12));

    // Taking the shader away sends nothing, so the flush count stays.
    renderer->setShader(Material::PASS_AMBIENT, nullptr);
    EXPECT_EQ(probe_state.getShader(), nullptr);
    EXPECT_EQ(probe_state.flushes, flushes + 1);
    size_t calls = shader.calls.size();
    renderer->setShaderTransform(rows);
    // With no current shader, the rows are dropped without an upload.
    EXPECT_EQ(shader.calls.size(), calls);
}

TEST_F(RenderRendererTest, InstanceTransformsFillTheRenderBuffer) {
    renderer->setModelview(lookAt(render_eye, vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    // The order is the reverse of the test above, so location 1 is now s_instances.
    FakeShader shader({"s_transform", "s_instances"});
    renderer->setShader(Material::PASS_DEFERRED, &shader);
    // setShader() has sent the modelview already; that call is dropped so that the instances are
    // counted from zero.
    shader.calls.clear();
    const int max_instances = null_render_object->getMaxInstances();
    std::vector<mat4> transforms;
    // Eight more than the limit of 32 gives the 40 of the expected report. Each matrix both turns
    // and moves, so a wrong order of multiplication shows.
    for (int i = 0; i < max_instances + 8; i++)
        transforms.push_back(translate(float(i), float(-i), 0.5f * float(i)) *
                             rotate(vec3(1.0f, 0.0f, 1.0f), 7.0f * float(i)));

    renderer->setShaderInstances(transforms.data(), 3);
    ASSERT_EQ(shader.calls.size(), 1u);
    EXPECT_EQ(shader.calls[0].location, 1);
    EXPECT_EQ(shader.calls[0].size, 3 * 48);
    // The same rows are expected in the render's own buffer, which is read again after the next
    // call.
    const auto *buffer = static_cast<const float *>(null_render_object->getInstanceData());
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // Each instance takes 12 floats, so instance 2 starts at float 24.
        expectTransformRows(shader.calls[0].values.data() + 12 * i, transforms[i]);
        expectTransformRows(buffer + 12 * i, transforms[i]);
    }

    // More than the render holds is cut to its limit, with a report.
    renderer->setShaderInstances(transforms.data(), int(transforms.size()));
    EXPECT_TRUE(log.has("RenderRenderer::setShaderInstances(): 40 instances, at most 32"));
    EXPECT_EQ(shader.calls.back().size, max_instances * 48);
    // Index 31 is the last instance that fits, beginning at float 372; the eight after it are left
    // out.
    expectTransformRows(buffer + 12 * (max_instances - 1), transforms[max_instances - 1]);

    shader.calls.clear();
    // A negative count sends nothing.
    renderer->setShaderInstances(transforms.data(), -1);
    EXPECT_TRUE(shader.calls.empty());
}
