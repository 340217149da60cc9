/*
 * Checks which pieces of a terrain findVisible picks for a view, in what order and at what level,
 * and whether neighbouring pieces meet at the same vertices. Random cameras go through three forms
 * of the search, and the results are compared as sets with a slow check that tests each surface
 * and its ancestors directly. Another test fixes the visiting order for one camera. The last one
 * reads the index table, which exists only after renderPatches, and compares the vertices on
 * shared edges. Heights and cameras are drawn from fixed seeds.
 */
#include "render/resources/Terrain.h"

#include "image/Image.h"
#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/resources/TerrainMorph.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainRenderList.h"
#include "render/resources/TerrainSurface.h"

#include "tests/render/resources/MeshTestUtil.h"
#include "tests/render/resources/TerrainDrawUtil.h"
#include "tests/render/resources/TerrainTestUtil.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <fstream>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

// A terrain of size x size samples whose heights follow value(x, y) in 0..65535.
void createTerrain(Terrain &terrain, int size, float step,
                   const std::function<int(int, int)> &value) {
    Image image = makeImage(size, size, Image::IMAGE_FORMAT_R16,
                            [&](int x, int y, int) { return value(x, y); });
    // ASSERT_EQ can only stand in a function returning void, so the terrain is handed back through
    // the reference parameter.
    ASSERT_EQ(terrain.create(image, step, SCALE), 1);
    terrain.update(); // bounds of the tree
}

// Heights are a smooth wave between 5000 and 35000 plus a hash of the position between 0 and
// amplitude, so the same seed gives the same terrain. The modulus is amplitude + 1, which makes
// amplitude itself reachable and keeps an amplitude of 0 from dividing by zero.
std::function<int(int, int)> rough(unsigned seed, int amplitude) {
    return [seed, amplitude](int x, int y) {
        unsigned h = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ seed;
        h = (h ^ (h >> 13)) * 0x5bd1e995u;
        int wave = int(20000 + 15000 * std::sin(x * 0.01) * std::cos(y * 0.013));
        return std::clamp(wave + int(h % unsigned(amplitude + 1)), 0, 65535);
    };
}

// A view from above of the whole terrain.
BoundFrustum lodTopView(const Terrain &terrain) {
    float side = float(terrain.getSizeX()) * terrain.getStep();
    vec3 centre(side * 0.5f, side * 0.5f, 0.0f);
    // The box reaches a full side from the centre in each direction, twice the terrain's width, so
    // nothing is cut off at the borders. The eye stands 50000 above the ground, the middle of the
    // depth range.
    return BoundFrustum(ortho(-side, side, -side, side, 1.0f, 1e5f),
                        lookAt(centre + vec3(0.0f, 0.0f, 5e4f), centre, vec3(0.0f, 1.0f, 0.0f)));
}

struct Camera {
    vec3 position;
    mat4 projection;
    mat4 modelview;
};

// The eye is 30 units up plus as much as a fifth of the side, about 30 to 235 for a side of 1024,
// and looks at a point on the zero plane. The far plane at four sides lies beyond the opposite
// corner.
Camera randomCamera(std::mt19937 &random, float side) {
    std::uniform_real_distribution<float> across(0.0f, side);
    vec3 position(across(random), across(random), 30.0f + across(random) * 0.2f);
    vec3 target(across(random), across(random), 0.0f);
    std::uniform_real_distribution<float> fov(30.0f, 100.0f);
    return {position, perspective(fov(random), 1.5f, 1.0f, 4.0f * side),
            lookAt(position, target, vec3(0.0f, 0.0f, 1.0f))};
}

using PatchKey = std::tuple<int, int, int, int, int>; // col, row, patch x, patch y, level
using SurfaceKey = std::tuple<int, int, int>;         // col, row, level

// The result of one search without its order. The defaulted comparison needs all three sets to
// match, so a surface drawn in the wrong form counts as a difference.
struct Visible {
    std::set<PatchKey> patches;
    std::set<SurfaceKey> surfaces;
    std::set<std::pair<int, int>> coarse;
    bool operator==(const Visible &) const = default;
};

Visible collect(const TerrainRenderList &list) {
    Visible v;
    // The first element of an item's code is its own level; the other four belong to its edges.
    for (const TerrainPatchItem &item : list.patches)
        v.patches.insert({item.surface->col, item.surface->row, item.patch->x, item.patch->y,
                          item.code[0]});
    for (const TerrainSurfaceItem &item : list.surfaces)
        v.surfaces.insert({item.surface->col, item.surface->row, item.surface->level});
    for (const TerrainNode *node : list.coarse)
        v.coarse.insert({node->col, node->row});
    return v;
}

// Every surface and patch tested on its own, with the view's rules written out plainly.
struct BruteForce {
    const BoundFrustum &frustum;
    const Occluder *occluder;
    const BoundFrustum *frustum2;

    // The sphere and the box must both pass. Portals are asked of the first frustum only, and the
    // occluder sees just the box.
    bool passes(const BoundSphere &sphere, const BoundBox &box) const {
        bool in = frustum.inside(sphere) && frustum.inside(box) &&
                  frustum.insidePortals(sphere) && frustum.insidePortals(box);
        if (occluder != nullptr)
            in = in && occluder->inside(box);
        if (frustum2 != nullptr)
            in = in && frustum2->inside(sphere) && frustum2->inside(box);
        return in;
    }

    // Returns the first index whose threshold lies above d, or count if there is none. A distance
    // equal to a threshold falls into the next level: with thresholds 10 and 20, a d of 10 gives 1
    // and a d of 20 gives 2.
    static int level(float d, const float *thresholds, int count) {
        for (int i = 0; i < count; i++) {
            if (d < thresholds[i])
                return i;
        }
        return count;
    }

    void addPatches(const Terrain &terrain, const TerrainSurface *s, const vec3 &camera,
                    Visible &v) const {
        // When the surface's box is wholly inside, its patches are accepted without tests of their
        // own, so the walk's result is ignored below.
        bool whole = frustum.insideAll(s->bound_box) &&
                     (occluder == nullptr || occluder->inside(s->bound_box)) &&
                     (frustum2 == nullptr || frustum2->insideAll(s->bound_box));
        for (int p = 0; p < 256; p++) {
            int x = p % 16, y = p / 16;
            // The four inner patches above the leaf, root first.
            bool seen = true;
            const TerrainPatch *patch = s->patch_root;
            // Each step takes one bit of x and y, highest first, to choose a child. For p = 37, x
            // is 5 and y is 2, so the children taken are 0, 1, 2 and 1. Bounds are tested before
            // each descent, so the leaf's own bounds are never tested.
            for (int depth = 0; depth < 4; depth++) {
                seen = seen && passes(patch->bound_sphere, patch->bound_box);
                int bit = 3 - depth;
                patch = patch->children[((x >> bit) & 1) + 2 * ((y >> bit) & 1)];
            }
            // The tree and the flat row-by-row array must lead to the same leaf.
            EXPECT_EQ(patch, s->patches[p]);
            if (!whole && !seen)
                continue;
            // A patch with holes stays at level 0. Otherwise the distance gives 0 to 4, and
            // min_level can only make the patch coarser.
            int level = patch->holes ? 0
                                     : std::max(BruteForce::level(
                                                    patch->bound_sphere.distance(camera),
                                                    terrain.getLodThresholds(), 4),
                                                int(patch->min_level));
            v.patches.insert({s->col, s->row, x, y, level});
        }
    }

    Visible expected(const Terrain &terrain, const vec3 &camera, float distance) const {
        Visible v;
        for (int row = 0; row < terrain.getSurfacesY(); row++) {
            for (int col = 0; col < terrain.getSurfacesX(); col++) {
                const TerrainSurface *s = terrain.getSurface(col, row);
                bool seen = true;
                // A surface counts as seen only if its own node and every ancestor up to the root
                // pass, as in a search that stops at the first rejected branch.
                for (const TerrainNode *n = s->node; n != nullptr; n = n->parent)
                    seen = seen && passes(n->bound_sphere, n->bound_box);
                float d = s->node->bound_sphere.distance(camera);
                if (!seen || !s->enabled || d > distance)
                    continue;
                // The surface's distance chooses the form: levels 0 to 3 are split into patches, 4
                // to 7 are one surface item, and 8, past the last threshold, is a coarse node.
                int l = level(d, terrain.getLodThresholds(), 8);
                if (l == 8)
                    v.coarse.insert({col, row});
                else if (l >= 4)
                    v.surfaces.insert({col, row, l});
                else
                    addPatches(terrain, s, camera, v);
            }
        }
        return v;
    }
};

// An occluder holding one wall across the line of sight, a third of the way to the target.
Occluder wallOccluder(const Camera &camera, std::mt19937 &random) {
    Occluder occluder(camera.projection, camera.modelview);
    mat4 world;
    inverse(world, camera.modelview);
    // A camera looks down its negative z axis, so the negated third column of the inverse
    // modelview is the view direction in the world.
    vec3 forward = -world.getColumn3(2);
    vec3 side = normalize(vec3(-forward.y, forward.x, 0.0f));
    std::uniform_real_distribution<float> reach(50.0f, 300.0f);
    // The wall stands 50 to 300 units ahead, reaches 50 to 300 units to either side, and runs from
    // 500 below that point to 500 above it.
    vec3 at = camera.position + forward * reach(random);
    float w = reach(random);
    const vec3 wall[4] = {at - side * w + vec3(0, 0, -500), at + side * w + vec3(0, 0, -500),
                          at + side * w + vec3(0, 0, 500), at - side * w + vec3(0, 0, 500)};
    // Both triangles are listed in both windings, so the wall does not depend on which side faces
    // the camera.
    const unsigned short indices[12] = {0, 1, 2, 2, 3, 0, 0, 2, 1, 2, 0, 3};
    occluder.addTriangles(wall, 4, indices, 12);
    return occluder;
}

TEST(TerrainLod, FindVisibleEqualsBruteForceInEveryForm) {
    DrawingTerrain terrain;
    createTerrain(terrain, 1025, 1.0f, rough(7, 3000));
    // A short lod distance brings surface items and coarse nodes into the results; the default
    // gives only patches in the next test. The disabled surface and the hole exercise the matching
    // rules of the brute force.
    terrain.setLodDistance(1.0f);
    terrain.setSurfaceEnabled(3, 1, 0);
    terrain.setHole(300, 40, 1);
    std::mt19937 random(114);
    TerrainRenderList list;
    int patches = 0, surfaces = 0, coarse = 0;
    for (int i = 0; i < 60; i++) {
        Camera camera = randomCamera(random, 1024.0f);
        BoundFrustum frustum(camera.projection, camera.modelview);
        // Every fourth camera also looks through a portal, a 40 by 40 square placed 40 units ahead
        // in view space and carried into the world by the inverse modelview.
        if (i % 4 == 3) {
            const vec3 portal[4] = {vec3(-20, -20, -40), vec3(20, -20, -40), vec3(20, 20, -40),
                                    vec3(-20, 20, -40)};
            mat4 world;
            inverse(world, camera.modelview);
            ASSERT_EQ(frustum.addPortal(portal, 4, world), 1);
        }
        Camera other = randomCamera(random, 1024.0f);
        other.position = camera.position;
        // The second frustum shares the eye but looks at the middle of the terrain through a
        // different projection, so the two overlap only in part.
        BoundFrustum frustum2(other.projection, lookAt(camera.position, vec3(512, 512, 0),
                                                       vec3(0.0f, 0.0f, 1.0f)));
        Occluder occluder = wallOccluder(camera, random);
        float distance = std::uniform_real_distribution<float>(300.0f, 1500.0f)(random);
        for (int form = 0; form < 3; form++) {
            BruteForce brute = {frustum, form == 1 ? &occluder : nullptr,
                                form == 2 ? &frustum2 : nullptr};
            // The first pass builds the patch trees and buffers whose bounds both then read.
            for (int pass = 0; pass < 2; pass++) {
                if (form == 0)
                    terrain.findVisible(list, camera.position, distance, frustum);
                else if (form == 1)
                    terrain.findVisible(list, camera.position, distance, frustum, occluder);
                else
                    terrain.findVisible(list, camera.position, distance, frustum, frustum2);
            }
            Visible found = collect(list);
            ASSERT_TRUE(found == brute.expected(terrain, camera.position, distance))
                << "camera " << i << " form " << form;
            // The totals run over all 180 searches and guard against a comparison that passes
            // because the lists are empty.
            patches += int(list.patches.size());
            surfaces += int(list.surfaces.size());
            coarse += int(list.coarse.size());
        }
    }
    // The views reach every kind of geometry.
    EXPECT_GT(patches, 1000);
    EXPECT_GT(surfaces, 20);
    EXPECT_GT(coarse, 20);
}

// Children are visited nearest first, so surfaces come by their branches' distances. With the
// default lod distance every surface is drawn as patches, in that order.
TEST(TerrainLod, NearestBranchesComeFirst) {
    DrawingTerrain terrain;
    createTerrain(terrain, 1025, 1.0f, rough(3, 100));
    TerrainRenderList list;
    // The camera position sets distances and order, while the separate top view decides visibility
    // and lets everything through.
    terrain.findVisible(list, vec3(900.0f, 100.0f, 50.0f), 1e9f, lodTopView(terrain));
    EXPECT_TRUE(list.surfaces.empty());
    EXPECT_TRUE(list.coarse.empty());
    ASSERT_EQ(list.patches.size(), 16u * 256u);
    std::vector<std::pair<int, int>> order;
    // Each surface contributes a run of 256 patches, so the first of each run names the surface.
    for (size_t i = 0; i < list.patches.size(); i += 256)
        order.push_back({list.patches[i].surface->col, list.patches[i].surface->row});
    // The order is by branch, not by overall distance. Surface {0, 0}, centred about 773 units
    // from the camera, precedes {3, 2} at about 540, because its quadrant's centre is nearer,
    // about 663 against 681.
    const std::vector<std::pair<int, int>> expected = {
        {3, 0}, {2, 0}, {3, 1}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1},
        {3, 2}, {2, 2}, {3, 3}, {2, 3}, {1, 2}, {0, 2}, {1, 3}, {0, 3}};
    EXPECT_EQ(order, expected);
}

// The vertex positions a list puts on one edge of its patch, in units along the edge.
std::set<int> edgeVertices(const DrawingTerrain &t, const char *code, int side) {
    int c = Terrain::get_patch_code(code);
    std::set<int> found;
    for (int k = 0; k < t.counts[c]; k++) {
        int v = t.table[t.offsets[c] + k];
        int x = v % 17, y = v / 17;
        int on[5] = {0, x == 0, x == 16, y == 0, y == 16};
        if (on[side])
            found.insert(side <= 2 ? y : x);
    }
    return found;
}

// Checks that every item and its right and upper neighbours put the same vertices on their
// shared edge; returns the number of pairs checked.
int checkSharedEdges(const DrawingTerrain &terrain,
                     const std::map<std::pair<int, int>, const char *> &codes) {
    int pairs = 0;
    // Looking only right and up visits each pair once. A neighbour absent from the map is skipped.
    for (auto &[at, code] : codes) {
        auto [x, y] = at;
        if (auto right = codes.find({x + 1, y}); right != codes.end()) {
            EXPECT_EQ(edgeVertices(terrain, code, 2), edgeVertices(terrain, right->second, 1))
                << x << " " << y;
            pairs++;
        }
        if (auto up = codes.find({x, y + 1}); up != codes.end()) {
            EXPECT_EQ(edgeVertices(terrain, code, 4), edgeVertices(terrain, up->second, 3))
                << x << " " << y;
            pairs++;
        }
    }
    return pairs;
}

TEST(TerrainLod, NeighboursShareTheirEdgeVerticesOnRandomLevelFields) {
    DrawingTerrain terrain;
    createTerrain(terrain, 1025, 1.0f, rough(11, 600));
    std::mt19937 random(44);
    TerrainRenderList list;
    int pairs = 0;
    for (int i = 0; i < 25; i++) {
        terrain.setLodDistance(std::uniform_real_distribution<float>(0.5f, 40.0f)(random));
        terrain.setFlatnessThreshold(int(random() % 400));
        // The camera may stand outside the terrain, which varies how levels fall across it.
        std::uniform_real_distribution<float> across(-200.0f, 1200.0f);
        vec3 camera(across(random), across(random), 20.0f);
        terrain.findVisible(list, camera, 1e9f, lodTopView(terrain));
        terrain.renderPatches(list); // builds the table
        // Columns count across surfaces: patch 15 of surface 0 is followed by 16, the first of
        // surface 1, so pairs across surface borders are checked too. The map holds pointers to
        // the codes, so it is rebuilt after each search.
        std::map<std::pair<int, int>, const char *> codes; // by global patch column and row
        for (const TerrainPatchItem &item : list.patches)
            codes[{item.surface->col * 16 + item.patch->x, item.surface->row * 16 + item.patch->y}] =
                item.code;
        pairs += checkSharedEdges(terrain, codes);
        std::map<std::pair<int, int>, const char *> surfaces;
        for (const TerrainSurfaceItem &item : list.surfaces)
            surfaces[{item.surface->col, item.surface->row}] = item.code;
        pairs += checkSharedEdges(terrain, surfaces);
    }
    // A view made up entirely of patches has 64 by 64 of them and gives 8064 pairs.
    EXPECT_GT(pairs, 5000);
}

} // namespace
