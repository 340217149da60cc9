// The fixed-function layer's batches: what reaches the back end's layer, the vertex forms and
// their defaults, the index helpers numbered from the vertex count, the colour bytes, the growth
// of the storage, and the batches it refuses.
#include "platform/Ffp.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using Vertex = Ffp::Vertex;

// Widens the four bytes to int, so that one vector comparison covers the whole colour and a
// failure prints plain numbers.
std::vector<int> colorOf(const Vertex &v) {
    return {v.color[0], v.color[1], v.color[2], v.color[3]};
}

// The floats are compared exactly, which holds because the tests use small whole numbers that a
// float stores without rounding.
std::vector<float> texcoordOf(const Vertex &v) {
    return {v.texcoord[0], v.texcoord[1], v.texcoord[2], v.texcoord[3]};
}

std::vector<float> positionOf(const Vertex &v) {
    return {v.position[0], v.position[1], v.position[2]};
}

} // namespace

// Layers nest like scopes: making one puts it in front, and its destruction brings back the one
// before. The first check relies on earlier tests having destroyed their layers, so a layer must
// not outlive its test.
TEST(Ffp, TheLayerIsTheLastOneMadeUntilItGoes) {
    EXPECT_EQ(Ffp::get(), nullptr);
    {
        RecordingFfp outer;
        EXPECT_EQ(Ffp::get(), &outer);
        {
            RecordingFfp inner;
            EXPECT_EQ(Ffp::get(), &inner);
            Ffp::beginTriangles();
            // The index helper runs before the vertices exist. It numbers from the current count
            // of 0, giving 0, 1, 2 for the three vertices added next.
            Ffp::addTriangleIndices(1);
            for (int i = 0; i < 3; i++)
                Ffp::addVertex(float(i), 0, 0);
            Ffp::endTriangles();
            // A batch goes to the newest layer alone; the outer layer is still alive but must not
            // receive a copy.
            EXPECT_EQ(inner.batches.size(), 1u);
            EXPECT_EQ(outer.batches.size(), 0u);
        }
        EXPECT_EQ(Ffp::get(), &outer);
        // The storage stays while a layer does.
        EXPECT_EQ(Ffp::getVertexCapacity(), 1024);
    }
    EXPECT_EQ(Ffp::get(), nullptr);
    // The storage belongs to all layers together and goes with the last one.
    // StorageGrowsByTheRuleAndStays depends on this when it expects to start from a capacity of 0.
    EXPECT_EQ(Ffp::getVertexCapacity(), 0);
    EXPECT_EQ(Ffp::getIndexCapacity(), 0);
    // Without a layer a batch is collected and dropped.
    Ffp::beginLines();
    Ffp::addLineIndices(1);
    Ffp::addVertex(0, 0, 0);
    Ffp::addVertex(1, 0, 0);
    Ffp::endLines();
    // The batch is closed although no layer took it, so no open batch is left for the next test.
    EXPECT_EQ(Ffp::isLines(), 0);
}

// Layers that go out of order (a window's layer before the context's made after it) leave no
// dangling layer behind: the last one restores the one before them all.
TEST(Ffp, ALayerThatGoesFirstLeavesTheChain) {
    // Held by pointer, because local objects would be destroyed in reverse order of creation,
    // which is the order this test must avoid.
    auto first = std::make_unique<RecordingFfp>();
    auto second = std::make_unique<RecordingFfp>();
    auto third = std::make_unique<RecordingFfp>();
    // The middle layer goes while third is current. Third was made when second was in front, so
    // when third goes it has to step back past second to first.
    second.reset();
    EXPECT_EQ(Ffp::get(), third.get());
    third.reset();
    EXPECT_EQ(Ffp::get(), first.get());
    first.reset();
    EXPECT_EQ(Ffp::get(), nullptr);

    // The same with only two layers, where the oldest goes first: after newer is gone the answer
    // must be null, not the destroyed older.
    auto older = std::make_unique<RecordingFfp>();
    auto newer = std::make_unique<RecordingFfp>();
    older.reset();
    newer.reset();
    EXPECT_EQ(Ffp::get(), nullptr);
}

// Each case builds one batch and checks what the layer received.
TEST(Ffp, BatchCases) {
    // The build step makes static Ffp calls and so reaches whichever layer is current; the check
    // runs after the batch has ended and sees only what that layer recorded.
    struct Case {
        const char *name;
        std::function<void()> build;
        std::function<void(const std::vector<RecordingFfp::Batch> &)> check;
    };
    const Case cases[] = {
        {"vertices without indices draw nothing",
         [] {
             Ffp::beginTriangles();
             for (int i = 0; i < 4; i++)
                 Ffp::addVertex(float(i), 0, 0);
             Ffp::endTriangles();
             // Ending closes the batch even when nothing is drawn.
             EXPECT_EQ(Ffp::isTriangles(), 0);
         },
         [](const auto &batches) { EXPECT_TRUE(batches.empty()); }},
        {"indices without vertices draw nothing",
         [] {
             Ffp::beginLines();
             Ffp::addIndices(0, 1);
             Ffp::endLines();
             EXPECT_EQ(Ffp::isLines(), 0);
         },
         [](const auto &batches) { EXPECT_TRUE(batches.empty()); }},
        {"two quads' indices come before their eight vertices",
         [] {
             Ffp::beginTriangles();
             // Each quad takes four vertices and six indices, two triangles sharing the diagonal
             // from corner 0 to corner 2. The second quad starts at vertex 4, which gives 4, 5, 6,
             // 6, 7, 4.
             Ffp::addQuadIndices(2);
             for (int i = 0; i < 8; i++)
                 Ffp::addVertex(float(i), 0, 0);
             Ffp::endTriangles();
         },
         [](const auto &batches) {
             ASSERT_EQ(batches.size(), 1u);
             EXPECT_FALSE(batches[0].lines);
             EXPECT_EQ(batches[0].indices, (std::vector<int>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
         }},
        {"triangles of their own vertices, filled in place",
         [] {
             Ffp::beginTriangles();
             Ffp::addVertex(0, 0, 0);
             Ffp::addIndices(0, 0, 0);
             // Adds six vertices and their indices in one call and returns the first vertex for
             // the caller to fill. With one vertex already present the indices run from 1 to 6.
             Vertex *filled = Ffp::addTriangles(2);
             ASSERT_NE(filled, nullptr);
             for (int i = 0; i < 6; i++)
                 filled[i] = {{float(i + 1), 0.0f, 0.0f}, {}, {1, 2, 3, 4}};
             EXPECT_EQ(Ffp::getNumVertices(), 7);
             // Unlike addTriangles, this adds vertices without indices: the batch ends with nine
             // vertices, but its index list still stops at 6.
             Vertex *more = Ffp::addVertices(2);
             ASSERT_NE(more, nullptr);
             more[0] = more[1] = {{8.0f, 0.0f, 0.0f}, {}, {5, 6, 7, 8}};
             Ffp::endTriangles();
         },
         [](const auto &batches) {
             ASSERT_EQ(batches.size(), 1u);
             EXPECT_EQ(batches[0].indices, (std::vector<int>{0, 0, 0, 1, 2, 3, 4, 5, 6}));
             ASSERT_EQ(batches[0].vertices.size(), 9u);
             EXPECT_EQ(batches[0].vertices[6].position[0], 6.0f);
             EXPECT_EQ(batches[0].vertices[6].color[3], 4);
             EXPECT_EQ(batches[0].vertices[8].color[0], 5);
         }},
        {"lines and triangles numbered after the vertices already there",
         [] {
             Ffp::beginLines();
             Ffp::addVertex(0, 0, 0);
             // One vertex is present, so two lines take 1, 2 and 3, 4.
             Ffp::addLineIndices(2);
             // Index helpers do not move the vertex count, so the triangle starts at 1 again, not
             // at 5. The helper also works inside a batch of lines, since it only appends indices.
             Ffp::addTriangleIndices(1);
             for (int i = 0; i < 7; i++)
                 Ffp::addVertex(float(i), 0, 0);
             Ffp::endLines();
         },
         [](const auto &batches) {
             ASSERT_EQ(batches.size(), 1u);
             EXPECT_TRUE(batches[0].lines);
             EXPECT_EQ(batches[0].indices, (std::vector<int>{1, 2, 3, 4, 1, 2, 3}));
         }},
        {"a colour of two floats",
         [] {
             Ffp::beginTriangles();
             // Indices given directly are absolute and may name a vertex that is added later; they
             // are checked when the batch ends.
             Ffp::addIndices(0, 0, 0);
             Ffp::addVertex(0, 0, 0);
             // 0.5 × 255 is 127.5, which is cut to 127 rather than rounded. The two components not
             // given become 255.
             const float rg[2] = {1.0f, 0.5f};
             Ffp::setColor(rg, 2);
             Ffp::endTriangles();
         },
         [](const auto &batches) {
             ASSERT_EQ(batches.size(), 1u);
             EXPECT_EQ(colorOf(batches[0].vertices[0]), (std::vector<int>{255, 127, 255, 255}));
         }},
        {"colours out of range and not numbers become the nearest byte or 0",
         [] {
             Ffp::beginTriangles();
             Ffp::addIndices(0, 1, 1);
             Ffp::addVertex(0, 0, 0);
             // The setter changes the last vertex, here the first of two. -0.5 gives 0, 2.0 gives
             // 255, NAN gives 0, and 0.999 × 255 = 254.745 is cut to 254.
             Ffp::setColor(-0.5f, 2.0f, NAN, 0.999f);
             Ffp::addVertex(0, 0, 0);
             const unsigned char ga[3] = {1, 2, 3};
             // Bytes are stored as given, without scaling, and the missing alpha becomes 255.
             Ffp::setColor(ga, 3);
             Ffp::endTriangles();
         },
         [](const auto &batches) {
             ASSERT_EQ(batches.size(), 1u);
             EXPECT_EQ(colorOf(batches[0].vertices[0]), (std::vector<int>{0, 255, 0, 254}));
             EXPECT_EQ(colorOf(batches[0].vertices[1]), (std::vector<int>{1, 2, 3, 255}));
         }},
        {"positions and texture coordinates of fewer components",
         [] {
             Ffp::beginTriangles();
             Ffp::addIndices(0, 1, 2, 2);
             const float xy[2] = {4, 5};
             Ffp::addVertex(xy, 2);
             const float st[2] = {6, 7};
             Ffp::setTexCoord(st, 2);
             // The form without arguments adds a vertex of defaults and returns it, so a single
             // component can be written in place.
             Ffp::addVertex()->position[2] = 9;
             Ffp::addVertex(1, 2, 3);
             Ffp::setTexCoord(1, 2, 3, 4);
             // The cast on the first argument selects the byte form; as floats these values would
             // be clamped and scaled.
             Ffp::setColor((unsigned char)1, 2, 3, 4);
             Ffp::endTriangles();
         },
         [](const auto &batches) {
             ASSERT_EQ(batches.size(), 1u);
             const auto &v = batches[0].vertices;
             ASSERT_EQ(v.size(), 3u);
             EXPECT_EQ(positionOf(v[0]), (std::vector<float>{4, 5, 0}));
             EXPECT_EQ(texcoordOf(v[0]), (std::vector<float>{6, 7, 0, 0}));
             EXPECT_EQ(colorOf(v[0]), (std::vector<int>{255, 255, 255, 255}));
             EXPECT_EQ(positionOf(v[1]), (std::vector<float>{0, 0, 9}));
             EXPECT_EQ(texcoordOf(v[1]), (std::vector<float>{0, 0, 0, 0}));
             EXPECT_EQ(texcoordOf(v[2]), (std::vector<float>{1, 2, 3, 4}));
             EXPECT_EQ(colorOf(v[2]), (std::vector<int>{1, 2, 3, 4}));
             EXPECT_EQ(batches[0].indices, (std::vector<int>{0, 1, 2, 2}));
         }},
        {"beginning a batch discards the one collected",
         [] {
             Ffp::beginTriangles();
             Ffp::addQuadIndices(1);
             for (int i = 0; i < 4; i++)
                 Ffp::addVertex(0, 0, 0);
             // The triangle batch was never ended. Beginning the lines drops its four vertices and
             // six indices, so numbering starts from 0 again.
             Ffp::beginLines();
             EXPECT_EQ(Ffp::isTriangles(), 0);
             EXPECT_EQ(Ffp::isLines(), 1);
             EXPECT_EQ(Ffp::getNumVertices(), 0);
             EXPECT_EQ(Ffp::getNumIndices(), 0);
             Ffp::addLineIndices(1);
             Ffp::addVertex(0, 0, 0);
             Ffp::addVertex(1, 0, 0);
             Ffp::endLines();
         },
         [](const auto &batches) {
             ASSERT_EQ(batches.size(), 1u);
             EXPECT_EQ(batches[0].vertices.size(), 2u);
             EXPECT_EQ(batches[0].indices, (std::vector<int>{0, 1}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh layer for each case, made before the build so that it is current when the batch
        // ends. Its list starts empty, so the checks can count batches absolutely.
        RecordingFfp ffp;
        c.build();
        c.check(ffp.batches);
    }
}

TEST(Ffp, StorageGrowsByTheRuleAndStays) {
    RecordingFfp ffp;
    // Making a layer allocates nothing; the first vertex and the first index each bring their own
    // storage.
    EXPECT_EQ(Ffp::getVertexCapacity(), 0);
    Ffp::beginTriangles();
    Ffp::addVertex(0, 0, 0);
    EXPECT_EQ(Ffp::getVertexCapacity(), 1024);
    Ffp::addIndices(0, 0, 0);
    EXPECT_EQ(Ffp::getIndexCapacity(), 1024);

    std::vector<Vertex> more(3000, Vertex{{1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}});
    Ffp::addVertex(more.data(), int(more.size()));
    // The 3000 new vertices do not fit beside the first in 1024. The new capacity is twice the old
    // one plus twice the number added: 2048 + 6000 = 8048.
    EXPECT_EQ(Ffp::getVertexCapacity(), 2 * 1024 + 2 * 3000);
    EXPECT_EQ(Ffp::getNumVertices(), 3001);
    // The vertices collected before the growth were kept.
    Ffp::addIndices(3000, 0, 1);
    Ffp::endTriangles();
    ASSERT_EQ(ffp.batches.size(), 1u);
    EXPECT_EQ(positionOf(ffp.batches[0].vertices[0]), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(colorOf(ffp.batches[0].vertices[3000]), (std::vector<int>{8, 9, 10, 11}));

    // The next batch reuses the storage.
    Ffp::beginTriangles();
    EXPECT_EQ(Ffp::getVertexCapacity(), 8048);
    EXPECT_EQ(Ffp::getIndexCapacity(), 1024);
}

// Indices are 16-bit: a batch they cannot address, or an index past its vertices, is refused
// with one error rather than drawing other vertices or reading past the batch.
TEST(Ffp, BatchesThatIndicesCannotAddressDrawNothing) {
    // The error is the whole text logged by the case, so comparing it also catches a second
    // message or one from another call.
    struct Case {
        const char *name;
        std::function<void()> build;
        const char *error;
    };
    const Case cases[] = {
        {"more vertices than 16 bits number",
         [] {
             Ffp::beginTriangles();
             Ffp::addTriangleIndices(1);
             // One more than the 65536 vertices that 16 bits can number. The indices 0, 1, 2 are
             // valid, so the vertex count alone causes the refusal.
             std::vector<Vertex> many(Ffp::MAX_VERTICES + 1);
             Ffp::addVertex(many.data(), int(many.size()));
             Ffp::endTriangles();
         },
         "Ffp::endTriangles(): 65537 vertices are more than 16-bit indices reach\n"},
        {"an index past the vertices",
         [] {
             Ffp::beginLines();
             // Valid indices for two vertices are 0 and 1. The refusal has to wait for endLines,
             // because vertices may still follow their indices.
             Ffp::addIndices(0, 3);
             Ffp::addVertex(0, 0, 0);
             Ffp::addVertex(0, 0, 0);
             Ffp::endLines();
         },
         "Ffp::endLines(): indices past the 2 vertices\n"},
        {"a negative index",
         [] {
             Ffp::beginTriangles();
             Ffp::addIndices(0, 1, -1);
             Ffp::addVertex(0, 0, 0);
             Ffp::addVertex(0, 0, 0);
             Ffp::endTriangles();
         },
         "Ffp::endTriangles(): indices past the 2 vertices\n"},
        {"quads numbered past 16 bits",
         [] {
             Ffp::beginTriangles();
             // The quad is numbered from 65534 and reaches 65537. Cut to 16 bits, 65536 and 65537
             // would turn into 0 and 1, which are existing vertices, so the check has to see the
             // full numbers.
             std::vector<Vertex> many(Ffp::MAX_VERTICES - 2);
             Ffp::addVertex(many.data(), int(many.size()));
             Ffp::addQuadIndices(1);
             Ffp::endTriangles();
         },
         "Ffp::endTriangles(): indices past the 65534 vertices\n"},
        {"a count of primitives no batch holds",
         [] {
             Ffp::beginTriangles();
             // Six indices for each of 2^30 quads is 6442450944, more than an int holds. The
             // helper refuses before adding anything, so the batch stays empty and its end logs no
             // second error.
             Ffp::addQuadIndices(1 << 30);
             EXPECT_EQ(Ffp::getNumIndices(), 0);
             Ffp::endTriangles();
         },
         "Ffp::addQuadIndices(): bad count 1073741824\n"},
        {"a count of triangles no batch holds",
         [] {
             Ffp::beginTriangles();
             EXPECT_EQ(Ffp::addTriangles(1 << 30), nullptr);
             // Both counts are zero or more, so a sum of 0 means that neither indices nor vertices
             // were added.
             EXPECT_EQ(Ffp::getNumIndices() + Ffp::getNumVertices(), 0);
             Ffp::endTriangles();
         },
         "Ffp::addTriangles(): bad count 1073741824\n"},
        {"more vertices to fill than the storage takes",
         [] {
             Ffp::beginTriangles();
             // Here the count itself fits an int; it is the storage that refuses, hence a
             // different message from the bad counts above.
             EXPECT_EQ(Ffp::addVertices(1 << 30), nullptr);
             EXPECT_EQ(Ffp::getNumVertices(), 0);
             Ffp::endTriangles();
         },
         "Ffp::addVertices(): batch is full\n"},
        {"more vertices than the storage takes",
         [] {
             Ffp::beginTriangles();
             // The cast selects the form that takes vertices. With a null source, the test also
             // needs the count to be refused before anything is read.
             Ffp::addVertex(static_cast<const Vertex *>(nullptr), 1 << 30);
             EXPECT_EQ(Ffp::getNumVertices(), 0);
             Ffp::endTriangles();
         },
         "Ffp::addVertex(): batch is full\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFfp ffp;
        LogRecorder log;
        c.build();
        EXPECT_TRUE(ffp.batches.empty());
        EXPECT_EQ(log.errors, c.error);
        EXPECT_EQ(Ffp::isTriangles() + Ffp::isLines(), 0);
    }
}

// Calls on the last vertex of an empty batch and counts below one change nothing.
TEST(Ffp, CallsWithoutAVertexOrACountDoNothing) {
    RecordingFfp ffp;
    // The recorder is here to show that these calls are silent: counts below one are ignored,
    // unlike the oversized counts, which log an error.
    LogRecorder log;
    Ffp::beginTriangles();
    EXPECT_EQ(Ffp::getVertex(), nullptr);
    Ffp::setTexCoord(1, 2, 3, 4);
    Ffp::setColor(1.0f, 0.0f, 0.0f, 1.0f);
    Ffp::addVertex(static_cast<const Vertex *>(nullptr), 0);
    Ffp::addLineIndices(0);
    Ffp::addTriangleIndices(-3);
    EXPECT_EQ(Ffp::addTriangles(0), nullptr);
    EXPECT_EQ(Ffp::addTriangles(-2), nullptr);
    EXPECT_EQ(Ffp::addVertices(-1), nullptr);
    EXPECT_EQ(Ffp::getNumVertices(), 0);
    EXPECT_EQ(Ffp::getNumIndices(), 0);
    Ffp::endTriangles();
    EXPECT_TRUE(ffp.batches.empty());
    EXPECT_EQ(log.errors, "");
}

// Random batches against a reference collected in std::vector by the layer's rules: vertices
// of position alone are (x, y, z, 0, 0, 0, 0, 255, 255, 255, 255), later setters change the
// last vertex, the index helpers number from the vertex count.
TEST(Ffp, RandomBatchesMatchAReference) {
    struct Reference {
        std::vector<Vertex> vertices;
        std::vector<int> indices;
        // Appends the corner list n times, moving on by stride vertices each time. With four
        // vertices present, two quads give 4, 5, 6, 6, 7, 4 and then 8, 9, 10, 10, 11, 8. The
        // stride counts distinct corners, so it is 4 for a quad although it has six indices.
        void primitives(int n, std::vector<int> corners, int stride) {
            int v = int(vertices.size());
            for (int i = 0; i < n; i++, v += stride)
                for (int corner : corners)
                    indices.push_back(v + corner);
        }
    };
    // The fixed seed lets a failing round be repeated.
    std::mt19937 random(20261217);
    auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto value = [&] { return std::uniform_real_distribution<float>(-2.0f, 2.0f)(random); };
    // One layer serves all the rounds, so anything left over from an earlier batch would show up
    // as a difference in a later one.
    RecordingFfp ffp;
    LogRecorder log;
    for (int round = 0; round < 200; round++) {
        SCOPED_TRACE(round);
        Reference reference;
        bool lines = number(0, 1);
        lines ? Ffp::beginLines() : Ffp::beginTriangles();
        for (int step = number(1, 40); step > 0; step--) {
            // Depending on the step, n counts primitives, vertices or the components passed to a
            // setter.
            int n = number(1, 5);
            switch (number(0, 7)) {
            case 0:
                reference.primitives(n, {0, 1}, 2);
                Ffp::addLineIndices(n);
                break;
            case 1:
                reference.primitives(n, {0, 1, 2}, 3);
                Ffp::addTriangleIndices(n);
                break;
            case 2:
                reference.primitives(n, {0, 1, 2, 2, 3, 0}, 4);
                Ffp::addQuadIndices(n);
                break;
            case 3: {
                Vertex v{{value(), value(), value()},
                         {value(), value(), value(), value()},
                         {(unsigned char)number(0, 255), (unsigned char)number(0, 255),
                          (unsigned char)number(0, 255), (unsigned char)number(0, 255)}};
                std::vector<Vertex> block(n, v);
                reference.vertices.insert(reference.vertices.end(), block.begin(), block.end());
                // A single vertex goes through the reference form, so both ways of adding whole
                // vertices are covered.
                n == 1 ? Ffp::addVertex(v) : Ffp::addVertex(block.data(), n);
                break;
            }
            case 4: {
                float p[3] = {value(), value(), value()};
                int count = number(1, 3);
                Vertex v{{0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 255}};
                // Only the first count components are overwritten; the others keep the default 0.
                memcpy(v.position, p, sizeof(float) * size_t(count));
                reference.vertices.push_back(v);
                count == 3 && n > 2 ? Ffp::addVertex(p[0], p[1], p[2]) : Ffp::addVertex(p, count);
                break;
            }
            case 5:
                // The reference has no last vertex to change here, and calling back() on an empty
                // vector is undefined.
                if (reference.vertices.empty())
                    break;
                {
                    float t[4] = {value(), value(), value(), value()};
                    float *last = reference.vertices.back().texcoord;
                    memset(last, 0, sizeof(float) * 4);
                    // n can be 5 while the array has four floats, so the layer must stop at four
                    // just as the reference does. Clearing first means that components not given
                    // become 0 instead of keeping earlier values.
                    memcpy(last, t, sizeof(float) * size_t(n > 4 ? 4 : n));
                    Ffp::setTexCoord(t, n);
                }
                break;
            case 6:
                if (reference.vertices.empty())
                    break;
                {
                    // Floats exactly representable after × 255, so truncation is unambiguous.
                    float c[4];
                    unsigned char *last = reference.vertices.back().color;
                    for (int k = 0; k < 4; k++) {
                        int byte = number(0, 255);
                        c[k] = float(byte) / 256.0f;
                        // The float is at most 255/256, so no clamping takes part. A byte of 128
                        // gives 0.5, then 127.5, stored as 127; components from n on become 255.
                        last[k] = k < n ? (unsigned char)(c[k] * 255.0f) : 255;
                    }
                    Ffp::setColor(c, n);
                }
                break;
            default:
                // These are absolute indices from 0 to 3, chosen without regard to how many
                // vertices exist yet.
                reference.indices.push_back(number(0, 3));
                reference.indices.push_back(number(0, 3));
                Ffp::addIndices(reference.indices.end()[-2], reference.indices.end()[-1]);
                break;
            }
        }
        // Vertices for every index, as a caller gives them.
        int highest = -1;
        for (int index : reference.indices)
            highest = std::max(highest, index);
        // Without this top-up, index helpers that ran last would leave indices past the vertices
        // and the batch would be refused. With no indices highest stays -1 and nothing is added.
        while (highest >= int(reference.vertices.size())) {
            reference.vertices.push_back({{1, 2, 3}, {0, 0, 0, 0}, {255, 255, 255, 255}});
            Ffp::addVertex(1, 2, 3);
        }
        EXPECT_EQ(Ffp::getNumVertices(), int(reference.vertices.size()));
        EXPECT_EQ(Ffp::getNumIndices(), int(reference.indices.size()));
        size_t drawn = ffp.batches.size();
        lines ? Ffp::endLines() : Ffp::endTriangles();
        // After the top-up, any index implies a vertex, so a round gets here only when it has no
        // indices. Ending it must add no batch.
        if (reference.indices.empty() || reference.vertices.empty()) {
            EXPECT_EQ(ffp.batches.size(), drawn);
            continue;
        }
        ASSERT_EQ(ffp.batches.size(), drawn + 1);
        EXPECT_EQ(ffp.batches.back().lines, lines);
        EXPECT_EQ(RecordingFfp::bytes(ffp.batches.back().vertices),
                  RecordingFfp::bytes(reference.vertices));
        EXPECT_EQ(ffp.batches.back().indices, reference.indices);
    }
    // Guards the test itself: if most rounds had no indices, the comparisons above would hardly
    // run.
    EXPECT_GT(ffp.batches.size(), 150u);
    // A round has at most 40 steps of five vertices, 200 in all, far below the 16-bit limit, so no
    // refusal is expected.
    EXPECT_EQ(log.errors, "");
}
