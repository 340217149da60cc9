// The frame driver's pass sequence: the traces of the mono, stereo, view and node frames under
// their switches, what they give back to the pools, and the union frustum of a stereo pair.

#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/render/core/RenderFrameDoubles.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Selects which entry point run() calls; the two stereo values also take the per-eye matrices that
// run() builds.
enum class FrameEntry { World, View, Node, Stereo, StereoView };

// One traced frame: the variables are set, the entry point runs with the material list, and the
// trace lines picked by the prefixes must equal the expected ones in content and order.
struct FrameCase {
    const char *name;
    std::vector<std::pair<const char *, int>> variables;
    // Comma-separated material names, in the order they are applied; an empty string means no post
    // materials.
    const char *materials;
    FrameEntry entry;
    // The trace is cut down to these before comparing, so a case says nothing about lines outside
    // them. An empty expected trace therefore means that no line matched, not that nothing ran.
    std::vector<std::string> prefixes;
    Trace expected;
};

// Tests set up variables, materials and scene first, then call run(), which also checks that the
// frame left nothing taken or open.
class RenderRendererFrameTest : public FrameFixture {
protected:
    // Runs one entry point the way the render object does, between begin and end.
    void run(FrameProbe &frame, FrameEntry entry, const char *materials) {
        mat4 projection = perspective(60.0f, 1.0f, 0.1f, 100.0f);
        mat4 modelview = lookAt(vec3(0.0f, -5.0f, 1.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
        // The eyes differ from the centre camera in two ways: m02 skews each projection by 0.05 in
        // opposite directions, and the translation, multiplied on the left, moves each eye 0.03
        // along the camera's own x axis. StereoIntersectsTheUnionOfTheEyeFrusta rebuilds these
        // same numbers, so change both places together.
        mat4 projections[2] = {projection, projection};
        projections[0].m02 += 0.05f;
        projections[1].m02 -= 0.05f;
        mat4 modelviews[2] = {translate(0.03f, 0.0f, 0.0f) * modelview,
                              translate(-0.03f, 0.0f, 0.0f) * modelview};
        frame.begin();
        frame.setProjection(projection);
        frame.setModelview(modelview);
        // Cleared after the setup so that the trace holds just what the entry point records. It
        // also drops the trace of an earlier run(), so a test that compares two runs has to copy
        // the first.
        trace.clear();
        switch (entry) {
        case FrameEntry::World: frame.renderWorld(materials, -1, -1, 1); break;
        case FrameEntry::View: frame.renderView(materials, -1, -1, 1); break;
        case FrameEntry::Node: frame.renderNode(nullptr, materials, -1, -1, 1); break;
        case FrameEntry::Stereo:
            frame.renderWorldStereo(projections, modelviews, materials, -1, -1, 1);
            break;
        case FrameEntry::StereoView:
            frame.renderViewStereo(projections, modelviews, materials, -1, -1, 1);
            break;
        }
        // Checked before end(), so the entry point itself must have given everything back,
        // whatever end() does.
        expectClean(frame);
        frame.end();
    }

    // Every texture and target taken from the pools is returned, no view is left on the stack or
    // lost, and the mode flags are back at zero. The flags are summed, so one flag left at 1 is
    // enough to fail.
    void expectClean(FrameProbe &frame) {
        EXPECT_EQ(render_frame->getNumTakenTextures(), 0);
        EXPECT_EQ(render_frame->getNumTakenTargets(), 0);
        EXPECT_EQ(frame.getNodeFlag() + frame.getStereoFlag() + frame.getViewFlag() +
                      frame.getReflectionFlag(),
                  0);
        EXPECT_EQ(frame.getNumViews(), 0);
        EXPECT_EQ(frame.getNumLostViews(), 0);
        EXPECT_EQ(frame_host.depth, 0) << "every profiler section is closed";
    }

    // The names that the material lists refer to. "missing" is left out on purpose: lists that
    // contain it test how an unknown name is handled.
    void addPostMaterials() {
        for (const char *name : {"p0", "p1", "p2"})
            addMaterial(name);
    }
};

// GoogleTest builds the test's name from this, so each case name must be unique in the suite and
// hold only letters, digits and underscores.
std::string frame_case_name(const FrameCase &c) {
    return c.name;
}

} // namespace

class RenderFrameTraceTest : public RenderRendererFrameTest,
                             public testing::WithParamInterface<FrameCase> {};

TEST_P(RenderFrameTraceTest, PassesRunInOrder) {
    const FrameCase &c = GetParam();
    // Kept in a vector so that the variables stay alive over the whole run; one declared inside
    // the loop would be gone before the frame is drawn.
    std::vector<std::unique_ptr<ScopedVariable>> variables;
    for (const auto &[name, value] : c.variables)
        variables.push_back(std::make_unique<ScopedVariable>(name, value));
    addPostMaterials();
    FrameProbe &frame = makeFrame();
    run(frame, c.entry, c.materials);
    EXPECT_EQ(sections(c.prefixes), c.expected);
    // The probe goes before the render object; tests that tear down by hand keep this order.
    probe.reset();
    destroyRender();
}

// "RP" covers all render passes at once, while target switches such as "enable" or "attach" stay
// out of these traces.
const std::vector<std::string> FRAME_PASSES = {"RP", "post.", "lights.", "hook.", "clear"};
// Longer prefixes narrow the choice: "lights.shadows" leaves out "lights.world_shadows", and
// "hook.release" picks up "hook.release_reflections".
const std::vector<std::string> FRAME_STEREO = {"viewport", "post.", "lights.shadows",
                                             "RPComposite", "RPPost", "hook.release",
                                             "hook.procedurals"};
// Follows the end of the frame, with the target switches that show where the composite and each
// post material draw.
const std::vector<std::string> FRAME_COMPOSITE = {"RPComposite", "RPPost", "post.", "hook.visualizer",
                                            "enable", "disable", "attach post", "attach screen"};

// In ThreePostMaterials two textures swap roles: the composite goes to ldr1, p0 reads ldr1 into
// ldr0, p1 reads ldr0 into ldr1, and p2 reads ldr1 once the target is disabled. The unknown name
// between them leaves no line and does not upset the swapping. In Stereo the shadows are drawn
// once for both eyes, the composite and p0 once per eye at 640x720, and the last material, p1,
// once at 1280x720 with the textures of both eyes as its inputs.
INSTANTIATE_TEST_SUITE_P(
    Frames, RenderFrameTraceTest,
    testing::Values(
        FrameCase{"MonoWithoutPostMaterials", {}, "", FrameEntry::World, FRAME_PASSES,
                  {"RPIntersection", "RPReflections", "hook.reflections", "RPUpdate", "RPSort", "clear 31", "RPDeferred", "hook.deferred 0", "hook.deferred 0", "RPSort", "RPQueries", "hook.queries", "lights.world_shadows", "clear 15", "RPOpacityAmbient", "hook.ambient 0", "RPOpacityLight", "lights.opacity 1", "RPDecalsAmbient", "RPDecalsLight", "lights.decals", "RPTransparent", "RPTransparent", "hook.release_reflections", "post.begin", "post.end", "RPComposite", "post.composite ldr0", "post.fade", "hook.visualizer"}},
        FrameCase{"ShortPath", {{"render_skip_post_materials", 1}}, "p0", FrameEntry::World, FRAME_PASSES,
                  {"RPIntersection", "RPReflections", "hook.reflections", "RPUpdate", "RPSort", "clear 31", "RPDeferred", "hook.deferred 0", "hook.deferred 0", "RPSort", "RPQueries", "hook.queries", "lights.world_shadows", "clear 63", "hook.procedurals 0", "clear 31", "RPOpacityAmbient", "hook.ambient 0", "RPOpacityLight", "lights.opacity 1", "RPDecalsAmbient", "RPDecalsLight", "lights.decals", "RPTransparent", "RPTransparent", "post.fade", "hook.visualizer"}},
        FrameCase{"CompositeThroughCopy", {{"render_show_triangles", 1}}, "", FrameEntry::World,
                  FRAME_COMPOSITE,
                  {"enable deferred_target0", "disable deferred_target0", "enable deferred_target0", "disable deferred_target0", "enable deferred_target0", "disable deferred_target0", "post.begin", "post.end", "enable deferred_target0", "RPComposite", "post.composite ldr0", "post.fade", "hook.visualizer", "disable deferred_target0", "post.render_copy color=ldr1"}},
        FrameCase{"OnePostMaterial", {}, "p0", FrameEntry::World, FRAME_COMPOSITE,
                  {"enable deferred_target0", "disable deferred_target0", "enable deferred_target0", "disable deferred_target0", "enable deferred_target0", "disable deferred_target0", "post.begin", "post.end", "attach post_target0 0 ldr1", "post.projection p0 ldr0", "enable post_target0", "RPComposite", "post.composite ldr0", "RPPost", "disable post_target0", "post.material p0 ldr1", "post.fade", "hook.visualizer"}},
        FrameCase{"ThreePostMaterials", {}, "p0,missing,p1,p2", FrameEntry::World, FRAME_COMPOSITE,
                  {"enable deferred_target0", "disable deferred_target0", "enable deferred_target0", "disable deferred_target0", "enable deferred_target0", "disable deferred_target0", "post.begin", "post.end", "attach post_target0 0 ldr1", "post.projection p0 ldr0", "post.projection p1 ldr0", "post.projection p2 ldr0", "enable post_target0", "RPComposite", "post.composite ldr0", "RPPost", "attach post_target0 0 ldr0", "post.material p0 ldr1", "attach post_target0 0 ldr1", "post.material p1 ldr0", "disable post_target0", "post.material p2 ldr1", "post.fade", "hook.visualizer"}},
        FrameCase{"OcclusionLight", {{"render_occlusion", 2}}, "", FrameEntry::World,
                  {"RPOcclusion", "post.occlusion", "attach deferred_target0 0", "post.composite"},
                  {"attach deferred_target0 0 deferred0", "attach deferred_target0 0 null", "attach deferred_target0 0 ldr0", "attach deferred_target0 0 ldr1", "RPOcclusionLight", "post.occlusion_light null", "post.composite ldr1"}},
        FrameCase{"NoQueriesInView", {{"render_use_queries", 1}}, "", FrameEntry::View,
                  {"RPQueries", "hook.queries"}, {}},
        FrameCase{"QueriesInWorld", {{"render_use_queries", 1}}, "", FrameEntry::World,
                  {"RPQueries", "hook.queries"}, {"RPQueries", "hook.queries"}},
        FrameCase{"NullNodeClears", {}, "p0", FrameEntry::Node, FRAME_PASSES, {"clear 31"}},
        FrameCase{"Stereo", {{"render_stereo", 2}}, "p0,p1", FrameEntry::Stereo, FRAME_STEREO,
                  {"viewport 640 720", "lights.shadows", "hook.release_reflections", "post.begin", "post.end", "hook.procedurals 2", "post.projection p0 ldr0", "post.projection p1 ldr0", "RPComposite", "post.composite ldr0", "post.material p0 ldr2", "post.projection p0 ldr1", "post.projection p1 ldr1", "RPComposite", "post.composite ldr1", "post.material p0 ldr3", "viewport 1280 720", "post.material2d p1 color_0=ldr0 color_1=ldr1 deferred_depth_0=deferred0 deferred_depth_1=deferred4 deferred_color_0=deferred1 deferred_color_1=deferred5 deferred_normal_0=deferred2 deferred_normal_1=deferred6 auxiliary_0=null auxiliary_1=null", "post.fade"}}),
    [](const testing::TestParamInfo<FrameCase> &info) { return frame_case_name(info.param); });

// The whole viewport and the stereo mode, then the size expected for one eye.
struct StereoViewportCase {
    int width, height, mode;
    int eye_width, eye_height;
};

TEST_F(RenderRendererFrameTest, StereoEyesHalveTheViewportAndGetItBack) {
    // Mode 2 halves the width, mode 3 the height, and mode 1 neither. The odd sizes check the
    // rounding down, 1281 / 2 = 640 and 721 / 2 = 360, and that the full size comes back rather
    // than twice the half, which would be 1280 or 720.
    const StereoViewportCase cases[] = {
        {1280, 720, 2, 640, 720},
        {1281, 721, 2, 640, 721},
        {1281, 721, 3, 1281, 360},
        {1280, 720, 1, 1280, 720},
    };
    addPostMaterials();
    for (const StereoViewportCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " +
                     std::to_string(c.mode));
        ScopedVariable stereo("render_stereo", c.mode);
        // Each case makes a new frame, so its names start afresh as well.
        names = FrameNames();
        FrameProbe &frame = makeFrame();
        frame_state.width = c.width;
        frame_state.height = c.height;
        std::string combine;
        run(frame, FrameEntry::Stereo, "p0");
        for (const std::string &line : trace) {
            if (line.compare(0, 15, "post.material2d") == 0)
                EXPECT_EQ(std::make_pair(frame_state.width, frame_state.height),
                          std::make_pair(c.width, c.height))
                    << "the combine runs over the whole viewport";
        }
        EXPECT_EQ(frame_state.width, c.width);
        EXPECT_EQ(frame_state.height, c.height);
        EXPECT_EQ(names.size(render_frame->getTextureDeferred(c.eye_width, c.eye_height)),
                  std::make_pair(c.eye_width, c.eye_height));
        EXPECT_EQ(sections({"deferred"}).size(), 0u);
        probe.reset();
        destroyRender();
    }
}

// When none of the listed materials can be found there is no last material to combine the eyes,
// and the stereo entry point has to give the same trace as the mono one, with the failed lookup
// logged.
TEST_F(RenderRendererFrameTest, StereoWithoutPostMaterialsIsTheMonoFrame) {
    ScopedVariable stereo("render_stereo", 2);
    FrameProbe &frame = makeFrame();
    run(frame, FrameEntry::World, "");
    // A copy, because the next run() clears the trace.
    Trace mono = trace;
    run(frame, FrameEntry::Stereo, "missing");
    EXPECT_EQ(trace, mono);
    EXPECT_TRUE(log.has("RenderRenderer::get_material(): can't find \"missing\" material\n"));
    probe.reset();
    destroyRender();
}

TEST_F(RenderRendererFrameTest, StereoIntersectsTheUnionOfTheEyeFrusta) {
    addPostMaterials();
    FrameProbe &frame = makeFrame();
    run(frame, FrameEntry::Stereo, "p0");
    // The eyes of run(), seen from the centre camera.
    glm::mat4 centre = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
    // The bounds start inside out, so the first corner replaces them. They are measured on the
    // near plane: k is near over far, 0.001, and scales a far corner along its ray from the centre
    // camera down to that plane.
    float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
    float k = 0.1f / 100.0f;
    for (int e = 0; e < 2; e++) {
        glm::mat4 eye = centre;
        // Column 2, row 0 in glm, the same element as m02 in run().
        eye[2][0] += e == 0 ? 0.05f : -0.05f;
        glm::mat4 shift = glm::translate(glm::mat4(1.0f), glm::vec3(e == 0 ? 0.03f : -0.03f, 0, 0));
        // Takes clip space of one eye back to the space of the centre camera, where both eyes can
        // be compared; the points need the division by w below.
        glm::mat4 to_centre = glm::inverse(eye * shift);
        glm::vec3 corners[8];
        glm::vec3 middle(0.0f);
        for (int i = 0; i < 8; i++) {
            // Bit 0 of the index chooses x, bit 1 y and bit 2 depth, so corners 0 to 3 lie on the
            // near plane and 4 to 7 behind them on the far plane.
            glm::vec4 p = to_centre * glm::vec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
            corners[i] = glm::vec3(p) / p.w;
            middle += corners[i] / 8.0f;
        }
        for (int i = 0; i < 8; i++) {
            // Pulled a little towards the middle of the eye's frustum, off its own planes.
            glm::vec3 inner = glm::mix(corners[i], middle, 0.001f);
            EXPECT_TRUE(probe->intersected.inside(vec3(inner.x, inner.y, inner.z)))
                << "eye " << e << " corner " << i;
        }
        // Near and far corners both count, since the offset of the eye weighs more up close. For
        // eye 0 the near left corner is at about -0.055 - 0.03 = -0.085, while the far one scales
        // to only -0.055, so the near corner sets the bound.
        left = std::min({left, corners[0].x, k * corners[4].x});
        right = std::max({right, corners[1].x, k * corners[5].x});
        bottom = std::min({bottom, corners[0].y, k * corners[4].y});
        top = std::max({top, corners[2].y, k * corners[6].y});
    }
    glm::mat4 expected = glm::frustum(left, right, bottom, top, 0.1f, 100.0f);
    // The identity modelview keeps the expected planes in the space of the centre camera, which is
    // also where the intersected frustum is given.
    BoundFrustum oracle(mat4(glm::value_ptr(expected)), mat4_identity);
    for (int i = 0; i < 6; i++) {
        const vec4 &a = probe->intersected.getPlane(i);
        const vec4 &b = oracle.getPlane(i);
        for (int j = 0; j < 4; j++)
            EXPECT_NEAR(a[j], b[j], 1e-5f) << "plane " << i;
    }
}

// A frame with reflections, deferred lights, scattering and downsized transparent surfaces
// nests its views at most four deep.
TEST_F(RenderRendererFrameTest, TheDeepestFrameStaysInTheViewStack) {
    // Occlusion, two post materials and a downsized, post-deferred surface are combined to push
    // the nesting of views as far as this test can.
    ScopedVariable occlusion("render_occlusion", 3);
    addPostMaterials();
    Material *glass = addMaterial("glass");
    glass->setDownsize(Material::DOWNSIZE_FILTER);
    glass->setPostDeferred(1);
    FrameProbe &frame = makeFrame();
    RenderSurface surface;
    surface.material = glass;
    // The scene is handed the address of a local surface, so that surface has to outlive run().
    // The same holds for the refraction test below.
    frame.fill_scene = [&](RenderScene *s) { s->transparentSurfaces.append(&surface); };
    run(frame, FrameEntry::World, "p0,p1");
    // The lower bound matters as much as the upper one: without it the test would also pass if the
    // nested batch had never been drawn.
    EXPECT_GE(frame.deepest, 2) << "the half-size batch draws inside the screen pass";
    EXPECT_LE(frame.deepest, RenderRenderer::VIEW_STACK_SIZE);
    EXPECT_EQ(frame.getNumLostViews(), 0);
    EXPECT_FALSE(sections({"post.render_filter_hblur"}).empty());
    probe.reset();
    destroyRender();
}

// A refracting surface is drawn after the refraction composite, over its result, even when the
// dispersion does not ask for the composite.
TEST_F(RenderRendererFrameTest, TheRefractionGroupDrawsOverTheRefractionComposite) {
    Material *glass = addShaderMaterial("glass", "refraction");
    glass->setPostRefraction(1);
    FrameProbe &frame = makeFrame();
    render_frame->setRefractionDispersion(vec3(1.0f));
    frame.make_refraction = 1;
    RenderSurface surface;
    surface.material = glass;
    surface.type = Material::OBJECT_DUMMY;
    frame.fill_scene = [&](RenderScene *s) { s->transparentSurfaces.append(&surface); };
    run(frame, FrameEntry::World, "");
    // The order is the point here. The composite reads ldr0 while ldr1 is attached, "hook.ambient
    // 1" follows it with no new attachment in between, and post.composite then reads ldr1, so the
    // surface ends up in the final picture. The mono trace has no "hook.ambient 1".
    EXPECT_EQ(sections({"RPRefraction", "RPTransparent", "hook.ambient 1", "post.refraction",
                        "post.composite", "attach deferred_target0 0"}),
              (Trace{"attach deferred_target0 0 deferred0", "attach deferred_target0 0 null",
                     "RPRefraction", "attach deferred_target0 0 ldr0", "RPTransparent",
                     "RPTransparent", "attach deferred_target0 0 ldr1",
                     "post.refraction ldr0 deferred4", "hook.ambient 1", "post.composite ldr1"}));
}

// A view of its own draws without the visualizer and leaves it as it was, its queue kept for
// the view that draws it; that view drops what it drew.
TEST_F(RenderRendererFrameTest, ViewsDrawWithoutTheVisualizer) {
    struct Case {
        // The second field is the visualizer state that the probe sees during drawing; it also
        // decides whether the queue is used up.
        FrameEntry entry;
        int enabled_while_drawn;
    };
    const Case cases[] = {{FrameEntry::World, 1}, {FrameEntry::View, 0}};
    FrameProbe &frame = makeFrame();
    for (const Case &c : cases) {
        visualizer.setEnabled(1);
        // Both cases share one visualizer, so each starts from an empty queue and adds its own
        // box. The count is taken before the run, as a drawing view empties the queue.
        visualizer.clear();
        visualizer.renderBox(vec3(1.0f), mat4_identity, vec4(1.0f));
        int queued = visualizer.getNumPrimitives();
        ASSERT_GT(queued, 0);
        run(frame, c.entry, "");
        EXPECT_EQ(frame.visualizer_enabled, c.enabled_while_drawn);
        EXPECT_EQ(visualizer.isEnabled(), 1);
        // World drew the queue and leaves 0; View did not draw it and must leave the count
        // unchanged.
        EXPECT_EQ(visualizer.getNumPrimitives(), c.enabled_while_drawn ? 0 : queued);
    }
}
