// The caster draws of the shadow maps: the pass, the light handed to the objects, the sort by
// material and the cull face of each run; and the stereo pre-pass over every kind of light.

#include "render/core/RenderScene.h"
#include "tests/render/core/LightsDoubles.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The real maps of every light kind, drawn for real, whose caster gathering hands over the
// test's casters.
class CasterDrawLights : public MapLights {
public:
    using MapLights::MapLights;
    int intersection_shadow_omni(Light *, const Vector<Node *> &) override { return gather(); }
    int intersection_shadow_proj(Light *, const Vector<Node *> &) override { return gather(); }
    int intersection_shadow_world(Light *, const Vector<Node *> &) override { return gather(); }
    Vector<RenderSurface *> *gathered = nullptr;

private:
    int gather() {
        for (Vector<RenderSurface *> &split : split_casters)
            split.clear();
        for (RenderSurface *caster : *gathered)
            split_casters[0].append(caster);
        return 0;
    }
};

class CasterDrawsTest : public LightsFixture {
protected:
    void SetUp() override {
        LightsFixture::SetUp();
        CasterDrawLights *casters = useLights<CasterDrawLights>();
        casters->record = 0;
        casters->gathered = &list;
        world.on_draw = [this](Object *object, int pass, Light *l) {
            trace.push_back("draw " + std::to_string(pass) + " " + names[object] + " " +
                            (l != nullptr ? world.record(l).name : "none") + " cull " +
                            std::to_string(trace_state.getCullFace()));
        };
        // The one-sided material sorts first by its order.
        Material *one = addCasterMaterial("one", "");
        Material *two = addCasterMaterial("two", "<options order=\"1\" two_sided=\"1\"/>");
        Material *materials[] = {two, one, two, one};
        for (int i = 0; i < 4; i++)
            addCaster("c" + std::to_string(i), i, materials[i]);
    }

    // A material with a shadow and a translucent shader.
    Material *addCasterMaterial(const char *name, const std::string &options) {
        auto *material = new Material();
        owned_materials.push_back(material);
        Xml xml;
        std::string text = std::string("<material name=\"") + name + "\">" + options +
                           "<shader pass=\"shadow\" vertex=\"s.vert\"/>"
                           "<shader pass=\"translucent\" vertex=\"t.vert\"/></material>";
        EXPECT_TRUE(xml.parse(text.c_str()));
        EXPECT_EQ(material->load(&xml), 1);
        return material;
    }
    // An object whose record names its surface number surface, which orders casters of one
    // material.
    void addCaster(const std::string &name, int surface, Material *material) {
        FakeNode &node = world.add(Node::OBJECT_DUMMY, vec3(0.0f));
        node.surfaces.resize(surface + 1);
        node.surfaces[surface].material = material;
        names[&node] = name;
        RenderSurface record;
        world.setSurface(record, reinterpret_cast<Object *>(&node), surface);
        records.append(record);
    }
    void makeList() {
        list.clear();
        for (RenderSurface &record : records)
            list.append(&record);
    }
    LightsTrace draws() const { return traceLines(trace, {"draw"}); }

    Vector<RenderSurface> records;
    Vector<RenderSurface *> list;
};

struct LightCase {
    int type;
    const char *name;
    const char *handed;
};
const LightCase LIGHT_CASES[] = {
    {Node::LIGHT_OMNI, "omni", "omni"},
    {Node::LIGHT_PROJ, "proj", "proj"},
    {Node::LIGHT_WORLD, "sun", "none"},
};

LightsTrace drawLines(int pass, const std::vector<std::string> &order, const char *light,
                      int cull) {
    LightsTrace lines;
    for (const std::string &caster : order)
        lines.push_back("draw " + std::to_string(pass) + " " + caster + " " + light + " cull " +
                        std::to_string(cull));
    return lines;
}

LightsTrace joined(LightsTrace a, const LightsTrace &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

/* The shadow pass draws the casters sorted by material, each run with the cull face its
 * material asks for (none for two-sided), and leaves back faces culled. Omni and projected
 * lights are handed to the objects; a world light's casters draw whole.
 */
TEST_F(CasterDrawsTest, ShadowPassCullsPerMaterial) {
    for (const LightCase &c : LIGHT_CASES) {
        SCOPED_TRACE(c.name);
        FakeNode &node = addLight(c.type, c.name, vec3(0.0f));
        makeList();
        trace.clear();
        lights->render_shadow_surfaces(light(node), list);
        EXPECT_EQ(draws(), joined(drawLines(Material::PASS_SHADOW, {"c1", "c3"}, c.handed, 1),
                                  drawLines(Material::PASS_SHADOW, {"c0", "c2"}, c.handed, 0)));
        EXPECT_EQ(trace_state.getCullFace(), RenderState::CULL_BACK);
    }
}

/* The translucent pass draws every caster's front faces, then the back faces of the two-sided
 * ones; a second list starts without the first one's two-sided casters.
 */
TEST_F(CasterDrawsTest, TranslucentPassDrawsTwoSidedBackFacesAfter) {
    for (const LightCase &c : LIGHT_CASES) {
        SCOPED_TRACE(c.name);
        FakeNode &node = addLight(c.type, c.name, vec3(0.0f));
        LightsTrace expected =
            joined(drawLines(Material::PASS_TRANSLUCENT, {"c1", "c3", "c0", "c2"}, c.handed, 1),
                   drawLines(Material::PASS_TRANSLUCENT, {"c0", "c2"}, c.handed, 2));
        for (int run = 0; run < 2; run++) {
            SCOPED_TRACE(run);
            makeList();
            trace.clear();
            lights->render_translucent_surfaces(light(node), list);
            EXPECT_EQ(draws(), expected);
            EXPECT_EQ(trace_state.getCullFace(), RenderState::CULL_BACK);
        }
    }
}

// In the stereo frame every light's maps are drawn before the views and stay with the light
// until the end of the view, whatever its casters say; the end of the view gives them back.
TEST_F(CasterDrawsTest, StereoPrePassKeepsEveryMap) {
    RenderScene scene;
    for (const LightCase &c : LIGHT_CASES) {
        FakeNode &node = addLight(c.type, c.name, vec3(0.0f));
        node.box = BoundBox(vec3(-4.0f), vec3(4.0f));
        world.record(&node).source.shadow_size = 0;
        scene.lights.append(light(node));
    }
    makeList();
    trace.clear();
    lights->renderShadows(&scene, Vector<Node *>());
    for (Light *l : scene.lights)
        EXPECT_NE(world.record(l).depth, nullptr) << world.record(l).name;
    std::set<std::string> handed;
    for (const std::string &line : draws()) {
        std::istringstream words(line);
        std::string draw, pass, caster, light_name;
        words >> draw >> pass >> caster >> light_name;
        EXPECT_EQ(pass, std::to_string(Material::PASS_SHADOW));
        handed.insert(light_name);
    }
    EXPECT_EQ(handed, (std::set<std::string>{"omni", "proj", "none"}));
    EXPECT_EQ(render->getNumTakenTextures(), 3);
    trace_renderer->releaseLightTextures(&scene);
    EXPECT_EQ(render->getNumTakenTextures(), 0);
    EXPECT_EQ(render->getNumTakenTargets(), 0);
}
