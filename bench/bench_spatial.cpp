// The world's spatial index on a scene of 10,000 object boxes scattered over a cube of side
// 1000 (half sizes 0.5 to 20, fixed seed): building it from pending nodes, moving 1,000 nodes
// and updating, recording 1,000 physics moves and flushing, and the box, sphere, frustum and
// segment queries. In the same run: Bullet's dynamic bound tree (btDbvt), libspatialindex's
// R*-tree (boxes only: a sphere is queried as its box, then tested) and a loop over all boxes.

#include "math/BoundFrustum.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "world/Node.h"
#include "world/SpatialItem.h"
#include "world/SpatialTree.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

// Bullet's box classification (btDbvtAabbMm::Classify) leaves its corners unset for a sign mask
// outside 0 to 7, which its frustum query never passes; GCC 12 sees that path once the query is
// inlined here and warns inside Bullet's headers, which this file cannot change.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#pragma GCC diagnostic pop
#include <spatialindex/SpatialIndex.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int NUM_BOXES = 10000;
constexpr int NUM_MOVES = 1000;
constexpr int NUM_QUERIES = 64;

struct Scene {
    std::vector<BoundBox> boxes;
    std::vector<BoundBox> moved;
    std::vector<BoundBox> query_boxes;
    std::vector<BoundSphere> spheres;
    std::vector<BoundFrustum> frustums;
    std::vector<std::pair<vec3, vec3>> segments;

    Scene() {
        std::mt19937 rng(1234);
        auto uniform = [&](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(rng);
        };
        auto point = [&](float range) {
            return vec3(uniform(-range, range), uniform(-range, range), uniform(-range, range));
        };
        auto box = [&](float lo, float hi) {
            vec3 c = point(500.0f), half(uniform(lo, hi), uniform(lo, hi), uniform(lo, hi));
            return BoundBox(c - half, c + half);
        };
        for (int i = 0; i < NUM_BOXES; i++)
            boxes.push_back(box(0.5f, 20.0f));
        for (int i = 0; i < NUM_MOVES; i++)
            moved.push_back(box(0.5f, 20.0f));
        for (int i = 0; i < NUM_QUERIES; i++) {
            query_boxes.push_back(box(10.0f, 60.0f));
            spheres.push_back(BoundSphere(point(500.0f), uniform(10.0f, 60.0f)));
            frustums.push_back(BoundFrustum(perspective(60.0f, 1.0f, 1.0f, 300.0f),
                                            lookAt(point(400.0f), point(400.0f), vec3(0, 0, 1))));
            segments.push_back({point(500.0f), point(500.0f)});
        }
    }
};

const Scene &scene() {
    static const Scene instance;
    return instance;
}

// One structure of the whole scene built per iteration; taking it down is not timed.
template <class Structure>
void runInsert(benchmark::State &state) {
    for (auto _ : state) {
        auto built = std::make_unique<Structure>();
        benchmark::DoNotOptimize(built.get());
        state.PauseTiming();
        built.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * NUM_BOXES);
}

// NUM_MOVES boxes moved per iteration (move (box number, new box)), then finish.
template <class Move, class Finish>
void runMoves(benchmark::State &state, Move move, Finish finish) {
    int turn = 0;
    for (auto _ : state) {
        for (int i = 0; i < NUM_MOVES; i++)
            move(size_t(i * 7 % NUM_BOXES), scene().moved[size_t((i + turn) % NUM_MOVES)]);
        finish();
        turn++;
    }
    state.SetItemsProcessed(state.iterations() * NUM_MOVES);
}

/******************************************************************************\
*
* The engine's index
*
\******************************************************************************/

class BoxNode : public Node {
public:
    explicit BoxNode(const BoundBox &bb) : Node(OBJECT_DUMMY), box(bb) {}
    const BoundBox &getBoundBox() const override { return box; }
    const BoundSphere &getBoundSphere() const override {
        sphere.set(box);
        return sphere;
    }
    BoundBox box;
    mutable BoundSphere sphere;
};

struct Index {
    std::vector<std::unique_ptr<BoxNode>> nodes;
    std::unique_ptr<WorldSpatial> spatial;

    explicit Index(int build = 1) {
        for (const BoundBox &bb : scene().boxes)
            nodes.push_back(std::make_unique<BoxNode>(bb));
        if (build) {
            spatial = std::make_unique<WorldSpatial>();
            spatial->update();
        }
    }
    // Objects with the collider flag, as nodes are made.
    const SpatialTree *root() const { return spatial->getRoot(7); }
};

// The index built from the nodes alive when it is made.
struct Built {
    WorldSpatial spatial;
    Built() { spatial.update(); }
};

void BM_SpatialInsert(benchmark::State &state) {
    Index index(0);
    runInsert<Built>(state);
}

void BM_SpatialMove(benchmark::State &state) {
    Index index;
    runMoves(
        state,
        [&](size_t at, const BoundBox &bb) {
            index.nodes[at]->box = bb;
            index.nodes[at]->update_spatial();
        },
        [&] { index.spatial->update(); });
}

void BM_SpatialFlush(benchmark::State &state) {
    Index index;
    runMoves(
        state,
        [&](size_t at, const BoundBox &bb) {
            index.nodes[at]->box = bb;
            index.nodes[at]->getSpatialItem()->update_bounds();
        },
        [&] { index.spatial->flush(); });
}

// NUM_QUERIES queries per iteration; each returns how many boxes it found.
template <class Query>
void countQueries(benchmark::State &state, Query query) {
    size_t total = 0;
    for (auto _ : state) {
        for (int q = 0; q < NUM_QUERIES; q++)
            total += query(q);
    }
    // The boxes found by one pass of the queries, to compare the structures by.
    state.counters["found"] = double(total) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * NUM_QUERIES);
}

// The engine's queries over the objects' tree.
template <class Query>
void runQueries(benchmark::State &state, Query query) {
    Index index;
    Vector<Node *> found;
    countQueries(state, [&](int q) {
        found.clear();
        query(index.root(), q, found);
        return size_t(found.size());
    });
}

void BM_SpatialBox(benchmark::State &state) {
    runQueries(state, [](const SpatialTree *root, int q, Vector<Node *> &found) {
        root->getNodes(scene().query_boxes[size_t(q)], found);
    });
}

void BM_SpatialSphere(benchmark::State &state) {
    runQueries(state, [](const SpatialTree *root, int q, Vector<Node *> &found) {
        root->getNodes(scene().spheres[size_t(q)], found);
    });
}

void BM_SpatialFrustum(benchmark::State &state) {
    runQueries(state, [](const SpatialTree *root, int q, Vector<Node *> &found) {
        root->getNodes(scene().frustums[size_t(q)], found);
    });
}

void BM_SpatialSegment(benchmark::State &state) {
    runQueries(state, [](const SpatialTree *root, int q, Vector<Node *> &found) {
        const auto &s = scene().segments[size_t(q)];
        root->getIntersectionNodes(s.first, s.second, found);
    });
}

/******************************************************************************\
*
* Bullet's dynamic bound tree
*
\******************************************************************************/

btDbvtVolume volumeOf(const BoundBox &bb) {
    const vec3 &lo = bb.getMin(), &hi = bb.getMax();
    return btDbvtVolume::FromMM(btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z));
}

struct Counter : btDbvt::ICollide {
    void Process(const btDbvtNode *) override { count++; }
    size_t count = 0;
};

struct Dbvt {
    btDbvt tree;
    std::vector<btDbvtNode *> leaves;

    Dbvt() {
        for (const BoundBox &bb : scene().boxes)
            leaves.push_back(tree.insert(volumeOf(bb), nullptr));
    }
};

void BM_DbvtInsert(benchmark::State &state) {
    runInsert<Dbvt>(state);
}

void BM_DbvtMove(benchmark::State &state) {
    Dbvt dbvt;
    runMoves(
        state,
        [&](size_t at, const BoundBox &bb) {
            btDbvtVolume volume = volumeOf(bb);
            dbvt.tree.update(dbvt.leaves[at], volume);
        },
        [] {});
}

template <class Query>
void runDbvt(benchmark::State &state, Query query) {
    Dbvt dbvt;
    countQueries(state, [&](int q) {
        Counter counter;
        query(dbvt.tree, q, counter);
        return counter.count;
    });
}

void BM_DbvtBox(benchmark::State &state) {
    runDbvt(state, [](btDbvt &tree, int q, Counter &counter) {
        tree.collideTV(tree.m_root, volumeOf(scene().query_boxes[size_t(q)]), counter);
    });
}

void BM_DbvtFrustum(benchmark::State &state) {
    runDbvt(state, [](btDbvt &tree, int q, Counter &counter) {
        const BoundFrustum &bf = scene().frustums[size_t(q)];
        btVector3 normals[6];
        btScalar offsets[6];
        for (int i = 0; i < 6; i++) {
            const vec4 &p = bf.getPlane(i);
            normals[i] = btVector3(p.x, p.y, p.z);
            offsets[i] = p.w;
        }
        tree.collideKDOP(tree.m_root, normals, offsets, 6, counter);
    });
}

void BM_DbvtSegment(benchmark::State &state) {
    runDbvt(state, [](btDbvt &tree, int q, Counter &counter) {
        const auto &s = scene().segments[size_t(q)];
        btDbvt::rayTest(tree.m_root, btVector3(s.first.x, s.first.y, s.first.z),
                        btVector3(s.second.x, s.second.y, s.second.z), counter);
    });
}

/******************************************************************************\
*
* libspatialindex's R*-tree
*
\******************************************************************************/

SpatialIndex::Region regionOf(const BoundBox &bb) {
    double lo[3] = {bb.getMin().x, bb.getMin().y, bb.getMin().z};
    double hi[3] = {bb.getMax().x, bb.getMax().y, bb.getMax().z};
    return SpatialIndex::Region(lo, hi, 3);
}

struct RTreeCounter : SpatialIndex::IVisitor {
    void visitNode(const SpatialIndex::INode &) override {}
    void visitData(const SpatialIndex::IData &) override { count++; }
    void visitData(std::vector<const SpatialIndex::IData *> &) override {}
    size_t count = 0;
};

struct RTree {
    std::unique_ptr<SpatialIndex::IStorageManager> storage{
        SpatialIndex::StorageManager::createNewMemoryStorageManager()};
    std::unique_ptr<SpatialIndex::ISpatialIndex> tree;
    std::vector<SpatialIndex::Region> regions;

    RTree() {
        SpatialIndex::id_type id;
        tree.reset(SpatialIndex::RTree::createNewRTree(*storage, 0.7, 32, 32, 3,
                                                       SpatialIndex::RTree::RV_RSTAR, id));
        for (size_t i = 0; i < scene().boxes.size(); i++) {
            regions.push_back(regionOf(scene().boxes[i]));
            tree->insertData(0, nullptr, regions.back(), SpatialIndex::id_type(i));
        }
    }
};

void BM_RTreeInsert(benchmark::State &state) {
    runInsert<RTree>(state);
}

void BM_RTreeMove(benchmark::State &state) {
    RTree rtree;
    runMoves(
        state,
        [&](size_t at, const BoundBox &bb) {
            rtree.tree->deleteData(rtree.regions[at], SpatialIndex::id_type(at));
            rtree.regions[at] = regionOf(bb);
            rtree.tree->insertData(0, nullptr, rtree.regions[at], SpatialIndex::id_type(at));
        },
        [] {});
}

template <class Make>
void runRTree(benchmark::State &state, Make make) {
    RTree rtree;
    countQueries(state, [&](int q) {
        RTreeCounter counter;
        rtree.tree->intersectsWithQuery(make(q), counter);
        return counter.count;
    });
}

void BM_RTreeBox(benchmark::State &state) {
    runRTree(state, [](int q) { return regionOf(scene().query_boxes[size_t(q)]); });
}

void BM_RTreeSphereBox(benchmark::State &state) {
    runRTree(state, [](int q) { return regionOf(BoundBox(scene().spheres[size_t(q)])); });
}

/******************************************************************************\
*
* A loop over every box
*
\******************************************************************************/

template <class Test>
void runBrute(benchmark::State &state, Test test) {
    countQueries(state, [&](int q) {
        size_t count = 0;
        for (const BoundBox &bb : scene().boxes)
            count += size_t(test(q, bb));
        return count;
    });
}

void BM_BruteBox(benchmark::State &state) {
    runBrute(state, [](int q, const BoundBox &bb) { return scene().query_boxes[size_t(q)].inside(bb); });
}

void BM_BruteSphere(benchmark::State &state) {
    runBrute(state, [](int q, const BoundBox &bb) { return scene().spheres[size_t(q)].inside(bb); });
}

void BM_BruteFrustum(benchmark::State &state) {
    runBrute(state, [](int q, const BoundBox &bb) { return scene().frustums[size_t(q)].inside(bb); });
}

void BM_BruteSegment(benchmark::State &state) {
    runBrute(state, [](int q, const BoundBox &bb) {
        const auto &s = scene().segments[size_t(q)];
        return bb.rayIntersection(s.first, s.second);
    });
}

} // namespace

BENCHMARK(BM_SpatialInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DbvtInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTreeInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpatialMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DbvtMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RTreeMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpatialFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpatialBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DbvtBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RTreeBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpatialSphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RTreeSphereBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteSphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpatialFrustum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DbvtFrustum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteFrustum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpatialSegment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DbvtSegment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteSegment)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
