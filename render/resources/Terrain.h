/* Terrain: the engine's height-field terrain.
 *
 * A regular grid of size_x x size_y height samples (each side 2^n + 1 samples, n >= 8) in the
 * x-y plane of the terrain's space with z up: sample (x, y) lies at (x * step, y * step) and its
 * height, between 0 and the height scale, is its z. The grid is cut into surfaces of 257 x 257
 * samples (TerrainSurface) that share their border samples, each with a hole flag per sample; a
 * bounds tree (TerrainNode) stands over the surfaces and a patch tree (TerrainPatch) inside each
 * one. Every surface corner also has a coarse vertex, so that far terrain draws from the corners
 * alone.
 *
 * The base class holds everything that does not touch a graphics API: the heights in memory,
 * their streaming from the surface files, editing, bounds and residency. Each back end derives
 * its own class and fills the virtual slots that make vertex buffers and draw index lists; the
 * base slots make and draw nothing. A back end's override of clear, update or destroy calls the
 * base first.
 *
 * Drawing: findVisible chooses per view what to draw and how finely. Near surfaces draw as 256
 * patches of 17 x 17 vertices, each at one of five levels of detail (a vertex every 1, 2, 4, 8
 * or 16 samples); middle ones as one 17 x 17 mesh of a vertex every 16 samples at the same five
 * levels; far ones as one quad of the coarse grid. Neighbours at different levels meet on the
 * finer level's vertices through 3125 precomputed stitched index lists, one per code of five
 * levels (own, left, right, down, up). renderPatches, renderSurfaces and renderCoarse hand the
 * lists to the back end and ask the owner's TerrainMaterialBase for materials.
 *
 * Files: the terrain file (magic "tr07", little-endian) holds the sizes, the parameters, the
 * boxes of the bounds tree in pre-order with each surface's enabled flag and flatness threshold,
 * and the coarse heights. Beside it, surface files named after it plus four hexadecimal digits
 * ("name0000", "name0001", ...) hold 8 x 8 surfaces each as records of 132676 bytes: the 66049
 * samples in 16 bits (15 bits of height, the hole bit), then the 289 samples every 16 cells.
 *
 * Rules of use:
 * - create and load always start from an empty terrain; a failure is logged as an error and
 *   leaves it empty. A terrain file whose sizes disagree with its length is refused before
 *   anything is allocated.
 * - Heights are read from the surface files on first use and evicted by update after 512 idle
 *   frames unless edited; a surface whose data cannot be read (no file yet, short file) reads
 *   -1 everywhere until heights are set. Patch trees and vertex buffers are dropped after 128
 *   frames without drawing, and at once when an edit changes heights.
 * - save writes every file to a temporary name and renames it into place. Under the name the
 *   terrain came from it rewrites only the surface files holding edits; under a new name it
 *   writes them all, so the copy is complete. It returns 0 when any file could not be written;
 *   nothing is lost then: unsaved surfaces keep their edits in memory.
 * - saveState and restoreState carry every sample inside a saved state instead (for a terrain
 *   no file holds); the restored surfaces keep their samples in memory, as edits.
 * - Sample indices outside the terrain touch nothing: setters ignore them, getters read the
 *   nearest edge sample. Surface operations outside the grid are ignored; their getters give 0
 *   (the flatness threshold -1), a null surface or an empty box.
 * - setHeights and setHoles accept R8, RG8 and R16 images (setHoles R8 only); another format is
 *   refused and changes nothing.
 * - Patch trees and vertex buffers are made by findVisible when a surface is first drawn at
 *   their kind of level; a back end that gives no buffer id (-1) has them made on every visit.
 *   Levels are those of the last visibility pass; a surface outside the view keeps its last.
 * - Patch batches stay within getPatchIndicesSize vertices of their base vertex, so indices
 *   stay 16-bit: a batch never needs more than 114 patches of 1536 indices of scratch.
 * - Locks: a surface's lock guards reading its heights and making its surface-level buffer,
 *   the terrain's lock every read and write of a surface file, always taken in that order.
 *   Edits, update and eviction take no lock: the owner calls them while no query of the same
 *   terrain runs on another thread.
 * - Queries (heights, normals, images, intersections, regions) only read, loading surfaces on
 *   first use under those locks, so they may run on several threads at once; they take no other
 *   lock. Positions outside the terrain, its far edges included, answer 0, a zero vector or no
 *   hit and log nothing.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec4.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class BoundFrustum;
class File;
class Image;
class Occluder;
class Stream;
class TerrainMaterialBase;
class TerrainNode;
class TerrainPatch;
class TerrainRegion;
class TerrainSurface;
struct TerrainPatchItem;
struct TerrainRenderList;

// A corner of the coarse grid: surface column and row, height over 0..65535, and 1.
struct TerrainCoarseVertex {
    unsigned short x;
    unsigned short y;
    unsigned short height;
    unsigned short w;
};

// The stitched lists of Terrain::create_patch_indices as the back ends keep them beside their
// index buffer: the table and each code's offset and count, made by make. offset and count
// give 0 for a code outside 0..3124 and before make.
struct TerrainPatchSets {
    std::unique_ptr<unsigned short[]> indices;
    std::unique_ptr<int[]> offsets;
    std::unique_ptr<int[]> counts;
    int num_indices = 0;

    void make();
    int offset(int code) const;
    int count(int code) const;
};

class Terrain {
public:
    static constexpr int NUM_LODS = 8;

    Terrain();
    explicit Terrain(const char *name);
    Terrain(const Image &image, float step, float height);
    Terrain(int size_x, int size_y, float step, float height);
    virtual ~Terrain();
    Terrain(const Terrain &) = delete;
    Terrain &operator=(const Terrain &) = delete;

    virtual void clear();
    virtual void update();
    virtual void destroy();

    // Drawing slots, used by the levels-of-detail drawing code.
    virtual void setPatches(int enable);
    virtual int isPatches() const;
    virtual size_t getMemoryUsage() const;
    virtual int create_vertex_buffer(const void *data, int size, int coarse);
    virtual void release_vertex_buffer(int id);
    virtual unsigned short *render_patch_begin();
    virtual void render_patch_end(int base_vertex, const unsigned short *end);
    virtual const unsigned short *get_patch_indices();
    virtual int get_patch_offset(int code);
    virtual int get_patch_num_indices(int code);
    virtual void render_surface_begin();
    virtual void render_surface_end();
    virtual void render_surface(int id, const char *code);
    virtual void bind_vertex_buffer(int id);
    virtual unsigned int *render_coarse_begin(int id);
    virtual void render_coarse_end(int id, const unsigned int *end);

    int create(int size_x, int size_y, float step, float height);
    int create(const Image &image, float step, float height);
    int load(const char *name);
    int save(const char *name);
    int isLoaded() const { return root != nullptr; }
    // The height field whole inside a saved state, for a terrain that no file holds: 0 when
    // not loaded or on a failed write; a restore that fails leaves the terrain as it was.
    int saveState(Stream &stream);
    int restoreState(Stream &stream);

    int getSizeX() const { return size_x; }
    int getSizeY() const { return size_y; }
    float getStep() const { return step; }
    float getHeight() const { return height; }
    int getSurfacesX() const { return surfaces_x; }
    int getSurfacesY() const { return surfaces_y; }
    void setLodDistance(float distance);
    float getLodDistance() const { return lod_distance; }
    const float *getLodThresholds() const { return lod_thresholds; }
    void setFlatnessThreshold(int threshold);
    int getFlatnessThreshold() const { return flatness_threshold; }
    void setMaterial(TerrainMaterialBase *m) { material = m; }
    TerrainMaterialBase *getMaterial() const { return material; }
    const BoundBox &getBoundBox() const;
    const BoundSphere &getBoundSphere() const;
    int getNumDips() const { return num_dips; }
    int getNumTriangles() const { return num_triangles; }
    int getFrame() const { return frame; }

    TerrainNode *getRoot() const { return root; }
    TerrainSurface *getSurface(int col, int row) const;
    void setSurfaceEnabled(int col, int row, int enable);
    int isSurfaceEnabled(int col, int row) const;
    void setSurfaceFlatnessThreshold(int col, int row, int threshold);
    int getSurfaceFlatnessThreshold(int col, int row) const;
    const BoundBox &getSurfaceBoundBox(int col, int row) const;
    const BoundSphere &getSurfaceBoundSphere(int col, int row) const;
    const TerrainCoarseVertex &getCoarseVertex(int col, int row) const;

    void setHeight(int x, int y, float height);
    float getHeight(int x, int y);
    void setHole(int x, int y, int hole);
    int getHole(int x, int y);
    int setHeights(int x, int y, const Image &image);
    int setHoles(int x, int y, const Image &image);

    // Queries at positions (x, y in terrain space). A cell is split along the diagonal from its
    // lower-left to its upper-right sample, a position on the diagonal taking the lower-right
    // triangle. Outside the terrain, which includes its far edges, they give 0, a zero vector or
    // (getHeightNormal) 0 with the outputs untouched; getHeightNormal gives 0 over a hole too.
    float getHeight(float x, float y);
    int getHole(float x, float y);
    vec3 getNormal(float x, float y);
    int getHeightNormal(float x, float y, float &height, vec4 &normal);
    // The normal at sample (x, y): the sum of the six triangles around it, a neighbour outside
    // the terrain taking its height. Indices are clamped into the terrain.
    vec3 getNormal(int x, int y);
    // Images of the window x .. x + width - 1, y .. y + height - 1 (the origin clamped into the
    // terrain, samples beyond the far edges reading the edge): heights in R16 over the height
    // scale, holes in R8 (255 for a hole), normals in RG8 ((n + 1) / 2 of x and y; a zero normal
    // beyond the far edges). A window side below 1 or above 16384 is refused with an error and
    // gives 0.
    int getHeights(int x, int y, int width, int height, Image &image);
    int getHoles(int x, int y, int width, int height, Image &image);
    int getNormals(int x, int y, int width, int height, Image &image);
    // The first hit of the segment p0 .. p1 from above the terrain (triangles are one-sided),
    // with its point and the plane (normal, -dot(normal, point)); with holes non-zero a cell
    // whose lower-left sample is a hole is passed through.
    int getIntersection(const vec3 &p0, const vec3 &p1, int holes, vec3 &point, vec4 &plane);
    // Fills region with the samples under box and two samples of margin; 1 when the heights
    // cross the box's height range, else 0 with the region emptied.
    int getRegion(const BoundBox &box, TerrainRegion &region);

    // Levels of detail: fills the list with what the view sees within distance of camera (in
    // terrain space), testing every box against the frustum and its portals, and the occluder or
    // a second frustum as well.
    void findVisible(TerrainRenderList &list, const vec3 &camera, float distance,
                     const BoundFrustum &frustum);
    void findVisible(TerrainRenderList &list, const vec3 &camera, float distance,
                     const BoundFrustum &frustum, const Occluder &occluder);
    void findVisible(TerrainRenderList &list, const vec3 &camera, float distance,
                     const BoundFrustum &frustum, const BoundFrustum &frustum2);

    // Drawing through the back-end slots; each returns the triangles drawn. The box forms leave
    // out items whose box does not overlap box.
    int renderPatches(const TerrainRenderList &list);
    int renderSurfaces(const TerrainRenderList &list);
    int renderCoarse(const TerrainRenderList &list);
    int renderPatches(const TerrainRenderList &list, const BoundBox &box);
    int renderSurfaces(const TerrainRenderList &list, const BoundBox &box);
    int renderCoarse(const TerrainRenderList &list, const BoundBox &box);

    // The units in which back ends size their patch and coarse index scratch arrays.
    static int getPatchIndicesSize() { return 32768; }
    // The most indices one patch batch writes into the scratch of render_patch_begin: 114
    // patches (32768 vertices of 17 x 17) of at most 1536 indices.
    static int getPatchScratchSize() { return 114 * 1536; }
    int getCoarseIndicesSize() const { return surfaces_x * surfaces_y * 3; }

    // The index of a code of five levels (own, left, right, down, up), 0..3124.
    static int get_patch_code(const char code[5]);
    // The stitched lists of all 3125 codes in one table of 16-bit indices into a 17 x 17 grid,
    // with each code's offset and count in indices; the caller frees all three with delete[].
    static unsigned short *create_patch_indices(int &total, int *&offsets, int *&counts);

    // Surface file records: 66049 values read or write the samples, 289 the coarse samples.
    int load_surface(int col, int row, unsigned short *data, int count);
    int save_surface(int col, int row, const unsigned short *data, int count);

    // trunc(value * max / scale) clamped to 0..max; 0 for a value that is not a number.
    static int quantize(float value, float scale, int max);

protected:
    TerrainMaterialBase *material = nullptr;
    int num_dips = 0;
    int num_triangles = 0;

private:
    friend class TerrainSurface;

    struct Target {
        TerrainSurface *surface;
        int x;
        int y;
    };

    int create_terrain(int size_x, int size_y, float step, float height);
    int check_size(int size_x, int size_y) const;
    TerrainSurface *surface_at(int col, int row) const;
    int collect(int x, int y, Target *targets) const;
    void locate(int x, int y, TerrainSurface *&surface, int &lx, int &ly) const;
    template <class Write>
    int write_image(int x, int y, const Image &image, Write write);

    // Queries.
    struct Cell {
        float h00, h10, h01, h11; // corner heights (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)
        float fx, fy;             // the position within the cell
        int hole;                 // of the lower-left sample
    };
    int find_cell(float x, float y, Cell &cell);
    float cell_height(const Cell &cell) const;
    vec3 cell_normal(const Cell &cell) const;
    int check_window(int &x, int &y, int width, int height, const char *function) const;
    template <class Pixel>
    int make_image(int x, int y, int width, int height, int format, Image &image, Pixel pixel);
    int intersect_node(TerrainNode *node, const vec3 &p0, const vec3 &p1, int holes, vec3 &point,
                       vec4 &plane);
    int intersect_surface(TerrainSurface *surface, const vec3 &p0, const vec3 &p1, int holes,
                          vec3 &point, vec4 &plane);
    int region_surfaces(const BoundBox &box, const TerrainRegion &region) const;
    void copy_region(TerrainSurface *surface, TerrainRegion &region);

    // Drawing.
    void find_visible(TerrainRenderList &list, const vec3 &camera, float distance,
                      const BoundFrustum &frustum, const Occluder *occluder,
                      const BoundFrustum *frustum2);
    vec4 pass_parameters(float spacing) const;
    int render_patches(const TerrainRenderList &list, const BoundBox *box);
    int bind_patch_surface(const TerrainSurface *surface, const vec4 &parameters);
    unsigned short *append_patch(unsigned short *end, const TerrainPatchItem &item, int e,
                                 const unsigned short *table);
    int render_surfaces(const TerrainRenderList &list, const BoundBox *box);
    int render_coarse(const TerrainRenderList &list, const BoundBox *box);

    // Files.
    int file_number(int col, int row) const;
    int record_number(int col, int row) const;
    std::string file_name(const char *name, int number) const;
    int read_terrain_file(File &file, const char *name);
    int check_length(File &file, const char *name, int size_x, int size_y) const;
    int read_node(File &file, TerrainNode *node);
    int read_coarse(File &file);
    int write_terrain_file(File &file) const;
    int write_node(File &file, const TerrainNode *node) const;
    void open_files(const char *name);
    File *seek_surface(int col, int row, int count);
    int open_file(int number, const std::string &name);
    int save_surfaces(const char *name, int number);
    int write_surfaces(const std::vector<TerrainSurface *> &list);
    void restore_surface(TerrainSurface &surface, int enabled, int threshold,
                         const unsigned short *samples);
    std::vector<TerrainSurface *> file_surfaces(int number) const;

    SpinLock lock;
    float lod_distance = 0.0f;
    float lod_thresholds[NUM_LODS] = {};
    int flatness_threshold = 0;
    int frame = 0;
    int size_x = 0;
    int size_y = 0;
    float step = 0.0f;
    float height = 0.0f;
    int surfaces_x = 0;
    int surfaces_y = 0;
    TerrainNode *root = nullptr;
    std::vector<TerrainSurface *> surfaces;
    std::vector<TerrainCoarseVertex> coarse_vertices;
    int coarse_buffer = -1;
    unsigned char coarse_dirty = 0;
    int files_x = 0;
    int files_y = 0;
    std::vector<std::unique_ptr<File>> files;
    // The name each surface file was opened under; empty while it is closed.
    std::vector<std::string> file_names;
};
