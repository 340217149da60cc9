// The ".mesh" file: the extension test, round trips, info, the layout as Python's struct reads
// it, and damaged files (every truncation, byte flips, absurd counts, the fuzzer's findings),
// each refused with a logged error and an empty mesh.
#include "render/resources/Mesh.h"

#include "tests/render/resources/MeshTestUtil.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The expected text is the whole message, newline included, because the count tests compare it
// with everything logged. A second message after the first would fail them just as a wrong one
// would.
std::string loadError(const std::string &path, const std::string &what) {
    return "Mesh::load_mesh(): " + what + " in \"" + path + "\" file\n";
}

// Loads the file and checks the outcome: either a usable mesh, or a logged error and an empty
// mesh. Returns whether it loaded.
bool loadChecked(Mesh &mesh, const std::string &path) {
    // The recorder covers this call only, so callers that also check info() create their own
    // afterwards and see none of the messages from load().
    LogRecorder log;
    int ret = mesh.load(path.c_str());
    if (!ret) {
        EXPECT_FALSE(log.errors.empty()) << path;
        expectEmpty(mesh);
        return false;
    }
    EXPECT_TRUE(log.errors.empty()) << log.errors;
    // A successful return alone proves little for a damaged file. Whatever was accepted must
    // consist of whole triangles whose indices stay inside the surface's own vertices, or later
    // users of the mesh would read out of bounds.
    for (int i = 0; i < mesh.getNumSurfaces(); i++) {
        const MeshSurface &s = mesh.getSurface(i);
        EXPECT_EQ(s.num_indices % 3, 0);
        for (int k = 0; k < s.num_indices; k++)
            EXPECT_TRUE(s.indices[k] >= 0 && s.indices[k] < s.num_vertex);
    }
    return true;
}

// The small file that the damage tests start from: one surface "s" of one triangle with both
// texture coordinate sets, 218 bytes.
std::vector<unsigned char> smallFile() {
    Mesh mesh;
    Quad quad;
    // The second texture coordinate set is stored only if some value in it is non-zero. Without
    // 0.25 here the set would be left out, and the offsets below from NUM_TRIANGLES on would be
    // wrong.
    for (MeshVertex &v : quad.vertices)
        v.texcoord.z = v.texcoord.w = 0.25f;
    int indices[3] = {0, 1, 2};
    mesh.addSurface("s", quad.vertices.data(), 3, indices, 3);
    // The bytes come from a real save() rather than a stored array, so the damage tests follow the
    // writer. The offsets below do not, and have to be changed by hand together with the layout.
    std::string path = tempPath("small.mesh");
    EXPECT_EQ(mesh.save(path.c_str()), 1);
    std::vector<unsigned char> bytes = readBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// Field offsets of the small file.
enum SmallOffset {
    // The magic takes 4 bytes and the mesh bounds 10 floats, so the surface count is at 4 + 40 =
    // 44. The name length follows at 48, the two bytes of "s" and its terminator at 52, and the
    // surface bounds at 54. The body starts at 54 + 40 = 94 with the vertex count.
    NUM_SURFACES = 44,
    NAME_LENGTH = 48,
    SURFACE_BOUNDS = 54,
    NUM_VERTEX = 94,
    // Each vertex takes 18 bytes, a position of three floats and a normal of three 16-bit values:
    // 94 + 4 + 3 * 18 = 152. Each texture coordinate set is a count and two floats per vertex, 4 +
    // 24 = 28 bytes. Three 16-bit indices from 212 end the file at 218.
    NUM_TEXCOORDS0 = 152,
    NUM_TEXCOORDS1 = 180,
    NUM_TRIANGLES = 208,
    INDICES = 212,
    SMALL_SIZE = 218,
};

// The type of the value decides how many bytes are replaced, so callers must pass exactly the
// width of the field: a float, a 32-bit integer or a uint16_t. The copy goes through memcpy
// because fields such as the one at 54 are not aligned. Nothing checks that the offset and size
// stay inside the buffer.
template <class Type>
void patch(std::vector<unsigned char> &bytes, int offset, Type value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

TEST(MeshFile, OnlyTheExactExtensionsAreMeshFiles) {
    struct Case {
        const char *name;
        bool known;
    };
    const Case cases[] = {
        {"a.mesh", true},      {"a.MESH", true},          {"a.Mesh", false},
        {"mesh", false},       {"a.mesh.bak", false},     {"dir.mesh/file", false},
        {"a.meshes", false},   {"b.smesh", false},
    };
    Mesh source;
    Quad().addTo(source, "quad");
    for (const Case &c : cases) {
        std::string path = tempPath(c.name);
        // "dir.mesh/file" needs its folder to exist. Otherwise save() could fail for want of the
        // folder, and the case would say nothing about the extension.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        LogRecorder log;
        EXPECT_EQ(source.save(path.c_str()), c.known ? 1 : 0) << c.name;
        EXPECT_EQ(log.has("Mesh::save(): unknown format of \"" + path + "\" file\n"), !c.known);

        Mesh mesh;
        log.clear();
        // For the known names this reads the file that save() has just written, so the order of
        // save, load and info matters.
        EXPECT_EQ(mesh.load(path.c_str()), c.known ? 1 : 0) << c.name;
        EXPECT_EQ(log.has("Mesh::load(): unknown format of \"" + path + "\" file\n"), !c.known);
        log.clear();
        EXPECT_EQ(mesh.info(path.c_str()), c.known ? 1 : 0) << c.name;
        // Unlike save() and load(), info() turns down an unknown extension silently: it returns 0
        // and logs nothing.
        EXPECT_EQ(log.errors, "");
        std::remove(path.c_str());
    }
    std::filesystem::remove_all(tempPath("dir.mesh"));
}

TEST(MeshFile, MissingAndUnwritableFilesAreReported) {
    Mesh mesh;
    Quad().addTo(mesh, "quad");
    LogRecorder log;
    std::string missing = tempPath("no/such/dir/x.mesh");
    EXPECT_EQ(mesh.save(missing.c_str()), 0);
    EXPECT_TRUE(log.has("Mesh::save_mesh(): can't create \"" + missing + "\" file\n"));
    EXPECT_EQ(mesh.info(missing.c_str()), 0);
    EXPECT_TRUE(log.has("Mesh::info_mesh(): can't open \"" + missing + "\" file\n"));
    EXPECT_EQ(mesh.load(missing.c_str()), 0);
    EXPECT_TRUE(log.has("Mesh::load_mesh(): can't open \"" + missing + "\" file\n"));
    // The quad added at the start is gone: a load that can't even open its file still empties the
    // mesh. That is why the quad is added again before the next save.
    expectEmpty(mesh);

    // A device without room: the failed writes are reported, not taken for success.
    Quad().addTo(mesh, "quad");
    std::string full = tempPath("full.mesh");
    // The link gives the device a name that ends in ".mesh", which save() insists on. Opening
    // /dev/full works and writing to it fails with "no space left", so this reaches the write
    // error and not the "can't create" one. symlink() fails if the name already exists, so the
    // link has to be removed at the end.
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    log.clear();
    EXPECT_EQ(mesh.save(full.c_str()), 0);
    EXPECT_TRUE(log.has("Mesh::save_mesh(): can't write \"" + full + "\" file\n")) << log.errors;
    std::remove(full.c_str());
}

TEST(MeshFile, WrongMagicIsReportedWithItsValue) {
    std::vector<unsigned char> bytes = smallFile();
    // The value differs from the right magic, 0x3830696d, in its highest byte only, so a check of
    // just the first three bytes would miss it.
    patch(bytes, 0, 0x3930696Du);
    std::string path = tempPath("magic.mesh");
    writeBytes(path, bytes);
    Mesh mesh;
    LogRecorder log;
    EXPECT_EQ(mesh.load(path.c_str()), 0);
    EXPECT_TRUE(log.has("Mesh::load_mesh(): wrong magic 0x3930696d in \"" + path + "\" file\n"));
    EXPECT_EQ(mesh.info(path.c_str()), 0);
    EXPECT_TRUE(log.has("Mesh::info_mesh(): wrong magic 0x3930696d in \"" + path + "\" file\n"));
    std::remove(path.c_str());
}

TEST(MeshFile, RoundTripKeepsPositionsAndTexcoordsAndPacksNormals) {
    // The fixed seed gives the same sequence of random numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-100.0f, 100.0f);
    Mesh mesh;
    for (const char *name : {"first", "second"}) {
        std::vector<MeshVertex> vertices(50);
        for (MeshVertex &v : vertices) {
            v.position = vec3(any(random), any(random), any(random));
            // These normals have arbitrary lengths. The comparisons below expect unit normals in
            // both meshes, so they also rely on addSurface() normalizing its input.
            v.normal = vec3(any(random), any(random), any(random));
            v.texcoord = vec4(any(random), any(random), any(random), any(random));
        }
        std::vector<int> indices;
        for (int i = 0; i < 90; i++)
            indices.push_back(int(random() % 50));
        mesh.addSurface(name, vertices.data(), 50, indices.data(), 90);
    }
    std::string path = tempPath("round.mesh");
    ASSERT_EQ(mesh.save(path.c_str()), 1);

    Mesh loaded;
    ASSERT_TRUE(loadChecked(loaded, path));
    ASSERT_EQ(loaded.getNumSurfaces(), 2);
    for (int i = 0; i < 2; i++) {
        const MeshSurface &a = mesh.getSurface(i);
        const MeshSurface &b = loaded.getSurface(i);
        EXPECT_STREQ(a.name, b.name);
        ASSERT_EQ(b.num_vertex, a.num_vertex);
        // The counts must agree before the raw comparisons below, which read as many elements from
        // the loaded surface as the original has.
        ASSERT_EQ(b.num_indices, a.num_indices);
        EXPECT_EQ(std::memcmp(a.indices, b.indices, sizeof(int) * a.num_indices), 0);
        for (int k = 0; k < a.num_vertex; k++) {
            const MeshVertex &va = a.vertex[k];
            const MeshVertex &vb = b.vertex[k];
            // Positions and texture coordinates are stored as plain floats, so they must come back
            // bit for bit: three floats are 12 bytes, four are 16.
            EXPECT_EQ(std::memcmp(&va.position, &vb.position, 12), 0);
            EXPECT_EQ(std::memcmp(&va.texcoord, &vb.texcoord, 16), 0);
            // A normal's component from -1 to 1 is stored as 0 to 65535, a step of about 3.05e-5.
            // Even a full step of error on all three axes is only about 5.3e-5, inside the 1e-4
            // allowed.
            EXPECT_NEAR(length(va.normal - vb.normal), 0.0f, 1e-4f);
            EXPECT_NEAR(length(vb.normal), 1.0f, 1e-6f);
            // Tangents are not in the file, so the loaded ones are computed anew and are checked
            // only for being perpendicular to the normal.
            EXPECT_NEAR(dot(vec3(vb.tangent.x, vb.tangent.y, vb.tangent.z), vb.normal), 0.0f,
                        1e-5f);
        }
        EXPECT_TRUE(a.bound_box.compare(b.bound_box));
        EXPECT_TRUE(a.bound_sphere.compare(b.bound_sphere));
    }
    EXPECT_TRUE(mesh.getBoundBox().compare(loaded.getBoundBox()));
    EXPECT_TRUE(mesh.getBoundSphere().compare(loaded.getBoundSphere()));
    std::remove(path.c_str());
}

TEST(MeshFile, LoadRecomputesStoredBoundsAndInfoKeepsThem) {
    std::vector<unsigned char> bytes = smallFile();
    ASSERT_EQ(bytes.size(), size_t(SMALL_SIZE));
    // Offset 40 is the last of the ten mesh bounds floats, 4 + 9 * 4, which is the sphere's
    // radius. The next patch hits the first float of the surface's bounds, the box's minimum x.
    patch(bytes, 40, 999.0f);
    patch(bytes, SURFACE_BOUNDS, -500.0f);
    std::string path = tempPath("bounds.mesh");
    writeBytes(path, bytes);

    Mesh mesh;
    ASSERT_TRUE(loadChecked(mesh, path));
    // The triangle's box is a unit square, so the radius is half its diagonal, sqrt(0.5), and the
    // stored 999 has no effect.
    EXPECT_FLOAT_EQ(mesh.getBoundSphere().getRadius(), std::sqrt(0.5f));
    EXPECT_EQ(mesh.getSurface(0).bound_box.getMin().x, 0.0f);

    LogRecorder log;
    // The mesh still holds the loaded surface here. A count of 1 afterwards shows that info()
    // replaces the contents instead of adding to them, and the surface it leaves has a name and
    // bounds but no vertices or indices.
    ASSERT_EQ(mesh.info(path.c_str()), 1);
    ASSERT_EQ(mesh.getNumSurfaces(), 1);
    const MeshSurface &s = mesh.getSurface(0);
    EXPECT_STREQ(s.name, "s");
    EXPECT_EQ(s.num_vertex, 0);
    EXPECT_EQ(s.vertex, nullptr);
    EXPECT_EQ(s.num_indices, 0);
    EXPECT_EQ(s.bound_box.getMin().x, -500.0f);
    EXPECT_EQ(mesh.getBoundSphere().getRadius(), 999.0f);
    std::remove(path.c_str());
}

// Reads a ".mesh" file with Python's struct as the layout describes it, one line per surface,
// and whether the reading ended exactly at the end of the file.
std::string pythonLayout(const std::string &path) {
    // The "<" prefix turns off struct's padding, so "3f3H" is exactly 18 bytes. All surface
    // headers come first and the bodies follow in the same order, hence the two loops. The script
    // reads two vertices and skips the rest, so each surface needs at least two vertices and one
    // triangle.
    std::string script =
        "import struct, sys\n"
        "d = open(sys.argv[1], \"rb\").read()\n"
        "o = 0\n"
        "def take(fmt):\n"
        "    global o\n"
        "    v = struct.unpack_from(\"<\" + fmt, d, o)\n"
        "    o += struct.calcsize(\"<\" + fmt)\n"
        "    return v\n"
        "print(\"magic %08x\" % take(\"I\"))\n"
        "take(\"10f\")\n"
        "names = []\n"
        "for i in range(take(\"i\")[0]):\n"
        "    n = take(\"i\")[0]\n"
        "    assert d[o + n - 1] == 0\n"
        "    names.append(d[o:o + n - 1].decode())\n"
        "    o += n\n"
        "    take(\"10f\")\n"
        "for name in names:\n"
        "    v = take(\"i\")[0]\n"
        "    first = take(\"3f3H\")\n"
        "    second = take(\"3f3H\")\n"
        "    take(\"%dx\" % (18 * (v - 2)))\n"
        "    t0 = take(\"i\")[0]\n"
        "    take(\"%df\" % (2 * t0))\n"
        "    t1 = take(\"i\")[0]\n"
        "    take(\"%df\" % (2 * t1))\n"
        "    n = take(\"i\")[0]\n"
        "    index = take((\"%dH\" if v <= 65535 else \"%di\") % (3 * n))\n"
        "    print(name, v, t0, t1, n, *first[3:], *second[3:], max(index))\n"
        "print(\"end\", o == len(d))\n";
    // With "-c", the argument after the script becomes sys.argv[1]. If the script stops on a bad
    // read, its last line is not printed and the comparison with the expected text fails.
    return runProgram({"python3", "-c", script, path}).output;
}

// A fan of triangles over n vertices on a slope, all using the last vertex.
void addFan(Mesh &mesh, const char *name, int n) {
    std::vector<MeshVertex> vertices(n);
    for (int i = 0; i < n; i++)
        vertices[i] = meshVertex(vec3(float(i), 0.5f * float(i % 7), -float(i)), vec3(0, 1, 0));
    std::vector<int> indices;
    // Steps of 1000 keep the index list short: both 65535 and 65536 vertices give i = 0, 1000, ...
    // 65000, which is 66 triangles. Each one ends in vertex n - 1, so the highest index is in use
    // whatever the size.
    for (int i = 0; i + 2 < n; i += 1000)
        indices.insert(indices.end(), {i, i + 1, n - 1});
    mesh.addSurface(name, vertices.data(), n, indices.data(), int(indices.size()));
}

TEST(MeshFile, LayoutReadsAsPythonStructExpects) {
    Mesh mesh;
    // Normals (0, 0, 0) and (0, 0, -1); only the first texture coordinate set is used.
    std::vector<MeshVertex> vertices{meshVertex(vec3(0, 0, 0), vec3(0, 0, 0), 0.5f, 0.0f),
                                     meshVertex(vec3(1, 0, 0), vec3(0, 0, -1), 0.0f, 0.0f),
                                     meshVertex(vec3(0, 1, 0), vec3(1, 0, 0), 0.0f, 0.0f)};
    int indices[3] = {0, 1, 2};
    mesh.addSurface("zero", vertices.data(), 3, indices, 3);
    // A second set whose only non-zero value is 1e-6 is stored; the zero first set is not.
    for (MeshVertex &v : vertices)
        v.texcoord = vec4(0.0f);
    // One value is enough to store the whole set, and the test for it is exact: a tolerance of
    // 1e-6 or more would drop this set and lose the value.
    vertices[2].texcoord.w = 1e-6f;
    mesh.addSurface("tiny", vertices.data(), 3, indices, 3);
    // These two sizes sit on either side of the change of index width. Up to 65535 vertices the
    // indices take 16 bits, from 65536 on they take 32. The width goes by the vertex count, as
    // index 65535 itself would still fit in 16 bits.
    addFan(mesh, "short", 65535);
    addFan(mesh, "long", 65536);
    std::string path = tempPath("layout.mesh");
    ASSERT_EQ(mesh.save(path.c_str()), 1);

    // After the name come the vertex count, the entries in each texture coordinate set, the
    // triangle count, two packed normals and the highest index. A component of 0 packs to 32767, 1
    // to 65535 and -1 to 0, so (0, 0, -1) reads 32767 32767 0.
    EXPECT_EQ(pythonLayout(path), "magic 3830696d\n"
                                  "zero 3 3 0 1 32767 32767 32767 32767 32767 0 2\n"
                                  "tiny 3 0 3 1 32767 32767 32767 32767 32767 0 2\n"
                                  "short 65535 0 0 66 32767 65535 32767 32767 65535 32767 65534\n"
                                  "long 65536 0 0 66 32767 65535 32767 32767 65535 32767 65535\n"
                                  "end True\n");

    Mesh loaded;
    ASSERT_TRUE(loadChecked(loaded, path));
    ASSERT_EQ(loaded.getNumSurfaces(), 4);
    const MeshSurface &zero = loaded.getSurface(0);
    // Zero has no exact packed value: 32767 unpacks to 32767 * 2 / 65535 - 1, about -1.5e-5. For a
    // zero normal all three components get this same tiny value, and normalizing them yields the
    // diagonal (-third, -third, -third) instead of zero.
    float third = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(length(zero.vertex[0].normal - vec3(-third, -third, -third)), 0.0f, 1e-6f);
    EXPECT_NEAR(length(zero.vertex[1].normal - vec3(0, 0, -1)), 0.0f, 1e-4f);
    EXPECT_EQ(loaded.getSurface(1).vertex[2].texcoord.w, 1e-6f);
    // A set that was left out of the file loads as zeros.
    EXPECT_EQ(zero.vertex[0].texcoord.z, 0.0f);
    for (int i : {2, 3}) {
        const MeshSurface &a = mesh.getSurface(i);
        const MeshSurface &b = loaded.getSurface(i);
        ASSERT_EQ(b.num_vertex, a.num_vertex);
        ASSERT_EQ(b.num_indices, a.num_indices);
        EXPECT_EQ(std::memcmp(a.indices, b.indices, sizeof(int) * a.num_indices), 0);
        EXPECT_EQ(b.vertex[a.num_vertex - 1].position.x, float(a.num_vertex - 1));
    }
    std::remove(path.c_str());
}

TEST(MeshFile, EveryTruncationIsRefused) {
    std::vector<unsigned char> bytes = smallFile();
    std::string path = tempPath("cut.mesh");
    for (size_t size = 0; size < bytes.size(); size++) {
        writeBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(size)));
        Mesh mesh;
        EXPECT_FALSE(loadChecked(mesh, path)) << size << " bytes";
        LogRecorder log;
        // info reads only the headers, which end at the first body.
        EXPECT_EQ(mesh.info(path.c_str()), size >= size_t(NUM_VERTEX) ? 1 : 0) << size;
        // An error is logged exactly when info() refuses the file. From 94 bytes on, the header is
        // complete and info() succeeds, while load() still refuses the same file.
        EXPECT_EQ(log.errors.empty(), size >= size_t(NUM_VERTEX)) << size;
    }
    std::remove(path.c_str());
}

TEST(MeshFile, EveryByteFlipLoadsOrIsRefused) {
    std::vector<unsigned char> bytes = smallFile();
    std::string path = tempPath("flip.mesh");
    int refused = 0;
    for (size_t i = 0; i < bytes.size(); i++) {
        // The masks invert the whole byte, its top bit and its lowest bit. In a count this gives
        // large, negative and off-by-one values. Each flip starts from an intact copy, so only one
        // byte is ever wrong.
        for (unsigned char mask : {0xff, 0x80, 0x01}) {
            std::vector<unsigned char> flipped = bytes;
            flipped[i] ^= mask;
            writeBytes(path, flipped);
            Mesh mesh;
            refused += !loadChecked(mesh, path);
            LogRecorder log;
            if (!mesh.info(path.c_str())) {
                EXPECT_FALSE(log.errors.empty());
                expectEmpty(mesh);
            }
        }
    }
    // Every flip of a count or of the magic is refused; flips of floats load.
    EXPECT_GT(refused, 40);
    std::remove(path.c_str());
}

TEST(MeshFile, AbsurdCountsAreRefused) {
    struct Case {
        int offset;
        int value;
        const char *error;
    };
    // Besides negative and huge values, the table has counts that are merely too big for the file:
    // 1000 vertices need 18000 bytes. A texture coordinate count must be 0 or the vertex count, so
    // 2 and 4 fail against 3. The triangle count 0x55555556 is there for overflow: times 3 it is
    // 0x100000002, which wraps to 2 in 32 bits.
    const Case cases[] = {
        {NUM_SURFACES, -1, "bad number of surfaces"},
        {NUM_SURFACES, 5, "bad number of surfaces"},
        {NUM_SURFACES, 32768, "bad number of surfaces"},
        {NUM_SURFACES, 0x7fffffff, "bad number of surfaces"},
        {NAME_LENGTH, 0, "bad surface name"},
        {NAME_LENGTH, -1, "bad surface name"},
        {NAME_LENGTH, 1, "bad surface name"},
        {NAME_LENGTH, 0x7fffffff, "bad surface name"},
        {NUM_VERTEX, -1, "bad number of vertices"},
        {NUM_VERTEX, 1000, "bad number of vertices"},
        {NUM_VERTEX, 0x10000000, "bad number of vertices"},
        {NUM_VERTEX, 0x7fffffff, "bad number of vertices"},
        {NUM_TEXCOORDS0, 2, "bad number of texture coordinates"},
        {NUM_TEXCOORDS0, 4, "bad number of texture coordinates"},
        {NUM_TEXCOORDS0, -1, "bad number of texture coordinates"},
        {NUM_TEXCOORDS1, 1, "bad number of texture coordinates"},
        {NUM_TEXCOORDS1, 0x7fffffff, "bad number of texture coordinates"},
        {NUM_TRIANGLES, -1, "bad number of triangles"},
        {NUM_TRIANGLES, 2, "bad number of triangles"},
        {NUM_TRIANGLES, 0x55555556, "bad number of triangles"},
        {NUM_TRIANGLES, 0x7fffffff, "bad number of triangles"},
    };
    std::string path = tempPath("counts.mesh");
    for (const Case &c : cases) {
        // A fresh copy for each case keeps the patches from adding up, so the error logged belongs
        // to this field alone.
        std::vector<unsigned char> bytes = smallFile();
        patch(bytes, c.offset, c.value);
        writeBytes(path, bytes);
        Mesh mesh;
        LogRecorder log;
        EXPECT_EQ(mesh.load(path.c_str()), 0) << c.offset << " = " << c.value;
        EXPECT_EQ(log.errors, loadError(path, c.error)) << c.offset << " = " << c.value;
        expectEmpty(mesh);
    }

    std::vector<unsigned char> bytes = smallFile();
    // This is the third index, and 3 is the first value out of range for three vertices. The cast
    // matters: a 4-byte int written at 216 would run past the end of the 218 bytes.
    patch(bytes, INDICES + 4, uint16_t(3));
    writeBytes(path, bytes);
    Mesh mesh;
    LogRecorder log;
    EXPECT_EQ(mesh.load(path.c_str()), 0);
    EXPECT_EQ(log.errors, loadError(path, "vertex index out of range"));

    // 32-bit indices can also be negative; the 66 triangles of the fan end the file.
    Mesh fan;
    addFan(fan, "long", 65536);
    ASSERT_EQ(fan.save(path.c_str()), 1);
    bytes = readBytes(path);
    // The indices are the last 66 * 3 * 4 = 792 bytes of the file, so this replaces the first of
    // them. It works only because 65536 vertices make the indices 32 bits wide.
    patch(bytes, int(bytes.size()) - 66 * 3 * 4, -1);
    writeBytes(path, bytes);
    // The recorder still holds the message of the previous load, which would break the exact
    // comparison below.
    log.clear();
    EXPECT_EQ(mesh.load(path.c_str()), 0);
    EXPECT_EQ(log.errors, loadError(path, "vertex index out of range"));
    std::remove(path.c_str());
}

// The fuzzer's seeds and past findings, kept beside its target.
TEST(MeshFile, FuzzCorpusAndRegressionsLoadOrAreRefused) {
    int files = 0;
    for (const char *folder : {"/fuzz/corpus/mesh", "/fuzz/regressions/mesh"}) {
        std::filesystem::path dir = std::string(VELORIN_SOURCE_DIR) + folder;
        // Either folder may be absent, but the final check on the number of files keeps the test
        // from passing without having read anything.
        if (!std::filesystem::exists(dir))
            continue;
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            std::string path = tempPath("fuzz.mesh");
            // The bytes are copied to a name ending in ".mesh" because load() and info() go by the
            // extension and would refuse the entry's own name before reading it.
            writeBytes(path, readBytes(entry.path()));
            Mesh mesh;
            // The result is ignored on purpose, since both outcomes are allowed; loadChecked()
            // itself fails the test if a refusal is silent or an accepted mesh has bad indices.
            loadChecked(mesh, path);
            LogRecorder log;
            mesh.info(path.c_str());
            std::remove(path.c_str());
            files++;
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
