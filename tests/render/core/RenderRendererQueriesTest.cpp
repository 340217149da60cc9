// The frame driver's lookups of size and format words, the occlusion queries that prune the
// view's lists, and the batches of the transparent pass.

#include "corelib/Xml.h"
#include "tests/render/core/RenderFrameDoubles.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Objects of the query tests are plain tokens; the world answers for them.
class QueryWorld : public RenderSceneHost {
public:
    int isQuery(const Object *object) const override { return flagged.count(object) != 0; }
    // Kept apart from the flagged set so that an object can be flagged and still have no geometry,
    // as object 1 is in the hidden-objects test.
    int isQueryRenderable(const Object *object) const override {
        return renderable.count(object) != 0;
    }
    // Nothing is drawn; the call order is recorded, so a test can check both which objects were
    // queried and in what sequence.
    void renderQuery(Object *object) override { drawn.push_back(object); }

    // Both sets compare pointer values alone, which is why made-up addresses can stand for
    // objects.
    std::set<const Object *> flagged;
    std::set<const Object *> renderable;
    std::vector<const Object *> drawn;
};

class RenderRendererQueriesTest : public FrameFixture {
protected:
    // The base fixture goes first, so the two assignments after it stand over whatever it
    // installed: queries are then answered by the script and scene questions by the world.
    void SetUp() override {
        FrameFixture::SetUp();
        engine_globals.render_manager = &query_manager;
        RenderSceneHost::set(&world);
    }
    // The host is a global pointer to a member of this fixture, so it is cleared before the
    // fixture is destroyed and the pointer would dangle.
    void TearDown() override {
        RenderSceneHost::set(nullptr);
        FrameFixture::TearDown();
    }

    // A material with a switch state "s" of the given items, set to the item.
    Material *switchMaterial(const char *name, const char *items, int item) {
        // The item is written as the state's text, an index from zero into the comma-separated
        // words: item 1 of "256,rgba16f" selects "rgba16f".
        Material *material = addMaterial(name);
        Xml xml;
        std::string text = std::string("<material name=\"") + name +
                           "\"><state name=\"s\" type=\"switch\" items=\"" + items + "\">" +
                           std::to_string(item) + "</state></material>";
        EXPECT_TRUE(xml.parse(text.c_str()));
        EXPECT_EQ(material->load(&xml), 1);
        return material;
    }

    QueryWorld world;
    ScriptedQueryManager query_manager;
};

// The selected word is looked up both as a size and as a format, so each row expects two results.
// A null logged text skips the log check; it does not demand silence.
struct LookupCase {
    const char *items;
    int item;
    int size;
    int format;
    const char *logged;
};

} // namespace

TEST_F(RenderRendererQueriesTest, SizeAndFormatWordsOfASwitchState) {
    // A word that is no size gives 0 and a word that is no format gives 11. The word rgba16f gives
    // 11 as well, so the log is what tells that match from the fallback. Words are case-sensitive,
    // as the Width and RGBA8 rows show, and a number is read from its leading digits: "7x" is 7.
    const LookupCase cases[] = {
        {"256,rgba16f", 0, 256, 11, "bad format parameter \"256\""},
        {"256,rgba16f", 1, 0, 11, "bad size parameter \"rgba16f\""},
        {"width,half_width,quart_width", 0, 1023, 11, "bad format parameter \"width\""},
        {"width,half_width,quart_width", 1, 511, 11, nullptr},
        {"width,half_width,quart_width", 2, 255, 11, nullptr},
        {"height,half_height,quart_height", 1, 300, 11, nullptr},
        {"height,half_height,quart_height", 2, 150, 11, nullptr},
        {"Width,RGBA8", 0, 0, 11, "bad size parameter \"Width\""},
        {"Width,RGBA8", 1, 0, 11, "bad format parameter \"RGBA8\""},
        {"rgba8,r16f,rg16f", 0, 0, 3, nullptr},
        {"rgba8,r16f,rg16f", 1, 0, 8, nullptr},
        {"rgba8,r16f,rg16f", 2, 0, 9, nullptr},
        {"r32f,rg32f,rgba32f", 0, 0, 12, nullptr},
        {"r32f,rg32f,rgba32f", 1, 0, 13, nullptr},
        {"r32f,rg32f,rgba32f", 2, 0, 15, nullptr},
        {"7x,0", 0, 7, 11, nullptr},
    };
    // The odd width shows that the division drops the remainder: 1023 / 2 is 511 and 1023 / 4 is
    // 255, while the height of 600 gives 300 and 150.
    NULLAppWindow &app = makeWindow(1023, 600);
    engine_globals.app = &app;
    FrameProbe &frame = makeFrame();
    int serial = 0;
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(std::string(c.items) + " item " + std::to_string(c.item));
        // The materials of all cases stay registered side by side, so each needs its own name;
        // "m0" is looked up again after the loop.
        std::string name = "m" + std::to_string(serial++);
        Material *material = switchMaterial(name.c_str(), c.items, c.item);
        int state = material->findState("s");
        // Cleared once for both lookups, so the expected message may come from either of them.
        log.clear();
        EXPECT_EQ(frame.get_material_size(material, state), c.size);
        EXPECT_EQ(frame.get_material_format(material, state), c.format);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.has(c.logged));
        }
    }
    EXPECT_EQ(frame.get_material("m0"), frame_host.materials["m0"]);
    log.clear();
    EXPECT_EQ(frame.get_material("none"), nullptr);
    EXPECT_TRUE(log.has("RenderRenderer::get_material(): can't find \"none\" material\n"));
    // Every use looks again; the material still missing is not reported again.
    log.clear();
    EXPECT_EQ(frame.get_material("none"), nullptr);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    // The global would otherwise go on pointing at this test's window.
    engine_globals.app = nullptr;
}

TEST_F(RenderRendererQueriesTest, HiddenObjectsLoseTheirSurfacesAFrameLater) {
    // Objects: 0 not flagged, 1 flagged without geometry, 2 answers nothing yet, 3 no samples,
    // 4 visible, 5 no samples.
    Object *objects[6];
    // Six distinct addresses, 0x1000 to 0x1050 in steps of 16. There is no object behind them, so
    // they may be compared but never dereferenced.
    for (int i = 0; i < 6; i++)
        objects[i] = reinterpret_cast<Object *>(0x1000 + 16 * i);
    for (int i = 1; i < 6; i++)
        world.flagged.insert(objects[i]);
    for (int i = 2; i < 6; i++)
        world.renderable.insert(objects[i]);
    // This call puts a material under the name the query passes look up; its switch state plays no
    // part. The second load gives it the deferred and ambient shaders.
    Material *query = switchMaterial("render_query", "a", 0);
    Xml xml;
    ASSERT_TRUE(xml.parse("<material name=\"render_query\">"
                          "<shader pass=\"deferred\" vertex=\"q.vert\"/>"
                          "<shader pass=\"ambient\" vertex=\"q.vert\"/></material>"));
    ASSERT_EQ(query->load(&xml), 1);
    FrameProbe &frame = makeFrame();
    frame.run_queries = 1;
    RenderScene scene;
    RenderSurface surfaces[12];
    // Each object gets one surface in either list: surfaces 2 and 8, for example, both belong to
    // object 2, the first opaque and the second transparent. Pruning must therefore reach both
    // lists.
    for (int i = 0; i < 12; i++) {
        surfaces[i].object = objects[i % 6];
        (i < 6 ? scene.opaqueSurfaces : scene.transparentSurfaces).append(&surfaces[i]);
    }
    for (Object *object : objects)
        scene.objects.append(object);
    // Indexed by object: 1 is visible, 0 no samples and -1 no result yet. The first two entries
    // are unused, since the loop below starts at object 2.
    const int answers[6] = {1, 1, -1, 0, 1, 0};
    // The queries of an earlier frame, as the pool reads them in issue order.
    for (int i = 2; i < 6; i++) {
        // The answer has to be set before getQuery, so that the query issued for this object
        // carries it.
        query_manager.next_answer = answers[i];
        render_frame->getQuery(objects[i]);
    }
    // From here new queries would answer visible, so surfaces that vanish in the next call can
    // only owe it to the earlier answers.
    query_manager.next_answer = 1;
    frame.render_deferred_queries(&scene);
    // Objects 3 and 5 are queried again although they are hidden; without a new query they would
    // have no way to become visible later.
    EXPECT_EQ(world.drawn, (std::vector<const Object *>{objects[2], objects[3], objects[4],
                                                         objects[5]}));
    std::vector<Object *> opaque, transparent;
    for (RenderSurface *surface : scene.opaqueSurfaces)
        opaque.push_back(surface->object);
    for (RenderSurface *surface : scene.transparentSurfaces)
        transparent.push_back(surface->object);
    // Objects 0 and 1 are not subject to queries, object 2 has no result yet and counts as
    // visible, and object 4 has samples. Only 3 and 5 go, and the rest keep their order.
    const std::vector<Object *> kept = {objects[0], objects[1], objects[2], objects[4]};
    EXPECT_EQ(opaque, kept);
    EXPECT_EQ(transparent, kept);
    EXPECT_EQ(frame_state.getCullFace(), RenderState::CULL_BACK);
    // With an empty mask the query geometry is tested against depth but writes neither colour nor
    // depth.
    EXPECT_EQ(frame_state.getBufferMask(0), 0);
    EXPECT_EQ(frame_state.getDepthFunc(), RenderState::DEPTH_LEQUAL);

    world.drawn.clear();
    // This pass goes by the scene's objects and not by the surfaces left, so the pruning above
    // does not shorten its list.
    frame.render_ambient_queries(&scene);
    EXPECT_EQ(world.drawn.size(), 4u) << "every flagged object with geometry, hidden or not";
    EXPECT_EQ(frame_state.getBufferMask(0), RenderState::BUFFER_COLOR);
}

TEST_F(RenderRendererQueriesTest, WithoutTheQueryMaterialQueriesGoOff) {
    struct Case {
        bool material;
        const char *logged;
    };
    // The order matters: a material once added stays, so the case without one must come first. The
    // second material has no shaders and gets as far as the next check.
    const Case cases[] = {
        {false, "RenderRenderer::render_deferred_queries(): material is NULL\n"},
        {true, "RenderRenderer::render_deferred_queries(): shader is NULL\n"},
    };
    FrameProbe &frame = makeFrame();
    frame.run_queries = 1;
    for (const Case &c : cases) {
        // Set anew for each case, because the pass under test turns the variable to 0.
        ScopedVariable queries("render_use_queries", 1);
        if (c.material)
            addMaterial("render_query");
        log.clear();
        // The scene is empty, yet the material is still checked and the variable still switched
        // off.
        RenderScene scene;
        frame.render_deferred_queries(&scene);
        EXPECT_TRUE(log.has(c.logged));
        EXPECT_EQ(*consoleVariable<ConsoleVariable<int>>("render_use_queries").get(), 0);
    }
}

namespace {

// A transparent surface's material: lit (a light pass shader), blending, downsize, options.
struct GlassSpec {
    // Selects the shader pass the material is given: light_omni when set, wireframe otherwise.
    // Only the first makes the surface count as lit.
    int lit;
    int src, dest;
    // 0 draws straight to the screen; the others draw into a texture first, put back by a plain
    // copy (1), after a blur (2) or over the background (3).
    int downsize;
    int scattering;
    int deferred;
};

struct BatchCase {
    const char *name;
    std::vector<GlassSpec> surfaces;
    // Arguments of the call, not of a surface: only surfaces whose own options match them are
    // drawn.
    int refraction, scattering;
    Trace expected;
};

// The traces show these as 2, 5 and 6. An alpha-blended batch drawn aside returns with "blend 2 6"
// rather than 5 6: its colour was already multiplied by alpha on the way into the texture, and a
// second multiplication would darken it.
constexpr int GLASS_ONE = RenderState::BLEND_ONE;
constexpr int GLASS_ALPHA = RenderState::BLEND_SRC_ALPHA;
constexpr int GLASS_INV_ALPHA = RenderState::BLEND_ONE_MINUS_SRC_ALPHA;

} // namespace

TEST_F(RenderRendererQueriesTest, TransparentSurfacesDrawInBatches) {
    // Adding gives the same sum in any order, so lit additive surfaces can share a batch. Lit
    // blended ones cannot: each needs its light before the next surface covers it. In the skipping
    // rows the same three surfaces give a batch of 2 when scattering is 0 and a batch of 1 when it
    // is 1.
    const BatchCase cases[] = {
        {"lit additive surfaces share a batch",
         {{1, GLASS_ONE, GLASS_ONE, 0, 0, 0}, {1, GLASS_ONE, GLASS_ONE, 0, 0, 0}},
         0,
         0,
         {"hook.ambient 2", "lights.transparent 2"}},
        {"lit blended surfaces draw one by one",
         {{1, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 0, 0}, {1, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 0, 0}},
         0,
         0,
         {"hook.ambient 1", "lights.transparent 1", "hook.ambient 1", "lights.transparent 1"}},
        {"an unlit run stops at a lit surface",
         {{0, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 0, 0}, {1, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 0, 0}},
         0,
         0,
         {"hook.ambient 1", "hook.ambient 1", "lights.transparent 1"}},
        {"a run skips a surface of other options for good",
         {{0, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 0, 0},
          {0, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 1, 0},
          {0, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 0, 0}},
         0,
         0,
         {"hook.ambient 2"}},
        {"the skipped surface draws in the call for its options",
         {{0, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 0, 0},
          {0, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 1, 0},
          {0, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 0, 0}},
         0,
         1,
         {"hook.ambient 1"}},
        {"a run stops at another downsize",
         {{0, GLASS_ALPHA, GLASS_INV_ALPHA, 0, 0, 0}, {0, GLASS_ALPHA, GLASS_INV_ALPHA, 1, 0, 0}},
         0,
         0,
         {"hook.ambient 1", "attach post_target0 0 transparent0", "enable post_target0", "clear 15", "hook.ambient 1",
          "flush post_target0", "disable post_target0", "blend 2 6",
          "post.render_copy color=transparent0", "blend 0 0"}},
        {"background downsize composites over the background",
         {{0, GLASS_ALPHA, GLASS_INV_ALPHA, 3, 0, 0}},
         0,
         0,
         {"attach post_target0 0 transparent0", "enable post_target0", "clear 15",
          "hook.ambient 1", "flush post_target0", "disable post_target0", "blend 2 6",
          "post.render_background color=transparent0",
          "blend 0 0"}},
        {"filter downsize blurs across and down before the copy",
         {{0, GLASS_ONE, GLASS_ONE, 2, 0, 0}},
         0,
         0,
         {"attach post_target0 0 transparent0", "enable post_target0", "clear 15",
          "hook.ambient 1", "flush post_target0", "attach post_target0 0 transparent1",
          "post.render_filter_hblur color=transparent0", "flush post_target0",
          "attach post_target0 0 transparent0", "post.render_filter_vblur color=transparent1",
          "flush post_target0", "disable post_target0", "blend 2 2",
          "post.render_copy color=transparent0", "blend 0 0"}},
    };
    for (const BatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Restarts the numbering, so that every case can expect post_target0 and transparent0.
        names = FrameNames();
        FrameProbe &frame = makeFrame();
        // Sized in advance because the scene keeps pointers to the elements, which a growing
        // vector would move.
        std::vector<RenderSurface> surfaces(c.surfaces.size());
        RenderScene scene;
        for (size_t i = 0; i < c.surfaces.size(); i++) {
            const GlassSpec &spec = c.surfaces[i];
            std::string name = "glass" + std::to_string(materials.size());
            Material *material =
                addShaderMaterial(name.c_str(), spec.lit ? "light_omni" : "wireframe");
            material->setBlendFunc(spec.src, spec.dest);
            material->setDownsize(spec.downsize);
            material->setPostScattering(spec.scattering);
            material->setPostDeferred(spec.deferred);
            surfaces[i].material = material;
            surfaces[i].type = Material::OBJECT_DUMMY;
            scene.transparentSurfaces.append(&surfaces[i]);
        }
        // Drops what making the frame and the materials wrote, leaving the pass alone in the
        // trace.
        trace.clear();
        frame.renderTransparentSurfaces(&scene, nullptr, c.refraction, c.scattering);
        // Attachments are kept for the post target only, by the longer prefix "attach post".
        EXPECT_EQ(sections({"hook.", "lights.", "post.", "blend", "clear", "enable", "disable",
                            "flush", "attach post"}),
                  c.expected);
        EXPECT_EQ(render_frame->getNumTakenTextures(), 0);
        EXPECT_EQ(render_frame->getNumTakenTargets(), 0);
        EXPECT_EQ(frame.getNumViews(), 0);
        // The frame works on the render, so it is destroyed first; the next case builds both
        // again.
        probe.reset();
        destroyRender();
    }
}

// A post_deferred batch is drawn into the deferred buffers too, the screen colour that shares
// their target put back after it.
TEST_F(RenderRendererQueriesTest, DeferredBatchesDrawIntoTheDeferredBuffersAgain) {
    Material *glass = addShaderMaterial("glass", "deferred");
    glass->setPostDeferred(1);
    FrameProbe &frame = makeFrame();
    RenderDeferredTextures deferred;
    RenderScreenTextures screen;
    // The order sets up the sharing: the deferred target is released before the screen textures
    // are made, so they pick up the same one, and ldr0 ends up on deferred_target0.
    frame.createDeferredTextures(deferred);
    frame.releaseDeferredTarget(deferred);
    frame.createScreenTextures(deferred, screen);
    RenderSurface surface;
    surface.material = glass;
    surface.type = Material::OBJECT_DUMMY;
    RenderScene scene;
    scene.transparentSurfaces.append(&surface);
    trace.clear();
    frame.renderTransparentSurfaces(&scene, &deferred, 0, 0);
    // The ambient draw comes first, on the screen colour. The target is then disabled, given the
    // four deferred textures and drawn again. All four slots are emptied before ldr0 returns to
    // slot 0; otherwise slots 1 to 3 would still receive what is drawn next.
    EXPECT_EQ(sections({"hook.", "enable", "disable", "flush", "attach"}),
              (Trace{"hook.ambient 1", "disable deferred_target0",
                     "attach deferred_target0 0 deferred0", "attach deferred_target0 1 deferred1",
                     "attach deferred_target0 2 deferred2", "attach deferred_target0 3 deferred3",
                     "enable deferred_target0", "hook.deferred 1", "flush deferred_target0",
                     "disable deferred_target0", "attach deferred_target0 0 null",
                     "attach deferred_target0 1 null", "attach deferred_target0 2 null",
                     "attach deferred_target0 3 null", "attach deferred_target0 0 ldr0",
                     "enable deferred_target0"}));
    RenderDeferredTextures installed;
    frame_state.getDeferredTextures(installed);
    EXPECT_EQ(installed.target, nullptr) << "the record in force before the pass is back";
    EXPECT_EQ(frame.getNumViews(), 0);
}
