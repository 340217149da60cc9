// The omni lights' shadow maps: the faces of the cube or of the 2D atlas, their views, the faces
// the camera cannot see, the light's face mask, the translucent cube and the pools.

#include "render/core/RenderScene.h"
#include "tests/render/core/LightsDoubles.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// The cube faces' directions and up vectors of the OpenGL cube-map convention.
const glm::vec3 FACE_DIRECTIONS[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                      {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
const glm::vec3 FACE_UPS[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1},
                               {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};

class OmniShadowTest : public LightsFixture {
protected:
    void SetUp() override {
        LightsFixture::SetUp();
        omni_lights = useLights<MapLights>();
        translucent.setCastTranslucent(1);
    }

    // An omni light of the map size index whose box has the half extent; it lies in view.
    FakeNode &addOmni(const vec3 &position, float half, int size_index) {
        FakeNode &node = addLight(Node::LIGHT_OMNI, "o", position);
        node.box = BoundBox(vec3(-half), vec3(half));
        world.record(&node).source.shadow_size = size_index;
        EXPECT_EQ(lights->set_light_omni(light(node)), 1);
        return node;
    }
    // A caster object at the position with one surface of the material and half extent.
    void addCaster(const vec3 &position, float half, Material *material) {
        FakeNode &node = world.add(Node::OBJECT_DUMMY, position);
        FakeSurface &surface = node.surfaces.emplace_back();
        surface.material = material;
        surface.box = BoundBox(vec3(-half), vec3(half));
        RenderSurface record;
        world.setSurface(record, reinterpret_cast<Object *>(&node), 0);
        records.append(record);
    }
    Vector<RenderSurface *> &casters() {
        caster_list.clear();
        for (RenderSurface &record : records)
            caster_list.append(&record);
        return caster_list;
    }
    LightsTrace lines(const std::vector<std::string> &prefixes) const {
        return traceLines(trace, prefixes);
    }

    MapLights *omni_lights = nullptr;
    Material opaque;
    Material translucent;
    Vector<RenderSurface> records;
    Vector<RenderSurface *> caster_list;
};

std::string viewport(int x, int y, int w, int h) {
    return "viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
           " " + std::to_string(h);
}

} // namespace

// Without texture arrays a map of 512 is a 1024 x 1024 texture whose six faces of 341 x 512
// lie in two rows of three.
TEST_F(OmniShadowTest, AtlasFacesTakeTheirPlaces) {
    FakeNode &node = addOmni(vec3(0.0f), 4.0f, 3);
    addCaster(vec3(0.0f), 1.0f, &opaque);
    trace.clear();
    lights->render_shadow_omni(light(node), casters());
    const int places[6][2] = {{341, 0}, {341, 512}, {682, 512}, {0, 512}, {0, 0}, {682, 0}};
    LightsTrace expected;
    for (const auto &place : places) {
        expected.push_back(viewport(place[0], place[1], 341, 512));
        expected.push_back("shadow.casters 1");
    }
    EXPECT_EQ(lines({"viewport", "shadow."}), expected);
    Texture *depth = world.record(&node).depth;
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getWidth(), 1024);
    EXPECT_EQ(depth->getHeight(), 1024);
    releaseMaps(light(node));
}

/* Each face takes the casters that reach into it and the one around the shadow origin; a face
 * whose bit the light's mask clears draws none and is still cleared: the cube face by face, the
 * atlas whole before its faces.
 */
TEST_F(OmniShadowTest, MaskedFacesStayCleared) {
    struct Case {
        int arrays;
        const char *face;
        size_t clears;
    };
    const Case cases[] = {{1, "layer ", 6}, {0, "viewport ", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arrays);
        lights_render->texture_array = c.arrays;
        FakeNode &node = addOmni(vec3(0.0f), 4.0f, 3);
        world.record(&node).source.shadow_mask = 0x3f & ~(1 << 2);
        records.clear();
        addCaster(vec3(0.0f), 1.0f, &opaque);
        addCaster(vec3(3.0f, 0.0f, 0.0f), 0.5f, &opaque);
        addCaster(vec3(0.0f, 3.0f, 0.0f), 0.5f, &opaque);
        trace.clear();
        trace_state.clears.clear();
        lights->render_shadow_omni(light(node), casters());
        LightsTrace got;
        for (const std::string &line : lines({c.face, "shadow."}))
            got.push_back(line.compare(0, 6, "shadow") == 0 ? line : "face");
        EXPECT_EQ(got, (LightsTrace{"face", "shadow.casters 2", "face", "shadow.casters 1", "face",
                                    "face", "shadow.casters 1", "face", "shadow.casters 1", "face",
                                    "shadow.casters 1"}));
        ASSERT_EQ(trace_state.clears.size(), c.clears);
        for (const auto &clear : trace_state.clears) {
            EXPECT_EQ(clear.mask, RenderState::BUFFER_DEPTH);
            EXPECT_EQ(clear.depth, 1.0f);
        }
        releaseMaps(light(node));
    }
}

// Each face looks down its cube axis from the shadow origin; a flipped map mirrors y.
TEST_F(OmniShadowTest, FaceViewsFollowTheCubeAxes) {
    const glm::vec3 position(0.5f, 1.0f, 0.25f);
    const glm::vec3 offset(0.25f, -0.5f, 0.75f);
    for (int flipped : {0, 1}) {
        SCOPED_TRACE(flipped);
        lights_render->flipped = flipped;
        FakeNode &node = addOmni(vec3(position.x, position.y, position.z), 4.0f, 2 + flipped);
        world.record(&node).source.shadow_offset = vec3(offset.x, offset.y, offset.z);
        ASSERT_EQ(lights->set_light_omni(light(node)), 1);
        records.clear();
        addCaster(vec3(position.x, position.y, position.z), 2.0f, &opaque);
        omni_lights->modelviews.clear();
        lights->render_shadow_omni(light(node), casters());
        ASSERT_EQ(omni_lights->modelviews.size(), 6u);
        glm::vec3 origin = position + offset;
        for (int face = 0; face < 6; face++) {
            SCOPED_TRACE(face);
            glm::mat4 expected =
                glm::scale(glm::mat4(1.0f), glm::vec3(1, flipped ? -1 : 1, 1)) *
                glm::lookAt(glm::vec3(0.0f), FACE_DIRECTIONS[face], FACE_UPS[face]) *
                glm::translate(glm::mat4(1.0f), -origin);
            const float *got = omni_lights->modelviews[face].mat;
            for (int i = 0; i < 16; i++)
                EXPECT_NEAR(got[i], glm::value_ptr(expected)[i], 1e-5f) << i;
        }
        releaseMaps(light(node));
    }
}

// An atlas face sees 2 atan(s / (s - s / 32)) degrees, leaving a border for filtering; a cube
// face sees 90.
TEST_F(OmniShadowTest, AtlasFacesSeeWider) {
    struct Case {
        int arrays;
        int size_index;
        int size;
    };
    const Case cases[] = {{0, 0, 64}, {0, 1, 128}, {0, 2, 256}, {0, 3, 512}, {1, 3, 512}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        lights_render->texture_array = c.arrays;
        FakeNode &node = addOmni(vec3(0.0f), 4.0f, c.size_index);
        records.clear();
        addCaster(vec3(0.0f), 1.0f, &opaque);
        omni_lights->projections.clear();
        lights->render_shadow_omni(light(node), casters());
        ASSERT_FALSE(omni_lights->projections.empty());
        double s = c.size;
        double expected =
            c.arrays ? 90.0 : 2.0 * std::atan(s / (s - c.size / 32)) * 180.0 / std::numbers::pi;
        double fov =
            2.0 * std::atan(1.0 / omni_lights->projections[0].m11) * 180.0 / std::numbers::pi;
        EXPECT_NEAR(fov, expected, 1e-5);
        releaseMaps(light(node));
    }
}

/* A face is drawn unless all eight corners of its frustum lie behind one plane of the camera's.
 * The oracle builds the corners from the face axes and the camera's planes from glm's matrices,
 * in double; lights near the edge of a face's decision (within 1e-3) are left out of the count.
 */
TEST_F(OmniShadowTest, FacesOutsideTheCameraAreSkipped) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto random_vec = [&](float scale) {
        return glm::vec3(unit(random), unit(random), unit(random)) * scale;
    };
    FakeNode &node = addOmni(vec3(0.0f), 4.0f, 0);
    int compared = 0;
    int drawn_faces = 0;
    int skipped_faces = 0;
    for (int sample = 0; sample < 800; sample++) {
        int arrays = sample & 1;
        lights_render->texture_array = arrays;
        glm::vec3 camera = random_vec(20.0f);
        glm::vec3 direction = glm::normalize(random_vec(1.0f) + glm::vec3(0.0f, 0.0f, 0.01f));
        if (std::fabs(direction.z) > 0.95f)
            continue;
        glm::vec3 position = camera + random_vec(6.0f);
        float half = 0.25f + 2.0f * std::fabs(unit(random));
        glm::mat4 view = glm::lookAt(camera, camera + direction, glm::vec3(0, 0, 1));
        trace_renderer->setModelview(mat4(glm::value_ptr(view)));
        node.transform = translate(vec3(position.x, position.y, position.z));
        node.box = BoundBox(vec3(-half), vec3(half));
        if (!lights->set_light_omni(light(node)))
            continue;
        trace.clear();
        Vector<RenderSurface *> none;
        lights->render_shadow_omni(light(node), none);
        std::vector<int> drawn(6, 0);
        int s = lights->get_shadow_size(BoundSphere(node.worldBox()), render->getShadowSizeOmni(0));
        const int place_x[6] = {1, 1, 2, 0, 0, 2};
        const int place_y[6] = {0, 1, 1, 1, 0, 0};
        for (const std::string &line : lines({"layer", "viewport"})) {
            for (int face = 0; face < 6; face++) {
                std::string own =
                    arrays ? "layer " + std::to_string(face)
                           : viewport(place_x[face] * s * 2 / 3, place_y[face] * s, s * 2 / 3, s);
                drawn[face] += line == own;
            }
        }

        glm::dmat4 clip =
            glm::perspective(glm::radians(60.0), 16.0 / 9.0, 0.5, 400.0) *
            glm::lookAt(glm::dvec3(camera), glm::dvec3(camera + direction), glm::dvec3(0, 0, 1));
        glm::dvec4 planes[6];
        for (int k = 0; k < 3; k++) {
            glm::dvec4 row(clip[0][k], clip[1][k], clip[2][k], clip[3][k]);
            glm::dvec4 w(clip[0][3], clip[1][3], clip[2][3], clip[3][3]);
            planes[2 * k] = w + row;
            planes[2 * k + 1] = w - row;
        }
        double radius = lights->getLightParameters().shadow_radius;
        double near = radius * 0.002;
        double spread = arrays ? 1.0 : double(s) / double(s - s / 32);
        for (int face = 0; face < 6; face++) {
            glm::dvec3 d(FACE_DIRECTIONS[face]);
            glm::dvec3 a(FACE_UPS[face]);
            glm::dvec3 b = glm::cross(d, a);
            double worst = 1e30;
            for (const glm::dvec4 &plane : planes) {
                double most = -1e30;
                for (double distance : {near, radius}) {
                    for (int corner = 0; corner < 4; corner++) {
                        double sa = corner & 1 ? 1.0 : -1.0;
                        double sb = corner & 2 ? 1.0 : -1.0;
                        glm::dvec3 p =
                            glm::dvec3(position) + distance * (d + spread * (sa * a + sb * b));
                        double side = (glm::dot(glm::dvec3(plane), p) + plane.w) /
                                      glm::length(glm::dvec3(plane));
                        most = std::max(most, side);
                    }
                }
                worst = std::min(worst, most);
            }
            if (std::fabs(worst) < 1e-3)
                continue;
            SCOPED_TRACE(sample);
            SCOPED_TRACE(face);
            EXPECT_EQ(drawn[face], worst > 0.0 ? 1 : 0);
            compared++;
            (worst > 0.0 ? drawn_faces : skipped_faces)++;
        }
        releaseMaps(light(node));
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GT(drawn_faces, 500);
    EXPECT_GT(skipped_faces, 150);
}

/* Translucent casters draw into a colour cube, face by face, each face cleared to white; the
 * map is made only when translucent shadows are on for the view, the render and the light, and
 * every map goes back to its pool at the end of the view.
 */
TEST_F(OmniShadowTest, TranslucentCasters) {
    struct Case {
        const char *what;
        int skip;
        int render_translucent;
        int light_translucent;
        int num_translucent;
        int color;
    };
    const Case cases[] = {
        {"translucent", 0, 1, 1, 1, 1},
        {"skipped", 1, 1, 1, 1, 0},
        {"render without", 0, 0, 1, 1, 0},
        {"light without", 0, 1, 0, 1, 0},
        {"no translucent casters", 0, 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable skip("render_skip_translucent", c.skip);
        lights_render->translucent = c.render_translucent;
        FakeNode &node = addOmni(vec3(0.0f), 4.0f, 3);
        world.record(&node).source.translucent = c.light_translucent;
        records.clear();
        addCaster(vec3(0.0f), 1.0f, &opaque);
        if (c.num_translucent)
            addCaster(vec3(3.0f, 0.0f, 0.0f), 0.5f, &translucent);
        trace.clear();
        trace_state.clears.clear();
        lights->render_shadow_omni(light(node), casters());
        LightsTrace translucent_lines;
        if (c.color)
            translucent_lines = {
                "layer 0", "shadow.translucent 1", "layer 1", "layer 2", "layer 3", "layer 4",
                "layer 5"};
        EXPECT_EQ(lines({"layer", "shadow.translucent"}), translucent_lines);
        EXPECT_EQ(world.record(&node).color != nullptr, c.color != 0);
        EXPECT_EQ(trace_state.clears.size(), size_t(1 + 6 * c.color));
        EXPECT_EQ(render->getNumTakenTextures(), 1 + c.color);
        EXPECT_EQ(render->getNumTakenTargets(), 0);
        releaseMaps(light(node));
        EXPECT_EQ(render->getNumTakenTextures(), 0);
    }
}

// Three omni lights of a steady scene make their maps in the first frame and reuse them after.
TEST_F(OmniShadowTest, SteadyLightsReuseTheirMaps) {
    std::vector<FakeNode *> steady;
    for (float x : {-1.0f, 0.0f, 1.0f}) {
        FakeNode &node = addOmni(vec3(x, 0.0f, 0.0f), 4.0f, 3);
        world.record(&node).source.translucent = 1;
        steady.push_back(&node);
    }
    addCaster(vec3(0.0f), 1.0f, &opaque);
    addCaster(vec3(3.0f, 0.0f, 0.0f), 0.5f, &translucent);
    int saved_frame = engine_globals.frame;
    int made = 0;
    for (int frame = 1; frame <= 4; frame++) {
        SCOPED_TRACE(frame);
        engine_globals.frame = frame;
        for (FakeNode *node : steady) {
            lights->set_light_omni(light(*node));
            lights->render_shadow_omni(light(*node), casters());
        }
        for (FakeNode *node : steady)
            releaseMaps(light(*node));
        EXPECT_EQ(render->getNumTakenTextures(), 0);
        if (frame >= 2)
            EXPECT_EQ(lights_render->made, made);
        made = lights_render->made;
    }
    engine_globals.frame = saved_frame;
}
