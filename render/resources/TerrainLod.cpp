// The visibility pass of a terrain: which surfaces and patches a view sees, at which level of
// detail, and the codes that stitch each item to its neighbours.

#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "render/resources/Terrain.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainRenderList.h"
#include "render/resources/TerrainSurface.h"

#include <algorithm>

namespace {

// Walks the bounds tree from the root, drops what the view cannot see and sorts the remaining
// surfaces by distance into three lists: patches for levels 0 to 3, whole-surface meshes for 4 to
// 7 and the coarse grid for 8. Patches then pick a level of their own. The chosen levels are
// stored on the shared nodes, surfaces and patches, so each pass overwrites those of the one
// before. Stitching codes are filled in last, from the stored levels.
constexpr int LEVEL_NONE = 9;
constexpr int LEVEL_COARSE = 8;
constexpr int MAX_PATCH_LEVEL = 4;
constexpr int FIRST_SURFACE_LEVEL = 4;
constexpr int PATCHES = TerrainPatch::NUM_PATCHES;

// The tests of one view: the frustum with its portals, and the occluder or the second frustum.
struct ViewTests {
    const BoundFrustum &frustum;
    const Occluder *occluder;
    const BoundFrustum *frustum2;

    int visible(const BoundSphere &sphere, const BoundBox &box) const {
        if (!frustum.inside(sphere) || !frustum.inside(box))
            return 0;
        if (occluder != nullptr && !occluder->inside(box))
            return 0;
        return frustum2 == nullptr || (frustum2->inside(sphere) && frustum2->inside(box));
    }

    // Every corner inside the view, so nothing under the box needs a test of its own.
    int whole(const BoundBox &box) const {
        // A box that fails here is not necessarily hidden, it may just cross the edge of the view;
        // the caller then tests the patches through their tree.
        if (!frustum.insideAll(box))
            return 0;
        if (occluder != nullptr && !occluder->inside(box))
            return 0;
        return frustum2 == nullptr || frustum2->insideAll(box);
    }
};

// The first of count thresholds that d stays below, or count when none.
int level_below(float d, const float *thresholds, int count) {
    // A distance equal to a threshold belongs to the next level: with thresholds 10, 20, 40 and d
    // = 20 the result is 2. The thresholds must ascend for the first match to be the right one.
    int level = 0;
    while (level < count && !(d < thresholds[level]))
        level++;
    return level;
}

int clamp_patch_level(int level) {
    return std::clamp(level, 0, MAX_PATCH_LEVEL);
}

// A neighbour surface's level as a mesh level: patches 0, meshes 0..3, coarse or none 4.
int surface_code_level(const TerrainSurface *surface) {
    // The undrawn level has to be caught before the subtraction, since 9 - 4 = 5 would exceed the
    // highest mesh level. Otherwise level 6 gives 2, coarse 8 gives 4, and patch levels 0 to 3 are
    // raised to 0.
    if (surface == nullptr || surface->level == LEVEL_NONE)
        return MAX_PATCH_LEVEL;
    return std::max(surface->level - FIRST_SURFACE_LEVEL, 0);
}

// One pass over one terrain. It keeps a reference to the tests, so they must outlive run().
class Visibility {
public:
    Visibility(Terrain &terrain, TerrainRenderList &list, const vec3 &camera, float distance,
               const ViewTests &tests)
        : terrain(terrain), list(list), camera(camera), distance(distance), tests(tests),
          thresholds(terrain.getLodThresholds()) {}

    void run() {
        list.clear();
        if (terrain.getRoot() == nullptr)
            return;
        visit(terrain.getRoot());
        // Codes wait until the whole tree is visited, because a neighbour may get its level after
        // the item that borders it.
        finish_patches();
        finish_surfaces();
    }

private:
    void visit(TerrainNode *node) {
        if (!tests.visible(node->bound_sphere, node->bound_box)) {
            node->level = LEVEL_NONE;
            return;
        }
        if (node->surface != nullptr) {
            visit_leaf(node);
            return;
        }
        // Nearest child first; missing ones sort last and are not visited.
        int order[4];
        node->order_children(camera, order);
        for (int i : order) {
            if (node->children[i] != nullptr)
                visit(node->children[i]);
        }
    }

    void visit_leaf(TerrainNode *node) {
        TerrainSurface *surface = node->surface;
        if (!surface->enabled)
            return;
        float d = node->bound_sphere.distance(camera);
        if (d > distance)
            return;
        int level = level_below(d, thresholds, Terrain::NUM_LODS);
        // The sphere distance only decides how the surface is drawn. A surface at level 2 goes
        // down the patch path, where its patches may end up anywhere from 0 to 4.
        node->level = (unsigned char)level;
        surface->level = (signed char)level;
        if (level == LEVEL_COARSE) {
            list.coarse.push_back(node);
        } else if (level >= FIRST_SURFACE_LEVEL) {
            surface->create_surface_buffer();
            list.surfaces.push_back({surface, {}});
        } else {
            // The tree must exist before visit_patches, which reads patch_root and the patch
            // array.
            surface->create_patch_tree();
            surface->create_patch_buffer();
            visit_patches(surface);
        }
    }

    void visit_patches(TerrainSurface *surface) {
        if (tests.whole(surface->bound_box)) {
            for (TerrainPatch *patch : surface->patches)
                append(patch);
        } else {
            walk(surface->patch_root);
        }
    }

    void walk(TerrainPatch *patch) {
        if (patch->isLeaf()) {
            // A leaf is taken without a test of its own: its parent has already passed, so a few
            // patches just outside the view may be listed.
            append(patch);
        } else if (!tests.visible(patch->bound_sphere, patch->bound_box)) {
            patch->level = LEVEL_NONE;
        } else {
            for (TerrainPatch *child : patch->children)
                walk(child);
        }
    }

    void append(TerrainPatch *patch) {
        // A patch with holes stays at the finest level whatever its distance. For others min_level
        // is a floor: distance level 1 with min_level 3 is drawn at 3.
        if (patch->holes) {
            patch->level = 0;
        } else {
            int level = level_below(patch->bound_sphere.distance(camera), thresholds,
                                    MAX_PATCH_LEVEL);
            patch->level = (signed char)std::max(level, int(patch->min_level));
        }
        int offset = (patch->y * PATCHES + patch->x) * TerrainPatch::SIZE * TerrainPatch::SIZE;
        list.patches.push_back({patch, patch->surface, offset, {}, patch->holes});
    }

    // The level of leaf patch (x, y) of surface, reaching into the neighbour surface when the
    // index leaves it; a neighbour without a patch tree counts as not drawn.
    int patch_level(const TerrainSurface *surface, int x, int y) const {
        // Stepping off an edge moves to the surface beside it: x = -1 selects col - 1.
        int col = surface->col - (x < 0) + (x >= PATCHES);
        int row = surface->row - (y < 0) + (y >= PATCHES);
        const TerrainSurface *owner = terrain.getSurface(col, row);
        if (owner == nullptr || owner->patch_root == nullptr)
            return MAX_PATCH_LEVEL;
        // PATCHES is added first because % keeps the sign in C++; x = -1 becomes PATCHES - 1, the
        // neighbour's last column, and x = PATCHES becomes 0.
        x = (x + PATCHES) % PATCHES;
        y = (y + PATCHES) % PATCHES;
        return clamp_patch_level(owner->patches[y * PATCHES + x]->level);
    }

    void finish_patches() {
        for (TerrainPatchItem &item : list.patches) {
            int x = item.patch->x;
            int y = item.patch->y;
            // Slot 0 is the item's own level; slots 1 to 4 are the neighbours at x - 1, x + 1, y -
            // 1 and y + 1.
            item.code[0] = (char)clamp_patch_level(item.patch->level);
            item.code[1] = (char)patch_level(item.surface, x - 1, y);
            item.code[2] = (char)patch_level(item.surface, x + 1, y);
            item.code[3] = (char)patch_level(item.surface, x, y - 1);
            item.code[4] = (char)patch_level(item.surface, x, y + 1);
        }
    }

    void finish_surfaces() {
        for (TerrainSurfaceItem &item : list.surfaces) {
            int col = item.surface->col;
            int row = item.surface->row;
            // Same slot order as for patches, but the neighbours are whole surfaces.
            item.code[0] = (char)surface_code_level(item.surface);
            item.code[1] = (char)surface_code_level(terrain.getSurface(col - 1, row));
            item.code[2] = (char)surface_code_level(terrain.getSurface(col + 1, row));
            item.code[3] = (char)surface_code_level(terrain.getSurface(col, row - 1));
            item.code[4] = (char)surface_code_level(terrain.getSurface(col, row + 1));
        }
    }

    Terrain &terrain;
    TerrainRenderList &list;
    vec3 camera;
    float distance;
    const ViewTests &tests;
    const float *thresholds;
};

} // namespace

void Terrain::findVisible(TerrainRenderList &list, const vec3 &camera, float distance,
                          const BoundFrustum &frustum) {
    // A null occluder or second frustum simply skips that test.
    find_visible(list, camera, distance, frustum, nullptr, nullptr);
}

void Terrain::findVisible(TerrainRenderList &list, const vec3 &camera, float distance,
                          const BoundFrustum &frustum, const Occluder &occluder) {
    find_visible(list, camera, distance, frustum, &occluder, nullptr);
}

void Terrain::findVisible(TerrainRenderList &list, const vec3 &camera, float distance,
                          const BoundFrustum &frustum, const BoundFrustum &frustum2) {
    // With two frusta an item must pass both.
    find_visible(list, camera, distance, frustum, nullptr, &frustum2);
}

void Terrain::find_visible(TerrainRenderList &list, const vec3 &camera, float distance,
                           const BoundFrustum &frustum, const Occluder *occluder,
                           const BoundFrustum *frustum2) {
    // The tests live on this stack frame, which is enough because run() finishes before it
    // returns.
    ViewTests tests = {frustum, occluder, frustum2};
    Visibility(*this, list, camera, distance, tests).run();
}
