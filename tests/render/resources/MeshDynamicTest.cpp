// The dynamic mesh's CPU side: formats and vertex sizes, the byte store and its appenders, the
// attribute writers, 16-bit indices, the six index patterns, growth and the drawing sequence.
#include "render/resources/MeshDynamic.h"

#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A back end that records the calls of render and draws nothing.
class RecordingDynamicMesh : public MeshDynamic {
public:
    using MeshDynamic::MeshDynamic;
    // Nothing to free: this back end holds only the log string.
    void destroy() override {}
    void bind() override { calls += "bind "; }
    // No trailing space, because unbind ends the sequence and the expected strings stop there.
    void unbind() override { calls += "unbind"; }
    void enable() override { calls += "enable "; }
    void disable() override { calls += "disable "; }
    void flush() override { calls += "flush "; }
    // Counts triangles whatever the primitive is: 12 indices give 4. An empty range or a mesh
    // without vertices gives 0, though the call is still logged.
    int renderSurface(int begin, int end, int primitive) override {
        calls += "draw " + std::to_string(primitive) + " ";
        return getNumVertex() && end > begin ? (end - begin) / 3 : 0;
    }
    int renderSurface(int primitive) override {
        return renderSurface(0, getNumIndices(), primitive);
    }
    // Logs a single draw and multiplies its triangles by the number of instances.
    int renderInstancedSurface(int begin, int end, int primitive, int num) override {
        return renderSurface(begin, end, primitive) * num;
    }
    int renderInstancedSurface(int primitive, int num) override {
        return renderInstancedSurface(0, getNumIndices(), primitive, num);
    }

    std::string calls;
};

// Offset, type and component count: three floats at 0, three at 12, and two 16-bit halves at 24,
// which makes 24 + 2 * 2 = 28 bytes.
const MeshDynamicAttribute FORMAT_28[] = {{0, 0, 3}, {12, 0, 3}, {24, 1, 2}};

// Widened to int so that a test can compare with plain integer lists.
std::vector<int> indicesOf(const MeshDynamic &mesh) {
    return std::vector<int>(mesh.getIndices(), mesh.getIndices() + mesh.getNumIndices());
}

} // namespace

TEST(MeshDynamic, VertexSizeFollowsTheLastAttribute) {
    // The size is the last attribute's offset plus its own bytes: 24 + 2 * 2, 24 + 4 * 1 and 24 +
    // 1 * 4 all give 28. The unknown type 7 adds nothing, leaving 24. The last row gives 3
    // although the first attribute needs 12 bytes, as only the last one counts.
    struct Case {
        MeshDynamicAttribute last;
        int size;
    } cases[] = {
        {{24, 1, 2}, 28}, {{24, 2, 4}, 28}, {{24, 0, 1}, 28}, {{24, 7, 4}, 24}, {{0, 2, 3}, 3},
    };
    for (const Case &c : cases) {
        MeshDynamicAttribute format[] = {{0, 0, 3}, c.last};
        RecordingDynamicMesh mesh(0, format, 2);
        EXPECT_EQ(mesh.getVertexSize(), c.size);
        EXPECT_EQ(mesh.getNumAttributes(), 2);
        EXPECT_EQ(mesh.getAttributes()[1].offset, c.last.offset);
    }
}

TEST(MeshDynamic, NoFormatMeansNoVertices) {
    RecordingDynamicMesh mesh(1);
    EXPECT_EQ(mesh.getMode(), 1);
    EXPECT_EQ(mesh.getVertexSize(), 0);
    // With a vertex size of 0 there is nothing to append, so both calls leave the mesh empty.
    mesh.addVertex(nullptr);
    mesh.addVertexArray(nullptr, 5);
    EXPECT_EQ(mesh.getNumVertex(), 0);
    mesh.setVertexFormat(FORMAT_28, 3);
    mesh.addVertex(nullptr);
    // Taking the format away makes the vertex count read 0 even though a vertex was just added.
    mesh.setVertexFormat(FORMAT_28, 0);
    EXPECT_EQ(mesh.getNumAttributes(), 0);
    EXPECT_EQ(mesh.getVertexSize(), 0);
    EXPECT_EQ(mesh.getNumVertex(), 0);
    LogRecorder log;
    std::vector<MeshDynamicAttribute> many(128, MeshDynamicAttribute{0, 0, 1});
    // 128 attributes are refused with an error and the format stays empty; 127, tried below, is
    // the largest count accepted.
    mesh.setVertexFormat(many.data(), 128);
    EXPECT_EQ(mesh.getNumAttributes(), 0);
    EXPECT_EQ(log.errors, "MeshDynamic::setVertexFormat(): too many attributes 128\n");
    mesh.setVertexFormat(many.data(), 127);
    EXPECT_EQ(mesh.getNumAttributes(), 127);
}

TEST(MeshDynamic, VerticesAreWholeCopiesOrZeros) {
    RecordingDynamicMesh mesh(0, FORMAT_28, 3);
    // Filled with 1 to 56, so no byte is zero and a copied vertex cannot be mistaken for a zeroed
    // one.
    unsigned char bytes[2 * 28];
    for (int i = 0; i < 56; i++)
        bytes[i] = (unsigned char)(i + 1);
    mesh.addVertex(nullptr);
    mesh.addVertex(bytes);
    mesh.addVertexArray(bytes, 2);
    mesh.addVertexArray(nullptr, 1);
    ASSERT_EQ(mesh.getNumVertex(), 5);
    // This pointer is used only until the next append, which may move the storage; later checks
    // fetch it again.
    const unsigned char *v = mesh.getVertex();
    EXPECT_EQ(std::vector<unsigned char>(v, v + 28), std::vector<unsigned char>(28, 0));
    EXPECT_EQ(memcmp(v + 28, bytes, 28), 0);
    // Vertices 2 and 3 start at byte 56 and hold both source vertices; the null array's zeroed
    // vertex follows at 112.
    EXPECT_EQ(memcmp(v + 56, bytes, 56), 0);
    EXPECT_EQ(std::vector<unsigned char>(v + 112, v + 140), std::vector<unsigned char>(28, 0));
    // The overload taking a count returns the first of the new vertices, here at 5 * 28 = 140, for
    // the caller to fill.
    unsigned char *raw = static_cast<unsigned char *>(mesh.addVertex(2));
    EXPECT_EQ(raw, mesh.getVertex() + 140);
    EXPECT_EQ(mesh.getNumVertex(), 7);
    // Replaces the whole content, so the count falls from 7 to 1.
    mesh.setVertexArray(bytes + 28, 1);
    EXPECT_EQ(mesh.getNumVertex(), 1);
    EXPECT_EQ(memcmp(mesh.getVertex(), bytes + 28, 28), 0);
    // A format change keeps the bytes: a 28-byte vertex is no whole 16-byte one.
    MeshDynamicAttribute small[] = {{0, 0, 4}};
    mesh.setVertexFormat(small, 1);
    // The count is the stored bytes divided by the new size, rounded down: 28 / 16 gives 1.
    EXPECT_EQ(mesh.getNumVertex(), 1);
    mesh.clearVertex();
    EXPECT_EQ(mesh.getNumVertex(), 0);
}

TEST(MeshDynamic, AttributeWritersFillTheLastVertex) {
    RecordingDynamicMesh mesh(0, FORMAT_28, 3);
    float v[2] = {1.5f, -2.0f};
    // Appends a zeroed vertex, then writes two floats at byte 12. They become floats 3 and 4, and
    // the attribute's third component stays zero.
    mesh.addVertexFloat(1, v, 2);
    ASSERT_EQ(mesh.getNumVertex(), 1);
    // Copied out with memcpy so that the byte store need not be read through a float pointer.
    float stored[7];
    memcpy(stored, mesh.getVertex(), 28);
    EXPECT_EQ(std::vector<float>(stored, stored + 7),
              (std::vector<float>{0, 0, 0, 1.5f, -2.0f, 0, 0}));
    // The set writers change the last vertex in place: the count stays at 1 and the values of
    // attribute 1 remain.
    mesh.setVertexFloat(0, 7.0f, 8.0f, 9.0f);
    // Halves are passed as ready 16-bit patterns and stored without conversion.
    mesh.setVertexHalf(2, (unsigned short)0x3c00, (unsigned short)0xc000);
    memcpy(stored, mesh.getVertex(), 24);
    EXPECT_EQ(std::vector<float>(stored, stored + 5), (std::vector<float>{7, 8, 9, 1.5f, -2}));
    unsigned short halves[2];
    memcpy(halves, mesh.getVertex() + 24, 4);
    EXPECT_EQ(halves[0], 0x3c00);
    EXPECT_EQ(halves[1], 0xc000);

    MeshDynamicAttribute colours[] = {{0, 2, 4}};
    RecordingDynamicMesh bytes(0, colours, 1);
    bytes.addVertexUByte(0, (unsigned char)1, (unsigned char)2, (unsigned char)3,
                         (unsigned char)4);
    bytes.addVertexUByte(0, (unsigned char)9);
    // Overwrites only the second vertex, replacing its 9; the first keeps 1 to 4.
    bytes.setVertexUByte(0, (unsigned char)5, (unsigned char)6);
    EXPECT_EQ(std::vector<unsigned char>(bytes.getVertex(), bytes.getVertex() + 8),
              (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 0, 0}));
    bytes.addVertexHalf(0, (unsigned short)0x1234);
    // The third vertex starts at byte 8, and on a little-endian machine the low byte comes first.
    EXPECT_EQ(bytes.getVertex()[8], 0x34);
}

TEST(MeshDynamic, AttributeWritersRefuseWhatDoesNotFit) {
    RecordingDynamicMesh mesh(0, FORMAT_28, 3);
    float v[4] = {1, 2, 3, 4};
    LogRecorder log;
    // Attribute 0 exists, but there is no vertex yet to write into.
    mesh.setVertexFloat(0, v, 1);
    // The vertex is appended before the attribute is checked, so the mesh has one from here on and
    // the next calls fail for their own reasons.
    mesh.addVertexFloat(3, v, 1);
    mesh.setVertexFloat(-1, v, 1);
    // Two floats from byte 24 would end at 32, past the 28-byte vertex.
    mesh.setVertexFloat(2, v, 2);
    // Five floats from byte 12 would also end at 32. The three written at the end of this test
    // stop at 24 and are accepted.
    mesh.setVertexFloat(1, v, 5);
    EXPECT_EQ(log.errors, "MeshDynamic::setVertexFloat(): bad attribute 0\n"
                          "MeshDynamic::addVertexFloat(): bad attribute 3\n"
                          "MeshDynamic::setVertexFloat(): bad attribute -1\n"
                          "MeshDynamic::setVertexFloat(): bad attribute 2\n"
                          "MeshDynamic::setVertexFloat(): bad attribute 1\n");
    // The appended vertex stays, zeroed.
    ASSERT_EQ(mesh.getNumVertex(), 1);
    EXPECT_EQ(std::vector<unsigned char>(mesh.getVertex(), mesh.getVertex() + 28),
              std::vector<unsigned char>(28, 0));
    log.clear();
    mesh.setVertexFloat(1, v, 3);
    EXPECT_EQ(log.errors, "");
}

TEST(MeshDynamic, IndexPatterns) {
    using Add = void (MeshDynamic::*)(int);
    // base is the number of vertices present before the pattern is added, and so its first index.
    // num counts vertices for fans, strips, line strips and points, but whole shapes for quads and
    // triangles.
    struct Case {
        const char *name;
        Add add;
        int base;
        int num;
        std::vector<int> indices;
    } cases[] = {
        {"fan", &MeshDynamic::addTriangleFan, 10, 5, {10, 11, 12, 10, 12, 13, 10, 13, 14}},
        {"strip", &MeshDynamic::addTriangleStrip, 0, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"short strip", &MeshDynamic::addTriangleStrip, 0, 2, {}},
        {"short fan", &MeshDynamic::addTriangleFan, 3, 1, {}},
        {"quad", &MeshDynamic::addQuads, 0, 1, {0, 1, 2, 2, 3, 0}},
        {"quads", &MeshDynamic::addQuads, 2, 2, {2, 3, 4, 4, 5, 2, 6, 7, 8, 8, 9, 6}},
        {"line", &MeshDynamic::addLineStrip, 0, 1, {}},
        {"lines", &MeshDynamic::addLineStrip, 4, 4, {4, 5, 5, 6, 6, 7}},
        {"triangles", &MeshDynamic::addTriangles, 1, 2, {1, 2, 3, 4, 5, 6}},
        {"points", &MeshDynamic::addPoints, 7, 3, {7, 8, 9}},
        {"wrapping", &MeshDynamic::addPoints, 65535, 3, {65535, 0, 1}},
        {"nothing", &MeshDynamic::addPoints, 0, -3, {}},
    };
    for (const Case &c : cases) {
        // One-byte vertices keep the mesh small even with the base of 65535.
        MeshDynamicAttribute format[] = {{0, 2, 1}};
        RecordingDynamicMesh mesh(0, format, 1);
        mesh.addVertexArray(nullptr, c.base);
        (mesh.*c.add)(c.num);
        // Every second strip triangle swaps two corners, as in 2, 1, 3, to keep the winding. Too
        // few vertices for one shape, or a negative count, give no indices. Past 65535 the 16-bit
        // index wraps to 0.
        EXPECT_EQ(indicesOf(mesh), c.indices) << c.name;
    }
}

TEST(MeshDynamic, IndexStore) {
    RecordingDynamicMesh mesh(0, FORMAT_28, 3);
    // Only the low 16 bits are kept, so 70000 is stored as 4464.
    mesh.addIndex(70000);
    // The two slots are filled straight away, since a later append may move the storage.
    unsigned short *raw = mesh.addIndices(2);
    raw[0] = 5;
    raw[1] = 6;
    unsigned short more[] = {7, 8};
    mesh.addIndexArray(more, 2);
    // A null source appends zeroed indices, as it does for vertices.
    mesh.addIndexArray(nullptr, 1);
    EXPECT_EQ(indicesOf(mesh), (std::vector<int>{70000 - 65536, 5, 6, 7, 8, 0}));
    mesh.setIndexArray(more, 2);
    EXPECT_EQ(indicesOf(mesh), (std::vector<int>{7, 8}));
    mesh.clearIndices();
    EXPECT_EQ(mesh.getNumIndices(), 0);
}

TEST(MeshDynamic, AppendsDoubleAndAllocationsAreExact) {
    MeshDynamicAttribute format[] = {{0, 0, 1}};
    RecordingDynamicMesh mesh(0, format, 1);
    // The size is in bytes, so 40 holds exactly ten 4-byte vertices and the next ten appends need
    // no new storage.
    mesh.allocateVertex(40);
    unsigned char *storage = mesh.getVertex();
    mesh.addVertexArray(nullptr, 10);
    EXPECT_EQ(mesh.getVertex(), storage);
    mesh.addVertex(nullptr);
    // 44 bytes needed: room for 88, so 11 more vertices fit in place.
    storage = mesh.getVertex();
    // 11 + 11 = 22 vertices fill the 88 bytes exactly.
    mesh.addVertexArray(nullptr, 11);
    EXPECT_EQ(mesh.getVertex(), storage);
    // Clearing drops the content but keeps the capacity, so 22 vertices fit again without a move.
    mesh.clearVertex();
    mesh.addVertexArray(nullptr, 22);
    EXPECT_EQ(mesh.getVertex(), storage);

    mesh.allocateIndices(6);
    unsigned short *indices = mesh.getIndices();
    mesh.addQuads(1);
    EXPECT_EQ(mesh.getIndices(), indices);
    // A pattern reserves its whole count at once: 6 + 12 needs 18, room for 36.
    mesh.addQuads(2);
    indices = mesh.getIndices();
    // Six triangles add 18 indices to the 18 present and fill the room for 36 exactly.
    mesh.addTriangles(6);
    EXPECT_EQ(mesh.getIndices(), indices);
}

TEST(MeshDynamic, RenderRunsTheBackEndSequence) {
    RecordingDynamicMesh mesh(0, FORMAT_28, 3);
    // Added while the mesh has no vertices, so the indices start at 0 and refer to the eight
    // vertices that follow. Two quads give 12 indices, hence 4 triangles.
    mesh.addQuads(2);
    mesh.addVertexArray(nullptr, 8);
    EXPECT_EQ(mesh.render(MeshDynamic::PRIMITIVE_TRIANGLES, 1), 4);
    EXPECT_EQ(mesh.calls, "bind enable flush draw 2 disable unbind");
    mesh.calls.clear();
    // A second argument of 0 leaves out the flush; the rest of the sequence is unchanged.
    EXPECT_EQ(mesh.render(MeshDynamic::PRIMITIVE_TRIANGLES, 0), 4);
    EXPECT_EQ(mesh.calls, "bind enable draw 2 disable unbind");
    // Called directly, this skips bind and enable and returns 4 triangles times 3 instances.
    EXPECT_EQ(mesh.renderInstancedSurface(MeshDynamic::PRIMITIVE_TRIANGLES, 3), 12);
    EXPECT_EQ(mesh.isPatches(), 0);
    mesh.setPatches(1);
    // The recording class does not override the patches calls, and without a back end that does,
    // the setting has no effect.
    EXPECT_EQ(mesh.isPatches(), 0);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);
}
