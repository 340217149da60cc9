// The surface and decal passes of the frame driver: which items each pass draws, with which
// render states per material, and what every pass leaves behind.

#include "corelib/Xml.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/Visualizer.h"
#include "tests/render/core/RenderFrameDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A decal piece of the tests: its material and the link the pass gives it.
struct TestDecal {
    // Goes into the recorded line, so a draw can be matched to its piece.
    std::string name;
    Material *material = nullptr;
    // Written through setDecalNext() and handed back by renderDecal(); a piece that was never
    // linked ends its run.
    ObjectDecal *next = nullptr;
};

/* Objects and pieces are tokens; each draw writes a line with the pass, the item and the
 * render states it was drawn with.
 */
class DrawWorld : public RenderSceneHost {
public:
    // The state is borrowed and read at each draw, so it must outlive this world.
    explicit DrawWorld(RecordingRenderState *state) : state(state) {}

    // The return value is the link to the next record, so the pass that chains the records decides
    // how far a run goes. An object missing from names is recorded with an empty name.
    RenderSurface *renderSurface(Object *object, int pass, RenderSurface *surface) override {
        lines.push_back(line(pass, names[object]) + textures(surface->material));
        return surface->next;
    }
    // The prefix tells velocity draws from ordinary ones. The textures are left out, since no
    // velocity check looks at them.
    RenderSurface *renderVelocity(Object *object, int pass, RenderSurface *surface) override {
        lines.push_back("velocity " + line(pass, names[object]));
        return surface->next;
    }
    // An object counts as moving when a test has put it into the moving set; the pass must leave
    // out the rest by itself.
    int hasVelocity(const Object *object) const override { return moving.count(object) != 0; }
    Material *getDecalMaterial(const ObjectDecal *decal) const override {
        return of(decal).material;
    }
    // Looks the shader up in the piece's own material, so a material without this pass decides by
    // itself that the piece is not drawn.
    Shader *getDecalShader(ObjectDecal *decal, int pass) override {
        return of(decal).material->getShader(pass, Material::OBJECT_DUMMY);
    }
    // The link stays in the token until it is set again, so a list used by two passes still
    // carries the links of the first when the second starts.
    void setDecalNext(ObjectDecal *decal, ObjectDecal *next) override { of(decal).next = next; }
    ObjectDecal *renderDecal(ObjectDecal *decal, int pass) override {
        lines.push_back(line(pass, of(decal).name) + textures(of(decal).material));
        return of(decal).next;
    }
    // The light itself is ignored, which lets a test pass any non-null token for it.
    void getLightTextures(const Light *, Texture *&color, Texture *&depth) const override {
        color = light_color;
        depth = light_depth;
    }

    // Objects are nodes at their own address, each with a unit box; surface 0 is enabled.
    Node *getNode(Object *object) const override { return reinterpret_cast<Node *>(object); }
    // With every node enabled, whether an object is drawn depends on its surfaces and on what the
    // test queued.
    int isEnabled(const Node *) const override { return 1; }
    BoundBox getBoundBox(const Node *) const override { return unit_box; }
    // Two surfaces, of which the second is disabled, let a test tell a request for the whole
    // object from one for a single surface.
    int getNumSurfaces(const Object *) const override { return 2; }
    int isSurfaceEnabled(const Object *, int surface) const override { return surface == 0; }
    BoundBox getSurfaceWorldBoundBox(const Object *, int) const override { return unit_box; }
    // Fills a record for a surface that was queued by object and number and has no record of its
    // own yet. The material is the same for every surface.
    void setSurface(RenderSurface &record, Object *object, int surface) const override {
        record.object = object;
        record.surface = int16_t(surface);
        record.type = Material::OBJECT_DUMMY;
        record.material = surface_material;
    }

    Material *surface_material = nullptr;
    // Centred on the origin with sides of 1, so a camera that looks at the origin sees it.
    BoundBox unit_box{vec3(-0.5f), vec3(0.5f)};
    // Keyed by address alone; the objects are made-up pointers that this world never reads
    // through.
    std::map<const Object *, std::string> names;
    std::set<const Object *> moving;
    std::vector<std::string> lines;
    // What the materials hold while drawn, by name.
    std::map<const Texture *, std::string> texture_names;
    Texture *light_color = nullptr;
    Texture *light_depth = nullptr;

private:
    // Undoes the cast made in addDecal(), so it holds only for pointers that came from there. The
    // const_cast lets the const getters share it with setDecalNext().
    static TestDecal &of(const ObjectDecal *decal) {
        return *reinterpret_cast<TestDecal *>(const_cast<ObjectDecal *>(decal));
    }
    // Reads the states at the moment of the draw, which is what makes the recorded lines proof of
    // what the pass had set by then. The offset is written as bias, then slope. std::to_string()
    // prints floats with six decimals, so a slope of -0.5 reads "-0.500000" in the expected
    // strings.
    std::string line(int pass, const std::string &name) const {
        return std::to_string(pass) + " " + name + " cull " + std::to_string(state->getCullFace()) +
               " mask " + std::to_string(state->getBufferMask(0)) + " depth " +
               std::to_string(state->getDepthFunc()) + " blend " +
               std::to_string(state->getBlendSrc()) + "," + std::to_string(state->getBlendDest()) +
               " a2c " + std::to_string(state->getAlphaToCoverage()) + " mode " +
               std::to_string(state->getPolygonMode()) + " offset " +
               std::to_string(state->getPolygonOffsetBias()) + "," +
               std::to_string(state->getPolygonOffsetSlope());
    }
    // Adds nothing when the material holds neither texture, which keeps the lines of the tests
    // without lights or reflections short. With one of the two set both are named, and the null
    // one comes out as "other".
    std::string textures(const Material *material) const {
        if (material->getLightColor() == nullptr && material->getReflectionTexture2D() == nullptr)
            return "";
        return " light " + name(material->getLightColor()) + " reflection " +
               name(material->getReflectionTexture2D());
    }
    std::string name(const Texture *texture) const {
        auto it = texture_names.find(texture);
        return it == texture_names.end() ? "other" : it->second;
    }

    RecordingRenderState *state;
};

// The driver with its surface passes reachable.
class SurfaceProbe : public RenderRenderer {
public:
    // The base is built from the render alone; the state and lights of the test are put in
    // afterwards, before any pass can run. The fixture keeps the lights in its own smart pointer.
    SurfaceProbe(Render *render, RenderState *probe_state, RenderLights *probe_lights)
        : RenderRenderer(render) {
        state = probe_state;
        lights = probe_lights;
    }
    using RenderRenderer::renderAmbientDecals;
    using RenderRenderer::renderAmbientSurfaces;
    using RenderRenderer::renderAuxiliary;
    using RenderRenderer::renderDeferredDecals;
    using RenderRenderer::renderDeferredLights;
    using RenderRenderer::renderDeferredSurfaces;
    using RenderRenderer::renderRefractionSurfaces;
    using RenderRenderer::renderVelocity;
    using RenderRenderer::renderVisualizer;
    using RenderRenderer::renderWireframeSurfaces;
};

// What a surface of a test is made of: its material's passes and options.
struct SurfaceSpec {
    // The initializers in the tests fill these fields by position, so a new field belongs at the
    // end and a reordering changes the meaning of every table row. The defaults describe a
    // one-sided, opaque surface that writes depth.
    const char *name;
    const char *passes;
    int two_sided = 0;
    int depth_mask = 1;
    int src = 0;
    int dest = 0;
    int offset = 0;
    // Compared with the second argument of renderDeferredSurfaces(): a surface set to 1 is skipped
    // by a pass run with 0.
    int post_deferred = 0;
};

// Connects the recorded state, the fake world and the driver. Tests fill a list through
// addSurface() or addDecal(), run one pass, then compare world.lines and check the states left
// behind.
class RenderRendererSurfacesTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        // Registers the world as the global host through which the passes reach objects and
        // decals.
        RenderSceneHost::set(&world);
        makeFrame();
        // Comes last because it is built from the render, the state and the lights of the frame.
        driver = std::make_unique<SurfaceProbe>(render_frame, &frame_state, frame_lights.get());
    }
    void TearDown() override {
        // The driver goes first, while the render and lights it points to still exist. The host is
        // then cleared so that the global pointer does not outlive the world, a member of this
        // fixture.
        driver.reset();
        RenderSceneHost::set(nullptr);
        FrameFixture::TearDown();
    }

    // A material with a shader for each pass of the comma-separated list; states as given.
    Material *passMaterial(const std::string &name, const std::string &passes,
                           const std::string &states = "") {
        // The material is registered first and then loaded from XML text built here, so its
        // shaders come about through Material::load() as they would from a file.
        Material *material = addMaterial(name.c_str());
        std::string text = "<material name=\"" + name + "\">" + states;
        size_t start = 0;
        // Splits at the commas. For "refraction,velocity" the first round takes characters 0 to 9
        // and moves start to 11; the second finds no comma, takes the rest up to 19 and sets start
        // to 20, which ends the loop. An empty list adds no shader at all.
        while (start < passes.size()) {
            size_t end = passes.find(',', start);
            if (end == std::string::npos)
                end = passes.size();
            text +=
                "<shader pass=\"" + passes.substr(start, end - start) + "\" vertex=\"a.vert\"/>";
            start = end + 1;
        }
        text += "</material>";
        Xml xml;
        // These checks do not stop the test, so a text that fails to parse is reported here and
        // again by the draws that then differ.
        EXPECT_TRUE(xml.parse(text.c_str()));
        EXPECT_EQ(material->load(&xml), 1);
        return material;
    }
    Material *specMaterial(const SurfaceSpec &spec) {
        Material *material = passMaterial(spec.name, spec.passes);
        // The options are set after the load, so the values of the spec replace whatever the XML
        // left in the material.
        material->setTwoSided(spec.two_sided);
        material->setDepthMask(spec.depth_mask);
        material->setBlendFunc(spec.src, spec.dest);
        material->setOffset(spec.offset);
        material->setPostDeferred(spec.post_deferred);
        return material;
    }
    // A surface record of its own object, named in the draws.
    RenderSurface &addSurface(Vector<RenderSurface *> &list, const char *name, Material *material) {
        // A deque keeps its elements in place when it grows at the end, so the pointers already in
        // a list and the references returned earlier stay valid.
        RenderSurface &surface = records.emplace_back();
        surface.material = material;
        surface.type = Material::OBJECT_DUMMY;
        // A made-up address, distinct for each record because the deque has already grown: 0x1010
        // for the first, 0x1020 for the second. It serves as a key and must not be read through.
        surface.object = reinterpret_cast<Object *>(0x1000 + 16 * records.size());
        world.names[surface.object] = name;
        list.append(&surface);
        return surface;
    }
    ObjectDecal *addDecal(Vector<ObjectDecal *> &list, const char *name, Material *material) {
        // As with the surface records, the deque keeps the piece in place while lists and links
        // point to it.
        TestDecal &decal = decals.emplace_back();
        decal.name = name;
        decal.material = material;
        auto *piece = reinterpret_cast<ObjectDecal *>(&decal);
        list.append(piece);
        return piece;
    }
    // Takes a copy to sort, so the recorded order in the caller's vector is kept. It is for runs
    // in which the order of the draws is not part of the check.
    static std::vector<std::string> sorted(std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // The states every surface pass leaves behind.
    void expectPassEnd() {
        // Called after a pass, whatever its materials asked for: a later pass relies on these
        // values and would otherwise inherit the culling, offset or blending of the last surface
        // drawn.
        EXPECT_EQ(frame_state.getCullFace(), RenderState::CULL_BACK);
        EXPECT_EQ(frame_state.getPolygonOffsetSlope(), 0.0f);
        EXPECT_EQ(frame_state.getPolygonOffsetBias(), 0.0f);
        EXPECT_EQ(frame_state.getBlendSrc(), RenderState::BLEND_NONE);
        EXPECT_EQ(frame_state.getAlphaToCoverage(), 0);
        EXPECT_EQ(frame_state.getPolygonMode(), RenderState::POLYGON_FILL);
    }

    // frame_state belongs to the base class and is therefore built before the world that keeps its
    // address.
    DrawWorld world{&frame_state};
    std::unique_ptr<SurfaceProbe> driver;
    std::deque<RenderSurface> records;
    std::deque<TestDecal> decals;
};

} // namespace

/* Front faces first in one run, then the two-sided surfaces again with their fronts culled and
 * their materials' masks; surfaces of the other post_deferred value or without a deferred
 * shader are not drawn.
 */
TEST_F(RenderRendererSurfacesTest, DeferredPassDrawsTwoSidedSurfacesTwice) {
    // After the name and passes the numbers are two_sided, depth_mask, src, dest, offset and
    // post_deferred. Apart from "plain", each row changes one property, so a wrong line points to
    // its cause.
    const SurfaceSpec specs[] = {
        {"plain", "deferred"},
        {"two_sided", "deferred", 1},
        {"no_depth", "deferred", 0, 0},
        {"blending", "deferred", 0, 1, RenderState::BLEND_SRC_ALPHA,
         RenderState::BLEND_ONE_MINUS_SRC_ALPHA},
        {"offset", "deferred", 0, 1, 0, 0, 5},
        {"post", "deferred", 0, 1, 0, 0, 0, 1},
        {"ambient_only", "ambient"},
    };
    Vector<RenderSurface *> list;
    for (const SurfaceSpec &spec : specs)
        addSurface(list, spec.name, specMaterial(spec));
    // The 0 asks for surfaces whose post_deferred is 0, which leaves out "post"; "ambient_only"
    // drops out for want of a deferred shader.
    driver->renderDeferredSurfaces(list, 0);
    const std::string end = " blend 0,0 a2c 0 mode 0 offset 0.000000,0.000000";
    // Everything but the last draw is the first run. Its order is left open, while the second draw
    // of "two_sided" has to come after all of it.
    std::vector<std::string> first(world.lines.begin(), world.lines.end() - 1);
    // Five of the seven surfaces appear. "no_depth" and "blending" get mask 8 instead of 31, and
    // an offset of 5 arrives as slope -0.5 with a bias of 0.
    EXPECT_EQ(
        sorted(first),
        sorted({"1 plain cull 1 mask 31 depth 4" + end, "1 two_sided cull 1 mask 31 depth 4" + end,
                "1 no_depth cull 1 mask 8 depth 4" + end, "1 blending cull 1 mask 8 depth 4" + end,
                "1 offset cull 1 mask 31 depth 4 blend 0,0 a2c 0 mode 0 "
                "offset 0.000000,-0.500000"}));
    // The same surface again, now with cull 2 in place of 1; its mask stays 31 because its
    // material writes depth.
    EXPECT_EQ(world.lines.back(), "1 two_sided cull 2 mask 31 depth 4" + end);
    expectPassEnd();
}

// states is XML put into the material ahead of its shaders. expected is the beginning of the
// recorded line, so what follows the blend functions is not compared.
struct AmbientCase {
    const char *name;
    SurfaceSpec spec;
    const char *states;
    const char *expected;
};

// The ambient pass meets the deferred depth exactly only for opaque materials lit by it.
TEST_F(RenderRendererSurfacesTest, AmbientPassStatesPerMaterial) {
    // Depth function 3 appears in the first row alone: blending turns it into 4 although
    // ambient_light is set, and so does a material without that state. The two-sided surface is
    // drawn once with cull 0, not twice as in the deferred pass.
    const AmbientCase cases[] = {
        {"opaque ambient light",
         {"a", "ambient"},
         "<state name=\"ambient_light\">1</state>",
         "5 a cull 1 mask 31 depth 3 blend 0,0"},
        {"blending ambient light",
         {"b", "ambient", 0, 1, RenderState::BLEND_SRC_ALPHA,
          RenderState::BLEND_ONE_MINUS_SRC_ALPHA},
         "<state name=\"ambient_light\">1</state>",
         "5 b cull 1 mask 31 depth 4 blend 5,6"},
        {"no depth mask, two-sided",
         {"c", "ambient", 1, 0},
         "",
         "5 c cull 0 mask 15 depth 4 blend 0,0"},
    };
    for (const AmbientCase &c : cases) {
        SCOPED_TRACE(c.name);
        world.lines.clear();
        // Built directly because specMaterial() has no way to pass the states; the options that
        // matter here are set by hand below.
        Material *material = passMaterial(c.spec.name, c.spec.passes, c.states);
        material->setTwoSided(c.spec.two_sided);
        material->setDepthMask(c.spec.depth_mask);
        material->setBlendFunc(c.spec.src, c.spec.dest);
        Vector<RenderSurface *> list;
        addSurface(list, c.spec.name, material);
        driver->renderAmbientSurfaces(list, nullptr);
        // Ends the test when the count is wrong, so that the line read next is known to exist.
        ASSERT_EQ(world.lines.size(), 1u);
        EXPECT_EQ(world.lines[0].substr(0, std::string(c.expected).size()), c.expected);
        expectPassEnd();
    }
}

// skip_reflection goes into the variable and reflection_flag into the driver; either of them alone
// has to hide the reflection.
struct ReflectionCase {
    const char *name;
    int skip_reflection;
    int reflection_flag;
    const char *during;
};

/* Reflections this view must not show are black while the surface draws and the material's
 * own afterwards; the light's colour texture goes only to materials receiving translucency.
 */
TEST_F(RenderRendererSurfacesTest, AmbientPassHidesReflectionsAndLendsLightTextures) {
    const ReflectionCase cases[] = {
        {"reflections shown", 0, 0, "light light_color reflection mirror"},
        {"render_skip_reflection", 1, 0, "light light_color reflection black"},
        {"a reflection view", 0, 1, "light light_color reflection black"},
    };
    // Recognised by address: texture_names gives each a readable name, and the frame's own black
    // texture is listed too so that the swap shows in the line.
    KeptTexture mirror, light_color, light_depth;
    world.texture_names = {{&mirror, "mirror"},
                           {&light_color, "light_color"},
                           {render_frame->getBlackTexture2D(), "black"}};
    world.light_color = &light_color;
    world.light_depth = &light_depth;
    Material *material = passMaterial("m", "ambient");
    // Without this the light's colour would not be lent to the material, and the expected "light
    // light_color" could not appear.
    material->setReceiveTranslucent(1);
    Vector<RenderSurface *> list;
    addSurface(list, "m", material);
    ScopedVariable reflection("render_reflection", 1);
    // A token that must be non-null to stand for a light. The world answers getLightTextures()
    // without looking at it.
    auto *light = reinterpret_cast<Light *>(0x10);
    for (const ReflectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one round of the loop, so each case sets the variable anew.
        ScopedVariable skip("render_skip_reflection", c.skip_reflection);
        driver->setReflectionFlag(c.reflection_flag);
        world.lines.clear();
        // Set again in each round, so a case does not depend on the previous one having put the
        // texture back.
        material->setReflectionTexture2D(&mirror);
        driver->renderAmbientSurfaces(list, light);
        ASSERT_EQ(world.lines.size(), 1u);
        // Shows what the material held during the draw; the checks after it show what it holds
        // once the pass is over.
        EXPECT_NE(world.lines[0].find(c.during), std::string::npos) << world.lines[0];
        EXPECT_EQ(material->getReflectionTexture2D(), &mirror);
        // The lent textures belong to the light, so the material must not keep them past the pass.
        EXPECT_EQ(material->getLightColor(), nullptr);
        EXPECT_EQ(material->getLightDepth(), nullptr);
    }
    driver->setReflectionFlag(0);
}

// mode is the value of render_show_triangles, and expected is the whole recorded line.
struct WireframeCase {
    int mode;
    const char *expected;
};

TEST_F(RenderRendererSurfacesTest, WireframeModesOfShowTriangles) {
    // Mode 1 tests depth with function 4 and an offset, modes 2 and 3 use function 8 without one,
    // and mode 3 also turns culling off.
    const WireframeCase cases[] = {
        {1, "0 w cull 1 mask 15 depth 4 blend 0,0 a2c 0 mode 1 offset -1.000000,-0.200000"},
        {2, "0 w cull 1 mask 15 depth 8 blend 0,0 a2c 0 mode 1 offset 0.000000,0.000000"},
        {3, "0 w cull 0 mask 15 depth 8 blend 0,0 a2c 0 mode 1 offset 0.000000,0.000000"},
    };
    Material *material = passMaterial("w", "wireframe");
    // The material is two-sided in all three cases, yet modes 1 and 2 still draw with cull 1: here
    // the mode decides the culling, not the material.
    material->setTwoSided(1);
    Vector<RenderSurface *> list;
    addSurface(list, "w", material);
    for (const WireframeCase &c : cases) {
        SCOPED_TRACE(c.mode);
        ScopedVariable show("render_show_triangles", c.mode);
        world.lines.clear();
        // Starts each mode from a zero offset, so an offset in the line was set by the pass
        // itself.
        frame_state.setPolygonOffset(0.0f, 0.0f, nullptr);
        driver->renderWireframeSurfaces(list);
        EXPECT_EQ(world.lines, (std::vector<std::string>{c.expected}));
        expectPassEnd();
    }
}

// Refraction adds up; velocity is drawn only for what moved, over the deferred depth.
TEST_F(RenderRendererSurfacesTest, RefractionAddsAndVelocityDrawsMovingObjects) {
    // "glass" can be drawn by both passes but does not move, "still" has a velocity shader and
    // does not move, and "moving" alone meets both conditions of the velocity pass.
    Vector<RenderSurface *> list;
    addSurface(list, "glass", passMaterial("glass", "refraction,velocity"));
    addSurface(list, "still", passMaterial("still", "velocity"));
    RenderSurface &moving = addSurface(list, "moving", passMaterial("moving", "velocity"));
    world.moving.insert(moving.object);
    driver->renderRefractionSurfaces(list);
    // The other two have no refraction shader and leave no line. Source and destination blend are
    // both 2, against 0 for an opaque draw.
    EXPECT_EQ(world.lines,
              (std::vector<std::string>{"3 glass cull 1 mask 15 depth 4 blend 2,2 a2c 0 mode 0 "
                                        "offset 0.000000,0.000000"}));
    expectPassEnd();
    world.lines.clear();
    RenderDeferredTextures deferred;
    driver->createDeferredTextures(deferred);
    // The target is given back before the velocity pass, whose trace then shows it drawing into
    // deferred_target0.
    driver->releaseDeferredTarget(deferred);
    RenderScene scene;
    // All three surfaces are offered; the choice of the moving one is left to the pass.
    scene.opaqueSurfaces = list;
    Texture *velocity = nullptr;
    // Drops the steps of creating the deferred textures, so the trace holds the velocity pass
    // alone.
    trace.clear();
    driver->renderVelocity(&scene, &deferred, velocity);
    EXPECT_EQ(world.lines, (std::vector<std::string>{"velocity 4 moving cull 1 mask 15 depth 3 "
                                                     "blend 0,0 a2c 0 mode 0 offset "
                                                     "0.000000,0.000000"}));
    ASSERT_NE(velocity, nullptr);
    // The order matters: attach before enabling, clear before drawing, flush before disabling. The
    // closing attach of null takes the velocity texture off the target, so the target does not
    // keep it.
    EXPECT_EQ(sections({"attach", "enable", "disable", "flush", "clear"}),
              (Trace{"attach deferred_target0 0 " + names(velocity), "enable deferred_target0",
                     "clear 15", "flush deferred_target0", "disable deferred_target0",
                     "attach deferred_target0 0 null"}));
    EXPECT_EQ(frame_state.clears.back().color, vec4(0.5f, 0.5f, 0.5f, 0.0f));
    // The pass has popped as many views as it pushed.
    EXPECT_EQ(driver->getNumViews(), 0);
}

// Decal runs set their states once per material; pieces without a shader are left out.
TEST_F(RenderRendererSurfacesTest, DecalPasses) {
    // "plain" has shaders for both decal passes, "alpha" for the deferred one, and "none" for
    // neither, so the same list gives two draws and then one.
    Material *plain = passMaterial("plain", "deferred,ambient");
    Material *alpha = passMaterial("alpha", "deferred");
    alpha->setAlphaTest(1);
    alpha->setDepthMask(0);
    Material *none = passMaterial("none", "auxiliary");
    Vector<ObjectDecal *> list;
    addDecal(list, "d0", plain);
    addDecal(list, "d1", alpha);
    addDecal(list, "d2", none);
    driver->renderDeferredDecals(list);
    std::vector<std::string> drawn;
    // Keeps the part before the blend functions and the six characters of " a2c 0" or " a2c 1";
    // blend, polygon mode and offset are cut out of the comparison.
    for (const std::string &line : world.lines)
        drawn.push_back(line.substr(0, line.find(" blend")) + line.substr(line.find(" a2c"), 6));
    EXPECT_EQ(sorted(drawn),
              sorted({"1 d0 cull 1 mask 31 depth 4 a2c 0", "1 d1 cull 1 mask 8 depth 4 a2c 1"}));
    expectPassEnd();
    world.lines.clear();
    // The same pieces are used again, although the deferred pass may have left links in them; one
    // line for "d0" is all that may come out.
    driver->renderAmbientDecals(list, nullptr);
    ASSERT_EQ(world.lines.size(), 1u);
    EXPECT_EQ(world.lines[0].substr(0, 4), "5 d0");
    EXPECT_EQ(plain->getLightColor(), nullptr);
    expectPassEnd();
}

// The pass creates the light texture itself, stores it in the deferred set and draws the lights
// between the clear and the flush of a post target.
TEST_F(RenderRendererSurfacesTest, DeferredLightsDrawIntoALightTexture) {
    // Starts with no textures at all, so a light texture found afterwards was made by the call.
    RenderDeferredTextures deferred = {};
    RenderScene scene;
    trace.clear();
    driver->renderDeferredLights(&scene, &deferred, 1);
    ASSERT_NE(deferred.light, nullptr);
    EXPECT_EQ(
        sections({"attach", "enable", "disable", "flush", "clear", "lights"}),
        (Trace{"attach post_target0 0 " + names(deferred.light), "enable post_target0", "clear 15",
               "lights.deferred 1", "flush post_target0", "disable post_target0"}));
    // The target is back with the render while the texture stays in deferred.light for later
    // passes.
    EXPECT_EQ(render_frame->getNumTakenTargets(), 0);
    EXPECT_EQ(driver->getNumViews(), 0);
}

// surface is the number queued for the object, with -1 for no particular one; mode is the
// visualizer mode reported by the host.
struct VisualizerCase {
    int surface;
    int mode;
    std::vector<std::string> expected;
};

// Highlighted surfaces are drawn in their colour as blended wireframes, over everything in
// mode 2; the state is restored for the visualizer's own lines.
TEST_F(RenderRendererSurfacesTest, VisualizerHighlightsQueuedSurfaces) {
    const std::string end = " blend 5,6 a2c 0 mode 1 offset -1.000000,-0.200000";
    // The object has surfaces 0 and 1. With -1 one line comes out, because 1 is disabled; asking
    // for 1 by number draws it all the same; 5 is past the end and draws nothing. Mode 2 changes
    // the depth function from 4 to 0.
    const VisualizerCase cases[] = {
        {-1, 1, {"0 box cull 0 mask 15 depth 4" + end}},
        {1, 2, {"0 box cull 0 mask 15 depth 0" + end}},
        {5, 1, {}},
    };
    world.surface_material = passMaterial("wire", "wireframe");
    Object *object = reinterpret_cast<Object *>(0x2000);
    world.names[object] = "box";
    // The camera stands at z = 5 and looks at the origin. The unit box there begins 4.5 units
    // away, well between the planes at 0.1 and 100.
    driver->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    driver->setModelview(lookAt(vec3(0.0f, 0.0f, 5.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f)));
    RenderScene scene;
    Visualizer *visualizer = engine_globals.visualizer;
    visualizer->setEnabled(1);
    for (const VisualizerCase &c : cases) {
        SCOPED_TRACE(c.surface);
        frame_host.visualizer_mode = c.mode;
        world.lines.clear();
        visualizer->renderObjectSurface(object, c.surface, vec4(1.0f, 0.0f, 0.0f, 0.5f));
        driver->renderVisualizer(&scene);
        // The queue is emptied between cases; a surface left over from the second would spoil the
        // third, which expects no line.
        visualizer->clear();
        EXPECT_EQ(world.lines, c.expected);
        // The colour is checked where something was drawn, since a case without a draw has no
        // reason to set it.
        if (!c.expected.empty())
            EXPECT_EQ(driver->getSolidColor(), vec4(1.0f, 0.0f, 0.0f, 0.5f));
        EXPECT_EQ(frame_state.getPolygonMode(), RenderState::POLYGON_FILL);
        EXPECT_EQ(frame_state.getBlendSrc(), RenderState::BLEND_NONE);
    }
}
