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

enum class FrameEntry { World, View, Node, Stereo, StereoView };

struct FrameCase {
    const char *name;
    std::vector<std::pair<const char *, int>> variables;
    const char *materials;
    FrameEntry entry;
    std::vector<std::string> prefixes;
    Trace expected;
};

class RenderRendererFrameTest : public FrameFixture {
protected:
    // Runs one entry point the way the render object does, between begin and end.
    void run(FrameProbe &frame, FrameEntry entry, const char *materials) {
        mat4 projection = perspective(60.0f, 1.0f, 0.1f, 100.0f);
        mat4 modelview = lookAt(vec3(0.0f, -5.0f, 1.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
        mat4 projections[2] = {projection, projection};
        projections[0].m02 += 0.05f;
        projections[1].m02 -= 0.05f;
        mat4 modelviews[2] = {translate(0.03f, 0.0f, 0.0f) * modelview,
                              translate(-0.03f, 0.0f, 0.0f) * modelview};
        frame.begin();
        frame.setProjection(projection);
        frame.setModelview(modelview);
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
        expectClean(frame);
        frame.end();
    }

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

    void addPostMaterials() {
        for (const char *name : {"p0", "p1", "p2"})
            addMaterial(name);
    }
};

std::string frame_case_name(const FrameCase &c) {
    return c.name;
}

} // namespace

class RenderFrameTraceTest : public RenderRendererFrameTest,
                             public testing::WithParamInterface<FrameCase> {};

TEST_P(RenderFrameTraceTest, PassesRunInOrder) {
    const FrameCase &c = GetParam();
    std::vector<std::unique_ptr<ScopedVariable>> variables;
    for (const auto &[name, value] : c.variables)
        variables.push_back(std::make_unique<ScopedVariable>(name, value));
    addPostMaterials();
    FrameProbe &frame = makeFrame();
    run(frame, c.entry, c.materials);
    EXPECT_EQ(sections(c.prefixes), c.expected);
    probe.reset();
    destroyRender();
}

const std::vector<std::string> FRAME_PASSES = {"RP", "post.", "lights.", "hook.", "clear"};
const std::vector<std::string> FRAME_STEREO = {"viewport", "post.", "lights.shadows",
                                             "RPComposite", "RPPost", "hook.release",
                                             "hook.procedurals"};
const std::vector<std::string> FRAME_COMPOSITE = {"RPComposite", "RPPost", "post.", "hook.visualizer",
                                            "enable", "disable", "attach post", "attach screen"};

INSTANTIATE_TEST_SUITE_P(
    Frames, RenderFrameTraceTest,
    testing::Values(
        FrameCase{"MonoWithoutPostMaterials", {}, "", FrameEntry::World, FRAME_PASSES,
                  {"RPIntersection", "RPReflections", "hook.reflections", "RPUpdate", "RPSort", "clear 31", "RPDeferred", "hook.deferred 0", "hook.deferred 0", "RPQueries", "hook.queries", "lights.world_shadows", "clear 15", "RPOpacityAmbient", "hook.ambient 0", "RPOpacityLight", "lights.opacity 1", "RPDecalsAmbient", "RPDecalsLight", "lights.decals", "RPTransparent", "RPTransparent", "hook.release_reflections", "post.begin", "post.end", "RPComposite", "post.composite ldr0", "post.fade", "hook.visualizer"}},
        FrameCase{"ShortPath", {{"render_skip_post_materials", 1}}, "p0", FrameEntry::World, FRAME_PASSES,
                  {"RPIntersection", "RPReflections", "hook.reflections", "RPUpdate", "RPSort", "clear 31", "RPDeferred", "hook.deferred 0", "hook.deferred 0", "RPQueries", "hook.queries", "lights.world_shadows", "clear 63", "hook.procedurals 0", "clear 31", "RPOpacityAmbient", "hook.ambient 0", "RPOpacityLight", "lights.opacity 1", "RPDecalsAmbient", "RPDecalsLight", "lights.decals", "RPTransparent", "RPTransparent", "post.fade", "hook.visualizer"}},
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
