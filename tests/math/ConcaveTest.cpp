#include "corelib/Log.h"
#include "math/Concave.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Mesh = std::vector<vec3>;

// The twelve triangles of the box's surface, wound outwards.
void appendBox(Mesh &mesh, const vec3 &lo, const vec3 &hi) {
    auto corner = [&](int i) {
        return vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    };
    static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto &q : quads) {
        for (int t : {0, 2}) {
            mesh.push_back(corner(q[0]));
            mesh.push_back(corner(q[t == 0 ? 1 : 2]));
            mesh.push_back(corner(q[t == 0 ? 2 : 3]));
        }
    }
}

// Two boxes touching along a face: an L whose hull (volume 7) exceeds its volume (5).
Mesh lShape() {
    Mesh mesh;
    appendBox(mesh, vec3(0, 0, 0), vec3(3, 1, 1));
    appendBox(mesh, vec3(0, 1, 0), vec3(1, 3, 1));
    return mesh;
}

bool insidePiece(const Convex &piece, const dvec3 &point, double tolerance) {
    for (int f = 0; f < piece.getNumFaces(); f++) {
        const dvec3 &p0 = piece.getVertex(piece.getFaceVertex(f, 0));
        dvec3 n = normalize(cross(piece.getVertex(piece.getFaceVertex(f, 1)) - p0,
                                  piece.getVertex(piece.getFaceVertex(f, 2)) - p0));
        if (dot(n, point - p0) > tolerance)
            return false;
    }
    return true;
}

TEST(Concave, DepthZeroGivesTheWholeHull) {
    Mesh mesh = lShape();
    Concave concave;
    ASSERT_EQ(concave.create(mesh.data(), int(mesh.size()), 0, 0.0f, 0.01f), 1);
    ASSERT_EQ(concave.getNumPieces(), 1);
    EXPECT_NEAR(concave.getPiece(0).getVolume(), 7.0, 1e-5);
    EXPECT_EQ(concave.getPiece(0).getNumVertices(), 10);
}

TEST(Concave, ConvexMeshStaysOnePiece) {
    Mesh mesh;
    appendBox(mesh, vec3(-1, 0, 2), vec3(3, 1, 4));
    Concave concave;
    ASSERT_EQ(concave.create(mesh.data(), int(mesh.size()), 5, 0.0f, 1e-6f), 1);
    ASSERT_EQ(concave.getNumPieces(), 1);
    EXPECT_NEAR(concave.getPiece(0).getVolume(), 8.0, 1e-5);
}

TEST(Concave, ConcavityIsClamped) {
    Mesh mesh;
    appendBox(mesh, vec3(0, 0, 0), vec3(1, 1, 1));
    struct Case {
        float given, stored;
    } cases[] = {{-1.0f, 1e-6f}, {0.0f, 1e-6f},      {0.25f, 0.25f},  {7.0f, 1.0f},
                 {NAN, 1e-6f},   {-INFINITY, 1e-6f}, {INFINITY, 1.0f}};
    for (const Case &c : cases) {
        Concave concave;
        ASSERT_EQ(concave.create(mesh.data(), int(mesh.size()), 1, 0.5f, c.given), 1);
        EXPECT_EQ(concave.getConcavity(), c.stored);
        EXPECT_EQ(concave.getThreshold(), 0.5f);
    }
}

// Every piece is convex and together they cover the L: points of a grid inside it each lie in
// some piece, and the pieces hold less empty space than the single hull.
TEST(Concave, PiecesAreConvexAndCoverTheMesh) {
    Mesh mesh = lShape();
    Concave concave;
    ASSERT_EQ(concave.create(mesh.data(), int(mesh.size()), 3, 0.0f, 0.02f), 1);
    ASSERT_GE(concave.getNumPieces(), 2);
    double total = 0.0;
    for (int i = 0; i < concave.getNumPieces(); i++) {
        const Convex &piece = concave.getPiece(i);
        total += piece.getVolume();
        for (int v = 0; v < piece.getNumVertices(); v++)
            EXPECT_TRUE(insidePiece(piece, piece.getVertex(v), 1e-6));
    }
    EXPECT_LT(total, 7.0 - 0.5);

    for (double x = 0.05; x < 3.0; x += 0.1) {
        for (double y = 0.05; y < 3.0; y += 0.1) {
            if (x > 1.0 && y > 1.0)
                continue;
            for (double z = 0.05; z < 1.0; z += 0.3) {
                bool covered = false;
                for (int i = 0; i < concave.getNumPieces() && !covered; i++)
                    covered = insidePiece(concave.getPiece(i), dvec3(x, y, z), 1e-5);
                EXPECT_TRUE(covered) << x << " " << y << " " << z;
            }
        }
    }

    Concave copy(concave);
    ASSERT_EQ(copy.getNumPieces(), concave.getNumPieces());
    EXPECT_EQ(copy.getPiece(0).getVolume(), concave.getPiece(0).getVolume());
    EXPECT_NE(&copy.getPiece(0), &concave.getPiece(0));
}

// A small triangle inside a long box forces a split; the two halves' joint hull is the box
// itself, so the merge pass joins them again.
TEST(Concave, HalvesWhoseJointHullAddsNothingAreMerged) {
    Mesh mesh;
    appendBox(mesh, vec3(0, 0, 0), vec3(4, 1, 1));
    for (const vec3 &p : {vec3(0.5f, 0.4f, 0.5f), vec3(0.6f, 0.6f, 0.5f), vec3(0.5f, 0.5f, 0.6f)})
        mesh.push_back(p);
    LogRecorder recorder;
    Concave concave;
    ASSERT_EQ(concave.create(mesh.data(), int(mesh.size()), 1, 0.0f, 1e-6f), 1);
    EXPECT_TRUE(recorder.texts("e").empty());
    ASSERT_EQ(concave.getNumPieces(), 1);
    EXPECT_NEAR(concave.getPiece(0).getVolume(), 4.0, 1e-5);
}

// A pyramid with a tall spike: the cut through its centre of mass leaves only the tip of the
// one slanted triangle above, too little for a hull, so the piece stays whole.
TEST(Concave, UnsplittableMeshKeepsItsPiece) {
    Mesh mesh = {vec3(-1, -1, 0), vec3(1, 1, 0),         vec3(1, -1, 0),       vec3(-1, -1, 0),
                 vec3(-1, 1, 0),  vec3(1, 1, 0),         vec3(-1, -1, 0),      vec3(1, -1, 0),
                 vec3(0, 0, 10),  vec3(-0.9f, 0, 0.01f), vec3(0.9f, 0, 0.01f), vec3(0, 0, 0.5f)};
    LogRecorder recorder;
    Concave concave;
    ASSERT_EQ(concave.create(mesh.data(), int(mesh.size()), 2, 0.0f, 1e-6f), 1);
    ASSERT_EQ(concave.getNumPieces(), 1);
    EXPECT_NEAR(concave.getPiece(0).getVolume(), 40.0 / 3.0, 1e-4);
    ASSERT_EQ(recorder.texts("e").size(), 1u);
    EXPECT_NE(recorder.texts("e")[0].find("Concave::decompose(): can't split mesh"), std::string::npos);
}

TEST(Concave, MeshWithoutHullFails) {
    Mesh flat = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0),
                 vec3(1, 1, 0), vec3(2, 0, 0), vec3(0, 2, 0)};
    LogRecorder recorder;
    Concave concave;
    EXPECT_EQ(concave.create(flat.data(), int(flat.size()), 2, 0.0f, 0.1f), 0);
    EXPECT_EQ(concave.getNumPieces(), 0);
    ASSERT_EQ(recorder.texts("e").size(), 1u);
    EXPECT_NE(recorder.texts("e")[0].find("Concave::create(): can't create convex"), std::string::npos);
}

} // namespace
