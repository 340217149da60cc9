// The fixed-function layer's batches: texture coordinates carried to later vertices, quad and
// triangle indices over the last vertices, and what reaches the installed layer.
#include "platform/Ffp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingFfp : public Ffp {
public:
    struct Batch {
        std::vector<float> texcoords; // s of each vertex
        std::vector<int> indices;
    };
    std::vector<Batch> batches;

protected:
    void render(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                int num_indices) override {
        Batch batch;
        for (int i = 0; i < num_vertices; i++)
            batch.texcoords.push_back(vertices[i].texcoord[0]);
        batch.indices.assign(indices, indices + num_indices);
        batches.push_back(batch);
    }
};

} // namespace

TEST(Ffp, BatchesReachTheInstalledLayer) {
    Ffp *engine = Ffp::get();
    ASSERT_NE(engine, nullptr);
    RecordingFfp ffp;
    Ffp::set(&ffp);
    EXPECT_EQ(Ffp::get(), &ffp);

    ffp.beginTriangles();
    ffp.addVertex(0, 0, 0);
    ffp.setTexCoord(5, 0, 0, 1);
    for (int i = 0; i < 8; i++)
        ffp.addVertex(float(i), 0, 0);
    ffp.addIndices(8);
    ffp.setTexCoord(7, 0, 0, 1);
    for (int i = 0; i < 3; i++)
        ffp.addVertex(float(i), 1, 0);
    ffp.addTriangleIndices(3);
    // More vertices than the batch holds: nothing.
    ffp.addIndices(40);
    ffp.endTriangles();
    // An empty batch draws nothing.
    ffp.beginTriangles();
    ffp.addVertex(0, 0, 0);
    ffp.endTriangles();

    ASSERT_EQ(ffp.batches.size(), 1u);
    EXPECT_EQ(ffp.batches[0].texcoords,
              (std::vector<float>{0, 5, 5, 5, 5, 5, 5, 5, 5, 7, 7, 7}));
    EXPECT_EQ(ffp.batches[0].indices, (std::vector<int>{1, 2, 3, 3, 4, 1, 5, 6, 7, 7, 8, 5,
                                                        9, 10, 11}));
    Ffp::set(nullptr);
    EXPECT_EQ(Ffp::get(), engine);
}
