// Drawing of a terrain's render list through the back-end slots: patches in batches of 16-bit
// indices over each surface's patch buffer, surface-level meshes from the shared stitched table,
// and the coarse grid.

#include "render/resources/Terrain.h"
#include "render/resources/TerrainMaterialBase.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainRenderList.h"
#include "render/resources/TerrainSurface.h"

namespace {

constexpr int RENDER_GRID = TerrainPatch::SIZE;
// The scratch of render_patch_begin holds getPatchScratchSize indices: a batch spans at most
// getPatchIndicesSize vertices of one surface's patch buffer.
constexpr int MAX_PATCH_INDICES = 1536;
// The float nearest to 1 / 65535.
constexpr float HEIGHT_UNIT = 1.5259022e-05f;

// A null box accepts everything, which lets the overloads with and without a box share one path.
int overlaps(const BoundBox *box, const BoundBox &item) {
    return box == nullptr || box->inside(item);
}

} // namespace

int Terrain::renderPatches(const TerrainRenderList &list) {
    return render_patches(list, nullptr);
}

int Terrain::renderSurfaces(const TerrainRenderList &list) {
    return render_surfaces(list, nullptr);
}

int Terrain::renderCoarse(const TerrainRenderList &list) {
    return render_coarse(list, nullptr);
}

int Terrain::renderPatches(const TerrainRenderList &list, const BoundBox &box) {
    return render_patches(list, &box);
}

int Terrain::renderSurfaces(const TerrainRenderList &list, const BoundBox &box) {
    return render_surfaces(list, &box);
}

int Terrain::renderCoarse(const TerrainRenderList &list, const BoundBox &box) {
    return render_coarse(list, &box);
}

// The caller gives its vertex spacing: one step for patches, 16 for surface meshes, 256 for the
// coarse grid. The second value is the height of one unit on a 0..65535 scale; the last two are
// the share of the terrain that one surface takes on each axis.
vec4 Terrain::pass_parameters(float spacing) const {
    return vec4(spacing, height * HEIGHT_UNIT, 1.0f / float(surfaces_x), 1.0f / float(surfaces_y));
}

// Packs consecutive patches of one surface into a batch whose indices count from base, which keeps
// them within 16 bits. A change of surface, an offset out of reach of base or a full scratch ends
// the batch. The counters are reset first, so they read 0 when the terrain has no root.
int Terrain::render_patches(const TerrainRenderList &list, const BoundBox *box) {
    num_dips = num_triangles = 0;
    if (root == nullptr)
        return 0;
    vec4 parameters = pass_parameters(step);
    render_surface_begin();
    const unsigned short *table = get_patch_indices();
    if (table != nullptr) {
        int base = 0;
        unsigned short *scratch = nullptr;
        unsigned short *end = nullptr;
        const TerrainSurface *current = nullptr;
        int draw = 0;
        // Closes the open batch with the base its indices were written against, so base may change
        // only afterwards. If render_patch_begin gives null, patches are skipped until another
        // batch is started.
        auto next_batch = [&] {
            if (scratch != nullptr)
                render_patch_end(base, end);
            scratch = end = render_patch_begin();
        };
        for (const TerrainPatchItem &item : list.patches) {
            if (!overlaps(box, item.patch->bound_box))
                continue;
            if (item.surface != current) {
                // The open batch indexes the previous surface's buffer, so it is closed before the
                // new buffer is bound.
                next_batch();
                draw = bind_patch_surface(item.surface, parameters);
                current = item.surface;
            }
            // The batch opened for such a surface stays empty and is still closed, with end equal
            // to scratch.
            if (!draw)
                continue;
            int e = item.offset - base;
            // A list from findVisible never fills the scratch; one put together by hand (the
            // same patch twice) could, and then starts a batch instead of writing past it.
            bool full = end - scratch > getPatchScratchSize() - MAX_PATCH_INDICES;
            // With base 578, a patch at offset 289 gives e = -289, which would wrap as an unsigned
            // index; the new batch starts at base 289 with e = 0.
            if (e < 0 || e > getPatchIndicesSize() || full) {
                next_batch();
                base = item.offset;
                e = 0;
            }
            if (end != nullptr)
                end = append_patch(end, item, e, table);
        }
        if (scratch != nullptr)
            render_patch_end(base, end);
    }
    render_surface_end();
    return num_triangles;
}

// Makes the surface's patch buffer current and binds its material; returns whether its
// patches are to be drawn.
int Terrain::bind_patch_surface(const TerrainSurface *surface, const vec4 &parameters) {
    bind_vertex_buffer(surface->patch_buffer);
    if (material == nullptr)
        return 1;
    // The setters below run even when this returns 0, unlike in render_surfaces, which skips the
    // surface first.
    int draw = material->bindPatchMaterial(surface->col, surface->row);
    material->setSurfacePosition(float(surface->col), float(surface->row));
    material->setLodDistance(lod_distance);
    material->setParameters(parameters);
    return draw;
}

// Writes the item's triangles relative to the batch base: its code's stitched list, or every
// cell whose lower-left sample is not a hole at the full level.
unsigned short *Terrain::append_patch(unsigned short *end, const TerrainPatchItem &item, int e,
                                      const unsigned short *table) {
    // A patch with holes is written cell by cell, and its level code is not used.
    if (item.holes) {
        const unsigned char *holes = item.surface->holes.get();
        const TerrainPatch *patch = item.patch;
        for (int i = 0; i < RENDER_GRID - 1; i++) {
            for (int j = 0; j < RENDER_GRID - 1; j++) {
                // This indexes the whole surface, while c below counts within the batch. For a
                // patch at x0 = 16, y0 = 32 with i = 1, j = 2 it is 33 * 257 + 18 = 8499.
                int sample = (patch->y0 + i) * TerrainSurface::SIZE + patch->x0 + j;
                if (holes != nullptr && holes[sample])
                    continue;
                int c = e + i * RENDER_GRID + j;
                // Both triangles share the diagonal from c to c + RENDER_GRID + 1 and wind the
                // same way.
                const int cell[6] = {c + RENDER_GRID,     c, c + RENDER_GRID + 1, c + 1,
                                     c + RENDER_GRID + 1, c};
                for (int index : cell)
                    *end++ = (unsigned short)index;
            }
        }
        return end;
    }
    int code = get_patch_code(item.code);
    const unsigned short *list = table + get_patch_offset(code);
    int count = get_patch_num_indices(code);
    // The table counts from the patch's first vertex: entry 5 with e = 289 becomes 294.
    for (int k = 0; k < count; k++)
        *end++ = (unsigned short)(list[k] + e);
    return end;
}

int Terrain::render_surfaces(const TerrainRenderList &list, const BoundBox *box) {
    num_dips = num_triangles = 0;
    if (root == nullptr)
        return 0;
    vec4 parameters = pass_parameters(16.0f * step);
    render_surface_begin();
    for (const TerrainSurfaceItem &item : list.surfaces) {
        const TerrainSurface *surface = item.surface;
        if (!overlaps(box, surface->bound_box))
            continue;
        if (material != nullptr) {
            if (!material->bindSurfaceMaterial(surface->col, surface->row))
                continue;
            material->setSurfacePosition(float(surface->col), float(surface->row));
            material->setLodDistance(lod_distance);
            material->setParameters(parameters);
        }
        render_surface(surface->surface_buffer, item.code);
    }
    render_surface_end();
    return num_triangles;
}

int Terrain::render_coarse(const TerrainRenderList &list, const BoundBox *box) {
    num_dips = num_triangles = 0;
    if (root == nullptr)
        return 0;
    if (material != nullptr)
        material->setParameters(pass_parameters(256.0f * step));
    // The coarse vertices are uploaded again only when marked dirty; the old buffer is released
    // first because its id is overwritten.
    if (coarse_buffer == -1 || coarse_dirty) {
        if (coarse_buffer != -1)
            release_vertex_buffer(coarse_buffer);
        coarse_buffer = create_vertex_buffer(
            coarse_vertices.data(), int(coarse_vertices.size() * sizeof(TerrainCoarseVertex)), 1);
    }
    coarse_dirty = 0;
    unsigned int *scratch = render_coarse_begin(coarse_buffer);
    if (scratch == nullptr)
        return num_triangles;
    unsigned int *end = scratch;
    // A row of n surfaces has n + 1 corner vertices.
    const unsigned int row_size = unsigned(surfaces_x) + 1;
    for (const TerrainNode *node : list.coarse) {
        if (!overlaps(box, node->bound_box))
            continue;
        // With surfaces_x = 4, the node at row 2, column 1 has k = 2 * 5 + 1 = 11 and the quad 11,
        // 12, 17, 17, 16, 11.
        unsigned int k = unsigned(node->row) * row_size + unsigned(node->col);
        const unsigned int quad[6] = {k, k + 1, k + row_size + 1, k + row_size + 1, k + row_size, k};
        for (unsigned int index : quad)
            *end++ = index;
    }
    render_coarse_end(coarse_buffer, end);
    return num_triangles;
}
