// Mesh: the base slots, the surface list, merging and transforming surfaces, drawing through the
// slots, tangents, bounds and the vertex packers (halves against F16C round-toward-zero).
#include "render/resources/Mesh.h"

#include "math/Mat4.h"
#include "tests/render/resources/MeshTestUtil.h"

#include <gtest/gtest.h>
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A back end that draws nothing and records every slot call.
class RecordingMesh : public Mesh {
public:
    void bind() override { calls.push_back("bind"); }
    void unbind() override { calls.push_back("unbind"); }
    void enable() override { calls.push_back("enable"); }
    void disable() override { calls.push_back("disable"); }
    int renderSurface(int surface) override {
        calls.push_back("surface " + std::to_string(surface));
        // The triangle count, so the totals returned by render() can be checked: a quad gives 2.
        return getSurface(surface).num_indices / 3;
    }
    int renderInstancedSurface(int num, int surface) override {
        calls.push_back("instanced " + std::to_string(surface));
        return num * getSurface(surface).num_indices / 3;
    }
    // The base runs first, as its result is part of the record.
    int add_surface(MeshSurface &s) override {
        int ret = Mesh::add_surface(s);
        calls.push_back("add_surface " + std::string(s.name) + " " + std::to_string(ret));
        return ret;
    }

    // Adding surfaces is recorded too, so a test that looks at drawing clears the list after its
    // setup.
    std::vector<std::string> calls;
};

void expectVec(const vec3 &actual, const vec3 &expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Mesh, BaseSlotsDrawNothing) {
    Mesh mesh;
    Quad().addTo(mesh, "quad");
    BoundSphere bs(vec3(0.0f), 10.0f);
    // The base class ignores both setters; the getters still give 0 afterwards.
    mesh.setVertexFloat(1);
    mesh.setPatches(1);
    EXPECT_EQ(mesh.isVertexFloat(), 0);
    EXPECT_EQ(mesh.isPatches(), 0);
    EXPECT_EQ(mesh.renderSurface(0), 0);
    // The cast is needed: shifting a 32-bit int by 40 is undefined.
    EXPECT_EQ(mesh.renderSurface(uint64_t(1) << 40, bs, 0), 0);
    EXPECT_EQ(mesh.renderInstancedSurface(4, 0), 0);
    EXPECT_EQ(mesh.renderInstancedSurface(4, uint64_t(1) << 40, bs, 0), 0);
    EXPECT_EQ(mesh.isSurfaceEmpty(uint64_t(1) << 40, bs, 0), 0);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);
    // Visits all surfaces, and the sum of the base results is 0.
    EXPECT_EQ(mesh.render(-1), 0);
    // Neither call touches the surface list, so the quad is still there at the end.
    mesh.create();
    mesh.destroy();
    EXPECT_EQ(mesh.getNumSurfaces(), 1);
}

TEST(Mesh, RenderWrapsTheSurfaceDrawsInTheSlots) {
    RecordingMesh mesh;
    Quad quad;
    quad.addTo(mesh, "a");
    quad.addTo(mesh, "b");
    mesh.calls.clear();

    // -1 draws all surfaces: two quads of two triangles give 4. Both draws share one bind and
    // enable pair, and the slots are closed in reverse order.
    EXPECT_EQ(mesh.render(-1), 4);
    EXPECT_EQ(mesh.calls, (std::vector<std::string>{"bind", "enable", "surface 0", "surface 1",
                                                    "disable", "unbind"}));
    mesh.calls.clear();
    // Three instances of a quad's two triangles give 6.
    EXPECT_EQ(mesh.renderInstanced(3, 1), 6);
    EXPECT_EQ(mesh.calls,
              (std::vector<std::string>{"bind", "enable", "instanced 1", "disable", "unbind"}));
    mesh.calls.clear();
    // With two surfaces, -2 and 2 are the nearest bad indices, as -1 stands for all. They are
    // rejected before bind() is called.
    for (int surface : {-2, 2, 1 << 30}) {
        EXPECT_EQ(mesh.render(surface), 0) << surface;
        EXPECT_EQ(mesh.renderInstanced(3, surface), 0) << surface;
    }
    EXPECT_EQ(mesh.calls, std::vector<std::string>()) << "a surface the mesh does not have";
}

// The slot returns the number of surfaces after adding, and addSurface() hands that on.
TEST(Mesh, AddSurfaceCallsTheSlotWithTheSurfaceCount) {
    RecordingMesh mesh;
    Quad quad;
    EXPECT_EQ(quad.addTo(mesh, "first"), 1);
    EXPECT_EQ(quad.addTo(mesh, "second"), 2);
    // A surface without vertices gets neither tangents nor bounds.
    EXPECT_EQ(mesh.addSurface("empty", nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(mesh.calls, (std::vector<std::string>{"add_surface first 1", "add_surface second 2",
                                                    "add_surface empty 0"}));
    // The result of 0 for the empty surface does not mean it was refused: it is in the list as the
    // third one, with a box that was never set.
    EXPECT_EQ(mesh.getNumSurfaces(), 3);
    EXPECT_FALSE(mesh.getSurface(2).bound_box.isValid());
}

TEST(Mesh, FindSurfaceComparesWholeNamesCaseSensitively) {
    Mesh mesh;
    Quad quad;
    quad.addTo(mesh, "body");
    quad.addTo(mesh, "Body");
    // A second surface named "body" is allowed; the lookup gives the first, 0.
    quad.addTo(mesh, "body");
    std::string longName(200, 'n');
    quad.addTo(mesh, longName.c_str());

    EXPECT_EQ(mesh.findSurface("body"), 0);
    EXPECT_EQ(mesh.findSurface("Body"), 1);
    EXPECT_EQ(mesh.findSurface("bod"), -1);
    EXPECT_EQ(mesh.findSurface(nullptr), -1);
    // Names are cut to 127 characters.
    EXPECT_EQ(std::strlen(mesh.getSurface(3).name), 127u);
    // The lookup has to use the cut name, as that is what the mesh holds.
    EXPECT_EQ(mesh.findSurface(longName.substr(0, 127).c_str()), 3);
}

TEST(Mesh, ClearEmptiesEverything) {
    Mesh mesh;
    Quad().addTo(mesh, "quad");
    // Makes sure there is something to clear, so the check afterwards means something.
    ASSERT_TRUE(mesh.getBoundBox().isValid());
    mesh.clear();
    expectEmpty(mesh);
}

TEST(Mesh, BoundsCoverTheVerticesAndTheSurfaces) {
    Mesh mesh;
    std::vector<MeshVertex> vertices;
    for (int i = 0; i < 7; i++)
        vertices.push_back(meshVertex(vec3(float(i * i % 5), float(-i), 0.5f * i), vec3(0, 0, 1)));
    // Vertex 6 is in no triangle but still counts for the bounds. It alone has y = -6 and z = 3,
    // the limits expected below.
    std::vector<int> indices{0, 1, 2, 3, 4, 5};
    mesh.addSurface("points", vertices.data(), 7, indices.data(), 6);
    Quad().addTo(mesh, "quad");

    const MeshSurface &s = mesh.getSurface(0);
    expectVec(s.bound_box.getMin(), vec3(0, -6, 0));
    expectVec(s.bound_box.getMax(), vec3(4, 0, 3));
    // The sphere is centred in the middle of the box: x from 0 to 4 gives 2, y from -6 to 0 gives
    // -3, z from 0 to 3 gives 1.5.
    vec3 center(2, -3, 1.5f);
    expectVec(s.bound_sphere.getCenter(), center);
    // The radius reaches to the farthest vertex, which can be less than the distance to a corner
    // of the box.
    float radius = 0.0f;
    for (const MeshVertex &v : vertices)
        radius = std::max(radius, length(v.position - center));
    EXPECT_FLOAT_EQ(s.bound_sphere.getRadius(), radius);

    expectVec(mesh.getBoundBox().getMin(), vec3(0, -6, 0));
    // The quad raises only the y limit, from 0 to 1.
    expectVec(mesh.getBoundBox().getMax(), vec3(4, 1, 3));
    for (int i = 0; i < 2; i++) {
        const BoundSphere &inner = mesh.getSurface(i).bound_sphere;
        const BoundSphere &outer = mesh.getBoundSphere();
        // A sphere lies inside another when the distance of the centres plus its own radius is at
        // most the outer radius. The factor leaves room for rounding.
        EXPECT_LE(length(inner.getCenter() - outer.getCenter()) + inner.getRadius(),
                  outer.getRadius() * (1.0f + 1e-6f));
    }
}

TEST(Mesh, TangentsFollowTheTextureDirection) {
    // u along +x gives the tangent +x with a right-handed bitangent; u along -x mirrors it.
    Quad quad;
    Mesh mesh;
    quad.addTo(mesh, "plain");
    // Only u is turned round; positions, normals and v stay as they were in the first surface.
    for (MeshVertex &v : quad.vertices)
        v.texcoord.x = 1.0f - v.texcoord.x;
    quad.addTo(mesh, "mirrored");
    for (int i = 0; i < 4; i++) {
        const vec4 &plain = mesh.getSurface(0).vertex[i].tangent;
        const vec4 &mirrored = mesh.getSurface(1).vertex[i].tangent;
        expectVec(xyz(plain), vec3(1, 0, 0));
        EXPECT_EQ(plain.w, 1.0f);
        expectVec(xyz(mirrored), vec3(-1, 0, 0));
        // The bitangent is w * cross(normal, tangent). With the normal +z and the tangent -x the
        // cross product is -y, so w has to be -1 to keep it along +y, where v grows.
        EXPECT_EQ(mirrored.w, -1.0f);
    }
}

TEST(Mesh, TriangleTangentWithoutTextureCoordinatesIsPerpendicularToTheFace) {
    // The vertex normals are +z while the face normal is -x, so the result shows which of the two
    // is used.
    MeshVertex a = meshVertex(vec3(0, 0, 0), vec3(0, 0, 1));
    MeshVertex b = meshVertex(vec3(0, 0, 1), vec3(0, 0, 1));
    MeshVertex c = meshVertex(vec3(0, 1, 0), vec3(0, 0, 1));
    vec4 t = Mesh::triangle_tangent(a, b, c);
    // The face normal is -x; the stand-in basis turns (normal.x, normal.y) a quarter to the
    // left: (0, -1, 0).
    expectVec(xyz(t), vec3(0, -1, 0));
    EXPECT_EQ(t.w, 1.0f);
}

TEST(Mesh, UnusedVerticesGetAnAxisPerpendicularToTheirNormal) {
    struct Case {
        vec3 normal;
        vec3 tangent;
    };
    // The tangent is an axis with its part along the normal removed, then normalized. For (0.6, 0,
    // 0.8) the x axis leaves (0.64, 0, -0.48), which is 0.8 long and gives (0.8, 0, -0.6). For the
    // normal +y the result is the z axis instead.
    const Case cases[] = {
        {vec3(0, 1, 0), vec3(0, 0, 1)},
        {vec3(0, 0, 1), vec3(1, 0, 0)},
        {vec3(0.6f, 0, 0.8f), vec3(0.8f, 0, -0.6f)},
    };
    for (const Case &c : cases) {
        MeshVertex v = meshVertex(vec3(0.0f), c.normal);
        // No indices are passed, so no triangle contributes a tangent. The last argument asks for
        // normalized results; the next test passes 0.
        Mesh::create_tangents(&v, 1, nullptr, 0, 1);
        expectVec(xyz(v.tangent), c.tangent);
        EXPECT_EQ(v.tangent.w, 1.0f);
    }
}

TEST(Mesh, TangentsWithoutNormalizingKeepLengthAndSetTheSign) {
    MeshVertex v = meshVertex(vec3(0.0f), vec3(0, 0, 2));
    // With n = (0, 0, 2) the factor |n|^2 is 4, and neither the tangent nor the normal is scaled
    // to unit length.
    Mesh::create_tangents(&v, 1, nullptr, 0, 0);
    // cross(cross(n, x), n) = |n|^2 x for n perpendicular to x.
    expectVec(xyz(v.tangent), vec3(4, 0, 0));
    expectVec(v.normal, vec3(0, 0, 2));
    EXPECT_EQ(v.tangent.w, 1.0f);
}

TEST(Mesh, AddMeshSurfaceCopiesOrAppends) {
    Mesh source;
    Quad quad;
    quad.addTo(source, "quad");
    mat4 shift;
    // The source lies 5 further along x, which tells its vertices from those of the target.
    shift.setTranslate(vec3(5, 0, 0));
    source.setSurfaceTransform(shift, 0);

    Mesh mesh;
    quad.addTo(mesh, "base");
    EXPECT_EQ(mesh.addMeshSurface("copy", &source, 0), 2);
    EXPECT_STREQ(mesh.getSurface(1).name, "copy");
    EXPECT_EQ(mesh.getSurface(1).num_vertex, 4);

    // The reference is used again after the append, so the surface has to stay in place while its
    // arrays are replaced.
    MeshSurface &base = mesh.getSurface(0);
    base.num_points = 1;
    // Data derived from the old geometry no longer fits after an append. It has to be dropped,
    // with the count and the pointer both reset.
    base.points = new vec4[1];
    mesh.addMeshSurface(0, &source, 0);
    EXPECT_EQ(base.num_vertex, 8);
    EXPECT_EQ(base.num_indices, 12);
    // The four former vertices shift the new indices: the first, 0, becomes 4 and the last, 3,
    // becomes 7.
    EXPECT_EQ(base.indices[6], 4);
    EXPECT_EQ(base.indices[11], 7);
    EXPECT_EQ(base.num_points, 0);
    EXPECT_EQ(base.points, nullptr);
    expectVec(base.vertex[5].position, vec3(6, 0, 0));
    // Compares the bytes, tangents included, so the appended vertices have to be exact copies.
    EXPECT_EQ(std::memcmp(&base.vertex[4], &source.getSurface(0).vertex[0], sizeof(MeshVertex) * 4),
              0);
    expectVec(base.bound_box.getMax(), vec3(6, 1, 0));
    // The bounds of the whole mesh have to follow the grown surface.
    expectVec(mesh.getBoundBox().getMax(), vec3(6, 1, 0));
}

TEST(Mesh, SetSurfaceTransformMovesVerticesPointsAndPlanes) {
    Mesh mesh;
    Quad().addTo(mesh, "quad");
    MeshSurface &s = mesh.getSurface(0);
    // Derived data as the geometry queries would have built it.
    s.num_points = 3;
    s.points = new vec4[3]{vec4(0, 0, 0, 1), vec4(1, 0, 0, 1), vec4(1, 1, 0, 1)};
    s.num_triangles = 1;
    s.triangles = new MeshTriangle[1]{{{0, 1, 2}, {0, 1, 2}, {1, 1, 1}, vec4(0, 0, 1, 0)}};

    // A quarter turn about x, then a move by (0, 0, 3).
    mat4 m;
    m.setRotateX(90.0f);
    mat4 move;
    move.setTranslate(vec3(0, 0, 3));
    // The product applies the turn first. Corner (1, 1, 0) turns to (1, 0, 1) and moves to (1, 0,
    // 4); in the other order it would end at (1, -3, 1).
    m = move * m;
    EXPECT_EQ(mesh.setSurfaceTransform(m, 0), 1);

    expectVec(s.vertex[2].position, vec3(1, 0, 4), 1e-6f);
    // Normals and tangents take the turn but not the move, and the sign in w is kept.
    expectVec(s.vertex[2].normal, vec3(0, -1, 0), 1e-6f);
    expectVec(xyz(s.vertex[2].tangent), vec3(1, 0, 0), 1e-6f);
    EXPECT_EQ(s.vertex[2].tangent.w, 1.0f);
    expectVec(xyz(s.points[2]), vec3(1, 0, 4), 1e-6f);
    // The plane y = 0 facing -y: dot((0, -1, 0), P) + 0 = 0.
    expectVec(xyz(s.triangles[0].plane), vec3(0, -1, 0), 1e-6f);
    // The move along z runs within the turned plane, so its offset stays 0.
    EXPECT_NEAR(s.triangles[0].plane.w, 0.0f, 1e-6f);
    expectVec(s.bound_box.getMin(), vec3(0, 0, 3), 1e-6f);
    expectVec(s.bound_box.getMax(), vec3(1, 0, 4), 1e-6f);
    expectVec(mesh.getBoundBox().getMax(), vec3(1, 0, 4), 1e-6f);
}

// A vertex with values on every side of the half range: ordinary, tiny, denormal, beyond the
// largest half, negative.
MeshVertex awkwardVertex() {
    MeshVertex v;
    v.position = vec3(1.0f / 3.0f, -123.456f, 70000.0f);
    // The first two are below the smallest normal half, about 6.1e-5, and become denormal halves.
    v.normal = vec3(1e-6f, -2.5e-5f, 0.7071f);
    // 65519.9 is just under the point where rounding to nearest would overflow; truncation gives
    // 65504. -1e-9 is too small for a half and leaves a negative zero.
    v.tangent = vec4(65519.9f, -1e-9f, 0.1f, -1.0f);
    // Halves between 2048 and 4096 are 2 apart, so 2049.7 truncates to 2048 where rounding to
    // nearest would give 2050.
    v.texcoord = vec4(0.999f, 1e5f, -3.3f, 2049.7f);
    return v;
}

TEST(Mesh, PackFloatVerticesUsesTheFloatLayout) {
    Mesh mesh;
    MeshVertex v = awkwardVertex();
    int indices[3] = {0, 0, 0};
    mesh.addSurface("one", &v, 1, indices, 3);
    // The expected values come from the stored vertex, because addSurface() computes a tangent of
    // its own.
    const MeshVertex &stored = mesh.getSurface(0).vertex[0];

    // The four spare bytes keep their 0xcd unless the packer writes beyond one record.
    unsigned char bytes[Mesh::FLOAT_VERTEX_SIZE + 4];
    std::memset(bytes, 0xcd, sizeof(bytes));
    int packed[3];
    mesh.pack_float_vertices(0, bytes, packed, 100);
    const float expected[14] = {
        stored.position.x, stored.position.y, stored.texcoord.x, stored.texcoord.y,
        stored.texcoord.z, stored.texcoord.w, stored.normal.x,   stored.normal.y,
        stored.normal.z,   stored.position.z, stored.tangent.x,  stored.tangent.y,
        stored.tangent.z,  stored.tangent.w};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(expected)), 0);
    EXPECT_EQ(bytes[Mesh::FLOAT_VERTEX_SIZE], 0xcd);
    EXPECT_EQ(packed[0], 100);
    // Either output may be left out.
    mesh.pack_float_vertices(0, nullptr, packed, 7);
    EXPECT_EQ(packed[2], 7);
    mesh.pack_float_vertices(0, bytes, nullptr, 0);
}

// The awkward vertex and vertices of random bit patterns that walk every exponent, NaNs and
// infinities included.
std::vector<MeshVertex> halfTestVertices() {
    std::vector<MeshVertex> vertices{awkwardVertex()};
    // A fixed seed gives the same vertices on each run.
    std::mt19937 random(11);
    for (uint32_t exponent = 0; exponent < 256; exponent++) {
        MeshVertex v;
        // Treats the whole vertex as an array of floats, which requires position to be its first
        // member and all others to be floats.
        float *f = &v.position.x;
        for (int i = 0; i < int(sizeof(MeshVertex) / sizeof(float)); i++) {
            // The step of 7 gives the fields of one vertex different exponents, and over the 256
            // vertices each field meets every exponent once.
            uint32_t e = (exponent + uint32_t(i) * 7) & 0xff;
            // The mask keeps the random sign and fraction and clears the exponent bits, into which
            // e is placed. Exponent 0 gives denormals or zero, 255 infinities or NaNs.
            f[i] = std::bit_cast<float>((uint32_t(random()) & 0x807fffffu) | e << 23);
        }
        vertices.push_back(v);
    }
    return vertices;
}

TEST(Mesh, PackHalfVerticesTruncatesAsF16cDoes) {
    ASSERT_TRUE(__builtin_cpu_supports("f16c")) << "the reference conversion needs F16C";
    std::vector<MeshVertex> vertices = halfTestVertices();
    int n = int(vertices.size());
    std::vector<int> indices(3, 0);
    Mesh mesh;
    mesh.addSurface("bits", vertices.data(), n, indices.data(), 3);
    // The packer's input is the vertex as the mesh holds it, whatever add_surface computed.
    std::copy(vertices.begin(), vertices.end(), mesh.getSurface(0).vertex);

    std::vector<unsigned char> bytes(size_t(n) * Mesh::HALF_VERTEX_SIZE + 4, 0xcd);
    mesh.pack_half_vertices(0, bytes.data(), nullptr, 0);
    for (int k = 0; k < n; k++) {
        const MeshVertex &v = vertices[k];
        const unsigned char *record = bytes.data() + k * Mesh::HALF_VERTEX_SIZE;
        // Position x and y stay floats, so their 8 bytes have to match exactly, NaNs included.
        EXPECT_EQ(std::memcmp(record, &v.position.x, 8), 0) << "vertex " << k;
        const float halves[12] = {v.texcoord.x, v.texcoord.y, v.texcoord.z, v.texcoord.w,
                                  v.normal.x,   v.normal.y,   v.normal.z,   v.position.z,
                                  v.tangent.x,  v.tangent.y,  v.tangent.z,  v.tangent.w};
        // The 12 halves start at byte 8 and end at 8 + 12 * 2 = 32. They are compared as integers,
        // since a NaN never equals itself as a float.
        for (int i = 0; i < 12; i++) {
            uint16_t half;
            std::memcpy(&half, record + 8 + i * 2, sizeof(half));
            ASSERT_EQ(half, f16cTruncate(halves[i]))
                << "vertex " << k << " half " << i << " of " << halves[i];
        }
    }
    EXPECT_EQ(bytes[size_t(n) * Mesh::HALF_VERTEX_SIZE], 0xcd);
}

}  // namespace
