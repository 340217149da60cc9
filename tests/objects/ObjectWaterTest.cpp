// The water plane: the factory's object with two surfaces and flat bounds, the wave accessors,
// heights and normals against numpy, world elements and states, the material states and sort
// offsets, the frustum crossings and underwater polygons against qhull, the grid projector of
// a camera looking up or far away, and the shared grids.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectWater.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLMeshDynamic.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderRenderer.h"
#include "tests/objects/RecordingMeshDynamic.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/support/Process.h"
#include "world/WorldSpacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <sstream>

namespace {

// Water objects are checked against hand-worked values, against numpy for the wave sums and
// against qhull for the polygons, both of which run as child processes fed with text.
// waterCamera() and viewPlane() turn a height, pitch and heading into the view-space plane that
// the static geometry functions take, so those tests need no renderer. The drawing tests render
// whole objects through a null renderer and read what the recording meshes and a fake shader
// received. Random inputs come from fixed seeds, so a failing case repeats.
constexpr float WATER_TEST_PI = std::numbers::pi_v<float>;

class ObjectWaterTest : public ObjectTest {};

TEST_F(ObjectWaterTest, FactoryMakesAFlatPlaneOfTwoSurfaces) {
    for (Node *made : {Node::createNode(Node::OBJECT_WATER), Node::createNode("ObjectWater")}) {
        std::unique_ptr<Node> node(made);
        auto *water = dynamic_cast<ObjectWater *>(node.get());
        ASSERT_NE(water, nullptr);
        // The bare number is compared, so renumbering the node types fails here.
        EXPECT_EQ(water->getType(), 44);
        EXPECT_EQ(water->getNumSurfaces(), 2);
        EXPECT_STREQ(water->getSurfaceName(0), "surface");
        EXPECT_STREQ(water->getSurfaceName(1), "volume");
        EXPECT_EQ(water->getSurfaceName(2), nullptr);
        EXPECT_EQ(water->hasQuery(), 1);
        // The plane stands for endless water: 1e9 to each side, and no thickness while the wave
        // heights are 0.
        EXPECT_EQ(water->getBoundBox().getMin(), vec3(-1e9f, -1e9f, 0.0f));
        EXPECT_EQ(water->getBoundBox(1).getMax(), vec3(1e9f, 1e9f, 0.0f));
        EXPECT_EQ(water->getBoundSphere(0).getRadius(), 1e9f);
        for (int i = 0; i < 4; i++) {
            // In the phase omega * (kx * x - ky * y + t), the form the numpy check below uses, k =
            // (0, 1) and omega = 2 pi mean length 1, speed 1 and period 1. The amplitude 0 keeps
            // the water flat.
            EXPECT_EQ(water->getWave(i), vec4(0.0f, 1.0f, 2.0f * WATER_TEST_PI, 0.0f));
            // The wave loop doubles as a surface index: 0 and 1 have not been drawn yet, 2 and 3
            // don't exist, and all report 0.
            EXPECT_EQ(water->getNumTriangles(i), 0);
        }
        EXPECT_EQ(water->getSpacerMask(), 1);
    }
}

// Each accessor keeps what its wave's other views say.
TEST_F(ObjectWaterTest, WaveAccessorsKeepTheOtherViews) {
    ObjectWater water;
    EXPECT_FLOAT_EQ(water.getWaveLength(0), 1.0f);
    EXPECT_FLOAT_EQ(water.getWaveSpeed(0), 1.0f);
    water.setWaveLength(0, 4.0f);
    EXPECT_NEAR(water.getWaveLength(0), 4.0f, 1e-5f);
    EXPECT_NEAR(water.getWaveAngle(0), 0.0f, 1e-6f);
    EXPECT_NEAR(water.getWaveSpeed(0), 1.0f, 1e-6f);
    // Length is 2 pi / (omega * |k|) and speed 1 / |k|. Going from speed 1 to 2 halves |k| to 0.5,
    // so omega has to double from pi / 2 to pi, or the length of 4 would become 8.
    water.setWaveSpeed(0, 2.0f);
    EXPECT_NEAR(water.getWaveLength(0), 4.0f, 1e-5f);
    EXPECT_NEAR(water.getWaveSpeed(0), 2.0f, 1e-6f);
    // Angles count from the +y axis towards +x: the default (0, 1) is angle 0 and a quarter turn
    // gives (1, 0).
    water.setWaveAngle(1, WATER_TEST_PI / 2.0f);
    EXPECT_NEAR(water.getWave(1).x, 1.0f, 1e-6f);
    EXPECT_NEAR(water.getWave(1).y, 0.0f, 1e-6f);
    EXPECT_NEAR(water.getWaveAngle(1), WATER_TEST_PI / 2.0f, 1e-6f);
    water.setWaveHeight(2, 0.5f);
    water.setWave(3, vec4(1.0f, 0.0f, 1.0f, -0.25f));
    EXPECT_EQ(water.getWaveHeight(3), -0.25f);
    // 0.5 and -0.25 add by absolute value to 0.75, on both sides of the plane.
    EXPECT_EQ(water.getBoundBox().getMin().z, -0.75f);
    EXPECT_EQ(water.getBoundBox().getMax().z, 0.75f);
}

TEST_F(ObjectWaterTest, BadWaveNumbersAreLoggedAndChangeNothing) {
    ObjectWater water;
    // The nearest numbers outside the valid range 0 to 3. Setters log and do nothing, getters
    // return zeros.
    for (int num : {-1, 4}) {
        water.setWave(num, vec4(1.0f));
        water.setWaveHeight(num, 1.0f);
        EXPECT_EQ(water.getWave(num), vec4(0.0f));
        EXPECT_EQ(water.getWaveLength(num), 0.0f);
    }
    EXPECT_EQ(water.getBoundBox().getMax().z, 0.0f);
    EXPECT_NE(log.errors.find("ObjectWater::setWave(): bad wave number 4"), std::string::npos);
}

// A point above the water stays within the amplitude of its height, which oscillates with the
// game time (period 1 for the default wave).
TEST_F(ObjectWaterTest, HeightFollowsTheWavesWithTheGameTime) {
    GameClock clock;
    ObjectWater water;
    water.setWorldTransform(translate(1.0f, 2.0f, 3.0f));
    water.setWaveHeight(0, 0.5f);
    // The water lies at z = 3 and the point 2 above it, so an amplitude of 0.5 limits the height
    // to 1.5..2.5. In local coordinates the point is (0.3, 0.2), which makes the phase 2 pi * (t -
    // 0.2): -72, -36, 18 and 72 degrees for the four times, all with different sines.
    const vec3 point(1.3f, 2.2f, 5.0f);
    std::set<float> heights;
    for (float t : {0.0f, 0.1f, 0.25f, 0.4f}) {
        clock.time = t;
        float height = water.getHeight(point);
        EXPECT_GE(height, 1.5f) << t;
        EXPECT_LE(height, 2.5f) << t;
        heights.insert(height);
        // One whole period later. The tolerance allows for the rounding of t + 1.
        clock.time = t + 1.0f;
        EXPECT_NEAR(water.getHeight(point), height, 1e-5f) << t;
    }
    EXPECT_EQ(heights.size(), 4u);
}

TEST_F(ObjectWaterTest, FlatWaterNormalIsTheLocalUpAxis) {
    ObjectWater water;
    mat4 world = translate(5.0f, 0.0f, 1.0f) * rotateX(30.0f) * rotateZ(20.0f);
    water.setWorldTransform(world);
    vec3 normal = water.getNormal(vec3(3.0f, 4.0f, 5.0f));
    // The normal comes back in world space, so for flat water it is the object's local z axis, the
    // third column of its transform, whichever point is asked for.
    vec3 up = world.getColumn3(2);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(normal[i], up[i], 1e-6f);
}

// numpy evaluates the wave sum in double precision at 10^4 random local points and times, and
// the world queries of a moved and turned water object at the game time 0.
constexpr const char *WATER_ORACLE = R"py(
import sys
import numpy as np
data = np.array(sys.stdin.read().split(), dtype=np.float32).astype(np.float64)
waves = data[:16].reshape(4, 4)
world = data[16:32].reshape(4, 4).T
rows = data[32:].reshape(-1, 5)
kx, ky, omega, amp = waves[:, 0], waves[:, 1], waves[:, 2], waves[:, 3]
def surface(x, y, t):
    phase = omega[None, :] * (kx[None, :] * x[:, None] - ky[None, :] * y[:, None] + t[:, None])
    height = (amp * np.sin(phase)).sum(axis=1)
    slope = amp * omega * np.cos(phase)
    n = np.stack([-(slope * kx).sum(axis=1), (slope * ky).sum(axis=1), np.ones(len(x))], axis=1)
    return height, n / np.linalg.norm(n, axis=1)[:, None]
local = rows[rows[:, 0] == 0]
h, n = surface(local[:, 1], local[:, 2], local[:, 4])
for row in np.column_stack([h, n]):
    print(*row)
points = rows[rows[:, 0] == 1][:, 1:4]
q = (np.linalg.inv(world) @ np.column_stack([points, np.ones(len(points))]).T).T
h, n = surface(q[:, 0], q[:, 1], np.zeros(len(q)))
n = (world[:3, :3] @ n.T).T
for row in np.column_stack([q[:, 2] - h, n]):
    print(*row)
)py";

TEST_F(ObjectWaterTest, HeightsAndNormalsMatchNumpy) {
    std::mt19937 random(82);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    ObjectWater water;
    // Direction components lie in -1..1, omega in 0..6 and amplitudes in -0.25..0.25, so waves of
    // either sign are mixed.
    for (int i = 0; i < 4; i++)
        water.setWave(i, vec4(unit(random), unit(random), 3.0f * (unit(random) + 1.0f),
                              0.25f * unit(random)));
    // Movement and rotation without scale. The script turns normals with the plain 3x3 part of the
    // matrix, which is right only as long as no uneven scale is added here.
    mat4 world = translate(3.0f, -2.0f, 1.0f) * rotateX(25.0f) * rotateZ(40.0f);
    water.setWorldTransform(world);
    std::ostringstream input;
    // Nine significant digits bring a float back exactly, so the script starts from the same
    // inputs as the engine.
    input.precision(9);
    for (int i = 0; i < 4; i++)
        input << water.getWave(i).x << ' ' << water.getWave(i).y << ' ' << water.getWave(i).z
              << ' ' << water.getWave(i).w << '\n';
    // Written in memory order, column after column. The script reads it as rows and transposes it.
    for (float value : world.mat)
        input << value << ' ';
    std::vector<vec4> expected;
    const int num = 10000;
    std::vector<vec4> samples;
    // The first half are local points with their own time, marked 0, and the second half world
    // points at time 0, marked 1. The script prints all rows marked 0 before those marked 1, so
    // the halves must be sent in this order for line i of the output to belong to sample i.
    for (int i = 0; i < num; i++) {
        samples.emplace_back(4.0f * unit(random), 4.0f * unit(random), 4.0f * unit(random),
                             2.0f * (unit(random) + 1.0f));
        const vec4 &s = samples.back();
        input << "\n" << (i < num / 2 ? 0 : 1) << ' ' << s.x << ' ' << s.y << ' ' << s.z << ' '
              << s.w;
    }
    // Python's error text is merged into the output, so a failed run shows its reason in the
    // assertion below.
    ProcessResult python = runProgram({"/usr/bin/python3", "-c", WATER_ORACLE},
                                      {.input = input.str(), .errors_too = true});
    ASSERT_EQ(python.status, 0) << python.output;
    std::istringstream output(python.output);
    const WaterWaves &waves = water.getWaves();
    int checked = 0;
    for (int i = 0; i < num; i++) {
        double h, nx, ny, nz;
        ASSERT_TRUE(output >> h >> nx >> ny >> nz) << i;
        const vec4 &s = samples[i];
        // The two calls measure different things: getSurfaceHeight() is the height of the water at
        // x, y, while getHeight() is how far the point lies above it, which the script computes as
        // local z minus the wave sum.
        float height = i < num / 2 ? waves.getSurfaceHeight(s.x, s.y, s.w)
                                   : water.getHeight(vec3(s.x, s.y, s.z));
        vec3 normal = i < num / 2 ? waves.getSurfaceNormal(s.x, s.y, s.w)
                                  : water.getNormal(vec3(s.x, s.y, s.z));
        // Fatal, so one wrong formula stops at the first sample instead of reporting thousands.
        ASSERT_NEAR(height, h, 1e-5) << i;
        ASSERT_NEAR(normal.x, nx, 1e-5) << i;
        ASSERT_NEAR(normal.y, ny, 1e-5) << i;
        ASSERT_NEAR(normal.z, nz, 1e-5) << i;
        checked++;
    }
    EXPECT_EQ(checked, num);
}

/******************************************************************************\
 *
 * Files and states
 *
\******************************************************************************/

TEST_F(ObjectWaterTest, ElementKeepsMissingAndShortWaves) {
    ObjectWater water;
    water.setWave(2, vec4(1.0f, 2.0f, 3.0f, 0.5f));
    // The first element gives wave 2 three numbers instead of four, the second doesn't mention it.
    // Either way the whole wave keeps its old value instead of being filled in part.
    const char *elements[] = {
        "<node><wave_2>4 5 6</wave_2></node>",
        "<node><wave_0>0 1 6.2831855 0</wave_0></node>",
    };
    for (const char *text : elements) {
        Xml xml;
        ASSERT_EQ(xml.parse(text), 1);
        ASSERT_EQ(water.loadWorld(&xml), 1) << text;
        EXPECT_EQ(water.getWave(2), vec4(1.0f, 2.0f, 3.0f, 0.5f)) << text;
    }
    EXPECT_EQ(water.getBoundBox().getMax().z, 0.5f);
}

TEST_F(ObjectWaterTest, BadWaveElementChangesNothing) {
    ObjectWater water;
    Xml xml;
    // The mask and wave 0 are valid and come before the bad wave, whose 1e39 exceeds a float.
    // Neither may be applied, so everything has to be checked before anything is stored.
    ASSERT_EQ(xml.parse("<node><spacer_mask>6</spacer_mask><wave_0>0 1 2 0.5</wave_0>"
                        "<wave_3>1 1e39 1 1</wave_3></node>"),
              1);
    EXPECT_EQ(water.loadWorld(&xml), 0);
    EXPECT_NE(log.errors.find("ObjectWater::loadWorld(): bad wave_3"), std::string::npos);
    EXPECT_EQ(water.getSpacerMask(), 1);
    EXPECT_EQ(water.getWaveHeight(0), 0.0f);
}

TEST_F(ObjectWaterTest, ElementStateAndCloneKeepTheWaves) {
    std::string element;
    Buffer state;
    {
        ObjectWater water;
        water.setSpacerMask(5);
        // Sums of powers of two, which keep their exact value through decimal text and back.
        water.setWave(1, vec4(0.5f, -0.25f, 3.0f, 0.125f));
        water.setMaterial("stone", 0);
        element = objectElement(water);
        EXPECT_NE(element.find("spacer_mask"), std::string::npos);
        Xml xml("node");
        ASSERT_EQ(water.saveWorld(&xml), 1);
        ObjectWater loaded;
        ASSERT_EQ(loaded.loadWorld(&xml), 1);
        // Comparing the saved texts covers every field that gets written in one step, including
        // the material.
        EXPECT_EQ(objectElement(loaded), element);
        EXPECT_EQ(loaded.getBoundBox().getMax().z, 0.125f);
        std::unique_ptr<Node> copy(water.clone());
        EXPECT_EQ(objectElement(*static_cast<ObjectWater *>(copy.get())), element);
        ASSERT_EQ(water.saveState(state), 1);
    }
    // The object that wrote the state is gone by now. Reading starts at the beginning again, since
    // writing left the position at the end.
    state.seekSet(0);
    ObjectWater restored;
    ASSERT_EQ(restored.restoreState(state), 1) << log.errors;
    EXPECT_EQ(objectElement(restored), element);
    EXPECT_EQ(restored.getBoundBox().getMin().z, -0.125f);
    ObjectWater flat;
    // The default mask of 1 is left out of the file, unlike the 5 above.
    EXPECT_EQ(objectElement(flat).find("spacer_mask"), std::string::npos);
}

TEST_F(ObjectWaterTest, ShortStateIsRefused) {
    ObjectWater water;
    Buffer state;
    ASSERT_EQ(water.saveState(state), 1);
    Buffer truncated;
    // 30 bytes end in the middle of the state, so the reader runs out of data before it is
    // complete.
    truncated.write(state.getData(), 1, 30);
    truncated.seekSet(0);
    EXPECT_EQ(water.restoreState(truncated), 0);
    EXPECT_NE(log.errors.find("ObjectWater::restoreState(): unexpected end of stream"),
              std::string::npos);
}

/******************************************************************************\
 *
 * Materials
 *
\******************************************************************************/

TEST_F(ObjectWaterTest, FlushSetsTheWaterStates) {
    engine_globals.frame++;
    // The states must exist on the material before the flush, which only gives them values.
    world["metal"]->addState("waves", 0);
    world["metal"]->addState("surface", 0);
    ObjectWater water;
    // Both surfaces use the same material, yet must end with different values of "surface", so
    // each needs its own inherited copy.
    water.setMaterial("metal", 0);
    water.setMaterial("metal", 1);
    for (float height : {0.0f, 0.5f}) {
        water.setWaveHeight(0, height);
        engine_globals.frame++;
        water.flush(0.0f);
        for (int surface = 0; surface < 2; surface++) {
            Material *material = water.getMaterialInherit(surface);
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->getPostDeferred(), 1);
            // The comparison yields 0 for flat water and 1 once a wave has height.
            EXPECT_EQ(material->getStateValue(material->findState("waves")), height > 0.0f);
            EXPECT_EQ(material->getStateValue(material->findState("surface")), surface);
        }
    }
}

/******************************************************************************\
 *
 * View geometry
 *
\******************************************************************************/

// A camera at that height above the water plane z = 0, turned from the horizon by the pitch
// (degrees, positive up) and the heading.
mat4 waterCamera(float height, float pitch, float heading = 0.0f) {
    // An unturned camera looks down its -z axis, so 90 degrees about x bring it to the horizon; a
    // pitch of -60 leaves 30 degrees from straight down. The translation stands leftmost and
    // applies last, so the turns don't move the camera off its height.
    return translate(0.0f, 0.0f, height) * rotateZ(heading) * rotateX(90.0f + pitch);
}

vec4 viewPlane(const mat4 &camera) {
    // The water is z = 0 with an identity transform, and the result is in view space. A point's
    // side is dot(normal, p) + w, negative under water; for the camera itself, at the origin, that
    // is w alone.
    return WaterWaves::getViewPlane(mat4_identity, camera);
}

mat4 waterIProjection() {
    mat4 ret;
    // Near and far planes at 0.1 and 100. The drawing tests set the same projection on the
    // renderer.
    inverse(ret, perspective(60.0f, 1.5f, 0.1f, 100.0f));
    return ret;
}

std::vector<vec3> vertices(const MeshDynamic &mesh) {
    std::vector<vec3> ret;
    // Four floats per vertex, as the volume fixture declares; the fourth is dropped.
    const float *v = reinterpret_cast<const float *>(mesh.getVertex());
    for (int i = 0; i < mesh.getNumVertex(); i++)
        ret.emplace_back(v[4 * i], v[4 * i + 1], v[4 * i + 2]);
    return ret;
}

class ObjectWaterVolumeTest : public ObjectWaterTest {
protected:
    ObjectWaterVolumeTest() : mesh(0) {
        // One attribute of four floats at offset 0. It has to be set before any vertex is built,
        // and vertices() reads with the same stride of four.
        const MeshDynamicAttribute format = {0, MeshDynamic::TYPE_FLOAT, 4};
        mesh.setVertexFormat(&format, 1);
    }

    // The polygons' triangle counts of the camera's volume.
    int build(const mat4 &camera) {
        // Emptied first, so the counts belong to this camera alone although the mesh is reused.
        mesh.clearVertex();
        mesh.clearIndices();
        ObjectWater::create_volume(&mesh, waterIProjection(), viewPlane(camera));
        return mesh.getNumIndices() / 3;
    }

    NULLMeshDynamic mesh;
};

TEST_F(ObjectWaterVolumeTest, CasesOfTheCamera) {
    struct Case {
        const char *name;
        mat4 camera;
        int vertices;
    };
    // From 20 above, at a pitch of -60, the upper and lower frustum edges meet the water at depths
    // of about 35 and 17, inside 0.1..100, so the four side edges give a quad. At a pitch of 60
    // with a 60 degree field even the lowest rays still climb, and nothing is drawn. Under water
    // the quad is the near plane itself.
    const Case cases[] = {
        // Near plane half under water, surface up to the horizon: two polygons.
        {"camera on the water", waterCamera(0.0f, 0.0f), 4},
        {"high above, looking down", waterCamera(20.0f, -60.0f), 4},
        {"above, looking up", waterCamera(5.0f, 60.0f), 0},
        {"deep under, looking down", waterCamera(-50.0f, -89.0f), 4},
        {"under, looking up", waterCamera(-5.0f, 30.0f), 4},
    };
    for (const Case &c : cases) {
        build(c.camera);
        EXPECT_EQ(mesh.getNumVertex(), c.vertices) << c.name;
    }
}

// On the plane the camera counts as not above: only the near plane's wet half is drawn.
TEST_F(ObjectWaterVolumeTest, CameraOnThePlaneDrawsOnlyTheNearPolygon) {
    // Tilted up by 10 degrees, the near plane still reaches below the water: its centre is about
    // 0.017 above and its half height about 0.057.
    build(waterCamera(0.0f, 10.0f));
    std::vector<vec3> points = vertices(mesh);
    ASSERT_EQ(points.size(), 4u);
    for (const vec3 &p : points)
        EXPECT_NEAR(p.z, points[0].z, 1e-4f) << "all on the near plane";
}

TEST_F(ObjectWaterVolumeTest, FullyUnderWaterDrawsTheWholeNearPlane) {
    vec3 corners[8];
    // 500 below the surface, while the far corners are only about 144 away, so no frustum edge can
    // reach the water and the mask is 0.
    mat4 camera = waterCamera(-500.0f, 0.0f);
    // Only the mask and the corners are wanted here, so no array is passed for the crossing
    // points.
    EXPECT_EQ(ObjectWater::get_frustum_crossings(waterIProjection(), viewPlane(camera), corners,
                                                 nullptr),
              0);
    EXPECT_EQ(build(camera), 2);
    std::vector<vec3> points = vertices(mesh);
    // Corners 0 to 3 are those of the near plane. The search ignores the order in which the
    // polygon lists them.
    for (int i = 0; i < 4; i++)
        EXPECT_NE(std::find_if(points.begin(), points.end(),
                               [&](const vec3 &p) { return length(p - corners[i]) < 1e-5f; }),
                  points.end())
            << i;
}

// A plane through the two left frustum edges (0, 4) and (2, 6) has no single crossing point
// there: those edges count as not crossing and give no point.
TEST_F(ObjectWaterVolumeTest, EdgeInThePlaneIsSkipped) {
    vec3 corners[8], points[12];
    // This first call only fetches the corners, which don't depend on the plane given.
    ObjectWater::get_frustum_crossings(waterIProjection(), vec4(0.0f, 0.0f, 1.0f, 0.0f), corners,
                                       nullptr);
    // Corners 0, 4 and 2 fix the plane. Corner 6 lies in it as well, because the side edges all
    // meet at the eye.
    vec3 normal = normalize(cross(corners[4] - corners[0], corners[2] - corners[0]));
    vec4 plane(normal, -dot(normal, corners[0]));
    int mask = ObjectWater::get_frustum_crossings(waterIProjection(), plane, corners, points);
    // Bits 8 and 10 stand for the side edges (0, 4) and (2, 6). Both ends of such an edge are at
    // distance zero up to rounding, and dividing by their difference would give a meaningless
    // point.
    EXPECT_EQ(mask & (1 << 8), 0);
    EXPECT_EQ(mask & (1 << 10), 0);
    for (int i = 0; i < 12; i++) {
        if (mask & (1 << i))
            EXPECT_TRUE(std::isfinite(points[i].x + points[i].y + points[i].z)) << i;
    }
}

// qconvex's hull (Fx: the extreme points) of the crossing points, in 2D coordinates of the
// polygon's plane.
std::set<int> qhullHull(const std::vector<vec3> &points, const vec3 &normal) {
    // Two axes spanning the polygon's plane. The x axis is no use as a helper when the normal
    // nearly coincides with it, as their cross product would almost vanish, so y takes over from
    // 0.9.
    vec3 u = normalize(std::fabs(normal.x) < 0.9f ? cross(normal, vec3(1.0f, 0.0f, 0.0f))
                                                  : cross(normal, vec3(0.0f, 1.0f, 0.0f)));
    vec3 v = cross(normal, u);
    std::ostringstream text;
    text.precision(9);
    // The input format of qhull: the dimension, the number of points, then one point per line.
    text << "2\n" << points.size() << "\n";
    for (const vec3 &p : points)
        text << dot(p, u) << ' ' << dot(p, v) << '\n';
    ProcessResult qconvex = runProgram({"qconvex", "Fx"}, {.input = text.str()});
    EXPECT_EQ(qconvex.status, 0) << qconvex.output;
    std::istringstream output(qconvex.output);
    int num = 0;
    // The count comes first, then the indices of the extreme points, which refer to the order of
    // the points passed in.
    output >> num;
    std::set<int> hull;
    for (int i = 0, index; i < num && output >> index; i++)
        hull.insert(index);
    return hull;
}

// Cameras above the water looking down at it: the surface polygon is the hull of the twelve
// edges' crossing points.
TEST_F(ObjectWaterVolumeTest, SurfacePolygonIsQhullsHull) {
    std::mt19937 random(44);
    std::uniform_real_distribution<float> pitch(-80.0f, -20.0f), height(1.0f, 30.0f),
        heading(0.0f, 360.0f);
    int compared = 0;
    for (int n = 0; n < 40; n++) {
        mat4 camera = waterCamera(height(random), pitch(random), heading(random));
        vec3 corners[8], crossings[12];
        vec4 plane = viewPlane(camera);
        int mask = ObjectWater::get_frustum_crossings(waterIProjection(), plane, corners, crossings);
        // Bits 0 to 3 are the near plane's edges. If the water cuts them, a near polygon is drawn
        // too and the mesh no longer holds the surface polygon alone. A mask of 0 means no water
        // in view.
        if ((mask & 0x0f) != 0 || mask == 0)
            continue;
        std::vector<vec3> points;
        for (int i = 0; i < 12; i++) {
            if (mask & (1 << i))
                points.push_back(crossings[i]);
        }
        if (points.size() < 3)
            continue;
        build(camera);
        std::vector<vec3> drawn = vertices(mesh);
        std::set<int> hull = qhullHull(points, vec3(plane.x, plane.y, plane.z));
        // Equal counts rule out repeated and interior vertices, which the search below would not
        // notice.
        ASSERT_EQ(drawn.size(), hull.size()) << n;
        for (int index : hull)
            EXPECT_NE(std::find_if(drawn.begin(), drawn.end(),
                                   [&](const vec3 &p) { return length(p - points[index]) < 1e-4f; }),
                      drawn.end())
                << n << " " << index;
        compared++;
    }
    // Guards against the skips above quietly leaving almost nothing to compare.
    EXPECT_GT(compared, 20);
}

// Cameras whose near plane the water cuts: the near polygon is the hull of the wet near corners
// and the near edges' crossings.
TEST_F(ObjectWaterVolumeTest, NearPolygonIsQhullsHull) {
    std::mt19937 random(45);
    // The near plane is about 0.058 high and 0.087 wide from its centre, so whatever the roll it
    // reaches at least 0.058 up and down. A camera within 0.04 of the water therefore has its near
    // plane cut each time, and no case needs skipping.
    std::uniform_real_distribution<float> roll(-80.0f, 80.0f), height(-0.04f, 0.04f);
    int compared = 0;
    for (int n = 0; n < 40; n++) {
        mat4 camera = translate(0.0f, 0.0f, height(random)) * rotateX(90.0f) *
                      rotate(vec3(0.0f, 0.0f, 1.0f), roll(random));
        vec3 corners[8], crossings[12];
        vec4 plane = viewPlane(camera);
        int mask = ObjectWater::get_frustum_crossings(waterIProjection(), plane, corners, crossings);
        ASSERT_NE(mask & 0x0f, 0) << n;
        std::vector<vec3> points;
        // One index serves both: corner i is taken if it is under water, and bit i marks a
        // crossing on near edge i.
        for (int i = 0; i < 4; i++) {
            if (dot(vec3(plane.x, plane.y, plane.z), corners[i]) + plane.w < 0.0f)
                points.push_back(corners[i]);
            if (mask & (1 << i))
                points.push_back(crossings[i]);
        }
        build(camera);
        std::vector<vec3> drawn = vertices(mesh);
        // The near plane is perpendicular to the view axis, so z is its normal in view space.
        std::set<int> hull = qhullHull(points, vec3(0.0f, 0.0f, 1.0f));
        // The near polygon comes first in the mesh and a surface polygon may follow, so only as
        // many vertices as the hull has are searched. The minimum keeps the range valid if fewer
        // were drawn.
        std::vector<vec3> near(drawn.begin(), drawn.begin() + std::min(drawn.size(), hull.size()));
        for (int index : hull)
            EXPECT_NE(std::find_if(near.begin(), near.end(),
                                   [&](const vec3 &p) { return length(p - points[index]) < 1e-4f; }),
                      near.end())
                << n << " " << index;
        compared++;
    }
    EXPECT_EQ(compared, 40);
}

/******************************************************************************\
 *
 * Grid projector
 *
\******************************************************************************/

// Looking straight up, the view ray is mirrored towards the water: a camera close enough to
// see it over the lift still gets a finite projector; one far above sees no water.
TEST_F(ObjectWaterTest, CameraLookingUpStillGetsAGrid) {
    const mat4 projection = perspective(60.0f, 1.5f, 0.1f, 100.0f);
    // At exactly 90 degrees the view ray has no horizontal part, so normalising that part would
    // divide by zero; 89 is the ordinary case beside it.
    for (float pitch : {89.0f, 90.0f}) {
        mat4 grid;
        ASSERT_EQ(ObjectWater::get_grid_projection(
                      projection, viewPlane(waterCamera(0.05f, pitch)), 0.1f, 0.0f, grid),
                  1)
            << pitch;
        for (float value : grid.mat)
            EXPECT_TRUE(std::isfinite(value)) << pitch;
    }
    // The same upward view from 2 instead of 0.05 above: the return value 0 tells the caller there
    // is nothing to draw.
    mat4 grid;
    EXPECT_EQ(ObjectWater::get_grid_projection(projection, viewPlane(waterCamera(2.0f, 90.0f)),
                                               0.1f, 0.0f, grid),
              0);
}

TEST_F(ObjectWaterTest, GridSpansSlightlyBeyondTheUnitSquare) {
    NULLMeshDynamic mesh(0);
    ObjectWater::create_grid(&mesh, 32);
    // 32 cells a side need 33 points, and each cell takes two triangles, or six indices.
    ASSERT_EQ(mesh.getNumVertex(), 33 * 33);
    ASSERT_EQ(mesh.getNumIndices(), 32 * 32 * 6);
    const float *v = reinterpret_cast<const float *>(mesh.getVertex());
    // Vertex 34 is the second point of the second row, with two floats per vertex. The step is 1 /
    // 31 and not 1 / 32, so the 33 points run from 0 to 32 / 31, a little past 1.
    EXPECT_EQ(v[2 * 34], 1.0f / 31.0f);
    EXPECT_EQ(v[2 * 34 + 1], 1.0f / 31.0f);
    EXPECT_FLOAT_EQ(v[2 * (33 * 33 - 1)], 32.0f / 31.0f);
    // The first cell's two triangles share the edge from 1 to 33 and run the same way round.
    EXPECT_EQ(std::vector<unsigned short>(mesh.getIndices(), mesh.getIndices() + 6),
              (std::vector<unsigned short>{0, 1, 33, 33, 1, 34}));
}

/******************************************************************************\
 *
 * Drawing
 *
\******************************************************************************/

class ObjectWaterRenderTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        makeNullRender();
        // Set once the renderer exists, so the recording manager is the one the water finds when
        // it draws.
        engine_globals.render_manager = &recording;
        RenderRenderer *renderer = engine_globals.render->getRenderer();
        renderer->setProjection(perspective(60.0f, 1.5f, 0.1f, 100.0f));
        view(waterCamera(3.0f, -20.0f));
        world["stone"]->addState("waves", 0);
    }

    void view(const mat4 &camera) {
        // The renderer takes the transform from world to view, the inverse of the camera's
        // placement.
        mat4 modelview;
        inverse(modelview, camera);
        engine_globals.render->getRenderer()->setModelview(modelview);
    }
    int draw(ObjectWater &water, int surface) {
        RenderSurface record;
        record.set(&water, surface);
        EXPECT_EQ(water.render(Material::PASS_AMBIENT, &record), nullptr);
        // The count is the one the object keeps, so after a draw that was skipped it still tells
        // of the last one made.
        return water.getNumTriangles(surface);
    }
    RecordingMeshDynamic *mesh(const char *name) {
        // Loading by the name the water uses returns the shared mesh itself, with the draws
        // recorded so far. The cast holds because the recording manager makes the meshes.
        return static_cast<RecordingMeshDynamic *>(
            recording.getMeshDynamic(recording.loadMeshDynamic(name, 0).getId()));
    }

    ObjectTestWorld world;
    RecordingMeshDynamicManager recording;
};

TEST_F(ObjectWaterRenderTest, TwoWatersShareTheGridBuiltOnce) {
    engine_globals.render->getState()->setCullFace(RenderState::CULL_BACK);
    ObjectWater first, second;
    EXPECT_EQ(draw(first, 0), 32 * 32 * 2);
    EXPECT_EQ(draw(second, 0), 32 * 32 * 2);
    RecordingMeshDynamic *grid = mesh("object_water_surface_low");
    EXPECT_EQ(grid->getNumVertex(), 33 * 33);
    // Both draws appear on one mesh, each with 2048 triangles, so the second water found the grid
    // of the first.
    EXPECT_EQ(grid->draws, (std::vector<int>{2048, 2048}));
    // Any wave height moves the water to the finer grid of 128 cells a side, whose 129 * 129 =
    // 16641 vertices still fit 16-bit indices.
    second.setWaveHeight(0, 0.5f);
    EXPECT_EQ(draw(second, 0), 128 * 128 * 2);
    EXPECT_EQ(mesh("object_water_surface_high")->getNumVertex(), 129 * 129);
    EXPECT_EQ(engine_globals.render->getState()->getCullFace(), RenderState::CULL_BACK);
}

TEST_F(ObjectWaterRenderTest, FarCameraDrawsNoSurfaceAndKeepsTheCount) {
    ObjectWater water;
    ASSERT_EQ(draw(water, 0), 2048);
    // 500 above the water with a far plane at 100, so no water is in view.
    view(waterCamera(500.0f, 10.0f));
    EXPECT_EQ(draw(water, 0), 2048);
    // The unchanged triangle count alone could also come from a second draw; the single recorded
    // entry shows there was none.
    EXPECT_EQ(mesh("object_water_surface_low")->draws.size(), 1u);
}

TEST_F(ObjectWaterRenderTest, VolumeCountsItsTrianglesAndRestoresTheMask) {
    ObjectWater water;
    RenderState *state = engine_globals.render->getState();
    state->setBufferMask(0, 3);
    // At 5 below, the whole near plane is wet, so the volume is one quad of four vertices and two
    // triangles.
    view(waterCamera(-5.0f, 0.0f));
    EXPECT_EQ(draw(water, 1), 2);
    EXPECT_EQ(state->getBufferMask(0), 3);
    EXPECT_EQ(mesh("object_water_volume")->getNumVertex(), 4);
}

// A spacer of mask 2 in view reaches the shaders of water of mask 3, not of water of mask 1;
// the waves and the plane go along.
TEST_F(ObjectWaterRenderTest, MatchingSpacersReachTheShaders) {
    WorldSpacer spacer;
    spacer.setSpacerMask(2);
    spacer.setWorldTransform(translate(0.0f, 10.0f, 0.0f));
    world.placed.push_back(&spacer);
    // A name's place in this list is the location the recorded calls carry: 0 the spacer count, 1
    // the parameters, 2 the waves, 3 the plane.
    FakeShader shader({"s_spacer_num_spacers", "s_spacer_parameters", "s_water_waves",
                       "s_water_plane"});
    ObjectWater water;
    water.setWave(2, vec4(1.0f, 2.0f, 3.0f, 0.5f));
    // Masks match when they share a bit: 3 & 2 is 2, so the spacer counts, while 1 & 2 is 0.
    for (int mask : {3, 1}) {
        water.setSpacerMask(mask);
        // Calls add up in the shader, so those of the previous mask are dropped first.
        shader.calls.clear();
        RenderSurface record;
        record.set(&water, 0);
        record.shader = &shader;
        water.render(Material::PASS_AMBIENT, &record);
        std::map<int, FakeShader::Call> calls;
        for (const FakeShader::Call &call : shader.calls)
            calls[call.location] = call;
        ASSERT_EQ(calls.count(0), 1u) << mask;
        float num = mask == 3 ? 1.0f : 0.0f;
        EXPECT_EQ(calls[0].values, (std::vector<float>{num, num})) << mask;
        // With no matching spacer only the count of 0 is sent and the parameters are left out.
        EXPECT_EQ(calls.count(1), mask == 3 ? 1u : 0u) << mask;
        ASSERT_EQ(calls.count(2), 1u) << mask;
        EXPECT_EQ(calls[2].size, 4) << "four waves";
        // Four floats per wave, so wave 2 takes values 8 to 11.
        EXPECT_EQ(std::vector<float>(calls[2].values.begin() + 8, calls[2].values.begin() + 12),
                  (std::vector<float>{1.0f, 2.0f, 3.0f, 0.5f}));
        EXPECT_EQ(calls[3].values.size(), 4u);
    }
    // The list holds a pointer to the spacer on this test's stack, while the world lives on in the
    // fixture until later.
    world.placed.clear();
}

// Seen from below both surfaces sort last and scatter; from above with a dry near plane they
// sort 0 and -1 and do not.
TEST_F(ObjectWaterRenderTest, TransparentSortFollowsTheCamera) {
    ObjectWater water;
    water.setMaterial("stone", 0);
    water.setMaterial("stone", 1);
    struct Case {
        mat4 camera;
        int orders[2];
        int scattering;
    };
    // In the last case the camera is 0.01 above the water, but its near plane reaches about 0.058
    // down and dips under. Sorting follows the camera, hence 0 and -1, and scattering follows the
    // near plane, hence 1.
    const Case cases[] = {
        {waterCamera(-3.0f, 10.0f), {126, 127}, 1},
        {waterCamera(3.0f, -10.0f), {0, -1}, 0},
        {waterCamera(0.01f, 0.0f), {0, -1}, 1},
    };
    for (const Case &c : cases) {
        view(c.camera);
        for (int surface = 0; surface < 2; surface++) {
            // This call also sets the scattering on the surface's material, so it must come before
            // the check below.
            EXPECT_EQ(water.update_transparent_surface(vec3(0.0f), surface), c.orders[surface]);
            EXPECT_EQ(water.getMaterialInherit(surface)->getPostScattering(), c.scattering);
        }
    }
    // An index that is no surface gets 0 and touches no material.
    EXPECT_EQ(water.update_transparent_surface(vec3(0.0f), 2), 0);
}

} // namespace
