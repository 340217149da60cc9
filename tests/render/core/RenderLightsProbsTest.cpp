// The light probes: the deferred tiles (which probes each tile sends, in which order, with which
// entries and batches) and the probe environment of forward surfaces. The tiles' members match
// a brute-force test of every probe against tile volumes built here from the view's own terms,
// the entries glm's products, and the environments numpy's evaluation of the weights and blend.

#include "tests/render/core/LightsDoubles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a probe of the fake world holds beyond its node.
struct ProbRecord {
    float attenuation = 1.0f;
    vec4 coefficients[9] = {};
};

/* Probes are FakeNodes of type LIGHT_PROB whose box spans their radii; the queries return those
 * whose world sphere meets the volume, in the order they were added. The contribution is the
 * probe's weight in its own terms: offsets along its unit axes over its radii, scaled by
 * 1 / sqrt(a).
 */
class ProbWorld : public LightsWorld {
public:
    FakeNode &addProb(const mat4 &transform, const vec3 &radius, const vec3 &color) {
        FakeNode &node = add(Node::LIGHT_PROB);
        node.transform = transform;
        node.prob_radius = radius;
        node.box = BoundBox(-radius, radius);
        node.color = color;
        probs[&node] = ProbRecord();
        return node;
    }
    ProbRecord &prob(FakeNode &node) { return probs.at(&node); }

    void getIntersectionLightProbs(const BoundSphere &bs, Vector<Node *> &nodes) override {
        collect([&](const BoundSphere &s) { return bs.inside(s); }, nodes);
    }
    void getIntersectionLightProbs(const BoundFrustum &bf, Vector<Node *> &nodes) override {
        collect([&](const BoundSphere &s) { return bf.inside(s); }, nodes);
    }
    LightProb *getLightProb(Node *n) const override { return reinterpret_cast<LightProb *>(n); }
    int getSurfaceLightMask(const Object *, int) const override { return surface_light_mask; }
    float getLightProbAttenuation(const LightProb *p) const override {
        return probs.at(&of(p)).attenuation;
    }
    const vec4 *getLightProbCoefficients(const LightProb *p) const override {
        return probs.at(&of(p)).coefficients;
    }
    float addLightProbContribution(const LightProb *p, vec4 *sum,
                                   const vec3 &point) const override {
        const FakeNode &node = of(p);
        const ProbRecord &record = probs.at(&node);
        float s = 1.0f / std::sqrt(record.attenuation);
        vec3 offset = node.transform.getColumn3(3) - point;
        vec3 q(0.0f);
        for (int i = 0; i < 3; i++) {
            vec3 axis = normalize(node.transform.getColumn3(i));
            q += axis * (s * dot(offset, axis) / node.prob_radius[i]);
        }
        float c = std::clamp(s * s - length2(q), 0.0f, 1.0f);
        for (int k = 0; k < 9; k++)
            sum[k] += record.coefficients[k] * vec4(node.color * (c * c), 0.0f);
        return c * c;
    }
    RenderSurface *renderSurface(Object *o, int pass, RenderSurface *surface) override {
        draws.push_back({o, pass, cull != nullptr ? cull->getCullFace() : -1});
        return surface->next;
    }

    struct Draw {
        Object *object;
        int pass;
        int cull;
        bool operator==(const Draw &) const = default;
    };
    std::vector<Draw> draws;
    int surface_light_mask = 1;
    const RenderState *cull = nullptr;

private:
    template <class Meets>
    void collect(Meets meets, Vector<Node *> &nodes) {
        nodes.clear();
        for (FakeNode *n : top) {
            if (n->type == Node::LIGHT_PROB && meets(n->worldSphere()))
                nodes.append(node(*n));
        }
    }
    std::map<const FakeNode *, ProbRecord> probs;
};

// A tile as drawn: its rectangle and its entries.
struct ProbTile {
    float x0, y0, x1, y1;
    std::vector<vec4> entries;
};

// The light passes with each tile recorded; draw passes it on to the quads.
class ProbLights : public TraceLights {
public:
    using TraceLights::TraceLights;
    void render_light_prob_rect(float x0, float y0, float x1, float y1,
                                const Vector<vec4> &entries) override {
        tiles.push_back({x0, y0, x1, y1, std::vector<vec4>(entries.begin(), entries.end())});
        if (draw)
            RenderLights::render_light_prob_rect(x0, y0, x1, y1, entries);
    }
    int draw = 0;
    std::vector<ProbTile> tiles;
};

class LightProbsTest : public LightsFixture {
protected:
    void SetUp() override {
        LightsFixture::SetUp();
        RenderSceneHost::set(&probs);
        probs.cull = &trace_state;
        useLights<ProbLights>();
        names[&depth] = "deferred.depth";
        deferred.depth = &depth;
        render->setLightProbDistance(100.0f);
    }
    ProbLights &probLights() { return static_cast<ProbLights &>(*lights); }

    // The built-in material; its shaders are named "prob" and "prob.specular".
    Material *addProbMaterial() {
        auto *material = new Material();
        owned_materials.push_back(material);
        Xml xml;
        EXPECT_TRUE(
            xml.parse("<material name=\"render_light_prob\"><state name=\"specular\">1</state>"
                      "<shader pass=\"light_prob\" specular_defines=\"NO_SPECULAR,SPECULAR\" "
                      "vertex=\"p.vert\"/><parameter name=\"fresnel\">9 9 9 9</parameter>"
                      "<parameter name=\"distance\">9 9 9 9</parameter></material>"));
        EXPECT_EQ(material->load(&xml), 1);
        host.materials["render_light_prob"] = material;
        names[material] = "render_light_prob";
        int specular = material->findState("specular");
        for (int value : {0, 1}) {
            material->setState(specular, value);
            names[material->getAmbientShader(Material::PASS_LIGHT_PROB)] =
                value ? "prob.specular" : "prob";
        }
        return material;
    }
    // A probe at the world point whose attenuation 1 / (id + 1) names it in its entry 1.
    FakeNode &addNamedProb(const vec3 &position, float radius, int id) {
        FakeNode &node = probs.addProb(translate(position), vec3(radius), vec3(1.0f));
        probs.prob(node).attenuation = 1.0f / float(id + 1);
        return node;
    }
    static int idOf(const vec4 &entry1) { return int(std::lround(entry1.x)) - 1; }
    static std::vector<int> idsOf(const ProbTile &tile) {
        std::vector<int> ids;
        for (size_t i = 1; i < tile.entries.size(); i += 11)
            ids.push_back(idOf(tile.entries[i]));
        return ids;
    }
    // The tile's column and row from its rectangle.
    static std::pair<int, int> cellOf(const ProbTile &tile) {
        return {int(std::lround((tile.x0 + 1.0f) * 4.0f)),
                int(std::lround((tile.y0 + 1.0f) * 3.0f))};
    }
    void run() {
        trace.clear();
        probLights().tiles.clear();
        lights->renderLightProbs(&deferred, excluded);
    }

    ProbWorld probs;
    RenderDeferredTextures deferred = {};
    FakeTexture depth;
    Vector<Node *> excluded;
};

} // namespace

// Without any scale the pass touches nothing; the specular state follows the specular scale
// before the shader is chosen, and the material's parameters come from the settings.
TEST_F(LightProbsTest, ScalesChooseTheShaderAndSetTheMaterial) {
    Material *material = addProbMaterial();
    addNamedProb(vec3(0.0f), 1.0f, 0);
    struct Case {
        float diffuse, specular;
        LightsTrace shaders;
        int state;
    };
    const Case cases[] = {
        {0.0f, 0.0f, {}, 1},
        {1.0f, 0.0f, {"shader prob"}, 0},
        {0.0f, 0.5f, {"shader prob.specular"}, 1},
    };
    int specular = material->findState("specular");
    int fresnel = material->findParameter("fresnel");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.diffuse);
        material->setState(specular, 1);
        material->setParameterValue(fresnel, vec4(9.0f));
        render->setLightProbDiffuseScale(c.diffuse);
        render->setLightProbSpecularScale(c.specular);
        render->setLightProbFresnelBias(0.25f);
        render->setLightProbFresnelPower(3.0f);
        run();
        EXPECT_EQ(traceLines(trace, {"shader"}), c.shaders);
        EXPECT_EQ(material->getStateValue(specular), c.state);
        vec4 expected = c.shaders.empty() ? vec4(9.0f) : vec4(0.25f, 0.75f, 3.0f, 0.0f);
        EXPECT_EQ(material->getParameterValue(fresnel), expected);
    }
    EXPECT_EQ(material->getParameterValue(material->findParameter("distance")), vec4(100.0f));
}

// Excluded, masked and black probes are never sent; a tile no probe meets is not drawn, so a
// probe in the middle of the view alone draws the four tiles around the centre.
TEST_F(LightProbsTest, OnlyLitProbesAreSentAndEmptyTilesAreNotDrawn) {
    addProbMaterial();
    render->setLightProbMask(1);
    // The point the camera looks at, on the corner of the four middle tiles.
    const vec3 centre(0.0f);
    FakeNode &kept = addNamedProb(centre, 0.1f, 0);
    addNamedProb(centre, 0.1f, 1).color = vec3(0.0f, 1e-7f, -1e-7f);
    addNamedProb(centre, 0.1f, 2).light_mask = 2;
    excluded.append(FakeWorld::node(addNamedProb(centre, 0.1f, 3)));
    run();
    std::set<std::pair<int, int>> cells;
    for (const ProbTile &tile : probLights().tiles) {
        cells.insert(cellOf(tile));
        EXPECT_EQ(idsOf(tile), std::vector<int>{0});
    }
    EXPECT_EQ(cells, (std::set<std::pair<int, int>>{{3, 2}, {4, 2}, {3, 3}, {4, 3}}));

    kept.color = vec3(0.0f);
    run();
    EXPECT_TRUE(probLights().tiles.empty());
    EXPECT_EQ(traceLines(trace, {"blend"}), (LightsTrace{"blend 2 2", "blend 0 0"}));
}

// Twenty probes in one tile go out as batches of 16 and 4 probes, each with its depth reach
// (largest radius about the centre), its entry count and its entries, through fixed slots.
TEST_F(LightProbsTest, TwentyProbesDrawAsTwoQuads) {
    Vector<vec4> entries;
    for (int i = 0; i < 220; i++)
        entries.append(vec4(float(i), 0.0f, -float(i) - 10.0f, 0.25f));
    SlotShader shader(
        {"s_light_prob_bounds", "s_light_prob_parameters", "s_light_prob_num_parameters"});
    trace_state.setShader(&shader);
    int dips = render->getStatistics(Render::STATISTICS_DIPS);
    probLights().draw = 1;
    lights->render_light_prob_rect(-1.0f, -1.0f, -0.75f, -0.6666667f, entries);
    using Call = FakeShader::Call;
    auto bounds = [](int first, int last) {
        return std::vector<float>{-float(last) - 10.5f, -float(first) - 9.5f};
    };
    const float *values = &entries[0].x;
    std::vector<float> first(values, values + 176 * 4);
    std::vector<float> second(values + 176 * 4, values + 220 * 4);
    EXPECT_EQ(shader.calls, (std::vector<Call>{{"float", 0, bounds(0, 165), 2},
                                               {"int", 2, {176.0f}, 1},
                                               {"array", 1, first, 176},
                                               {"float", 0, bounds(176, 209), 2},
                                               {"int", 2, {44.0f}, 1},
                                               {"array", 1, second, 44}}));
    EXPECT_EQ(shader.slot_names[188], std::set<std::string>{"s_light_prob_bounds"});
    EXPECT_EQ(shader.slot_names[189], std::set<std::string>{"s_light_prob_parameters"});
    EXPECT_EQ(shader.slot_names[190], std::set<std::string>{"s_light_prob_num_parameters"});
    EXPECT_EQ(render->getStatistics(Render::STATISTICS_DIPS) - dips, 2);
    trace_state.setShader(nullptr);
}

/* A probe's entries against glm: the centre in camera space with its largest radius squared,
 * the inverse attenuation, and the coefficients times colour with the unit axes of the camera-
 * space transform over the square roots of the radii (a vanishing radius scales by 1e9).
 */
TEST_F(LightProbsTest, EntriesAreTheProbeInCameraSpace) {
    addProbMaterial();
    struct Case {
        vec3 position;
        vec3 axis;
        float angle;
        vec3 scale;
        vec3 radius;
    };
    const Case cases[] = {
        {vec3(0.2f, 0.1f, 1.8f), vec3(0, 0, 1), 30.0f, vec3(1.0f), vec3(0.5f, 0.25f, 0.125f)},
        {vec3(-0.3f, 0.5f, 2.2f), vec3(1, 2, 3), 70.0f, vec3(2.0f, 0.5f, 3.0f), vec3(0.3f)},
        {vec3(0.0f, 0.0f, 2.0f), vec3(1, 0, 0), 10.0f, vec3(1.0f), vec3(0.4f, 0.4f, 0.0f)},
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        probs.top.clear();
        mat4 transform = translate(c.position) * rotate(c.axis, c.angle) * scale(c.scale);
        FakeNode &node = probs.addProb(transform, c.radius, vec3(0.5f, 2.0f, 1.5f));
        node.box = BoundBox(vec3(-0.5f), vec3(0.5f));
        ProbRecord &record = probs.prob(node);
        record.attenuation = 0.3f;
        for (vec4 &k : record.coefficients)
            k = vec4(uniform(random), uniform(random), uniform(random), 7.0f);
        run();
        ASSERT_FALSE(probLights().tiles.empty());
        const std::vector<vec4> &e = probLights().tiles[0].entries;
        ASSERT_EQ(e.size(), 11u);

        glm::mat4 camera = glm::make_mat4(modelview.mat) * glm::make_mat4(transform.mat);
        float m = std::max({c.radius.x, c.radius.y, c.radius.z});
        auto near = [](float value, float expected) {
            EXPECT_NEAR(value, expected, 1e-5f * std::max(1.0f, std::fabs(expected)));
        };
        for (int j = 0; j < 3; j++)
            near(e[0][j], camera[3][j]);
        near(e[0].w, m * m);
        for (int j = 0; j < 4; j++)
            near(e[1][j], 1.0f / 0.3f);
        for (int k = 0; k < 9; k++) {
            glm::vec3 axis = glm::normalize(glm::vec3(camera[k / 3]));
            float r = c.radius[k / 3];
            float expected = axis[k % 3] * (r < 1e-18f ? 1e9f : 1.0f / std::sqrt(r));
            near(e[2 + k].w, expected);
            const float color[3] = {0.5f, 2.0f, 1.5f};
            for (int j = 0; j < 3; j++)
                near(e[2 + k][j], record.coefficients[k][j] * color[j]);
        }
    }
}

/* The view's tiles for a perspective, an orthographic and a flipped perspective view: each tile
 * sends exactly the probes whose spheres meet its volume, built here from the view's terms
 * (near plane extents, the probe distance), nearest first by the distance to each sphere. The
 * flipped view runs its rows downwards, toggles the front face around the pass and draws with
 * the projection's y turned over.
 */
TEST_F(LightProbsTest, TilesSendTheProbesTheirVolumesMeet) {
    addProbMaterial();
    render->setLightProbDistance(30.0f);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<BoundSphere> spheres;
    for (int i = 0; i < 1000; i++) {
        vec3 p(uniform(random) * 20.0f, uniform(random) * 20.0f + 10.0f, uniform(random) * 12.0f);
        FakeNode &node = addNamedProb(p, 0.2f + 0.8f * (uniform(random) + 1.0f), i);
        spheres.push_back(node.worldSphere());
    }
    struct View {
        const char *name;
        int ortho;
        int flipped;
        LightsTrace trace;
    };
    const View views[] = {
        {"perspective", 0, 0, {"projection 1", "blend 2 2", "blend 0 0"}},
        {"orthographic", 1, 0, {"projection 1", "blend 2 2", "blend 0 0"}},
        {"flipped", 0, 1, {"projection -1", "blend 2 2", "front 2", "front 2", "blend 0 0"}},
    };
    const float znear = 0.5f, aspect = 16.0f / 9.0f;
    const float half_height = std::tan(30.0f * float(M_PI) / 180.0f) * znear;
    vec3 camera = vec3(trace_renderer->getCameraPosition());
    for (const View &view : views) {
        SCOPED_TRACE(view.name);
        float h = view.ortho ? 8.0f : half_height;
        float w = h * aspect;
        trace_renderer->setProjection(view.ortho ? ortho(-w, w, -h, h, znear, 400.0f)
                                                 : perspective(60.0f, aspect, znear, 400.0f));
        trace_renderer->setModelview(modelview);
        depth.flipped = view.flipped;
        trace_renderer->trace_projection = 1;
        run();
        trace_renderer->trace_projection = 0;
        EXPECT_EQ(traceLines(trace, {"blend", "projection", "front"}), view.trace);

        std::map<std::pair<int, int>, const ProbTile *> drawn;
        for (const ProbTile &tile : probLights().tiles)
            drawn[cellOf(tile)] = &tile;
        int members = 0;
        for (int r = 0; r < 6; r++) {
            for (int c = 0; c < 8; c++) {
                float x0 = -w + 2.0f * w * c / 8.0f, x1 = x0 + 2.0f * w / 8.0f;
                int row = view.flipped ? 5 - r : r;
                float y0 = -h + 2.0f * h * row / 6.0f, y1 = y0 + 2.0f * h / 6.0f;
                if (view.flipped)
                    std::swap(y0, y1);
                mat4 projection = view.ortho ? ortho(x0, x1, y0, y1, znear, 30.0f)
                                             : frustum(x0, x1, y0, y1, znear, 30.0f);
                BoundFrustum volume(projection, modelview);
                std::vector<int> expected;
                for (int i = 0; i < 1000; i++) {
                    if (volume.inside(spheres[i]))
                        expected.push_back(i);
                }
                auto found = drawn.find({c, r});
                std::vector<int> ids =
                    found != drawn.end() ? idsOf(*found->second) : std::vector<int>();
                std::vector<float> keys;
                for (int id : ids)
                    keys.push_back(length(spheres[id].getCenter() - camera) -
                                   spheres[id].getRadius());
                EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << c << " " << r;
                std::sort(ids.begin(), ids.end());
                EXPECT_EQ(ids, expected) << c << " " << r;
                members += int(ids.size());
            }
        }
        EXPECT_GT(members, 1000);
    }
}

namespace {

// Surfaces for the forward probe pass: an object whose surfaces share its transform.
class ProbSurfacesTest : public LightProbsTest {
protected:
    Material *addSurfaceMaterial(int two_sided) {
        auto *material = new Material();
        owned_materials.push_back(material);
        Xml xml;
        EXPECT_TRUE(xml.parse("<material name=\"lit\">"
                              "<shader pass=\"light_prob\" object=\"mesh\" vertex=\"p.vert\"/>"
                              "<shader pass=\"light_prob\" object=\"particles\" "
                              "vertex=\"p.vert\"/></material>"));
        EXPECT_EQ(material->load(&xml), 1);
        material->setTwoSided(two_sided);
        return material;
    }
    RenderSurface surfaceOf(FakeNode &object, int type, Material *material) {
        RenderSurface s;
        s.type = int8_t(type);
        s.surface = 0;
        s.object = reinterpret_cast<Object *>(&object);
        s.material = material;
        s.transform = &object.transform;
        return s;
    }
    FakeNode &addObject(const vec3 &position, const BoundBox &box) {
        FakeNode &object = probs.add(Node::OBJECT_MESH, position);
        object.surfaces.emplace_back();
        object.surfaces[0].box = box;
        return object;
    }
    const vec4 *environment() const { return lights->getLightParameters().environment; }
};

} // namespace

/* Two probes of one size add up before they blend: both full at the point make their average.
 * A smaller probe then blends over them with its own weight, a quarter here, capped at 1.
 */
TEST_F(ProbSurfacesTest, EqualSizesAddAndSmallerProbesBlendOver) {
    Material *material = addSurfaceMaterial(0);
    FakeNode &object = addObject(vec3(0.0f), BoundBox(vec3(-0.1f), vec3(0.1f)));
    const vec3 size(2.0f);
    FakeNode &a = probs.addProb(mat4_identity, size, vec3(1.0f));
    FakeNode &b = probs.addProb(mat4_identity, size, vec3(1.0f));
    // At half its squared radius from the centre: c = 0.5, a weight of 0.25.
    FakeNode &small = probs.addProb(translate(std::sqrt(0.5f), 0.0f, 0.0f), vec3(1.0f), vec3(2.0f));
    probs.prob(a).coefficients[0] = vec4(1.0f, 0.0f, 0.0f, 0.0f);
    probs.prob(b).coefficients[0] = vec4(0.0f, 1.0f, 0.0f, 0.0f);
    probs.prob(small).coefficients[0] = vec4(0.0f, 0.0f, 2.0f, 0.0f);
    RenderSurface s = surfaceOf(object, Node::OBJECT_MESH, material);
    ASSERT_EQ(lights->set_light_prob_surface(&s), 1);
    const vec4 &e = environment()[0];
    EXPECT_NEAR(e.x, 0.375f, 1e-6f);
    EXPECT_NEAR(e.y, 0.375f, 1e-6f);
    EXPECT_NEAR(e.z, 1.0f, 1e-6f);
    EXPECT_EQ(lights->getLightParameters().diffuse[0], 1.0f);
}

// Particles take the probes at the object's position, other objects over their bounds; a
// surface that no probe of its masks reaches is not drawn and leaves the environment alone.
TEST_F(ProbSurfacesTest, ParticlesTakeTheirPositionAndUnlitSurfacesAreSkipped) {
    Material *material = addSurfaceMaterial(0);
    // The surface's bounds lie around (5, 0, 0), well away from the object's origin.
    FakeNode &object = addObject(vec3(0.0f), BoundBox(vec3(4.9f), vec3(5.1f)));
    FakeNode &at_origin = probs.addProb(mat4_identity, vec3(1.0f), vec3(1.0f));
    FakeNode &at_bounds = probs.addProb(translate(vec3(5.0f)), vec3(1.0f), vec3(1.0f));
    probs.prob(at_origin).coefficients[0] = vec4(1.0f, 0.0f, 0.0f, 0.0f);
    probs.prob(at_bounds).coefficients[0] = vec4(0.0f, 1.0f, 0.0f, 0.0f);
    struct Case {
        int type;
        vec4 expected;
    };
    const Case cases[] = {{Node::OBJECT_PARTICLES, vec4(1, 0, 0, 0)},
                          {Node::OBJECT_MESH, vec4(0, 1, 0, 0)}};
    for (const Case &c : cases) {
        RenderSurface s = surfaceOf(object, c.type, material);
        ASSERT_EQ(lights->set_light_prob_surface(&s), 1);
        EXPECT_EQ(environment()[0], c.expected);
    }

    FakeNode &unlit = addObject(vec3(50.0f), BoundBox(vec3(-1.0f), vec3(1.0f)));
    FakeNode &masked = addObject(vec3(0.0f), BoundBox(vec3(-1.0f), vec3(1.0f)));
    RenderSurface list[] = {surfaceOf(unlit, Node::OBJECT_MESH, material),
                            surfaceOf(object, Node::OBJECT_PARTICLES, material)};
    Vector<RenderSurface *> surfaces;
    for (RenderSurface &s : list)
        surfaces.append(&s);
    lights->render_light_prob_surfaces(surfaces, 1);
    using Draw = ProbWorld::Draw;
    EXPECT_EQ(probs.draws, (std::vector<Draw>{{list[1].object, Material::PASS_LIGHT_PROB, 1}}));
    EXPECT_EQ(environment()[0], vec4(1, 0, 0, 0));

    probs.surface_light_mask = 2;
    RenderSurface s = surfaceOf(masked, Node::OBJECT_MESH, material);
    EXPECT_EQ(lights->set_light_prob_surface(&s), 0);
    EXPECT_EQ(environment()[0], vec4(1, 0, 0, 0));
}

// Each surface is drawn alone, a two-sided one twice with the front faces culled the second
// time; the pass tests depth for equality on opaque surfaces and ends with blending off.
TEST_F(ProbSurfacesTest, TwoSidedSurfacesDrawTwice) {
    FakeNode &object = addObject(vec3(0.0f), BoundBox(vec3(-0.1f), vec3(0.1f)));
    probs.addProb(mat4_identity, vec3(1.0f), vec3(1.0f));
    RenderSurface list[] = {surfaceOf(object, Node::OBJECT_MESH, addSurfaceMaterial(1)),
                            surfaceOf(object, Node::OBJECT_MESH, addSurfaceMaterial(0))};
    list[0].next = &list[1];
    Vector<RenderSurface *> surfaces;
    for (RenderSurface &s : list)
        surfaces.append(&s);
    for (int opacity : {1, 0}) {
        SCOPED_TRACE(opacity);
        probs.draws.clear();
        lights->render_light_prob_surfaces(surfaces, opacity);
        const int pass = Material::PASS_LIGHT_PROB;
        using Draw = ProbWorld::Draw;
        Object *o = list[0].object;
        EXPECT_EQ(probs.draws, (std::vector<Draw>{{o, pass, 1}, {o, pass, 2}, {o, pass, 1}}));
        EXPECT_EQ(list[0].next, nullptr);
        EXPECT_EQ(trace_state.getDepthFunc(),
                  opacity ? RenderState::DEPTH_EQUAL : RenderState::DEPTH_LEQUAL);
        EXPECT_EQ(trace_state.getCullFace(), RenderState::CULL_BACK);
        EXPECT_EQ(trace_state.getBlendSrc(), RenderState::BLEND_NONE);
    }
}

/* Random probes of three sizes, turned, and random points: the environment of a
 * particle at each point, and whether it is lit, against numpy's weights and blend. Probes of a
 * light mask the surface lacks take no part.
 */
TEST_F(ProbSurfacesTest, EnvironmentsMatchNumpy) {
    Material *material = addSurfaceMaterial(0);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const vec3 sizes[] = {vec3(6.0f, 5.0f, 4.0f), vec3(3.0f, 2.5f, 2.0f), vec3(1.5f, 1.2f, 1.0f)};
    std::ostringstream input;
    input.precision(9);
    const int num_probes = 36, num_points = 200;
    std::vector<FakeNode *> used;
    for (int i = 0; i < num_probes; i++) {
        vec3 position(uniform(random) * 5.0f, uniform(random) * 5.0f, uniform(random) * 5.0f);
        vec3 axis(uniform(random), uniform(random), uniform(random) + 2.0f);
        mat4 transform = translate(position) * rotate(axis, uniform(random) * 180.0f);
        vec3 color(1.0f + uniform(random), 1.0f + uniform(random), 1.0f + uniform(random));
        FakeNode &node = probs.addProb(transform, sizes[i % 3], color);
        node.light_mask = i % 7 == 0 ? 2 : 1;
        ProbRecord &record = probs.prob(node);
        record.attenuation = 0.2f + 0.4f * (uniform(random) + 1.0f);
        for (vec4 &k : record.coefficients)
            k = vec4(uniform(random), uniform(random), uniform(random), 0.0f);
        if (node.light_mask == 1)
            used.push_back(&node);
    }
    std::stable_sort(used.begin(), used.end(), [](const FakeNode *a, const FakeNode *b) {
        return a->prob_radius.x > b->prob_radius.x;
    });
    input << used.size() << " " << num_points << "\n";
    for (const FakeNode *node : used) {
        for (float v : node->transform.mat)
            input << v << " ";
        const ProbRecord &record = probs.prob(*const_cast<FakeNode *>(node));
        input << node->prob_radius.x << " " << node->prob_radius.y << " " << node->prob_radius.z
              << " " << record.attenuation << " " << node->color.x << " " << node->color.y << " "
              << node->color.z;
        for (const vec4 &k : record.coefficients)
            input << " " << k.x << " " << k.y << " " << k.z;
        input << "\n";
    }
    std::vector<vec3> points;
    for (int i = 0; i < num_points; i++) {
        points.emplace_back(uniform(random) * 7.0f, uniform(random) * 7.0f, uniform(random) * 7.0f);
        input << points.back().x << " " << points.back().y << " " << points.back().z << "\n";
    }
    ProcessOptions options;
    options.input = input.str();
    ProcessResult python =
        runProgram({"/usr/bin/python3",
                    std::string(VELORIN_SOURCE_DIR) + "/tests/render/core/scripts/light_probs.py"},
                   options);
    ASSERT_EQ(python.status, 0) << python.output;
    std::istringstream output(python.output);
    FakeNode &particles = addObject(vec3(0.0f), BoundBox(vec3(-1.0f), vec3(1.0f)));
    particles.type = Node::OBJECT_PARTICLES;
    int lit = 0;
    for (const vec3 &point : points) {
        SCOPED_TRACE(testing::Message() << point.x << " " << point.y << " " << point.z);
        double total = 0.0;
        double expected[27];
        output >> total;
        for (double &v : expected)
            output >> v;
        ASSERT_TRUE(output) << python.output;
        particles.transform = translate(point);
        RenderSurface s = surfaceOf(particles, Node::OBJECT_PARTICLES, material);
        int result = lights->set_light_prob_surface(&s);
        EXPECT_EQ(result, total >= 1e-6 ? 1 : 0);
        if (!result)
            continue;
        lit++;
        for (int k = 0; k < 27; k++)
            EXPECT_NEAR(environment()[k / 3][k % 3], expected[k],
                        1e-5 * std::max(1.0, std::fabs(expected[k])))
                << k;
    }
    EXPECT_GT(lit, num_points / 2);
}
