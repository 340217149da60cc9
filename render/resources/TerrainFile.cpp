// The terrain file and its surface files.
//
// Terrain file: magic "tr07", size_x, size_y, step, height scale, lod distance, flatness
// threshold; one record per bounds tree node in pre-order (box minimum and maximum, and at a leaf
// the surface's enabled byte and flatness threshold); the coarse heights row by row. The tree's
// shape follows from the sizes, so a file is exactly as long as its sizes say.
//
// Surface file n holds the surfaces (col, row) with (row >> 3) * files_x + (col >> 3) = n, as
// records of 132676 bytes in the order row by row: the 66049 samples, then the 289 samples
// every 16 cells.
#include "render/resources/Terrain.h"

#include "corelib/Dir.h"
#include "corelib/File.h"
#include "corelib/Log.h"
#include "render/resources/TerrainNode.h"
#include "render/resources/TerrainSurface.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int TERRAIN_MAGIC = 0x37307274;
constexpr int HEADER_BYTES = 28;
constexpr int NODE_BYTES = 24;
constexpr int LEAF_BYTES = 5;
constexpr int SAMPLES_BYTES = TerrainSurface::NUM_SAMPLES * 2;
constexpr int RECORD_BYTES = SAMPLES_BYTES + TerrainSurface::NUM_COARSE * 2;
constexpr int FILE_SURFACES = 8;
constexpr int COARSE_STEP = 16;

int read_box(File &file, BoundBox &box) {
    float v[6];
    if (!file.readFloatArray(v, 6))
        return 0;
    box.set(vec3(v[0], v[1], v[2]), vec3(v[3], v[4], v[5]));
    return 1;
}

int write_box(File &file, const BoundBox &box) {
    const vec3 &min = box.getMin();
    const vec3 &max = box.getMax();
    float v[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
    return file.writeFloatArray(v, 6);
}

/* Writes a file whole or not at all: the bytes go through `file` to a temporary file beside the
 * target, which replaces the target only once every write has succeeded. The file is closed
 * afterwards. Returns 1, 0 after a failed write, -1 when the temporary file cannot be created.
 */
template <class Write>
int write_replacing(File &file, const std::string &name, Write write) {
    std::string temporary = name + ".tmp";
    if (!file.open(temporary.c_str(), "wb"))
        return -1;
    // The path on disk, which the file system may have placed under its write folder.
    std::string path = file.getName();
    int ok = write() && file.flush() == 0;
    file.close();
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".tmp") != 0)
        return ok;  // a file of the file system's own, written in place
    std::string target = path.substr(0, path.size() - 4);
    if (ok && Dir::rename(path.c_str(), target.c_str()))
        return 1;
    std::remove(path.c_str());
    return 0;
}

}  // namespace

int Terrain::load(const char *name) {
    clear();
    File file;
    if (!file.open(name, "rb")) {
        Log::error("Terrain::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    int ok = read_terrain_file(file, name);
    file.close();
    if (!ok) {
        clear();
        return 0;
    }
    open_files(name);
    return 1;
}

int Terrain::read_terrain_file(File &file, const char *name) {
    int magic = 0;
    if (!file.readIntArray(&magic, 1) || magic != TERRAIN_MAGIC) {
        Log::error("Terrain::load(): wrong magic 0x%x in \"%s\" file\n", unsigned(magic), name);
        return 0;
    }
    int sizes[2] = {0, 0};
    float scales[3] = {0.0f, 0.0f, 0.0f};
    int flatness = 0;
    if (!file.readIntArray(sizes, 2) || !file.readFloatArray(scales, 3) ||
        !file.readIntArray(&flatness, 1)) {
        Log::error("Terrain::load(): truncated \"%s\" file\n", name);
        return 0;
    }
    setLodDistance(scales[2]);
    setFlatnessThreshold(flatness);
    if (!check_size(sizes[0], sizes[1]) || !check_length(file, name, sizes[0], sizes[1]) ||
        !create_terrain(sizes[0], sizes[1], scales[0], scales[1]))
        return 0;
    if (!read_node(file, root) || !read_coarse(file)) {
        Log::error("Terrain::load(): can't read \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

// The sizes fix the number of tree records and coarse heights; a file too short for them is
// refused before the tree is built.
int Terrain::check_length(File &file, const char *name, int size_x, int size_y) const {
    long long sx = (size_x - 1) >> 8, sy = (size_y - 1) >> 8;
    long long bytes = HEADER_BYTES + TerrainNode::count(sx, sy) * NODE_BYTES +
                      sx * sy * LEAF_BYTES + (sx + 1) * (sy + 1) * 2;
    if (bytes > file.getSize()) {
        Log::error("Terrain::load(): truncated \"%s\" file: %lld bytes for %dx%d samples\n", name,
                   bytes, size_x, size_y);
        return 0;
    }
    return 1;
}

int Terrain::read_node(File &file, TerrainNode *node) {
    BoundBox box;
    if (!read_box(file, box))
        return 0;
    node->set_bounds(box);
    if (TerrainSurface *surface = node->surface) {
        unsigned char enabled = 0;
        int threshold = 0;
        if (file.read(&enabled, 1, 1) != 1 || !file.readIntArray(&threshold, 1))
            return 0;
        surface->enabled = enabled;
        surface->flatness_threshold = threshold < 0 ? -1 : threshold;
        surface->bound_box = node->bound_box;
        surface->bound_sphere = node->bound_sphere;
    }
    for (TerrainNode *child : node->children) {
        if (child != nullptr && !read_node(file, child))
            return 0;
    }
    return 1;
}

int Terrain::read_coarse(File &file) {
    std::vector<unsigned short> values(coarse_vertices.size());
    if (!file.readUShortArray(values.data(), int(values.size())))
        return 0;
    for (size_t i = 0; i < values.size(); i++)
        coarse_vertices[i].height = values[i];
    coarse_dirty = 1;
    return 1;
}

std::string Terrain::file_name(const char *name, int number) const {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%04x", unsigned(number));
    return std::string(name) + digits;
}

// Surface files stay open for reading; one that is missing leaves its surfaces without data.
void Terrain::open_files(const char *name) {
    for (int n = 0; n < int(files.size()); n++) {
        if (!open_file(n, file_name(name, n)))
            Log::error("Terrain::load(): can't open \"%s%04x\" file\n", name, unsigned(n));
    }
}

int Terrain::open_file(int number, const std::string &name) {
    file_names[number].clear();
    if (!files[number]->open(name.c_str(), "rb"))
        return 0;
    file_names[number] = name;
    return 1;
}

int Terrain::file_number(int col, int row) const {
    return (row >> 3) * files_x + (col >> 3);
}

int Terrain::record_number(int col, int row) const {
    return (row & 7) * std::min(surfaces_x, FILE_SURFACES) + (col & 7);
}

// The file of surface (col, row), positioned at its samples (66049 values) or at its coarse
// samples (289 values), other counts where it stands; null when the file is not open.
File *Terrain::seek_surface(int col, int row, int count) {
    File &file = *files[file_number(col, row)];
    if (!file.isOpened())
        return nullptr;
    int offset = record_number(col, row) * RECORD_BYTES;
    if (count == TerrainSurface::NUM_SAMPLES)
        file.seekSet(offset);
    else if (count == TerrainSurface::NUM_COARSE)
        file.seekSet(offset + SAMPLES_BYTES);
    return &file;
}

int Terrain::load_surface(int col, int row, unsigned short *data, int count) {
    SpinLockGuard guard(lock);
    File *file = seek_surface(col, row, count);
    if (file == nullptr)
        return 0;
    if (!file->readUShortArray(data, count)) {
        Log::error("Terrain::load_surface(): can't read %dx%d surface from \"%s\" file\n", col,
                   row, file->getName());
        return 0;
    }
    return 1;
}

int Terrain::save_surface(int col, int row, const unsigned short *data, int count) {
    SpinLockGuard guard(lock);
    File *file = seek_surface(col, row, count);
    if (file == nullptr)
        return 1;
    if (!file->writeUShortArray(data, count)) {
        Log::error("Terrain::save_surface(): can't write %dx%d surface into \"%s\" file\n", col,
                   row, file->getName());
        return 0;
    }
    return 1;
}

int Terrain::save(const char *name) {
    if (root == nullptr) {
        Log::error("Terrain::save(): terrain is not loaded\n");
        return 0;
    }
    root->update_bounds(frame);
    File file;
    int written = write_replacing(file, name, [&] { return write_terrain_file(file); });
    if (written < 0)
        Log::error("Terrain::save(): can't create \"%s\" file\n", name);
    else if (written == 0)
        Log::error("Terrain::save(): can't write \"%s\" file\n", name);
    if (written != 1)
        return 0;
    int ok = 1;
    for (int n = 0; n < int(files.size()); n++)
        ok &= save_surfaces(name, n);
    return ok;
}

int Terrain::write_terrain_file(File &file) const {
    int ok = file.writeInt(TERRAIN_MAGIC) && file.writeInt(size_x) && file.writeInt(size_y) &&
             file.writeFloat(step) && file.writeFloat(height) && file.writeFloat(lod_distance) &&
             file.writeInt(flatness_threshold) && write_node(file, root);
    for (size_t i = 0; ok && i < coarse_vertices.size(); i++)
        ok = file.writeUShort(coarse_vertices[i].height);
    return ok;
}

int Terrain::write_node(File &file, const TerrainNode *node) const {
    if (!write_box(file, node->bound_box))
        return 0;
    if (const TerrainSurface *surface = node->surface) {
        if (!file.writeUChar(surface->enabled) || !file.writeInt(surface->flatness_threshold))
            return 0;
    }
    for (const TerrainNode *child : node->children) {
        if (child != nullptr && !write_node(file, child))
            return 0;
    }
    return 1;
}

// The surfaces of file n, row by row.
std::vector<TerrainSurface *> Terrain::file_surfaces(int number) const {
    int col0 = number % files_x * FILE_SURFACES, row0 = number / files_x * FILE_SURFACES;
    std::vector<TerrainSurface *> list;
    for (int row = row0; row < std::min(row0 + FILE_SURFACES, surfaces_y); row++) {
        for (int col = col0; col < std::min(col0 + FILE_SURFACES, surfaces_x); col++)
            list.push_back(surface_at(col, row));
    }
    return list;
}

/* Rewrites surface file n under the new name unless it is already open under that name with no
 * edits. Its data is read whole first, since the old file is closed (and may be replaced) by the
 * write; once the new file is in place the saved surfaces drop their heights, which read again
 * from it. After a failure the old file is opened again and every edit stays in memory.
 */
int Terrain::save_surfaces(const char *name, int number) {
    std::vector<TerrainSurface *> list = file_surfaces(number);
    std::string target = file_name(name, number);
    bool modified = false;
    for (TerrainSurface *surface : list)
        modified |= surface->modified != 0;
    if (!modified && files[number]->isOpened() && file_names[number] == target)
        return 1;
    for (TerrainSurface *surface : list)
        surface->ensure_heights();
    std::string previous = file_names[number];
    files[number]->close();
    int written = write_replacing(*files[number], target, [&] { return write_surfaces(list); });
    if (written < 0)
        Log::error("Terrain::save(): can't create \"%s%04x\" file\n", name, unsigned(number));
    else if (written == 0)
        Log::error("Terrain::save(): can't write \"%s%04x\" file\n", name, unsigned(number));
    if (written != 1) {
        if (!previous.empty())
            open_file(number, previous);
        return 0;
    }
    int reopened = open_file(number, target);
    if (!reopened)
        Log::error("Terrain::save(): can't open \"%s%04x\" file\n", name, unsigned(number));
    for (TerrainSurface *surface : list) {
        surface->modified = 0;
        if (reopened)
            surface->heights.reset();
    }
    return 1;
}

// Each record through save_surface, which writes into the surface's file slot.
int Terrain::write_surfaces(const std::vector<TerrainSurface *> &list) {
    std::unique_ptr<unsigned short[]> data(new unsigned short[TerrainSurface::NUM_SAMPLES]);
    unsigned short coarse[TerrainSurface::NUM_COARSE];
    for (TerrainSurface *surface : list) {
        surface->encode(data.get());
        for (int i = 0; i < TerrainSurface::NUM_COARSE; i++) {
            int x = i % 17 * COARSE_STEP, y = i / 17 * COARSE_STEP;
            coarse[i] = data[y * TerrainSurface::SIZE + x];
        }
        if (!save_surface(surface->col, surface->row, data.get(), TerrainSurface::NUM_SAMPLES) ||
            !save_surface(surface->col, surface->row, coarse, TerrainSurface::NUM_COARSE))
            return 0;
    }
    return 1;
}
