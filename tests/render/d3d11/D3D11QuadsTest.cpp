// Direct3D 11 grass, particles and billboards on a real device of Wine's: the buffers they make
// and the draws they issue, recorded at the device's and context's method tables (grass cells cut
// to 65536 vertices, quad index buffers grown to twice the need up to 98304 indices and never
// made again, particles drawn in chunks of 65536 vertices from a ring written behind earlier
// draws, billboard sets rebuilt only when changed, a set past 16384 drawing its first 16384),
// their memory against the buffers the device describes, device loss, and pictures equal to the
// OpenGL peers' in the same program drawing the same bases' data with twin programs.

#include "render/d3d11/D3D11Billboards.h"
#include "render/d3d11/D3D11Grass.h"
#include "render/d3d11/D3D11Particles.h"
#include "render/gl/GLBillboards.h"
#include "render/gl/GLGrass.h"
#include "render/gl/GLParticles.h"
#include "tests/render/d3d11/D3D11GeometryFixture.h"
#include "tests/support/OpenGLQuad.h"

namespace d3d11_geometry_test {
namespace {

using namespace geometry_scenes;

constexpr UINT VERTEX = D3D11_BIND_VERTEX_BUFFER;
constexpr UINT INDEX = D3D11_BIND_INDEX_BUFFER;

// Keeps creation order and matches the bind flag exactly, so the lists compared below also fix how
// many buffers of that kind were made and in which order.
std::vector<CreatedBuffer> createdWith(UINT bind) {
    std::vector<CreatedBuffer> found;
    for (const CreatedBuffer &b : records().created) {
        if (b.bind == bind)
            found.push_back(b);
    }
    return found;
}

// The OpenGL peer's picture of the program "gl/NAME.glsl" and what draw draws with it.
std::vector<unsigned char> openGLPicture(const std::string &name,
                                         const std::function<void()> &draw) {
    // The Shader handed to the callback is ignored, since draw needs only the program in effect
    // while it runs. Callers create their OpenGL objects inside draw for the same reason.
    std::string text = programText("gl/" + name + ".glsl");
    return drawOpenGLProgram(SIZE, SIZE, text.c_str(), [&](Shader &) { draw(); });
}

/* Grass.
 */

class D3D11GrassTest : public D3D11GeometryFixture {
protected:
    // Brackets one cell with render_begin() and render_end(), as the class is used for a whole
    // field, and passes on the triangle count that render() reports.
    int drawCell(D3D11Grass &grass, const Grass::Cell &cell) {
        grass.render_begin();
        int triangles = grass.render(cell, CAMERA);
        grass.render_end();
        return triangles;
    }
};

/* Each row: the cell's quads, the triangles drawn and the primitives Wine's input assembler
 * counts. Wine cuts triangle lists at index 0xffff as if it were a strip's cut value (which
 * Direct3D 11 applies to strips only), so a draw reaching vertex 65535 counts one triangle less.
 */
struct CellRow {
    // A quad has 4 vertices and 2 triangles. 16383 quads end at vertex 65531, below the cut value,
    // so both counts are 32766. 17500 quads have 70000 vertices, of which 65536 are drawn: 16384
    // quads, 32768 triangles, one of them lost in Wine's count.
    int quads;
    int triangles;
    long long primitives;
};

TEST_F(D3D11GrassTest, ACellPastSixteenBitIndicesDrawsItsFirst65536Vertices) {
    const CellRow rows[] = {{16383, 32766, 32766}, {17500, 32768, 32767}};
    useProgram("grass");
    D3D11Grass grass;
    for (const CellRow &row : rows) {
        SCOPED_TRACE(row.quads);
        Grass::Cell cell = grassCell(grass, grassBlades(row.quads, 1));
        records().draws.clear();
        int triangles = 0;
        // The draw runs inside primitivesOf(), so its triangle count has to come out through the
        // captured variable.
        long long primitives = primitivesOf([&] { triangles = drawCell(grass, cell); });
        EXPECT_EQ(triangles, row.triangles);
        EXPECT_EQ(primitives, row.primitives);
        EXPECT_EQ(records().draws, (std::vector<DrawCall>{{UINT(3 * row.triangles), 0, 0}}));
    }
    // The vertex buffer holds the whole cell at 32 bytes a vertex, even for the second row: all
    // 70000 vertices are uploaded and only the draw is cut.
    EXPECT_EQ(createdWith(VERTEX),
              (std::vector<CreatedBuffer>{{16383 * 4 * 32, D3D11_USAGE_IMMUTABLE, VERTEX},
                                          {70000 * 32, D3D11_USAGE_IMMUTABLE, VERTEX}}));
}

// Each row: the quads of the cell drawn, and the index buffer that draw makes (0: none).
struct QuadIndexRow {
    int quads;
    UINT made_indices;
};

TEST_F(D3D11GrassTest, TheQuadIndicesGrowToTwiceTheNeedUpToTheirCapAndStayThere) {
    // At 6 indices a quad, 100 quads need 600 and get 1200, which also serves 150 quads (900). 500
    // quads need 3000 and get 6000. 16384 quads need 98304, and twice that is held to the cap.
    // Larger cells are cut to 16384 quads, so they fit, and the last small cell shows that the
    // buffer does not shrink.
    const QuadIndexRow rows[] = {{100, 1200},    {100, 0},   {150, 0},   {500, 6000},
                                 {16384, 98304}, {17500, 0}, {20000, 0}, {100, 0}};
    D3D11Grass grass;
    for (const QuadIndexRow &row : rows) {
        SCOPED_TRACE(row.quads);
        Grass::Cell cell = grassCell(grass, grassBlades(row.quads, 2));
        // Cleared after the cell is made, because grassCell() already creates its vertex buffer;
        // what remains is what the draw itself creates.
        records().created.clear();
        drawCell(grass, cell);
        std::vector<CreatedBuffer> expected;
        // Indices are 16 bits wide, hence 2 bytes each.
        if (row.made_indices)
            expected.push_back({2 * row.made_indices, D3D11_USAGE_IMMUTABLE, INDEX});
        EXPECT_EQ(records().created, expected);
        // Releasing a cell frees its vertices only. The shared quad indices must outlive it, or
        // the following rows would see a new index buffer.
        grass.release_geometry(cell.geometry_id);
    }
}

TEST_F(D3D11GrassTest, MemoryIsTheCellsBuffersAndAShareOfTheQuadIndices) {
    auto grass = std::make_unique<D3D11Grass>();
    auto other = std::make_unique<D3D11Grass>();
    Grass::Cell a = grassCell(*grass, grassBlades(300, 3));
    // This cell is never drawn, yet its 200 vertices count from creation: 1200 + 200 gives the
    // 1400 below.
    Grass::Cell b = grassCell(*grass, grassBlades(50, 4));
    drawCell(*grass, a);
    // Read right after the draw, while the quad index buffer is still bound. 300 quads need 1800
    // indices and get 3600, so 7200 bytes.
    UINT indices = boundIndexBytes();
    EXPECT_EQ(indices, 2u * 3600);
    EXPECT_EQ(grass->getMemoryUsage(), 1400 * 32 + indices / 2);
    // An object that has drawn nothing still carries an equal share, so the sum over the living
    // objects is the buffer's true size.
    EXPECT_EQ(other->getMemoryUsage(), indices / 2);
    // With one owner left, the whole index buffer is charged to it.
    other.reset();
    EXPECT_EQ(grass->getMemoryUsage(), 1400 * 32 + indices);
    grass->release_geometry(b.geometry_id);
    EXPECT_EQ(grass->getMemoryUsage(), 1200 * 32 + indices);
}

TEST_F(D3D11GrassTest, AFieldEqualsOpenGLsAndIsDrawnAgainAfterDeviceLoss) {
    const std::vector<Grass::Vertex> cells[] = {grassBlades(200, 5), grassBlades(120, 6)};
    // Takes the base class, so both back ends run the same calls on the same vertices. With 4
    // vertices and 2 triangles a quad, the triangle count is half the vertex count.
    auto drawField = [&](Grass &grass) {
        for (const std::vector<Grass::Vertex> &vertices : cells) {
            Grass::Cell cell = grassCell(grass, vertices);
            grass.render_begin();
            EXPECT_EQ(grass.render(cell, CAMERA), int(vertices.size()) / 2);
            grass.render_end();
        }
    };
    std::vector<unsigned char> reference = openGLPicture("grass", [&] {
        GLGrass grass;
        drawField(grass);
    });
    useProgram("grass");
    D3D11Grass grass;
    drawField(grass);
    std::vector<unsigned char> drawn = read();
    EXPECT_EQ(maxDifference(drawn, reference), 0);
    // Two blank pictures would also be equal; this demands that the field covers more than an
    // eighth of the target.
    EXPECT_GT(covered(drawn), SIZE * SIZE / 8);
    EXPECT_EQ(covered(drawn), covered(reference));

    std::vector<CreatedBuffer> first = records().created;
    // Stands in for device loss: the object itself survives, its buffers do not. Drawing the field
    // again must create the same buffers in the same order, the quad indices included, and give
    // the same picture.
    grass.destroy();
    EXPECT_EQ(grass.getMemoryUsage(), 0u);
    records().created.clear();
    clearTarget();
    program->bind();
    drawField(grass);
    EXPECT_EQ(records().created, first);
    EXPECT_EQ(read(), drawn);
}

/* Particles.
 */

class D3D11ParticlesTest : public D3D11GeometryFixture {};

TEST_F(D3D11ParticlesTest, ManyParticlesDrawInChunksOf65536VerticesBehindEarlierFrames) {
    useProgram("particles");
    PlacedParticles<D3D11Particles> system;
    // 20000 particles are 80000 vertices and 40000 triangles for a frame.
    system.place(20000, 7, 0.001f);
    const D3D11_MAP append = D3D11_MAP_WRITE_NO_OVERWRITE, wrap = D3D11_MAP_WRITE_DISCARD;
    // A ring of 320000 vertices: four frames of 80000 fit, the fifth starts it again.
    const std::pair<INT, D3D11_MAP> frames[] = {
        {0, append}, {80000, append}, {160000, append}, {240000, append}, {0, wrap}};
    for (auto [first, map] : frames) {
        records().draws.clear();
        records().maps.clear();
        EXPECT_EQ(system.draw(), 40000);
        // The first draw covers 65536 vertices, which is 16384 quads or 98304 indices. The
        // remaining 3616 quads take 21696 indices. Both draws read the same indices from 0; the
        // base vertex moves the second one on by 65536, which keeps the indices within 16 bits.
        EXPECT_EQ(records().draws,
                  (std::vector<DrawCall>{{98304, 0, first}, {21696, 0, first + 65536}}));
        // One map serves both chunks of a frame. Appending must not touch vertices that earlier
        // draws may still read, while the wrap discards the old storage and can therefore begin at
        // 0.
        EXPECT_EQ(records().maps, std::vector<D3D11_MAP>{map});
    }
    EXPECT_EQ(createdWith(VERTEX),
              (std::vector<CreatedBuffer>{{320000 * 16, D3D11_USAGE_DYNAMIC, VERTEX}}));
    EXPECT_EQ(createdWith(INDEX),
              (std::vector<CreatedBuffer>{{2 * 98304, D3D11_USAGE_IMMUTABLE, INDEX}}));
    EXPECT_EQ(system.getMemoryUsage(), size_t(boundVertexBytes()) + boundIndexBytes());
}

TEST_F(D3D11ParticlesTest, AFailedMapIsLoggedAndTheOldContentsAreDrawn) {
    PlacedParticles<D3D11Particles> system;
    system.place(10, 8);
    EXPECT_EQ(system.draw(), 20);
    LogRecorder log;
    // Only mapping fails from here on; the ring made by the first draw stays usable.
    records().map_result = E_FAIL;
    records().draws.clear();
    EXPECT_EQ(system.draw(), 20);
    records().map_result = S_OK;
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{"D3D11Particles::render(): can't lock vertices buffer\n"});
    // The place in the ring moves on even though nothing was written: the first frame took
    // vertices 0 to 39, so this draw starts at base vertex 40.
    EXPECT_EQ(records().draws, (std::vector<DrawCall>{{60, 0, 40}}));
}

TEST_F(D3D11ParticlesTest, BuffersTheDeviceRefusesDrawNothingAndAreAskedForAgain) {
    LogRecorder log;
    PlacedParticles<D3D11Particles> system;
    system.place(10, 9);
    D3D11Grass grass;
    records().create_result = E_OUTOFMEMORY;
    EXPECT_EQ(system.draw(), 0);
    // Made while the device still refuses buffers, so the cell ends up without vertices.
    Grass::Cell cell = grassCell(grass, grassBlades(10, 9));
    records().create_result = S_OK;
    grass.render_begin();
    // Creation works again by now, so the 0 comes from the cell's missing vertex buffer: grass
    // does not ask for it again when rendering.
    EXPECT_EQ(grass.render(cell, CAMERA), 0);
    EXPECT_TRUE(records().draws.empty());
    // Particles do ask again at the next draw, and start at vertex 0 because the refused frame
    // used no room in the ring.
    EXPECT_EQ(system.draw(), 20);
    EXPECT_EQ(records().draws, (std::vector<DrawCall>{{60, 0, 0}}));
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{"D3D11Particles::render(): can't lock vertices buffer\n"});
}

TEST_F(D3D11ParticlesTest, SystemsEqualOpenGLsAndAreDrawnAgainAfterDeviceLoss) {
    // The same object is passed twice: as the base class for render(), and by its own type for
    // place(), which differs between the back ends. The two frames of 150 and 300 particles land
    // on one target and make the buffers serve a growing count.
    auto drawFrames = [](Particles &system, auto &placed) {
        for (int num : {150, 300}) {
            placed.place(num, unsigned(num));
            EXPECT_EQ(system.render(identity(), CAMERA), 2 * num);
        }
    };
    std::vector<unsigned char> reference = openGLPicture("particles", [&] {
        PlacedParticles<GLParticles> system;
        drawFrames(system, system);
    });
    useProgram("particles");
    PlacedParticles<D3D11Particles> system;
    PlacedParticles<D3D11Particles> other;
    drawFrames(system, system);
    std::vector<unsigned char> drawn = read();
    EXPECT_EQ(maxDifference(drawn, reference), 0);
    EXPECT_GT(covered(drawn), SIZE * SIZE / 8);
    // Two systems are alive, so each accounts for half of the shared ring and indices, including
    // the one that never drew.
    EXPECT_EQ(other.getMemoryUsage() * 2, size_t(boundVertexBytes()) + boundIndexBytes());

    std::vector<CreatedBuffer> first = records().created;
    // The shared buffers go even though the other system is alive; the comparison with the first
    // list below would fail if they were kept.
    system.destroy();
    EXPECT_EQ(system.getMemoryUsage(), 0u);
    records().created.clear();
    clearTarget();
    drawFrames(system, system);
    EXPECT_EQ(records().created, first);
    EXPECT_EQ(read(), drawn);
}

/* Billboards.
 */

class D3D11BillboardsTest : public D3D11GeometryFixture {};

TEST_F(D3D11BillboardsTest, ASetIsRebuiltOnlyAfterItChanged) {
    D3D11Billboards set;
    placeBillboards(set);
    // Six billboards at 112 bytes each. Their 36 indices are doubled to 72, by the same growth
    // rule as for grass.
    const CreatedBuffer vertices = {6 * 112, D3D11_USAGE_IMMUTABLE, VERTEX};
    EXPECT_EQ(set.render(BILLBOARD_CAMERA), 12);
    EXPECT_EQ(records().created,
              (std::vector<CreatedBuffer>{vertices, {2 * 72, D3D11_USAGE_IMMUTABLE, INDEX}}));
    records().created.clear();
    EXPECT_EQ(set.render(BILLBOARD_CAMERA), 12);
    EXPECT_TRUE(records().created.empty());
    // Moving one billboard makes the vertex buffer stale as a whole. The indices depend only on
    // the number of billboards, so they stay.
    set.setPosition(2, vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(set.render(BILLBOARD_CAMERA), 12);
    EXPECT_EQ(records().created, std::vector<CreatedBuffer>{vertices});
    EXPECT_EQ(records().draws, (std::vector<DrawCall>(3, {36, 0, 0})));
    EXPECT_EQ(set.getMemoryUsage(), size_t(boundVertexBytes()) + boundIndexBytes());
}

TEST_F(D3D11BillboardsTest, SortedSetsShareAnIndexRingWrittenBehindEarlierDraws) {
    D3D11Billboards set;
    D3D11Billboards other;
    placeBillboards(set);
    placeBillboards(other);
    set.setDepthSort(1);
    other.setDepthSort(1);
    set.render(BILLBOARD_CAMERA);
    other.render(BILLBOARD_CAMERA);
    // Nothing changed since this set's first draw, yet its order is written again behind the other
    // set's, at index 72, and not taken from index 0.
    set.render(BILLBOARD_CAMERA);
    EXPECT_EQ(records().draws, (std::vector<DrawCall>{{36, 0, 0}, {36, 36, 0}, {36, 72, 0}}));
    // The ring has room for four draws of 36 indices. Sorting touches the indices only, so the
    // vertex buffers stay private to each set, and the ring is halved between the two.
    EXPECT_EQ(createdWith(INDEX),
              (std::vector<CreatedBuffer>{{2 * 144, D3D11_USAGE_DYNAMIC, INDEX}}));
    EXPECT_EQ(set.getMemoryUsage(), 6 * 112 + size_t(boundIndexBytes()) / 2);
}

TEST_F(D3D11BillboardsTest, ASetPastSixteenBitIndicesDrawsItsFirst16384AndSaysSoOnce) {
    LogRecorder log;
    CrowdedBillboards<D3D11Billboards> set;
    set.crowd(20000);
    // Sorting is requested, but the expected index buffer is the immutable one and no dynamic ring
    // appears: a set of this size draws with the plain quad indices.
    set.setDepthSort(1);
    EXPECT_EQ(set.render(BILLBOARD_CAMERA), 32768);
    EXPECT_EQ(set.render(BILLBOARD_CAMERA), 32768);
    EXPECT_EQ(records().draws, (std::vector<DrawCall>(2, {98304, 0, 0})));
    // Unlike grass, the set is cut before the upload: the vertex buffer holds 16384 billboards,
    // not 20000.
    EXPECT_EQ(records().created,
              (std::vector<CreatedBuffer>{{16384 * 112, D3D11_USAGE_IMMUTABLE, VERTEX},
                                          {2 * 98304, D3D11_USAGE_IMMUTABLE, INDEX}}));
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{"D3D11Billboards::render(): too many billboards 20000\n"});
    EXPECT_EQ(set.getMemoryUsage(), size_t(boundVertexBytes()) + boundIndexBytes());
}

// Unsorted sets draw in list order, sorted ones farthest first; both as OpenGL does.
TEST_F(D3D11BillboardsTest, SetsEqualOpenGLsAndAreDrawnAgainAfterDeviceLoss) {
    for (int sorted : {0, 1}) {
        SCOPED_TRACE(sorted);
        auto drawSet = [&](Billboards &set) {
            set.setDepthSort(sorted);
            placeBillboards(set);
            EXPECT_EQ(set.render(BILLBOARD_CAMERA), 12);
        };
        std::vector<unsigned char> reference = openGLPicture("billboards", [&] {
            // Blending lets the drawing order show in the picture, which is what the two rows
            // differ in.
            setOpenGLBlending(1);
            GLBillboards set;
            drawSet(set);
        });
        clearTarget(true);
        useProgram("billboards");
        D3D11Billboards set;
        drawSet(set);
        std::vector<unsigned char> drawn = read();
        // The row's flag doubles as the tolerance: unsorted pictures must match exactly, sorted
        // ones may differ by one level.
        EXPECT_LE(maxDifference(drawn, reference), sorted);
        EXPECT_GT(covered(drawn), SIZE * SIZE / 4);

        set.destroy();
        records().created.clear();
        clearTarget(true);
        // The set is not filled again: its billboards survive destroy(), and one render rebuilds
        // one vertex and one index buffer from them.
        EXPECT_EQ(set.render(BILLBOARD_CAMERA), 12);
        EXPECT_EQ(createdWith(VERTEX).size(), 1u);
        EXPECT_EQ(createdWith(INDEX).size(), 1u);
        EXPECT_EQ(read(), drawn);
    }
}

} // namespace
} // namespace d3d11_geometry_test
