// A terrain's height field inside a saved state, for a terrain that no file holds (made by
// create, or loaded from another file than the one its owner names): the sizes, the step and
// the height scale, per surface row by row its enabled byte, its flatness threshold and its
// 66049 samples as the surface files store them, then the coarse heights. Restoring decodes
// the samples as a surface file's are decoded, so a state brings back what a saved file would.
#include "render/resources/Terrain.h"

#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "render/resources/StateStream.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainSurface.h"

#include <cmath>
#include <memory>

namespace {

struct SurfaceRecord {
    unsigned char enabled = 1;
    int flatness_threshold = -1;
    std::unique_ptr<unsigned short[]> samples;
};

} // namespace

int Terrain::saveState(Stream &stream) {
    if (root == nullptr) {
        Log::error("Terrain::saveState(): terrain is not loaded\n");
        return 0;
    }
    StateWriter out(stream);
    out.i32(size_x);
    out.i32(size_y);
    out.f32(step);
    out.f32(height);
    std::unique_ptr<unsigned short[]> samples(new unsigned short[TerrainSurface::NUM_SAMPLES]);
    for (TerrainSurface *surface : surfaces) {
        surface->ensure_heights();
        surface->encode(samples.get());
        out.byte(surface->enabled);
        out.i32(surface->flatness_threshold);
        out.ok = out.ok && stream.writeUShortArray(samples.get(), TerrainSurface::NUM_SAMPLES);
    }
    for (const TerrainCoarseVertex &vertex : coarse_vertices)
        out.u16(vertex.height);
    return out.ok ? 1 : 0;
}

/* Every record is read before the terrain is made, so a state that claims more surfaces than
 * it holds allocates only what it holds and leaves the terrain as it was.
 */
int Terrain::restoreState(Stream &stream) {
    StateReader in(stream);
    int sizes[2] = {0, 0};
    float scales[2] = {0.0f, 0.0f};
    in.i32(sizes[0]);
    in.i32(sizes[1]);
    in.f32(scales[0]);
    in.f32(scales[1]);
    if (!in.ok) {
        Log::error("Terrain::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!std::isfinite(scales[0]) || !std::isfinite(scales[1])) {
        Log::error("Terrain::restoreState(): bad terrain step %g or height %g\n", scales[0],
                   scales[1]);
        return 0;
    }
    if (!check_size(sizes[0], sizes[1]))
        return 0;
    const long long columns = (sizes[0] - 1) >> 8, rows = (sizes[1] - 1) >> 8;
    std::vector<SurfaceRecord> records;
    for (long long i = 0; i < columns * rows && in.ok; i++) {
        SurfaceRecord record;
        in.byte(record.enabled);
        in.i32(record.flatness_threshold);
        record.samples.reset(new unsigned short[TerrainSurface::NUM_SAMPLES]);
        in.ok = in.ok && stream.readUShortArray(record.samples.get(), TerrainSurface::NUM_SAMPLES);
        records.push_back(std::move(record));
    }
    std::vector<unsigned short> coarse;
    for (long long i = 0; i < (columns + 1) * (rows + 1) && in.ok; i++) {
        unsigned short value = 0;
        in.u16(value);
        coarse.push_back(value);
    }
    if (!in.ok) {
        Log::error("Terrain::restoreState(): unexpected end of stream\n");
        return 0;
    }
    clear();
    if (!create_terrain(sizes[0], sizes[1], scales[0], scales[1])) {
        clear();
        return 0;
    }
    for (size_t i = 0; i < records.size(); i++)
        restore_surface(*surfaces[i], records[i].enabled, records[i].flatness_threshold,
                        records[i].samples.get());
    for (size_t i = 0; i < coarse.size(); i++)
        coarse_vertices[i].height = coarse[i];
    coarse_dirty = 1;
    return 1;
}

// No file holds the samples: they stay in memory as an edit does.
void Terrain::restore_surface(TerrainSurface &surface, int enabled, int threshold,
                              const unsigned short *samples) {
    surface.enabled = (unsigned char)(enabled != 0);
    surface.flatness_threshold = threshold < 0 ? -1 : threshold;
    surface.heights.reset(new float[TerrainSurface::NUM_SAMPLES]);
    surface.holes.reset(new unsigned char[TerrainSurface::NUM_SAMPLES]);
    surface.decode(samples);
    surface.modified = 1;
    surface.built = 0;
    surface.bounds_dirty = 1;
    surface.node->bounds_dirty = 1;
}
