// The spot, omni, projected and world lights: their clamps and bounds, their textures with the
// white fallbacks, their elements and states, their clones, and the projector and shadow-split
// matrices checked against GLM, with split distances from a Python computation.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "math/Projection.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/world/NodeFakes.h"
#include "world/LightOmni.h"
#include "world/LightProb.h"
#include "world/LightProj.h"
#include "world/LightSpot.h"
#include "world/LightWorld.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lets the expected values be computed entirely in GLM, so that the math library under test does
// not check itself.
glm::vec3 lightGlm(const vec3 &v) {
    return glm::vec3(v.x, v.y, v.z);
}

// Every element within the tolerance, relative to the element's size when it is large.
void expectLightMatrix(const mat4 &m, const glm::mat4 &expected, const char *what) {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            float e = expected[c][r];
            // Both libraries store columns one after the other, so GLM's [c][r] is element 4 * c +
            // r here. The tolerance is 1e-5 up to a size of 1 and grows from there: an element of
            // 200 may be off by 0.002, which float rounding needs.
            EXPECT_NEAR(m.mat[4 * c + r], e, 1e-5f * std::max(1.0f, std::fabs(e)))
                << what << " element (" << r << ", " << c << ")";
        }
    }
}

// The saved state of a light that then goes, so that a restored light can take its id.
std::string lightSaved(std::unique_ptr<Node> node) {
    Buffer buffer;
    EXPECT_EQ(node->saveState(buffer), 1);
    // A parameter may live to the end of the caller's full expression: it goes here.
    node.reset();
    // The string serves as a plain byte container. The length is passed explicitly because the
    // record may contain zero bytes, at which a conversion from a C string would stop.
    return std::string(reinterpret_cast<const char *>(buffer.getData()), size_t(buffer.getSize()));
}

// The caller must name the type that was saved: the template creates exactly that type and lets it
// read the bytes from the first one on. The light that was saved has to be gone by then.
template <class Type>
std::unique_ptr<Type> lightRestored(const std::string &bytes) {
    auto node = std::make_unique<Type>();
    Buffer buffer;
    buffer.write(bytes.data(), 1, bytes.size());
    buffer.seekSet(0);
    EXPECT_EQ(node->restoreState(buffer), 1);
    return node;
}

TEST(LightTypes, ShapeSettersClampAndRefreshTheBounds) {
    FakeWorld world;
    LightSpot spot;
    // A negative radius becomes 0 and is not mirrored to 2.
    spot.setRadius(-2.0f);
    EXPECT_EQ(spot.getRadius(), 0.0f);
    spot.setRadius(3.0f);
    EXPECT_EQ(spot.getBoundBox().getMax(), vec3(3.0f));
    EXPECT_EQ(spot.getBoundSphere().getRadius(), 3.0f);
    EXPECT_EQ(spot.getShadow(), 0);

    LightOmni omni;
    // Each component is clamped for itself, so only the -1 turns into 0. The box takes the three
    // radii as they are and is flat in y, while the sphere takes the largest of them, 3.
    omni.setRadius(vec3(2.0f, -1.0f, 3.0f));
    EXPECT_EQ(omni.getRadius(), vec3(2.0f, 0.0f, 3.0f));
    EXPECT_EQ(omni.getBoundSphere().getRadius(), 3.0f);
    EXPECT_EQ(omni.getBoundBox().getMin(), vec3(-2.0f, 0.0f, -3.0f));
    EXPECT_EQ(omni.getShadow(), 1);
    EXPECT_EQ(omni.getShadowMask(), 63);

    LightProj proj;
    proj.setFov(0.5f);
    EXPECT_EQ(proj.getFov(), 1.0f);
    proj.setFov(120.0f);
    EXPECT_EQ(proj.getFov(), 90.0f);
    proj.setRadius(10.0f);
    proj.setZNear(0.5f);
    // The field of view is still the clamped 90 degrees, so the half width at the far end is 10 *
    // tan(45) = 10. That goes through a tangent, hence the tolerance; the z limits are the negated
    // radius and near distance and compare exactly.
    EXPECT_NEAR(proj.getBoundBox().getMin().x, -10.0f, 1e-4f);
    EXPECT_EQ(proj.getBoundBox().getMin().z, -10.0f);
    EXPECT_EQ(proj.getBoundBox().getMax().z, -0.5f);
    LightProj scripted(vec4(1.0f), 50.0f, 45.0f);
    // This constructor takes no near distance and derives it from the radius: 50 / 1000 = 0.05.
    EXPECT_FLOAT_EQ(scripted.getZNear(), 0.05f);

    struct SplitCase {
        int given;
        int stored;
    };
    // The split count is held between 1 and 4; both 0 and a negative count become a single split.
    for (SplitCase c : {SplitCase{0, 1}, SplitCase{-3, 1}, SplitCase{2, 2}, SplitCase{7, 4}}) {
        LightWorld sun;
        sun.setNumShadowSplits(c.given);
        EXPECT_EQ(sun.getNumShadowSplits(), c.stored) << c.given;
    }
    LightWorld sun;
    sun.setShadowDistribute(3.0f);
    EXPECT_EQ(sun.getShadowDistribute(), 1.0f);
    // A world light has no shape of its own, so its bounds are practically endless.
    EXPECT_EQ(sun.getBoundSphere().getRadius(), 1e9f);
}

// The projection is GLM's perspective of the stored values; a near distance of 0 or one past
// the radius is kept as stored but builds a finite frustum that is not inside out.
TEST(LightTypes, TheProjectorIsAFiniteSquarePerspective) {
    FakeWorld world;
    struct Case {
        float radius, fov, znear;
        // The near distance the matrix is really built from, as opposed to the stored one. 0 is
        // raised to 1e-6, and both 10 and 50 are lowered to 9.99, just inside the radius of 10.
        float built_near;
    };
    const Case cases[] = {
        {10.0f, 60.0f, 0.001f, 0.001f}, {25.0f, 30.0f, 2.0f, 2.0f},   {10.0f, 60.0f, 0.0f, 1e-6f},
        {10.0f, 60.0f, 10.0f, 9.99f},   {10.0f, 60.0f, 50.0f, 9.99f},
    };
    for (const Case &c : cases) {
        LightProj light;
        light.setRadius(c.radius);
        light.setFov(c.fov);
        light.setZNear(c.znear);
        // The getter must return what was set and not the corrected value; otherwise saving and
        // loading would change the setting.
        EXPECT_EQ(light.getZNear(), c.znear);
        // The expected matrix uses the corrected near distance. With the near plane equal to the
        // radius the formula would divide by zero, and with a near plane of 0 its depth would no
        // longer vary.
        glm::mat4 expected = glm::perspective(glm::radians(c.fov), 1.0f, c.built_near, c.radius);
        expectLightMatrix(light.getProjection(), expected, "projection");
        const BoundBox &box = light.getBoundBox();
        // With the raw near distance of 50 the box would run from -10 to -50 and its minimum would
        // lie above its maximum.
        EXPECT_LT(box.getMin().z, box.getMax().z) << c.znear;
        for (float value : light.getProjection().mat)
            EXPECT_TRUE(std::isfinite(value)) << c.znear;
    }
}

// Without a texture name, or with one the render manager cannot give, the omni light projects
// the white cube and the projector the white 2D texture; the others project nothing.
class LightTypesRender : public RenderFixture {};

TEST_F(LightTypesRender, TexturelessLightsProjectTheWhiteTextures) {
    FakeWorld world;
    TestRender &test_render = makeRender();
    FakeTexture *white_2d = new FakeTexture(), *white_cube = new FakeTexture();
    // The third argument is the white 2D texture; the two null slots are not needed by the lights
    // tested here.
    test_render.setBuiltins(nullptr, nullptr, white_2d);
    test_render.setWhiteCube(white_cube);
    LightOmni omni;
    LightProj proj;
    EXPECT_EQ(omni.getTexture(), white_cube);
    EXPECT_EQ(proj.getTexture(), white_2d);
    omni.setImageTextureName("missing.dds");
    // The name survives although no texture could be found for it, so a light saved in this state
    // does not lose its setting.
    EXPECT_STREQ(omni.getImageTextureName(), "missing.dds");
    EXPECT_EQ(omni.getTexture(), white_cube);
    // A null name is accepted and reads back as an empty string, not as null.
    omni.setImageTextureName(nullptr);
    EXPECT_STREQ(omni.getImageTextureName(), "");
    LightSpot spot;
    LightWorld sun;
    EXPECT_EQ(spot.getTexture(), nullptr);
    EXPECT_EQ(sun.getTexture(), nullptr);
}

// What each type writes of its own, in order, before the light's keys.
TEST(LightTypes, ElementsHoldTheirShapeKeys) {
    FakeWorld world;
    struct Case {
        const char *what;
        // Makes a light the caller has to delete; the loop hands it to a unique_ptr at once.
        std::function<Light *()> make;
        std::vector<std::string> keys;
    };
    // The radius, the projector's three keys and the scattering are written even at their
    // defaults. The omni light's texture and mask and the world light's range, distribute and
    // split count appear only once they are changed.
    const Case cases[] = {
        {"spot", [] { return new LightSpot(); }, {"radius"}},
        {"omni", [] { return new LightOmni(); }, {"radius"}},
        {"omni with texture and mask",
         [] {
             LightOmni *l = new LightOmni(vec4(1.0f), vec3(1.0f), "sky.dds");
             l->setShadowMask(5);
             return l;
         },
         {"radius", "texture", "shadow_mask"}},
        {"proj", [] { return new LightProj(); }, {"radius", "fov", "znear"}},
        {"world", [] { return new LightWorld(); }, {"scattering"}},
        {"world changed",
         [] {
             LightWorld *l = new LightWorld();
             l->setShadowRange(50.0f);
             l->setShadowDistribute(0.25f);
             l->setNumShadowSplits(2);
             return l;
         },
         {"scattering", "shadow_range", "shadow_distribute", "num_shadow_splits"}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Light> light(c.make());
        Xml xml("node");
        ASSERT_EQ(light->saveWorld(&xml), 1);
        std::vector<std::string> keys;
        // Stops at the transform, where the node's own part begins. With the light's shared
        // settings at their defaults, only the shadow flag can still follow the shape keys.
        for (int i = 0; i < xml.getNumChilds() && xml.getChild(i)->getName() != "transform"; i++)
            keys.push_back(xml.getChild(i)->getName().get());
        // The default shadow flag differs from the base's for a spot light.
        if (!keys.empty() && keys.back() == "shadow")
            keys.pop_back();
        EXPECT_EQ(keys, c.keys) << c.what;

        // Created from the type alone and not with c.make(), so the changed values can reach the
        // loaded light only through the element.
        std::unique_ptr<Node> loaded(Node::createNode(light->getType()));
        ASSERT_EQ(loaded->loadWorld(&xml), 1) << c.what;
        Xml again("node");
        loaded->saveWorld(&again);
        // The second light has an id of its own, which would make the texts differ. With the id
        // copied over, the comparison covers the whole element.
        again.setIntArg("id", xml.getIntArg("id"));
        EXPECT_EQ(again.getSubTree(), xml.getSubTree()) << c.what;
    }
}

// A shape key, colour, term or distance beyond the float range refuses the element and leaves
// the light as it was: it would be saved as "inf", which reads back as 0.
TEST(LightTypes, ShapeKeysBeyondTheFloatRangeAreRefused) {
    FakeWorld world;
    // The largest float is about 3.4e38, so 1e39 does not fit. One bad component spoils the whole
    // vector, and -1e39 is refused too, although an ordinary negative radius is clamped to 0. The
    // prefix of the message shows who reads the key: the light's own type for its shape, the base
    // for the shared settings.
    const struct {
        int type;
        const char *key;
        const char *error;
    } cases[] = {
        {Node::LIGHT_SPOT, "<radius>1e39</radius>", "LightSpot::loadWorld(): bad radius\n"},
        {Node::LIGHT_OMNI, "<radius>1 1e65 1</radius>", "LightOmni::loadWorld(): bad radius\n"},
        {Node::LIGHT_PROJ, "<radius>-1e39</radius>", "LightProj::loadWorld(): bad radius\n"},
        {Node::LIGHT_PROJ, "<fov>1e39</fov>", "LightProj::loadWorld(): bad fov\n"},
        {Node::LIGHT_PROJ, "<znear>1e39</znear>", "LightProj::loadWorld(): bad znear\n"},
        {Node::LIGHT_PROB, "<radius>1e39 1 1</radius>", "LightProb::loadWorld(): bad radius\n"},
        {Node::LIGHT_SPOT, "<color>1e56 0.5 0.25 1</color>", "Light::loadWorld(): bad color\n"},
        {Node::LIGHT_OMNI, "<shadow_offset>0 0 1e39</shadow_offset>",
         "Light::loadWorld(): bad shadow_offset\n"},
        {Node::LIGHT_PROJ, "<multiplier>1e39</multiplier>", "Light::loadWorld(): bad multiplier\n"},
        {Node::LIGHT_PROB, "<visible_distance>1e39</visible_distance>",
         "Light::loadWorld(): bad visible_distance\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        Xml xml;
        ASSERT_TRUE(xml.parse((std::string("<node>") + c.key + "</node>").c_str()));
        std::unique_ptr<Node> light(Node::createNode(c.type));
        Xml before("node"), after("node");
        // The state before loading is kept as text, so the comparison afterwards covers every key
        // that is written and not only the one refused.
        ASSERT_EQ(light->saveWorld(&before), 1);
        // Started after the setup, so it holds just what the load reports. Comparing the full text
        // also shows that a refusal logs one message and no others.
        LogRecorder log;
        EXPECT_EQ(light->loadWorld(&xml), 0);
        EXPECT_EQ(log.errors, c.error);
        ASSERT_EQ(light->saveWorld(&after), 1);
        EXPECT_EQ(after.getSubTree(), before.getSubTree());
    }
}

// An omni element without radius still refreshes the bounds from the current radii.
TEST(LightTypes, AnOmniElementWithoutRadiusKeepsItsBounds) {
    FakeWorld world;
    Xml xml;
    ASSERT_EQ(xml.parse("<node type=\"LightOmni\"><shadow_mask>3</shadow_mask></node>"), 1);
    // Three different radii, none of them from a default light, so a sphere radius of 6 must come
    // from the largest current one.
    LightOmni light(vec4(1.0f), vec3(4.0f, 5.0f, 6.0f));
    ASSERT_EQ(light.loadWorld(&xml), 1);
    EXPECT_EQ(light.getBoundSphere().getRadius(), 6.0f);
    EXPECT_EQ(light.getShadowMask(), 3);
}

TEST(LightTypes, StatesComeBackAndClonesKeepTheShape) {
    FakeWorld world;
    auto omni = std::make_unique<LightOmni>(vec4(0.5f), vec3(1.0f, 2.0f, 3.0f), "cube.dds");
    omni->setShadowMask(9);
    // The move hands the light over, and lightSaved destroys it before the restored one is
    // created. omni is null from here on.
    auto omni_back = lightRestored<LightOmni>(lightSaved(std::move(omni)));
    EXPECT_EQ(omni_back->getRadius(), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_STREQ(omni_back->getImageTextureName(), "cube.dds");
    EXPECT_EQ(omni_back->getShadowMask(), 9);

    auto proj = std::make_unique<LightProj>(vec4(0.5f), 20.0f, 45.0f, "spot.png");
    // 0 is a near distance that the projection replaces by a tiny one; the clone and the state
    // have to carry the stored 0.
    proj->setZNear(0.0f);
    // The clone must be taken before proj is moved into lightSaved below.
    std::unique_ptr<Node> proj_clone(proj->clone());
    EXPECT_EQ(static_cast<LightProj *>(proj_clone.get())->getZNear(), 0.0f);
    auto proj_back = lightRestored<LightProj>(lightSaved(std::move(proj)));
    EXPECT_EQ(proj_back->getRadius(), 20.0f);
    EXPECT_EQ(proj_back->getFov(), 45.0f);
    EXPECT_EQ(proj_back->getZNear(), 0.0f);
    EXPECT_STREQ(proj_back->getImageTextureName(), "spot.png");

    auto sun = std::make_unique<LightWorld>(vec4(0.5f));
    sun->setScattering(1);
    sun->setNumShadowSplits(3);
    std::unique_ptr<Node> sun_clone(sun->clone());
    EXPECT_EQ(static_cast<LightWorld *>(sun_clone.get())->getNumShadowSplits(), 3);
    EXPECT_EQ(static_cast<LightWorld *>(sun_clone.get())->getScattering(), 1);
    std::string bytes = lightSaved(std::move(sun));
    // scattering (1), range (4), distribute (4), then the split count in one byte.
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_EQ(bytes[9], 3);
    auto sun_back = lightRestored<LightWorld>(bytes);
    EXPECT_EQ(sun_back->getScattering(), 1);
    EXPECT_EQ(sun_back->getNumShadowSplits(), 3);
}

// The split distances of both ends of the distribute against Python's N (P / N)^(k / n) and
// the even N + (P - N) k / n.
TEST(LightTypes, SplitDistancesMatchPython) {
    FakeWorld world;
    // The same two distances are written into the Python program below, so they have to be changed
    // together.
    const float n = 0.5f, p = 300.0f;
    // d blends from the logarithmic split at 0 to the even one at 1. Halfway along, f = 0.5, the
    // first is 0.5 * sqrt(600) = 12.25 and the second 150.25, so d = 0.5 gives about 81.25. repr
    // prints enough digits to read back the same double.
    ProcessResult python = runProgram({"/usr/bin/python3", "-c",
                                       "N, P = 0.5, 300.0\n"
                                       "for d in (0.0, 1.0, 0.5):\n"
                                       "    for k in range(5):\n"
                                       "        f = k / 4\n"
                                       "        log = N * (P / N) ** f\n"
                                       "        print(repr(log + (N + (P - N) * f - log) * d))\n"});
    ASSERT_EQ(python.status, 0) << python.output;
    std::istringstream lines(python.output);
    // The numbers are read in the order in which Python prints them, so both loops must match the
    // ones in the program, including 0.5 coming last.
    for (float distribute : {0.0f, 1.0f, 0.5f}) {
        LightWorld sun;
        sun.setShadowDistribute(distribute);
        for (int k = 0; k <= 4; k++) {
            // If the output ends early this stays 0, and so does the tolerance derived from it;
            // the check then fails instead of passing on a missing number.
            double expected = 0.0;
            lines >> expected;
            EXPECT_NEAR(sun.getSplitDistance(n, p, k / 4.0f), expected, 1e-5 * expected)
                << distribute << " " << k;
        }
    }
}

// The split matrices against GLM's ortho and lookAt over spheres computed here: the camera
// frustum's side edges from GLM's inverse projection, each part's box centre with the
// farthest corner as radius, the centre snapped to the light's texel grid.
TEST(LightTypes, SplitMatricesMatchGlm) {
    FakeWorld world;
    LightWorld sun;
    // A tilted and turned light makes its axes differ from the world's, so exchanged axes or signs
    // cannot go unnoticed.
    sun.setWorldTransform(rotateX(-60.0f) * rotateZ(30.0f));
    sun.setShadowRange(400.0f);
    sun.setShadowDistribute(0.5f);
    sun.setNumShadowSplits(3);
    glm::mat4 camera_projection = glm::perspective(glm::radians(70.0f), 1.0f, 0.25f, 2000.0f);
    // This is the camera's placement in the world, the inverse of a modelview, as update_splits
    // expects it. It only turns and moves, so distances measured in camera space hold in the world
    // as well.
    glm::mat4 camera_imodelview =
        glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, -3.0f, 12.0f)) *
        glm::rotate(glm::mat4(1.0f), glm::radians(25.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // GLM's matrices are 16 floats in column order, the layout expectLightMatrix relies on too, so
    // they can be passed by pointer.
    mat4 projection(&camera_projection[0][0]), imodelview(&camera_imodelview[0][0]);
    // Far shorter than the camera's far plane at 2000: the splits have to end at the shadow
    // distance and not at the end of the view.
    const float shadow_distance = 150.0f;
    const int map_size = 1024;
    sun.update_splits(projection, imodelview, shadow_distance, map_size);

    glm::mat4 iprojection = glm::inverse(camera_projection);
    glm::vec3 corners[8];
    for (int i = 0; i < 8; i++) {
        // The bits of i choose the corner of the clip cube: bit 0 is x, bit 1 is y and bit 2 is
        // depth. Corners 0 to 3 lie on the near plane, and corner i + 4 is the far end of the same
        // edge.
        glm::vec4 c =
            iprojection * glm::vec4((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1, 1.0f);
        // The inverse of a perspective matrix gives homogeneous points, which become positions
        // only after the division by w.
        corners[i] = glm::vec3(c) / c.w;
    }
    const mat4 &transform = sun.getWorldTransform();
    glm::vec3 x = glm::normalize(lightGlm(transform.getColumn3(0)));
    glm::vec3 y = glm::normalize(lightGlm(transform.getColumn3(1)));
    glm::vec3 z = glm::normalize(lightGlm(transform.getColumn3(2)));
    const float range = 400.0f, n = 0.25f, p = shadow_distance;
    // Builds the sphere around one part of the frustum, between two distances. Both are measured
    // along each side edge from its corner on the near plane, not as depth from the camera.
    auto sphere = [&](float near, float far, glm::vec3 &center, float &radius) {
        glm::vec3 points[8];
        for (int i = 0; i < 4; i++) {
            glm::vec3 d = glm::normalize(corners[i + 4] - corners[i]);
            points[i] = corners[i] + d * near;
            points[i + 4] = corners[i] + d * far;
        }
        glm::vec3 lo = points[0], hi = points[0];
        for (const glm::vec3 &point : points) {
            lo = glm::min(lo, point);
            hi = glm::max(hi, point);
        }
        center = (lo + hi) * 0.5f;
        radius = 0.0f;
        for (const glm::vec3 &point : points)
            radius = std::max(radius, glm::length(point - center));
        // Comes last because the box must be aligned to the camera's axes. Its centre then moves
        // to the world, while the radius stays valid under a rigid transform. The radius thus does
        // not depend on where the camera looks.
        center = glm::vec3(camera_imodelview * glm::vec4(center, 1.0f));
    };
    // The light looks along its negative z axis from half the range in front of the centre, which
    // puts the sphere in the middle of the depth: 200 on either side for a range of 400. The
    // light's x axis is the up vector, and being at right angles to the view it cannot make lookAt
    // degenerate.
    auto expect = [&](const glm::vec3 &center, float radius, const mat4 &m_projection,
                      const mat4 &m_modelview, const char *what) {
        expectLightMatrix(m_projection,
                          glm::ortho(-radius, radius, -radius, radius, 0.001f * range, range),
                          what);
        expectLightMatrix(m_modelview,
                          glm::lookAt(center + z * (range / 2), center - z * (range / 2), x), what);
    };
    glm::vec3 center;
    float radius;
    // The matrices of the light as a whole use the centre as computed; only those of the splits
    // are snapped to the grid.
    sphere(n, p, center, radius);
    expect(center, radius, sun.getProjection(), sun.getModelview(), "whole range");
    for (int k = 0; k < 3; k++) {
        // The end of one split is the start of the next, because both are asked for with the same
        // fraction.
        sphere(sun.getSplitDistance(n, p, k / 3.0f), sun.getSplitDistance(n, p, (k + 1) / 3.0f),
               center, radius);
        // Grid steps per world unit, 256 / radius for this map. With a radius of 64 that is 4, so
        // a coordinate of 10.1 becomes ceil(40.4) / 4 = 10.25. Only the light's x and y are
        // snapped; the depth along z does not shift the texels.
        float s = (map_size / 4.0f) / radius;
        glm::vec3 snapped = x * (std::ceil(glm::dot(x, center) * s) / s) +
                            y * (std::ceil(glm::dot(y, center) * s) / s) + z * glm::dot(z, center);
        expect(snapped, radius, sun.getSplitProjections()[k], sun.getSplitModelviews()[k], "split");
    }
}

// The renderer's camera and the render's shadow distance and map size drive the splits.
TEST_F(LightTypesRender, SplitsFollowTheRenderersCamera) {
    FakeWorld world;
    TestRender &test_render = makeRender();
    test_render.setShadowDistance(80.0f);
    mat4 camera_projection = perspective(60.0f, 1.0f, 1.0f, 500.0f);
    // Moves the world by -10, which places the camera at z = 10. The renderer is given this
    // matrix, whereas the explicit call below needs its inverse.
    mat4 camera_modelview = translate(0.0f, 0.0f, -10.0f);
    test_render.getRenderer()->setProjection(camera_projection);
    test_render.getRenderer()->setModelview(camera_modelview);
    // Pins the map size that the explicit call receives as a plain 512; a different default would
    // be reported here and not only as matrices that do not match.
    EXPECT_EQ(test_render.getShadowSizeWorld(-1), 512);
    LightWorld sun;
    sun.update_splits();
    // A second light with the same untouched settings, so a difference between the two can only
    // come from the inputs of update_splits.
    LightWorld direct;
    mat4 imodelview;
    inverse(imodelview, camera_modelview);
    direct.update_splits(camera_projection, imodelview, 80.0f, 512);
    for (int k = 0; k < 4; k++) {
        // Compared exactly, without a tolerance: equal inputs have to go through the same
        // computation.
        EXPECT_EQ(sun.getSplitModelviews()[k], direct.getSplitModelviews()[k]) << k;
        EXPECT_EQ(sun.getSplitProjections()[k], direct.getSplitProjections()[k]) << k;
    }
}

} // namespace
