// Light maps baked on the CPU workers: the texel rasteriser against an independent numpy
// rasteriser of the same rules, the tiles and the objects and surfaces that bake, and the direct
// pass over a plane under a box against numpy's Lambert terms and its slab test of the nine
// shadow rays, case by case for the light kinds, and alike for any number of workers.

#include "tests/editor/EditorWorldFixture.h"

#include "corelib/CPUExt.h"
#include "editor/EditorLightMap.h"
#include "image/Image.h"
#include "math/Half.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "render/core/Material.h"
#include "render/resources/Mesh.h"
#include "tests/support/EmbreeScene.h"
#include "world/LightOmni.h"
#include "world/LightProb.h"
#include "world/LightProj.h"
#include "world/LightSpot.h"
#include "world/LightWorld.h"
#include "world/Property.h"
#include "world/WorldSpatial.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

namespace {

// The half-float value of a channel of a baked texel.
float lightMapChannel(const Image &image, int x, int y, int channel) {
    return half_to_float(uint16_t(image.get2D(x, y).i[channel]));
}

// One step of a half float at that value, the engine's conversion truncating towards zero.
float lightMapStep(float value) {
    int exponent = 0;
    std::frexp(std::fabs(value), &exponent);
    return std::ldexp(1.0f, std::max(exponent - 11, -24));
}

// A plane of side `side` in z = 0 around the origin, facing +z, its light-map coordinates (and
// first coordinates) running over [0, 1] with x and y; cells x cells quads of two triangles, each
// quad with its own four corners.
Mesh *lightMapPlane(float side, int cells = 1) {
    float h = side * 0.5f;
    std::vector<MeshVertex> vertices;
    std::vector<int> indices;
    for (int j = 0; j < cells; j++) {
        for (int i = 0; i < cells; i++) {
            const int base = int(vertices.size());
            for (const auto &[a, b] : {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
                const float s = float(a) / float(cells), t = float(b) / float(cells);
                MeshVertex v{};
                v.position = vec3(-h + side * s, -h + side * t, 0.0f);
                v.normal = vec3(0.0f, 0.0f, 1.0f);
                v.tangent = vec4(1.0f, 0.0f, 0.0f, 1.0f);
                v.texcoord = vec4(s, t, s, t);
                vertices.push_back(v);
            }
            for (int k : {0, 1, 2, 0, 2, 3})
                indices.push_back(base + k);
        }
    }
    Mesh *mesh = new Mesh();
    mesh->addSurface("plane", vertices.data(), int(vertices.size()), indices.data(),
                     int(indices.size()));
    return mesh;
}

// The image's texels, every channel's bits in row order.
std::vector<uint16_t> lightMapTexelBits(const Image &image) {
    std::vector<uint16_t> bits;
    for (int y = 0; y < image.getHeight(); y++) {
        for (int x = 0; x < image.getWidth(); x++) {
            for (int ch = 0; ch < 4; ch++)
                bits.push_back(uint16_t(image.get2D(x, y).i[ch]));
        }
    }
    return bits;
}

// The nodes' world of the editor tests with one property, "solid", which segments hit.
class LightMapNodeWorld : public EditorNodeWorld {
public:
    LightMapNodeWorld() {
        solid.setName("solid");
        solid.setIntersection(1);
    }
    Property *findProperty(const char *name) override {
        return name != nullptr && strcmp(name, "solid") == 0 ? &solid : nullptr;
    }

private:
    Property solid;
};

class EditorLightMapTest : public EditorWorldTest {
protected:
    ~EditorLightMapTest() override {
        nodes.clear();
        objects.clear();
    }

    // An object whose surfaces have private "lit" materials that cast and receive everything,
    // one-sided and opaque.
    template <class Object>
    Object *add(std::unique_ptr<Object> object, const mat4 &world) {
        object->setWorldTransform(world);
        for (int s = 0; s < object->getNumSurfaces(); s++) {
            object->setMaterial("lit", s);
            object->setProperty("solid", s);
            Material *material = object->getMaterialInherit(s);
            for (int option :
                 {Material::OPTION_CAST_SHADOW, Material::OPTION_RECEIVE_SHADOW,
                  Material::OPTION_CAST_WORLD_SHADOW, Material::OPTION_RECEIVE_WORLD_SHADOW,
                  Material::OPTION_RECEIVE_TRANSLUCENT})
                material->setOption(option, 1);
            material->setOption(Material::OPTION_TWO_SIDED, 0);
            material->setOption(Material::OPTION_CAST_TRANSLUCENT, 0);
            object->setCastShadow(1, s);
            object->setReceiveShadow(1, s);
            object->setCastWorldShadow(1, s);
            object->setReceiveWorldShadow(1, s);
        }
        Object *raw = object.get();
        objects.push_back(std::move(object));
        return raw;
    }
    ObjectMesh *addMesh(const char *name, Mesh *mesh, const mat4 &world = mat4_identity) {
        return add(std::make_unique<ObjectMesh>(name, mesh), world);
    }
    // The 10 x 10 plane and the unit box whose centre is 2 above the origin.
    ObjectMesh *addScene() {
        addMesh("box", editorBoxes({{vec3(0.0f, 0.0f, 2.0f), vec3(1.0f)}}));
        return addMesh("plane", lightMapPlane(10.0f));
    }
    template <class Light>
    Light *light(std::unique_ptr<Light> light, const mat4 &world) {
        light->setWorldTransform(world);
        light->setShadow(1);
        Light *raw = light.get();
        nodes.push_back(std::move(light));
        return raw;
    }

    // The object's first surface casts translucent shadows coloured by the image file.
    static Material *translucent(Object *object, const char *diffuse) {
        Material *material = object->getMaterialInherit(0);
        material->setOption(Material::OPTION_CAST_TRANSLUCENT, 1);
        Material::TextureRecord texture;
        texture.name = "diffuse";
        texture.image_name = diffuse;
        EXPECT_NE(material->addTexture(texture), -1);
        return material;
    }

    int bake(Object *object, const std::vector<int> &surfaces, int width, int height, Image &image,
             int blur = 0) {
        spatial.update();
        Vector<int> list;
        for (int surface : surfaces)
            list.append(surface);
        return editor->renderLightMapDirect(object, list, blur, width, height, image);
    }

    LightMapNodeWorld properties;
    WorldSpatial spatial;
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<std::unique_ptr<Node>> nodes;
};

// The direct light of a point light over the 10 x 10 plane, each texel's four colours after its
// shadow factor, from numpy: Lambert terms along N and the basis, the omni attenuation of the
// radii (0 for a spot), and the nine rays to the light tested against the box's slabs. A texel
// one of whose rays passes within 1e-4 of the box's surface prints "x".
const char *const LIGHTMAP_NUMPY = R"(
import sys
import numpy as np
v = np.array(sys.stdin.read().split(), dtype=np.float64)
tw, th, side = int(v[0]), int(v[1]), v[2]
P, R, col, T, w = v[3:6], v[6:9], v[9:12], v[12:15], v[15]
bmin, bmax, ambient = v[16:19], v[19:22], v[22]
def unit(a):
    return a / np.linalg.norm(a, axis=-1, keepdims=True)
N = np.array([0.0, 0.0, 1.0])
B = unit(np.cross(N, T) * w)
dirs = [N, unit(0.816496 * T + 0.57735 * N), unit(-0.408248 * T + 0.707106 * B + 0.57735 * N),
        unit(-0.408248 * T - 0.707106 * B + 0.57735 * N)]
ys, xs = np.mgrid[0:th, 0:tw]
pos = np.stack([-side / 2 + side * (xs + 0.5) / tw, -side / 2 + side * (ys + 0.5) / th,
                np.zeros(xs.shape)], axis=-1)
d = P - pos
L = unit(d)
att = np.clip(1.0 - np.sum((d / R) ** 2, axis=-1), 0.0, 1.0) ** 2
start = pos + 0.001 * N
hx, hy = np.array([0.5 * side / tw, 0, 0]), np.array([0, 0.5 * side / th, 0])
blocked = np.zeros(xs.shape)
close = np.zeros(xs.shape, dtype=bool)
for i in (-1, 0, 1):
    for j in (-1, 0, 1):
        p0 = start + i * hy + j * hx
        ray = P - p0
        safe = np.where(np.abs(ray) < 1e-30, 1e-30, ray)
        t1, t2 = (bmin - p0) / safe, (bmax - p0) / safe
        enter = np.max(np.minimum(t1, t2), axis=-1)
        leave = np.min(np.maximum(t1, t2), axis=-1)
        enter, leave = np.maximum(enter, 0.0), np.minimum(leave, 1.0)
        blocked += enter < leave
        close |= np.abs(leave - enter) < 1e-4
factor = np.clip(ambient + 1.0 - blocked / 9.0, 0.0, 1.0)
for y in range(th):
    for x in range(tw):
        if close[y, x]:
            print("x")
            continue
        out = []
        for n in dirs:
            out += list(np.clip(np.dot(L[y, x], n), 0, 1) * att[y, x] * factor[y, x] * col)
        print(*out)
)";

// The four tiles of the image against the numpy rows, one texel a row; the texels left out near
// the box's surface.
std::set<std::pair<int, int>> lightMapCompare(const Image &image, const std::string &rows, int tw,
                                              int th) {
    std::istringstream in(rows);
    std::set<std::pair<int, int>> skipped;
    const int origins[4][2] = {{0, 0}, {tw, 0}, {0, th}, {tw, th}};
    for (int y = 0; y < th; y++) {
        for (int x = 0; x < tw; x++) {
            std::string line;
            std::getline(in, line);
            if (line == "x") {
                skipped.insert({x, y});
                continue;
            }
            std::istringstream values(line);
            for (int tile = 0; tile < 4; tile++) {
                int px = x + origins[tile][0], py = y + origins[tile][1];
                EXPECT_EQ(image.get2D(px, py).i[3], 0x3C00) << px << " " << py;
                for (int c = 0; c < 3; c++) {
                    float expected = 0.0f;
                    values >> expected;
                    float got = lightMapChannel(image, px, py, c);
                    EXPECT_NEAR(got, expected, lightMapStep(expected) + 1e-6f)
                        << "tile " << tile << " texel " << x << " " << y << " channel " << c;
                    if (std::fabs(got - expected) > lightMapStep(expected) + 1e-6f)
                        return skipped;
                }
            }
        }
    }
    return skipped;
}

} // namespace

// 1000 random triangles over a 64 x 64 tile, some reaching outside it, some thin, some far
// across it: the texels each covers and the weights c and e of its middle and highest corners,
// against numpy. Texels whose centre lies within 1e-3 of a span's bound, or rows within 1e-3 of
// a corner's height, are left to either side.
TEST(EditorLightMapRaster, CoverageMatchesNumpy) {
    Random random(217);
    std::ostringstream data;
    std::ostringstream texels;
    data.precision(9);
    texels.precision(9);
    int covered = 0;
    for (int t = 0; t < 1000; t++) {
        EditorLightMapVertex v[3] = {};
        float reach = t % 10 == 0 ? 60.0f : 10.0f;
        float cx = random.getFloat(-8.0f, 72.0f), cy = random.getFloat(-8.0f, 72.0f);
        for (EditorLightMapVertex &corner : v) {
            corner.x = cx + random.getFloat(-reach, reach);
            corner.y = cy + random.getFloat(-reach, reach);
        }
        if (t % 7 == 0) {
            v[2].x = v[0].x + (v[1].x - v[0].x) * 0.5f + 0.3f;
            v[2].y = v[0].y + (v[1].y - v[0].y) * 0.5f;
        }
        data << v[0].x << " " << v[0].y << " " << v[1].x << " " << v[1].y << " " << v[2].x << " "
             << v[2].y << "\n";
        EditorLightMap::rasterize(
            v[0], v[1], v[2], 64, 64,
            [&](const EditorLightMapTexel &texel, const EditorLightMapVertex *const *corners) {
                texels << t << " " << texel.x << " " << texel.y << " " << (corners[1] - v) << " "
                       << (corners[2] - v) << " " << texel.c << " " << texel.e << "\n";
                covered++;
            });
    }
    ASSERT_GT(covered, 30000);
    const char *script = R"(
import sys
import numpy as np
tris = np.loadtxt(sys.argv[1]).reshape(-1, 3, 2)
rows = np.loadtxt(sys.argv[2])
got = {(int(r[0]), int(r[1]), int(r[2])): i for i, r in enumerate(rows)}
bad, near = 0, 0
matched = []
for t, tri in enumerate(tris):
    lo, mid, hi = tri[np.argsort(tri[:, 1], kind="stable")]
    area = (mid[0] - lo[0]) * (hi[1] - lo[1]) - (mid[1] - lo[1]) * (hi[0] - lo[0])
    if abs(area) <= 1e-6:
        continue
    for y in range(max(0, int(np.ceil(lo[1]))), min(64, int(np.ceil(hi[1])))):
        if min(abs(y - lo[1]), abs(y - mid[1]), abs(y - hi[1])) < 1e-3:
            near += 1
            for x in range(64):
                got.pop((t, x, y), None)
            continue
        a, b = (lo, mid) if y < mid[1] else (mid, hi)
        xs = sorted([a[0] + (y - a[1]) / (b[1] - a[1]) * (b[0] - a[0]),
                     lo[0] + (y - lo[1]) / (hi[1] - lo[1]) * (hi[0] - lo[0])])
        for x in range(max(0, int(np.floor(xs[0]))), min(64, int(np.ceil(xs[1])) + 1)):
            key = (t, x, y)
            if min(abs(x - xs[0]), abs(x - xs[1])) < 1e-3:
                got.pop(key, None)
                near += 1
            elif np.ceil(xs[0]) <= x < np.ceil(xs[1]):
                if key in got:
                    matched.append(got.pop(key))
                else:
                    bad += 1
                    print("missing", key, file=sys.stderr)
for key in got:
    bad += 1
    print("extra", key, file=sys.stderr)
m = rows[matched]
tri = tris[m[:, 0].astype(int)]
k = np.arange(len(m))
mi, hi = m[:, 3].astype(int), m[:, 4].astype(int)
l, p, h = tri[k, 3 - mi - hi], tri[k, mi], tri[k, hi]
u, w = p - l, h - l
d = m[:, 1:3] - l
det = u[:, 0] * w[:, 1] - u[:, 1] * w[:, 0]
c = (d[:, 0] * w[:, 1] - d[:, 1] * w[:, 0]) / det
e = (u[:, 0] * d[:, 1] - u[:, 1] * d[:, 0]) / det
wrong = (np.abs(c - m[:, 5]) > 1e-5) | (np.abs(e - m[:, 6]) > 1e-5)
for i in np.nonzero(wrong)[0][:10]:
    print("weights", m[i, :3], c[i], e[i], m[i, 5:], file=sys.stderr)
print(bad + int(wrong.sum()), near, len(m))
)";
    std::string corners = testing::TempDir() + "velorin-lightmap-corners.txt";
    std::string covers = testing::TempDir() + "velorin-lightmap-texels.txt";
    std::ofstream(corners) << data.str();
    std::ofstream(covers) << texels.str();
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", script, corners, covers});
    std::filesystem::remove(corners);
    std::filesystem::remove(covers);
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream counts(result.output);
    int bad = -1, near = -1, checked = -1;
    counts >> bad >> near >> checked;
    EXPECT_EQ(bad, 0) << result.output;
    EXPECT_LT(near, checked / 100);
    EXPECT_GT(checked, 30000);
}

// Corners on texel centres' edges: the two triangles of a square, a grid of 8 x 8 squares and a
// fan share their edges, and every texel of the tile is covered exactly once; a degenerate
// triangle covers nothing.
TEST(EditorLightMapRaster, SharedEdgesCoverATexelOnce) {
    auto corner = [](float x, float y) {
        EditorLightMapVertex v = {};
        v.x = x - 0.5f;
        v.y = y - 0.5f;
        return v;
    };
    std::map<std::pair<int, int>, int> counts;
    auto count = [&](const EditorLightMapTexel &texel, const EditorLightMapVertex *const *) {
        counts[{texel.x, texel.y}]++;
    };
    for (int j = 0; j < 8; j++) {
        for (int i = 0; i < 8; i++) {
            float x0 = i * 4.0f, y0 = j * 2.0f, x1 = x0 + 4.0f, y1 = y0 + 2.0f;
            EditorLightMap::rasterize(corner(x0, y0), corner(x1, y0), corner(x1, y1), 32, 16,
                                      count);
            EditorLightMap::rasterize(corner(x0, y0), corner(x1, y1), corner(x0, y1), 32, 16,
                                      count);
        }
    }
    EXPECT_EQ(counts.size(), 32u * 16u);
    for (const auto &[texel, n] : counts)
        EXPECT_EQ(n, 1) << texel.first << " " << texel.second;

    counts.clear();
    EditorLightMap::rasterize(corner(0, 0), corner(10, 10), corner(20, 20.0000001f), 32, 32, count);
    EditorLightMap::rasterize(corner(3, 3), corner(3, 3), corner(9, 1), 32, 32, count);
    EXPECT_TRUE(counts.empty());
}

// A 256 x 128 bake of a plane lit by nothing: tiles of 128 x 64, every texel of each covered
// with 0 and alpha 1, the image RGBA16F; a 255 x 129 image has tiles of 127 x 64 and its last
// column and row stay empty.
TEST_F(EditorLightMapTest, TilesOfAnUnlitPlane) {
    ObjectMesh *plane = addMesh("plane", lightMapPlane(10.0f));
    struct Case {
        int width, height;
    };
    for (const Case &c : {Case{256, 128}, Case{255, 129}}) {
        Image image;
        ASSERT_EQ(bake(plane, {0}, c.width, c.height, image), 1);
        ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA16F);
        ASSERT_EQ(image.getWidth(), c.width);
        ASSERT_EQ(image.getHeight(), c.height);
        int tw = c.width / 2, th = c.height / 2;
        for (int y = 0; y < c.height; y++) {
            for (int x = 0; x < c.width; x++) {
                Image::Pixel p = image.get2D(x, y);
                int covered = x < 2 * tw && y < 2 * th;
                EXPECT_EQ(p.i[3], covered ? 0x3C00 : 0) << x << " " << y;
                EXPECT_EQ(p.i[0] | p.i[1] | p.i[2], 0) << x << " " << y;
            }
        }
    }
}

// What bakes nothing: a skinned object (result 1, image zero), a dynamic surface of lines, a
// surface without a material; a dynamic plane in triangles bakes what the static plane bakes,
// and a dynamic triangle naming a vertex past the count is left out.
TEST_F(EditorLightMapTest, ObjectsAndSurfacesThatBake) {
    ObjectMesh *plane = addMesh("plane", lightMapPlane(10.0f));
    light(std::make_unique<LightOmni>(vec4(1.0f), vec3(20.0f)), translate(1.0f, 2.0f, 4.0f));
    Image reference;
    ASSERT_EQ(bake(plane, {0}, 16, 16, reference), 1);

    auto dynamic = std::make_unique<ObjectMeshDynamic>();
    const MeshSurface &s = plane->getMesh()->getSurface(0);
    for (int i = 0; i < s.num_vertex; i++) {
        dynamic->addVertex(s.vertex[i].position);
        dynamic->addNormal(s.vertex[i].normal);
        dynamic->addTangent(s.vertex[i].tangent);
        dynamic->addTexCoord(s.vertex[i].texcoord);
    }
    for (int surface = 0; surface < 3; surface++) {
        for (int i = 0; i < s.num_indices; i++)
            dynamic->addIndex(s.indices[i]);
        if (surface == 2) {
            for (int index : {0, 1, s.num_vertex})
                dynamic->addIndex(index);
        }
        dynamic->addSurface("s");
    }
    dynamic->setSurfaceMode(ObjectMeshDynamic::MODE_LINES, 1);
    ObjectMeshDynamic *d = add(std::move(dynamic), mat4_identity);

    ObjectMeshSkinned *k = add(std::make_unique<ObjectMeshSkinned>(), mat4_identity);
    objects.push_back(std::make_unique<ObjectMesh>("bare", lightMapPlane(10.0f)));
    Object *bare = objects.back().get();
    ASSERT_EQ(bare->getMaterial(0), nullptr);

    struct Case {
        const char *what;
        Object *object;
        int surface;
        int lit;
    };
    const Case cases[] = {
        {"dynamic triangles", d, 0, 1},
        {"dynamic lines", d, 1, 0},
        {"past the count", d, 2, 1},
        {"no material", bare, 0, 0},
    };
    for (const Case &c : cases) {
        Image image;
        LogRecorder log;
        ASSERT_EQ(bake(c.object, {c.surface}, 16, 16, image), 1) << c.what;
        int same = 1, zero = 1;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                for (int ch = 0; ch < 4; ch++) {
                    same &= image.get2D(x, y).i[ch] == reference.get2D(x, y).i[ch];
                    zero &= image.get2D(x, y).i[ch] == 0;
                }
            }
        }
        EXPECT_EQ(c.lit ? same : zero, 1) << c.what;
    }
    Image image;
    EXPECT_EQ(bake(k, {}, 8, 8, image), 1);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA16F);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(image.get2D(x, y).i[3], 0);
    }
}

// Bad arguments are refused with the function's message, the image kept as it was.
TEST_F(EditorLightMapTest, BadArgumentsLeaveTheImage) {
    ObjectMesh *plane = addMesh("plane", lightMapPlane(10.0f));
    struct Case {
        Object *object;
        std::vector<int> surfaces;
        int width, height;
        const char *message;
    };
    const Case cases[] = {
        {nullptr, {0}, 16, 16, "Editor::renderLightMapDirect(): object is NULL\n"},
        {plane, {0, 1}, 16, 16, "Editor::renderLightMapDirect(): bad surface number 1\n"},
        {plane, {-1}, 16, 16, "Editor::renderLightMapDirect(): bad surface number -1\n"},
        {plane, {0}, 1, 16, "Editor::renderLightMapDirect(): bad image size 1x16\n"},
        {plane, {0}, 16, 16385, "Editor::renderLightMapDirect(): bad image size 16x16385\n"},
        {plane, {0}, -4, 0, "Editor::renderLightMapDirect(): bad image size -4x0\n"},
    };
    for (const Case &c : cases) {
        Image image;
        ASSERT_EQ(image.create2D(3, 5, Image::IMAGE_FORMAT_RGB8, 1, 1, 1), 1);
        image.set2D(1, 2, Image::Pixel(7, 8, 9, 0));
        LogRecorder log;
        EXPECT_EQ(bake(c.object, c.surfaces, c.width, c.height, image), 0) << c.message;
        EXPECT_EQ(log.errors, c.message);
        EXPECT_EQ(image.getWidth(), 3);
        EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
        EXPECT_EQ(image.get2D(1, 2).i[2], 9);
    }
}

// An omni light beside the box over the plane: the four tiles are numpy's terms with its
// shadow, for a plain omni light and one with stretched radii and a shadow ambient; the rays
// each texel finds blocked are those Embree finds occluded (the shadow's share of the light
// without it tells their number); the same plane made at half size and scaled by 2 bakes the
// same.
TEST_F(EditorLightMapTest, OmniLightMatchesNumpy) {
    ObjectMesh *plane = addScene();
    Mesh *box_mesh = static_cast<ObjectMesh *>(objects[0].get())->getMesh();
    EmbreeScene embree(box_mesh->getSurfacePoints(0), box_mesh->getNumSurfacePoints(0),
                       box_mesh->getSurfaceTriangles(0), box_mesh->getNumSurfaceTriangles(0));
    ObjectMesh *half = addMesh("half", lightMapPlane(5.0f), scale(2.0f, 2.0f, 2.0f));
    half->setEnabled(0, 0);
    struct Case {
        vec3 position;
        vec3 radius;
        vec3 color;
        float ambient;
    };
    const Case cases[] = {
        {vec3(1.0f, 0.5f, 6.0f), vec3(12.0f), vec3(1.0f, 0.8f, 0.6f), 0.0f},
        {vec3(-2.0f, 1.5f, 4.0f), vec3(9.0f, 6.0f, 12.0f), vec3(0.5f, 1.0f, 2.0f), 0.3f},
    };
    const MeshVertex &v = plane->getMesh()->getSurface(0).vertex[0];
    for (const Case &c : cases) {
        LightOmni *omni = light(std::make_unique<LightOmni>(vec4(c.color, 1.0f), c.radius),
                                translate(c.position));
        omni->setShadowAmbient(c.ambient);
        const int tw = 32, th = 32;
        std::ostringstream data;
        data.precision(9);
        data << tw << " " << th << " 10 " << c.position.x << " " << c.position.y << " "
             << c.position.z << " " << c.radius.x << " " << c.radius.y << " " << c.radius.z << " "
             << c.color.x << " " << c.color.y << " " << c.color.z << " " << v.tangent.x << " "
             << v.tangent.y << " " << v.tangent.z << " " << v.tangent.w
             << " -0.5 -0.5 1.5 0.5 0.5 2.5 " << c.ambient;
        ProcessResult numpy =
            runProgram({"/usr/bin/python3", "-c", LIGHTMAP_NUMPY}, {.input = data.str()});
        ASSERT_EQ(numpy.status, 0) << numpy.output;
        Image image;
        ASSERT_EQ(bake(plane, {0}, 2 * tw, 2 * th, image), 1);
        std::set<std::pair<int, int>> skipped = lightMapCompare(image, numpy.output, tw, th);
        EXPECT_LT(skipped.size(), size_t(tw * th / 20));
        if (c.ambient == 0.0f) {
            omni->setShadow(0);
            Image free;
            ASSERT_EQ(bake(plane, {0}, 2 * tw, 2 * th, free), 1);
            omni->setShadow(1);
            int shadowed = 0;
            for (int y = 0; y < th; y++) {
                for (int x = 0; x < tw; x++) {
                    float open = lightMapChannel(free, x, y, 0);
                    if (skipped.count({x, y}) || open < 0.01f)
                        continue;
                    int blocked =
                        int(std::lround((1.0f - lightMapChannel(image, x, y, 0) / open) * 9.0f));
                    vec3 start(-5.0f + 10.0f * (x + 0.5f) / tw, -5.0f + 10.0f * (y + 0.5f) / th,
                               0.001f);
                    vec3 hx(5.0f / tw, 0.0f, 0.0f), hy(0.0f, 5.0f / th, 0.0f);
                    int occluded = 0;
                    for (int i = -1; i <= 1; i++) {
                        for (int j = -1; j <= 1; j++)
                            occluded +=
                                embree.occluded(start + hy * float(i) + hx * float(j), c.position);
                    }
                    ASSERT_EQ(blocked, occluded) << x << " " << y;
                    shadowed += occluded > 0;
                }
            }
            EXPECT_GT(shadowed, 20);
        }

        half->setEnabled(1, 0);
        plane->setEnabled(0, 0);
        Image scaled;
        ASSERT_EQ(bake(half, {0}, 2 * tw, 2 * th, scaled), 1);
        half->setEnabled(0, 0);
        plane->setEnabled(1, 0);
        for (int y = 0; y < 2 * th; y++) {
            for (int x = 0; x < 2 * tw; x++) {
                if (skipped.count({x % tw, y % th}))
                    continue;
                for (int ch = 0; ch < 3; ch++) {
                    float a = lightMapChannel(image, x, y, ch);
                    ASSERT_NEAR(lightMapChannel(scaled, x, y, ch), a, 2.0f * lightMapStep(a))
                        << x << " " << y;
                }
            }
        }
        nodes.clear();
    }
}

// Spot lights reach as far as their radius and cast no shadow (the box is ignored); a light
// whose mask misses the material's contributes nothing; a world light with 4 of 9 rays blocked
// leaves saturate(ambient + 5/9); a proj light lights only inside its frustum.
TEST_F(EditorLightMapTest, LightKinds) {
    ObjectMesh *plane = addMesh("plane", lightMapPlane(10.0f));
    // Texel (4, 4) of an 8 x 8 tile lies at (0.625, 0.625); the tile's texels are 1.25 apart.
    const vec3 texel(0.625f, 0.625f, 0.0f);
    auto n_tile = [&](int x, int y) {
        Image image;
        EXPECT_EQ(bake(plane, {0}, 16, 16, image), 1);
        return vec3(lightMapChannel(image, x, y, 0), lightMapChannel(image, x, y, 1),
                    lightMapChannel(image, x, y, 2));
    };
    struct SpotCase {
        float radius;
        int mask;
        float expected;
    };
    for (const SpotCase &c :
         {SpotCase{4.0f, 1, 0.5625f}, SpotCase{1.5f, 1, 0.0f}, SpotCase{4.0f, 2, 0.0f}}) {
        LightSpot *spot = light(std::make_unique<LightSpot>(vec4(1.0f), c.radius),
                                translate(texel + vec3(0.0f, 0.0f, 2.0f)));
        spot->setLightMask(c.mask | 4);
        addMesh("box", editorBoxes({{texel + vec3(0.0f, 0.0f, 1.0f), vec3(0.2f)}}));
        EXPECT_EQ(n_tile(4, 4), vec3(c.expected)) << c.radius << " " << c.mask;
        nodes.clear();
        objects.pop_back();
    }

    // The world light shines down its z axis; the box's corner lies a quarter of a texel before
    // the texel's centre in x and y, so the rays of offsets 0 and +1 in both are blocked. The
    // texel (7, 7) lies under the box, (0, 0) beside it.
    LightWorld *sun = light(std::make_unique<LightWorld>(vec4(1.0f)), mat4_identity);
    sun->setShadowAmbient(0.25f);
    sun->setShadowRange(20.0f);
    addMesh("box", editorBoxes({{texel + vec3(5.0f - 0.3125f, 5.0f - 0.3125f, 3.0f),
                                 vec3(10.0f, 10.0f, 1.0f)}}));
    vec3 lit = n_tile(4, 4);
    EXPECT_NEAR(lit.x, 0.25f + 5.0f / 9.0f, lightMapStep(0.8f)) << lit.x;
    EXPECT_EQ(n_tile(0, 0), vec3(1.0f));
    EXPECT_EQ(n_tile(7, 7), vec3(0.25f));
    sun->setShadow(0);
    EXPECT_EQ(n_tile(7, 7), vec3(1.0f));
    nodes.clear();
    objects.pop_back();

    // A proj light looking straight down from 3 above the texel with a 30 degree cone.
    LightProj *proj = light(std::make_unique<LightProj>(vec4(1.0f), 6.0f, 30.0f),
                            translate(texel + vec3(0.0f, 0.0f, 3.0f)));
    (void)proj;
    vec3 centre = n_tile(4, 4);
    EXPECT_NEAR(centre.x, 0.5625f, lightMapStep(0.5625f)) << centre.x;
    EXPECT_EQ(n_tile(7, 4), vec3(0.0f));
    EXPECT_EQ(n_tile(4, 0), vec3(0.0f));
}

// A world light through a translucent box whose "diffuse" texture is pure red, without a
// "color_scale": red passes unchanged, green and blue are gone; with a "color_scale" of
// (0.5, 1, 1) half the red passes. The same box opaque leaves the shadow ambient.
TEST_F(EditorLightMapTest, TranslucentCasterColoursTheLight) {
    ProcessResult red = runProgram({"convert", "-size", "4x4", "xc:red", "red.png"});
    ASSERT_EQ(red.status, 0) << red.output;
    ObjectMesh *plane = addMesh("plane", lightMapPlane(10.0f));
    ObjectMesh *box = addMesh("box", editorBoxes({{vec3(0.0f, 0.0f, 2.0f), vec3(3.0f)}}));
    LightWorld *sun = light(std::make_unique<LightWorld>(vec4(1.0f)), mat4_identity);
    sun->setShadowRange(20.0f);
    sun->setTranslucent(1);
    Material *material = translucent(box, "red.png");
    auto centre = [&] {
        Image image;
        EXPECT_EQ(bake(plane, {0}, 16, 16, image), 1);
        return vec3(lightMapChannel(image, 4, 4, 0), lightMapChannel(image, 4, 4, 1),
                    lightMapChannel(image, 4, 4, 2));
    };
    EXPECT_EQ(centre(), vec3(1.0f, 0.0f, 0.0f));
    Material::Parameter scale;
    scale.name = "color_scale";
    scale.type = Material::PARAMETER_COLOR;
    scale.value = vec4(0.5f, 1.0f, 1.0f, 1.0f);
    ASSERT_NE(material->addParameter(scale), -1);
    EXPECT_EQ(centre(), vec3(0.5f, 0.0f, 0.0f));
    material->setOption(Material::OPTION_CAST_TRANSLUCENT, 0);
    sun->setShadowAmbient(0.125f);
    EXPECT_EQ(centre(), vec3(0.125f));
}

// Overlapping charts: a plane whose second triangle is repeated raised above the first, in one
// surface and again in a second surface. Texels under the repeat take the last triangle's
// light (the raised one alone bakes them so); 1, 2 and 8 workers give the same bytes.
TEST_F(EditorLightMapTest, OverlapsTakeTheLastTriangleForAnyNumberOfWorkers) {
    Mesh *mesh = lightMapPlane(10.0f);
    const MeshSurface &s = mesh->getSurface(0);
    MeshVertex raised[3];
    for (int k = 0; k < 3; k++) {
        raised[k] = s.vertex[s.indices[3 + k]];
        raised[k].position.z = 1.5f;
    }
    int indices[3] = {0, 1, 2};
    mesh->addSurface("raised", raised, 3, indices, 3);
    Mesh *both = new Mesh();
    both->addMeshSurface("both", mesh, 0);
    both->addMeshSurface(0, mesh, 1);
    both->addMeshSurface("raised", mesh, 1);
    ObjectMesh *object = addMesh("mesh", mesh);
    ObjectMesh *merged = addMesh("both", both);
    merged->setEnabled(0, 0);
    merged->setEnabled(0, 1);
    addMesh("box", editorBoxes({{vec3(-2.0f, 1.0f, 3.0f), vec3(1.0f)}}));
    light(std::make_unique<LightOmni>(vec4(1.0f), vec3(15.0f)), translate(1.0f, 0.5f, 6.0f));

    Image alone;
    ASSERT_EQ(bake(object, {1}, 64, 64, alone), 1);
    std::vector<std::vector<uint16_t>> images;
    for (int cores : {1, 2, 8}) {
        ASSERT_EQ(CPUExt::init(cores), 1);
        for (const auto &[baked, surfaces] : {std::pair<Object *, std::vector<int>>{object, {0, 1}},
                                              {merged, {0}},
                                              {object, {1, 0}}}) {
            Image image;
            ASSERT_EQ(bake(baked, surfaces, 64, 64, image), 1);
            std::vector<uint16_t> bytes;
            for (int y = 0; y < 64; y++) {
                for (int x = 0; x < 64; x++) {
                    for (int ch = 0; ch < 4; ch++)
                        bytes.push_back(uint16_t(image.get2D(x, y).i[ch]));
                }
            }
            images.push_back(bytes);
        }
        CPUExt::shutdown();
    }
    // The plane then its raised repeat, in two surfaces or in one, bake the same; the raised
    // one before the plane gives the plane's light.
    for (size_t i = 0; i < images.size(); i++)
        EXPECT_EQ(images[i], images[i % 3 == 2 ? 2 : 0]) << i;
    EXPECT_NE(images[0], images[2]);
    int raised_texels = 0;
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            if (alone.get2D(x, y).i[3] == 0)
                continue;
            raised_texels++;
            for (int ch = 0; ch < 4; ch++)
                ASSERT_EQ(images[0][size_t((y * 64 + x) * 4 + ch)], alone.get2D(x, y).i[ch]);
        }
    }
    EXPECT_GT(raised_texels, 1000);
}

// A plane of 16 x 16 quads under two boxes: every part of the bake takes runs of its triangles
// from all over the plane, and 1, 2 and 8 workers give the same bytes, shadows included.
TEST_F(EditorLightMapTest, ManyTrianglesBakeTheSameOnAnyNumberOfWorkers) {
    ObjectMesh *plane = addMesh("plane", lightMapPlane(10.0f, 16));
    addMesh("box", editorBoxes({{vec3(-2.0f, 1.0f, 3.0f), vec3(1.0f)},
                                {vec3(2.0f, -1.5f, 2.0f), vec3(1.5f, 0.5f, 1.0f)}}));
    light(std::make_unique<LightOmni>(vec4(1.0f), vec3(15.0f)), translate(1.0f, 0.5f, 6.0f));
    std::vector<std::vector<uint16_t>> images;
    for (int cores : {1, 2, 8}) {
        ASSERT_EQ(CPUExt::init(cores), 1);
        Image image;
        ASSERT_EQ(bake(plane, {0}, 64, 64, image), 1);
        CPUExt::shutdown();
        images.push_back(lightMapTexelBits(image));
    }
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(images[0], images[2]);
    // Not a flat image: the light's falloff and the boxes' shadows give many values.
    std::set<uint16_t> levels(images[0].begin(), images[0].end());
    EXPECT_GT(levels.size(), 100u);
}

// A turned omni light with a cube image of six colours lights each texel with the colour of the
// face numpy picks along the light's own axes, from the light towards the texel; a proj light
// with an ImageMagick image, red on the left and blue on the right, gives numpy's terms with the
// image sampled at the projected coordinates and nothing outside them.
TEST_F(EditorLightMapTest, LightImagesMatchNumpy) {
    ObjectMesh *plane = addMesh("plane", lightMapPlane(10.0f));
    const int faces[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                             {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
    Image cube;
    ASSERT_EQ(cube.createCube(2, 2, Image::IMAGE_FORMAT_RGB8), 1);
    for (int face = 0; face < 6; face++) {
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 2; x++)
                cube.setCube(x, y, face, faces[face][0], faces[face][1], faces[face][2], 255);
        }
    }
    ASSERT_EQ(cube.save("six.dds"), 1);
    ProcessResult made =
        runProgram({"convert", "-size", "1x1", "xc:red", "xc:blue", "+append", "PNG24:sides.png"});
    ASSERT_EQ(made.status, 0) << made.output;

    const mat4 turn = translate(0.5f, -0.3f, 3.0f) * rotate(vec3(1.0f, 2.0f, 3.0f), 40.0f);
    LightOmni *omni = light(std::make_unique<LightOmni>(vec4(1.0f), vec3(30.0f)), turn);
    omni->setShadow(0);
    omni->setImageTextureName("six.dds");
    const int tw = 16, th = 16;
    Image image;
    ASSERT_EQ(bake(plane, {0}, 2 * tw, 2 * th, image), 1);
    std::ostringstream data;
    data.precision(9);
    for (int k = 0; k < 16; k++)
        data << turn.mat[k] << " ";
    const char *faces_script = R"(
import sys
import numpy as np
m = np.array(sys.stdin.read().split(), dtype=np.float64).reshape(4, 4).T
ys, xs = np.mgrid[0:16, 0:16]
pos = np.stack([-5 + 10 * (xs + 0.5) / 16, -5 + 10 * (ys + 0.5) / 16, np.zeros(xs.shape)], -1)
local = (pos - m[:3, 3]) @ m[:3, :3]
a = np.abs(local)
axis = np.argmax(a, axis=-1)
second = np.sort(a, axis=-1)[..., 1]
face = axis * 2 + (np.take_along_axis(local, axis[..., None], -1)[..., 0] < 0)
face[second > 0.95 * np.max(a, axis=-1)] = -1
for row in face:
    print(*row)
)";
    ProcessResult picked =
        runProgram({"/usr/bin/python3", "-c", faces_script}, {.input = data.str()});
    ASSERT_EQ(picked.status, 0) << picked.output;
    std::istringstream expected(picked.output);
    std::set<int> seen;
    for (int y = 0; y < th; y++) {
        for (int x = 0; x < tw; x++) {
            int face = -1;
            expected >> face;
            if (face == -1 || lightMapChannel(image, x, y, 3) != 1.0f)
                continue;
            seen.insert(face);
            for (int ch = 0; ch < 3; ch++)
                EXPECT_EQ(lightMapChannel(image, x, y, ch) > 0.0f, faces[face][ch] > 0)
                    << x << " " << y << " face " << face;
        }
    }
    EXPECT_GE(seen.size(), 3u);
    nodes.clear();

    LightProj *proj = light(std::make_unique<LightProj>(vec4(1.0f), 9.0f, 60.0f),
                            translate(1.0f, 0.5f, 4.0f) * rotateX(20.0f) * rotateZ(30.0f));
    proj->setShadow(0);
    proj->setImageTextureName("sides.png");
    ASSERT_EQ(bake(plane, {0}, 2 * tw, 2 * th, image), 1);
    std::ostringstream proj_data;
    proj_data.precision(9);
    for (const mat4 *m : {&proj->getProjection(), &proj->getIWorldTransform()}) {
        for (int k = 0; k < 16; k++)
            proj_data << m->mat[k] << " ";
    }
    proj_data << proj->getWorldTransform().getColumn3(3).x << " "
              << proj->getWorldTransform().getColumn3(3).y << " "
              << proj->getWorldTransform().getColumn3(3).z;
    const char *proj_script = R"(
import sys
import numpy as np
v = np.array(sys.stdin.read().split(), dtype=np.float64)
P, I, L = v[:16].reshape(4, 4).T, v[16:32].reshape(4, 4).T, v[32:35]
bias = np.array([[-0.5, 0, 0, 0.5], [0, -0.5, 0, 0.5], [0, 0, 0.5, 0.5], [0, 0, 0, 1.0]])
M = bias @ P @ I
for y in range(16):
    for x in range(16):
        pos = np.array([-5 + 10 * (x + 0.5) / 16, -5 + 10 * (y + 0.5) / 16, 0.0])
        X, Y, Z, W = M @ np.append(pos, 1.0)
        s, t = X / W, Y / W
        d = L - pos
        att = np.clip(1 - np.dot(d, d) / 81.0, 0, 1) ** 2
        if min(abs(s), abs(1 - s), abs(t), abs(1 - t)) < 1e-3 or att < 1e-3:
            print("x")
            continue
        if not (0 <= s <= 1 and 0 <= t <= 1) or Z < 0:
            print(0, 0, 0)
            continue
        color = np.array([np.rint(255 * (1 - s)), 0, np.rint(255 * s)]) / 255
        print(*(color * att * max(d[2] / np.linalg.norm(d), 0)))
)";
    ProcessResult projected =
        runProgram({"/usr/bin/python3", "-c", proj_script}, {.input = proj_data.str()});
    ASSERT_EQ(projected.status, 0) << projected.output;
    std::istringstream rows(projected.output);
    int lit = 0, dark = 0;
    for (int y = 0; y < th; y++) {
        for (int x = 0; x < tw; x++) {
            std::string line;
            std::getline(rows, line);
            if (line == "x")
                continue;
            std::istringstream values(line);
            for (int ch = 0; ch < 3; ch++) {
                float want = 0.0f;
                values >> want;
                float got = lightMapChannel(image, x, y, ch);
                ASSERT_NEAR(got, want, lightMapStep(want) + 1e-6f) << x << " " << y << " " << ch;
                (want > 0.0f ? lit : dark)++;
            }
        }
    }
    EXPECT_GT(lit, 30);
    EXPECT_GT(dark, 30);
}

// One image file as a proj light's image and as a translucent caster's "diffuse" texture, the
// bake's blur 2: the proj light reads it unblurred and the caster blurred, whichever of the two
// a part looks up first (here the caster, under a world light, where the bake of each triangle
// begins). Away from the caster's shadow the bake equals the bake without the caster, for 1, 2
// and 8 workers.
TEST_F(EditorLightMapTest, AnImageIsBlurredOnlyWhereTheBlurApplies) {
    ProcessResult made =
        runProgram({"convert", "-size", "1x1", "xc:red", "xc:blue", "xc:red", "xc:blue", "xc:red",
                    "xc:blue", "+append", "PNG24:stripes.png"});
    ASSERT_EQ(made.status, 0) << made.output;
    ObjectMesh *plane = addMesh("plane", lightMapPlane(10.0f));
    LightWorld *sun = light(std::make_unique<LightWorld>(vec4(0.25f)), mat4_identity);
    sun->setShadowRange(20.0f);
    sun->setTranslucent(1);
    LightProj *proj =
        light(std::make_unique<LightProj>(vec4(1.0f), 10.0f, 50.0f), translate(1.0f, 2.0f, 4.0f));
    proj->setShadow(0);
    proj->setImageTextureName("stripes.png");
    auto bakeBytes = [&](int cores) {
        EXPECT_EQ(CPUExt::init(cores), 1);
        Image image;
        EXPECT_EQ(bake(plane, {0}, 32, 32, image, 2), 1);
        CPUExt::shutdown();
        std::vector<int> bytes;
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 32; x++) {
                for (int ch = 0; ch < 4; ch++)
                    bytes.push_back(image.get2D(x, y).i[ch]);
            }
        }
        return bytes;
    };
    std::vector<int> open = bakeBytes(1);

    ObjectMesh *caster =
        addMesh("caster", editorBoxes({{vec3(0.0f, -4.0f, 2.0f), vec3(12.0f, 2.5f, 0.5f)}}));
    translucent(caster, "stripes.png");
    std::vector<int> first = bakeBytes(1);
    EXPECT_NE(first, open);
    for (int cores : {2, 8})
        EXPECT_EQ(bakeBytes(cores), first) << cores;
    // Rows of the tiles whose texels lie above y = -1, clear of the caster's shadow.
    int compared = 0;
    for (int y = 0; y < 32; y++) {
        if (-5.0f + 10.0f * (float(y % 16) + 0.5f) / 16.0f < -1.0f)
            continue;
        for (int x = 0; x < 32; x++) {
            for (int ch = 0; ch < 4; ch++) {
                size_t at = size_t((y * 32 + x) * 4 + ch);
                ASSERT_EQ(first[at], open[at]) << x << " " << y << " " << ch;
                compared += first[at] != 0;
            }
        }
    }
    EXPECT_GT(compared, 500);
}

// Captures refused before anything is drawn, with the function's message and 0; a capture
// without a renderer hands the probe an empty image, which the probe refuses with its own
// message: the result is 1 and the coefficients stay.
TEST_F(EditorLightMapTest, LightProbCaptureArguments) {
    LightProb probe(vec4(1.0f), vec3(2.0f));
    vec4 coefficients[LightProb::NUM_COEFFICIENTS];
    for (int i = 0; i < LightProb::NUM_COEFFICIENTS; i++)
        coefficients[i] = vec4(float(i), 0.5f, 0.25f, 0.0f);
    probe.setCoefficients(coefficients);
    struct Case {
        LightProb *probe;
        float znear, zfar;
        int size;
        const char *message;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {nullptr, 0.1f, 1000.0f, 64, "Editor::renderLightProb(): probe is NULL\n"},
        {&probe, 0.0f, 1000.0f, 64, "Editor::renderLightProb(): bad near distance 0\n"},
        {&probe, -1.0f, 1000.0f, 64, "Editor::renderLightProb(): bad near distance -1\n"},
        {&probe, nan, 1000.0f, 64, "Editor::renderLightProb(): bad near distance nan\n"},
        {&probe, 0.1f, 0.1f, 64, "Editor::renderLightProb(): bad far distance 0.1\n"},
        {&probe, 2.0f, 1.0f, 64, "Editor::renderLightProb(): bad far distance 1\n"},
        {&probe, 0.1f, 1000.0f, 0, "Editor::renderLightProb(): bad image size 0\n"},
        {&probe, 0.1f, 1000.0f, 16385, "Editor::renderLightProb(): bad image size 16385\n"},
    };
    for (const Case &c : cases) {
        LogRecorder log;
        EXPECT_EQ(editor->renderLightProb(c.probe, c.znear, c.zfar, c.size), 0) << c.message;
        EXPECT_EQ(log.errors, c.message);
    }
    LogRecorder log;
    EXPECT_EQ(editor->renderLightProb(&probe, 0.1f, 1000.0f, 64), 1);
    EXPECT_EQ(log.errors.rfind("LightProb::setImageTexture(): ", 0), 0u) << log.errors;
    for (int i = 0; i < LightProb::NUM_COEFFICIENTS; i++)
        EXPECT_EQ(probe.getCoefficients()[i], coefficients[i]) << i;
}

namespace {

// The indirect pass over the 10 x 10 plane, from numpy: each texel's world point lifted by 1e-3,
// every probe's weighted coefficients there (the ellipsoid falloff of its axes and radii), the
// probes behind the plane dropped, groups of equal radii from the largest laid over one another
// by min(W, 1), and the nine coefficients evaluated along N and the basis. Input: tile size,
// side, then per probe its centre, three axes, radius, attenuation, colour, multiplier and nine
// RGB coefficients.
const char *const INDIRECT_NUMPY = R"(
import sys
import numpy as np
v = list(map(float, sys.stdin.read().split()))
tw, th, side = int(v[0]), int(v[1]), v[2]
rest = np.array(v[3:]).reshape(-1, 3 + 9 + 3 + 1 + 3 + 1 + 27)
def unit(a):
    return a / np.linalg.norm(a)
N, T = np.array([0.0, 0.0, 1.0]), np.array([1.0, 0.0, 0.0])
B = np.cross(N, T)
dirs = [N, unit(0.816496 * T + 0.57735 * N), unit(-0.408248 * T + 0.707106 * B + 0.57735 * N),
        unit(-0.408248 * T - 0.707106 * B + 0.57735 * N)]
probes = []
for p in rest:
    probes.append(dict(c=p[0:3], axes=p[3:12].reshape(3, 3), r=p[12:15], att=p[15],
                       col=p[16:19], mul=p[19], k=p[20:47].reshape(9, 3)))
probes.sort(key=lambda p: -np.sum(p["r"]))
def evaluate(c, d):
    x, y, z = d
    return (c[0] - y * c[1] + z * c[2] + x * c[3] + x * y * c[4] + y * z * c[5] + x * z * c[6]
            + (3 * z * z - 1) * c[7] + (x * x - y * y) * c[8])
for y in range(th):
    for x in range(tw):
        P = np.array([-side / 2 + side * (x + 0.5) / tw, -side / 2 + side * (y + 0.5) / th, 0.001])
        near = [p for p in probes if p["c"][2] - P[2] >= 0]
        R, A, W = np.zeros((9, 3)), np.zeros((9, 3)), 0.0
        for i, p in enumerate(near):
            s = 1 / np.sqrt(p["att"])
            q = sum(unit(a) * (s * np.dot(p["c"] - P, unit(a)) / r) for a, r in zip(p["axes"], p["r"]))
            w = np.clip(s * s - np.dot(q, q), 0, 1) ** 2
            A += p["k"] * p["col"] * p["mul"] * w
            W += w
            if i + 1 < len(near) and np.all(np.abs(near[i + 1]["r"] - p["r"]) <= 1e-6):
                continue
            if W > 1e-6:
                t = min(W, 1.0)
                R = (1 - t) * R + (t / W) * A
            A, W = np.zeros((9, 3)), 0.0
        print(*np.concatenate([evaluate(R, d) for d in dirs]))
)";

class EditorLightMapIndirectTest : public EditorLightMapTest {
protected:
    // A probe of radius r at the world transform, with nine coefficients from the seed.
    LightProb *probe(const vec3 &radius, const mat4 &world, int seed, float attenuation = 0.5f) {
        Random random(seed);
        vec4 coefficients[LightProb::NUM_COEFFICIENTS];
        for (vec4 &c : coefficients)
            c = vec4(random.getFloat(-1.0f, 1.0f), random.getFloat(-1.0f, 1.0f),
                     random.getFloat(-1.0f, 1.0f), 0.0f);
        coefficients[0] = coefficients[0] + vec4(2.0f, 2.0f, 2.0f, 0.0f);
        LightProb *p = light(std::make_unique<LightProb>(
                                 vec4(random.getFloat(0.5f, 1.0f), random.getFloat(0.5f, 1.0f),
                                      random.getFloat(0.5f, 1.0f), 1.0f),
                                 radius),
                             world);
        p->setShadow(0);
        p->setCoefficients(coefficients);
        p->setAttenuation(attenuation);
        p->setMultiplier(random.getFloat(0.5f, 2.0f));
        return p;
    }
    // A probe lighting everything near the plane with one colour, weight 1 over the plane.
    LightProb *flatProbe(const vec3 &color) {
        LightProb *p = light(std::make_unique<LightProb>(vec4(1.0f), vec3(100.0f)),
                             translate(0.0f, 0.0f, 1.0f));
        vec4 coefficients[LightProb::NUM_COEFFICIENTS] = {vec4(color, 0.0f)};
        p->setCoefficients(coefficients);
        p->setAttenuation(1e-4f);
        return p;
    }

    int bakeIndirect(Object *object, int samples, float distance, int size, Image &image) {
        spatial.update();
        Vector<int> list;
        list.append(0);
        return editor->renderLightMapIndirect(object, list, samples, distance, size, size, image);
    }

    // The numpy input of the probes.
    static std::string describe(const std::vector<LightProb *> &probes) {
        std::ostringstream out;
        out.precision(9);
        for (const LightProb *p : probes) {
            const mat4 &w = p->getWorldTransform();
            for (int c : {3, 0, 1, 2}) {
                for (int r = 0; r < 3; r++)
                    out << w.mat[c * 4 + r] << " ";
            }
            const vec4 &color = p->getColor();
            out << p->getRadius().x << " " << p->getRadius().y << " " << p->getRadius().z << " "
                << p->getAttenuation() << " " << color.x << " " << color.y << " " << color.z
                << " " << p->getMultiplier();
            for (int k = 0; k < LightProb::NUM_COEFFICIENTS; k++) {
                const vec4 &c = p->getCoefficients()[k];
                out << " " << c.x << " " << c.y << " " << c.z;
            }
            out << "\n";
        }
        return out.str();
    }

    // The texel's N-tile red value.
    static float red(const Image &image, int x, int y) { return lightMapChannel(image, x, y, 0); }
};

} // namespace

// Two probes of one radius overlapping a smaller one, a turned ellipsoid, one whose bounds hold
// the plane but whose centre lies below it, and texels reached by none: the four tiles equal
// numpy's blend and evaluation, texels without probes black with alpha 1. Without rays (samples
// 0, or a distance of 0) nothing is occluded; a plane scaled by 2 at the same place bakes alike.
TEST_F(EditorLightMapIndirectTest, ProbeBlendMatchesNumpy) {
    ObjectMesh *plane = addMesh("plane", lightMapPlane(10.0f));
    ObjectMesh *half = addMesh("half", lightMapPlane(5.0f), scale(2.0f, 2.0f, 2.0f));
    half->setEnabled(0, 0);
    std::vector<LightProb *> probes = {
        probe(vec3(3.0f), translate(-1.0f, 0.0f, 1.0f), 1),
        probe(vec3(1.0f), translate(0.0f, 0.5f, 0.5f), 2, 0.2f),
        probe(vec3(3.0f), translate(1.0f, 0.5f, 1.5f), 3),
        probe(vec3(2.0f, 1.0f, 1.5f), translate(2.5f, -2.0f, 0.2f) * rotateZ(30.0f), 4, 0.8f),
        probe(vec3(4.0f), translate(-3.0f, -3.0f, -0.5f), 5),
    };
    const int tw = 24;
    ProcessResult numpy =
        runProgram({"/usr/bin/python3", "-c", INDIRECT_NUMPY},
                   {.input = std::to_string(tw) + " " + std::to_string(tw) + " 10\n" +
                             describe(probes)});
    ASSERT_EQ(numpy.status, 0) << numpy.output;
    struct Case {
        ObjectMesh *object;
        int samples;
        float distance;
    };
    int black = 0;
    for (const Case &c : {Case{plane, 0, 5.0f}, Case{plane, 16, 0.0f}, Case{half, 0, 0.0f}}) {
        plane->setEnabled(c.object == plane, 0);
        half->setEnabled(c.object == half, 0);
        Image image;
        ASSERT_EQ(bakeIndirect(c.object, c.samples, c.distance, 2 * tw, image), 1);
        EXPECT_TRUE(lightMapCompare(image, numpy.output, tw, tw).empty());
        black = 0;
        for (int y = 0; y < tw; y++) {
            for (int x = 0; x < tw; x++)
                black += red(image, x, y) == 0.0f && lightMapChannel(image, x, y, 1) == 0.0f;
        }
    }
    EXPECT_GT(black, 20);
}

// A plane under a ceiling at height H with rays of length D: the N tile's occlusion is the
// sampler's closed form 1 - (H / D)^2 within 0.02 over 4096 rays.
TEST_F(EditorLightMapIndirectTest, OcclusionUnderACeilingFollowsTheClosedForm) {
    ObjectMesh *plane = addMesh("plane", lightMapPlane(2.0f));
    addMesh("ceiling", lightMapPlane(60.0f), translate(0.0f, 0.0f, 1.0f));
    flatProbe(vec3(1.0f, 0.5f, 0.25f));
    for (float ratio : {0.25f, 0.5f, 0.9f}) {
        Image image;
        ASSERT_EQ(bakeIndirect(plane, 4096, 1.0f / ratio, 8, image), 1);
        float expected = 1.0f - ratio * ratio;
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 4; x++)
                EXPECT_NEAR(1.0f - red(image, x, y), expected, 0.02f) << ratio << " " << x;
        }
    }
}

// The rays of a texel, drawn again from its seed, against Embree's occlusion over the box above
// the plane: the four tiles equal the probe's light times the unoccluded share of each
// direction's weights. With the box lowered onto the plane every ray is blocked: a tile is black
// where its direction got weight, and the probe's light where none of the rays leaned its way.
TEST_F(EditorLightMapIndirectTest, RaysHitWhatEmbreeHits) {
    ObjectMesh *plane = addMesh("plane", lightMapPlane(4.0f));
    ObjectMesh *box = addMesh("box", editorBoxes({{vec3(0.5f, 0.0f, 1.0f), vec3(1.0f)}}));
    const vec3 color(1.0f, 0.5f, 0.25f);
    flatProbe(color);
    Mesh *box_mesh = box->getMesh();
    struct Case {
        mat4 box;
        int samples;
        float distance;
    };
    const Case cases[] = {
        {mat4_identity, 64, 3.0f},
        {translate(0.0f, 0.0f, -0.995f) * scale(8.0f, 8.0f, 1.0f), 2, 100.0f},
    };
    for (const Case &c : cases) {
        box->setWorldTransform(c.box);
        EmbreeScene embree;
        embree.add(box_mesh->getSurfacePoints(0), box_mesh->getNumSurfacePoints(0),
                   box_mesh->getSurfaceTriangles(0), box_mesh->getNumSurfaceTriangles(0), c.box);
        embree.commit();
        const int tw = 8;
        Image image;
        ASSERT_EQ(bakeIndirect(plane, c.samples, c.distance, 2 * tw, image), 1);
        const vec3 N(0.0f, 0.0f, 1.0f), T(1.0f, 0.0f, 0.0f), B(0.0f, 1.0f, 0.0f);
        const vec3 dirs[4] = {N, normalize(T * 0.816496f + N * 0.57735f),
                              normalize(T * -0.408248f + B * 0.707106f + N * 0.57735f),
                              normalize(T * -0.408248f - B * 0.707106f + N * 0.57735f)};
        int occluded_texels = 0;
        for (int y = 0; y < tw; y++) {
            for (int x = 0; x < tw; x++) {
                vec3 start(-2.0f + 4.0f * (x + 0.5f) / tw, -2.0f + 4.0f * (y + 0.5f) / tw, 0.001f);
                Random random(int(unsigned(x) * 1664525u + unsigned(y) * 1013904223u));
                float weights[4] = {}, blocked[4] = {};
                for (int i = 0; i < c.samples; i++) {
                    float phi = random.getFloat(0.0f, 6.2831855f), h = random.getFloat(0.0f, 1.0f);
                    vec3 d = normalize(N * h + (T * std::cos(phi) + B * std::sin(phi)) *
                                                   std::sqrt(1.0f - h * h));
                    bool hit = embree.occluded(start, start + d * c.distance);
                    for (int k = 0; k < 4; k++) {
                        float w = std::clamp(dot(d, dirs[k]), 0.0f, 1.0f);
                        weights[k] += w;
                        blocked[k] += hit ? w : 0.0f;
                    }
                }
                occluded_texels += blocked[0] > 0.0f;
                const int origins[4][2] = {{0, 0}, {tw, 0}, {0, tw}, {tw, tw}};
                for (int k = 0; k < 4; k++) {
                    float open = weights[k] > 0.0f ? 1.0f - blocked[k] / weights[k] : 1.0f;
                    int px = x + origins[k][0], py = y + origins[k][1];
                    EXPECT_EQ(image.get2D(px, py).i[3], 0x3C00);
                    for (int ch = 0; ch < 3; ch++) {
                        float expected = color[ch] * open;
                        EXPECT_NEAR(lightMapChannel(image, px, py, ch), expected,
                                    lightMapStep(expected) + 1e-6f)
                            << "tile " << k << " texel " << x << " " << y;
                    }
                }
            }
        }
        EXPECT_GT(occluded_texels, 10);
    }
}

// The same bake on 1, 2 and 8 workers gives the same bytes.
TEST_F(EditorLightMapIndirectTest, ImagesAreTheSameForAnyNumberOfWorkers) {
    ObjectMesh *plane = addMesh("plane", lightMapPlane(10.0f));
    addMesh("box", editorBoxes({{vec3(0.0f, 0.0f, 1.0f), vec3(2.0f)}}));
    probe(vec3(6.0f), translate(1.0f, 0.0f, 2.0f), 7);
    probe(vec3(3.0f), translate(-2.0f, 1.0f, 1.0f), 8);
    std::vector<std::vector<uint16_t>> images;
    for (int cores : {1, 2, 8}) {
        ASSERT_EQ(CPUExt::init(cores), 1);
        Image image;
        ASSERT_EQ(bakeIndirect(plane, 16, 4.0f, 32, image), 1);
        CPUExt::shutdown();
        images.push_back(lightMapTexelBits(image));
    }
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(images[0], images[2]);
}
