// Decal projection against outside references: on random triangles, the area of every piece
// equals the area of its triangle inside the decal's frustum as shapely finds it, and the
// texture coordinates of every piece vertex equal GLM's projection of it. Then the terrain's
// region and a skinned surface's posed triangles.

#include "tests/objects/DecalFixture.h"
#include "tests/objects/ObjectMeshSkinnedFixture.h"

#include "math/Random.h"
#include "math/Transform.h"
#include "objects/DecalOrtho.h"
#include "objects/ObjectGui.h"
#include "objects/ObjectGuiMesh.h"
#include "objects/DecalProj.h"
#include "objects/ObjectTerrain.h"
#include "render/resources/Terrain.h"
#include "tests/support/Process.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstdio>
#include <sstream>

namespace {

// make_mat4 reads 16 floats column by column, which is the order in which mat holds them.
glm::mat4 decalGlm(const mat4 &m) {
    return glm::make_mat4(m.mat);
}

// Writes the floats in memory order, column after column, which the script undoes with reshape(4,
// 4).T. The number of digits is whatever the caller set on the stream.
void decalPrintMatrix(std::ostream &out, const mat4 &m) {
    for (float value : m.mat)
        out << value << ' ';
    out << '\n';
}

// Reads the decal's shape, the two world transforms (column major) and one triangle per line
// in object space; prints the area of each triangle inside the perspective frustum.
const char *const DECAL_SHAPELY = R"(
import sys, itertools, numpy as np
from shapely.geometry import MultiPoint, Polygon
lines = sys.stdin.read().split('\n')
fov, aspect, znear, radius = map(float, lines[0].split())
decal = np.array(lines[1].split(), float).reshape(4, 4).T
obj = np.array(lines[2].split(), float).reshape(4, 4).T
modelview = np.linalg.inv(decal) @ obj
t = np.tan(np.radians(fov) / 2)
corners = [np.array([sx * aspect * t * d, sy * t * d, -d])
           for d in (znear, radius) for sx in (-1, 1) for sy in (-1, 1)]
edges = [(a, b) for a, b in itertools.combinations(range(8), 2)
         if bin(a ^ b).count('1') == 1]
for line in lines[3:]:
    if not line.strip():
        continue
    p = np.array(line.split(), float).reshape(3, 3)
    p = (modelview @ np.hstack([p, np.ones((3, 1))]).T).T[:, :3]
    n = np.cross(p[1] - p[0], p[2] - p[0])
    n /= np.linalg.norm(n)
    u = (p[1] - p[0]) / np.linalg.norm(p[1] - p[0])
    v = np.cross(n, u)
    cut = []
    for a, b in edges:
        da, db = np.dot(n, corners[a] - p[0]), np.dot(n, corners[b] - p[0])
        if da * db <= 0 and da != db:
            cut.append(corners[a] + (corners[b] - corners[a]) * (da / (da - db)))
    flat = lambda q: (np.dot(q - p[0], u), np.dot(q - p[0], v))
    area = 0.0
    if len(cut) >= 3:
        area = Polygon([flat(q) for q in p]).intersection(
            MultiPoint([flat(q) for q in cut]).convex_hull).area
    print('%.9f' % area)
)";

} // namespace

class DecalProjectionTest : public DecalTest {};

// Each random triangle becomes a surface of its own, so surface number, input line and output line
// share one index. One create call cuts them all, the script finds the expected areas, and GLM
// checks the texture coordinates of what was cut.
TEST_F(DecalProjectionTest, RandomTrianglesMatchShapelyAndGlm) {
    Random random(76);
    const mat4 decal_transform = translate(0.5f, -0.25f, 3.0f) * rotateX(20.0f) * rotateY(-10.0f);
    const mat4 object_transform = translate(0.0f, 0.0f, 0.5f) * rotateZ(30.0f);
    auto *mesh = new Mesh();
    std::ostringstream input;
    // Nine significant digits are enough to restore any float exactly, so the script works on the
    // same triangles as the decal.
    input.precision(9);
    DecalProj decal(4.0f, 50.0f, 1.5f, "stone");
    decal.setZNear(0.5f);
    // Random corners give triangles that face either way, and the script counts their area
    // regardless of facing, so the decal must not drop the ones turned away.
    decal.setTwoSided(1);
    decal.setWorldTransform(decal_transform);
    // The shape is read back from the decal, so the reference frustum is built from the values the
    // decal actually holds.
    input << decal.getFov() << ' ' << decal.getAspect() << ' ' << decal.getZNear() << ' '
          << decal.getRadius() << '\n';
    decalPrintMatrix(input, decal_transform);
    decalPrintMatrix(input, object_transform);
    const int num = 150;
    for (int i = 0; i < num; i++) {
        MeshVertex v[3];
        for (MeshVertex &vertex : v) {
            vertex = decalVertex(vec3(random.getFloat(-2.5f, 2.5f), random.getFloat(-2.5f, 2.5f),
                                      random.getFloat(-1.5f, 2.5f)),
                                 vec3(0.0f, 0.0f, 1.0f));
            input << vertex.position.x << ' ' << vertex.position.y << ' ' << vertex.position.z
                  << ' ';
        }
        input << '\n';
        const int indices[3] = {0, 1, 2};
        mesh->addSurface(("triangle" + std::to_string(i)).c_str(), v, 3, indices, 3);
    }
    // The fixture owns the object and the decal is a local of the test, so the decal goes first
    // and its pieces never outlast the surface they lie on.
    auto *object = new ObjectMesh("decal_random", mesh);
    objects.emplace_back(object);
    object->setWorldTransform(object_transform);
    decal.create(object);

    ProcessOptions options;
    options.input = input.str();
    ProcessResult python = runProgram({"/usr/bin/python3", "-c", DECAL_SHAPELY}, options);
    // Stops the test here, since without a successful run there are no areas to parse.
    ASSERT_EQ(python.status, 0) << python.output;
    std::istringstream lines(python.output);
    std::vector<double> expected(num);
    int inside = 0;
    for (double &value : expected) {
        lines >> value;
        inside += value > 1e-6;
    }
    // Guards against an empty success: if nearly all triangles missed the frustum, the comparison
    // below would only match zeros with zeros.
    EXPECT_GT(inside, 30);
    // A triangle wholly outside the frustum yields no piece, so its entry stays 0, which is also
    // the area the script prints for it.
    std::vector<double> found(num, 0.0);
    // Takes piece vertices, which are in object space, into the decal's space, by the same product
    // the script forms.
    const glm::mat4 modelview = glm::inverse(decalGlm(decal_transform)) *
                                decalGlm(object_transform);
    const glm::mat4 projection = decalGlm(decal.getProjection());
    for (int i = 0; i < decal.getNumObjectDecals(); i++) {
        const ObjectDecalPiece &piece = *decal.getObjectDecal(i);
        // This area is measured in object space and the script's in decal space. They are
        // comparable because both transforms only rotate and move; a scale in either would break
        // the match.
        found[piece.getSurface()] = area(piece);
        for (const ObjectDecalVertex &v : piece.getVertex()) {
            // The unit viewport maps -1..1 to 0..1, so a point on the decal's axis lands at 0.5.
            // The piece stores homogeneous coordinates, hence the division by w before comparing.
            glm::vec3 window = glm::project(glm::vec3(v.position.x, v.position.y, v.position.z),
                                            modelview, projection, glm::vec4(0, 0, 1, 1));
            EXPECT_NEAR(v.texcoord.x / v.texcoord.w, window.x, 2e-4f);
            EXPECT_NEAR(v.texcoord.y / v.texcoord.w, window.y, 2e-4f);
        }
    }
    for (int i = 0; i < num; i++)
        EXPECT_NEAR(found[i], expected[i], 1e-4) << "triangle " << i;
}

// A flat terrain under an orthographic decal looking down: the piece covers the decal's
// square, made from the cells around it only.
TEST_F(DecalProjectionTest, TerrainRegionUnderTheVolume) {
    auto *terrain = new ObjectTerrain();
    objects.emplace_back(terrain);
    ASSERT_EQ(terrain->create(513, 513, 1.0f, 10.0f), 1);
    // The raised patch extends well past the 4 by 3 footprint around (100.5, 100.25), so the
    // ground under the whole decal is flat at height 2.
    for (int y = 90; y < 110; y++) {
        for (int x = 90; x < 110; x++)
            terrain->setHeight(x, y, 2.0f);
    }
    terrain->getTerrain()->update();
    DecalOrtho decal(2.0f, 4.0f, 3.0f, "stone");
    decal.setWorldTransform(translate(100.5f, 100.25f, 3.0f));
    decal.create(terrain);
    ASSERT_EQ(decal.getNumObjectDecals(), 1);
    const ObjectDecalPiece &piece = *decal.getObjectDecal(0);
    // Nothing of the footprint falls outside the terrain, so the piece has its full area, 4 * 3 =
    // 12.
    EXPECT_NEAR(area(piece), 12.0, 1e-4);
    // The footprint touches about 5 by 4 cells, or 40 triangles with 120 corners before clipping.
    // The terrain has 513 * 513 = 263169 heights, so the limit fails if far cells are gathered
    // too.
    EXPECT_LT(piece.getNumVertex(), 200);
    for (const ObjectDecalVertex &v : piece.getVertex()) {
        EXPECT_NEAR(v.position.z, 2.0f, 1e-5f);
        // The z coordinate is the fraction of the decal's depth: the decal is at 3 and the ground
        // at 2, which is 1 unit out of 2.
        EXPECT_NEAR(v.texcoord.z, 0.5f, 1e-5f);
    }
}

// The GUI rectangle is one quad lifted by the offset, taken only while it faces the projector.
TEST_F(DecalProjectionTest, GuiRectangleIsOneQuadFacingTheDecal) {
    struct Case {
        const char *name;
        mat4 transform;
        int two_sided;
        int pieces;
    } cases[] = {
        {"facing", mat4_identity, 0, 1},
        {"turned away", rotateX(180.0f), 0, 0},
        {"turned away, two sided", rotateX(180.0f), 1, 1},
    };
    for (const Case &c : cases) {
        ObjectGui gui;
        // The 2 by 1 rectangle fits inside the 4 by 3 footprint, so nothing is clipped and an
        // accepted piece has area 2.
        gui.setPhysicalSize(2.0f, 1.0f);
        gui.setWorldTransform(c.transform);
        DecalOrtho decal(2.0f, 4.0f, 3.0f, "stone");
        decal.setTwoSided(c.two_sided);
        decal.setWorldTransform(translate(0.0f, 0.0f, 1.0f));
        decal.create(&gui);
        ASSERT_EQ(decal.getNumObjectDecals(), c.pieces) << c.name;
        // With no pieces there is no index 0 to look at, so the rejected case ends here.
        if (c.pieces == 0)
            continue;
        const ObjectDecalPiece &piece = *decal.getObjectDecal(0);
        EXPECT_NEAR(area(piece), 2.0, 1e-5) << c.name;
        for (const ObjectDecalVertex &v : piece.getVertex())
            EXPECT_NEAR(v.position.z, decal.getOffset(), 1e-6f) << c.name;
        decal.clear();
    }
}

// Every surface of the GUI mesh goes into the piece of each surface that takes the decal.
TEST_F(DecalProjectionTest, GuiMeshGathersEverySurfaceIntoEachPiece) {
    const vec3 n(0.0f, 0.0f, 1.0f);
    Mesh *mesh = new Mesh();
    // Two unit squares that meet at x = 0, one surface each, both inside the decal's volume.
    for (float x0 : {-1.0f, 0.0f}) {
        std::vector<MeshVertex> v = {decalVertex(vec3(x0, -0.5f, 0.0f), n),
                                     decalVertex(vec3(x0 + 1.0f, -0.5f, 0.0f), n),
                                     decalVertex(vec3(x0 + 1.0f, 0.5f, 0.0f), n),
                                     decalVertex(vec3(x0, 0.5f, 0.0f), n)};
        const int indices[6] = {0, 1, 2, 2, 3, 0};
        mesh->addSurface(x0 < 0.0f ? "left" : "right", v.data(), 4, indices, 6);
    }
    // The GUI object is given only a name, so the mesh has to be in the manager's cache under that
    // name beforehand, and held keeps a reference to it for the whole test.
    RenderSharedPtr<Mesh> held = manager.loadMesh("gui_screen", mesh);
    ObjectGuiMesh screen("gui_screen", "core/gui/");
    ASSERT_EQ(screen.getNumSurfaces(), 2);
    DecalOrtho decal(2.0f, 4.0f, 3.0f, "stone");
    decal.setWorldTransform(translate(0.0f, 0.0f, 1.0f));
    decal.create(&screen);
    ASSERT_EQ(decal.getNumObjectDecals(), 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(decal.getObjectDecal(i)->getSurface(), i);
        // Each square has area 1, so an area of 2 in both pieces shows that each one received both
        // squares.
        EXPECT_NEAR(area(*decal.getObjectDecal(i)), 2.0, 1e-5) << i;
    }
    decal.clear();
}

// Builds on the skinned fixture instead of DecalTest, so it has to bring the game clock that
// DecalTest would otherwise supply.
class DecalSkinnedTest : public ObjectSkinnedTest {
protected:
    GameClock clock;
};

// Posed triangles are kept whole (the piece re-skins their vertices), even when they reach out
// of the volume; the surface beyond the radius gets none.
TEST_F(DecalSkinnedTest, PosedTrianglesAreKeptWhole) {
    ObjectMeshSkinned object(chain("decal.smesh").c_str());
    ASSERT_EQ(object.getNumSurfaces(), 2);
    DecalOrtho decal(1.0f, 0.5f, 0.5f, "stone");
    // The footprint spans x from 1.95 to 2.45 and y from -0.05 to 0.45, so it covers only a corner
    // of the triangle tested below. A clipped piece would have other vertices than the three
    // expected.
    decal.setWorldTransform(translate(2.2f, 0.2f, 0.5f));
    decal.create(&object);
    ASSERT_EQ(decal.getNumObjectDecals(), 1);
    const ObjectDecalPiece &piece = *decal.getObjectDecal(0);
    EXPECT_EQ(piece.getSurface(), object.findSurface("tip"));
    EXPECT_EQ(piece.getNumTriangles(), 1);
    ASSERT_EQ(piece.getNumVertex(), 3);
    const vec3 corners[3] = {vec3(2.0f, 0.0f, 0.0f), vec3(3.0f, 0.0f, 0.0f),
                             vec3(2.0f, 1.0f, 0.0f)};
    for (int i = 0; i < 3; i++) {
        const ObjectDecalVertex &v = piece.getVertex()[i];
        EXPECT_NEAR(length(vec3(v.position) - corners[i]), 0.0f, 1e-5f) << i;
        // The coordinate is the distance from the decal's centre over its width of 0.5, shifted by
        // one half. The corner at x = 3 gives 0.8 / 0.5 + 0.5 = 2.1, and a value outside 0..1 is
        // correct here because the triangle is not cut.
        EXPECT_NEAR(v.texcoord.x / v.texcoord.w, (corners[i].x - 2.2f) / 0.5f + 0.5f, 1e-5f);
        EXPECT_NEAR(v.texcoord.z, 0.5f, 1e-5f);
    }
    decal.clear();
}
