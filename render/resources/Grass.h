/* Grass: the graphics-API-independent grass generator. A field is a rectangle of size x by
 * size y on the ground of its owner's frame (z up), divided into a grid of cells. A cell's
 * blades are generated only when the camera comes near, from the seed and the cell's position
 * alone, so a cell always grows the same blades; each generated cell becomes one vertex buffer
 * of the back end, is drawn nearest first with thinning by distance, and is dropped again once
 * it has not been near the camera for more than EVICT_FRAMES frames.
 *
 * A cell's blades come from sub-cells (the cell's step divided by the subdivision), each seeded
 * on its own per layer. A layer is one of up to four blade kinds: component k of every vec4
 * parameter belongs to layer k, and channel k of the world's mask feeds it. Candidates are
 * offered in passes of 64 over an 8 x 8 grid of the sub-cell, filtered by mask, surface and
 * slope, shuffled and cut to the expected count; the whole cell is shuffled once more, so that
 * drawing a prefix of the buffer (thinning) removes a random subset.
 *
 * Rules of use:
 * - Construct through a back end (the geometry slots are the back end's). Set the parameters,
 *   setWorld and setMaterial; per frame call update once, set the visibility and fade
 *   distances, and call one render selection per pass. All coordinates are in the field's frame.
 * - Most setters end with clear: every cell is dropped and grows again on the next updating
 *   render. Setters clamp and never fail.
 * - At most spawn-rate cells are generated per frame, nearest first: only the updating render
 *   selections (renderUpdate, renderUpdateLight) generate and touch cells; the others draw what
 *   the last update left.
 * - The destructor cannot reach the back end: a back end calls clear in its own destructor so
 *   that every geometry id is released.
 * - Grids are capped at MAX_CELLS cells per axis (keys stay within an int), a sub-cell offers at
 *   most MAX_PASSES passes of candidates and every height or aspect draw gives up after a few
 *   tries, so no parameter can make generation run forever.
 * - No locks: one thread drives a field and its callbacks.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Random.h"
#include "math/Vec4.h"
#include "render/resources/GrassWorldBase.h"

#include <cstddef>
#include <cstdint>

class BoundFrustum;
class Occluder;

class Grass {
public:
    static constexpr int EVICT_FRAMES = 64;
    static constexpr int MAX_CELLS = 46340; // per axis: the largest key fits an int
    static constexpr int MAX_PASSES = 16384;
    static constexpr int MAX_LAYER_BLADES = 16384;
    static constexpr int MAX_DRAWN_VERTICES = 65536;

    struct Cell {
        int key;       // row * cells in x + column
        int last_used; // the frame of the last update that wanted it
        float layer_counts[4];
        vec3 center;    // middle of the blades' box; vertices are relative to it
        float distance; // from the camera to the bound sphere's surface
        int num_vertices;
        int geometry_id; // -1: none
        BoundBox bound_box;
        BoundSphere bound_sphere;
    };

    struct Blade {
        vec3 position;
        vec3 normal;
        float mask;
        float rotation; // radians
        int layer;
    };

    // One corner of a blade quad, as the back ends' vertex declarations and shaders read it.
    struct Vertex {
        float xyz[3]; // blade position minus the cell centre
        float size;   // max(abs(width), abs(height))
        unsigned char normal[3];
        unsigned char width; // packed width / size
        unsigned char direction[3];
        unsigned char height; // packed height / size
        unsigned char u, v;   // corner: 0 or 255
        unsigned char layer;
        unsigned char texture;
        unsigned char random[2];
        unsigned short zero;
    };
    static_assert(sizeof(Vertex) == 32);

    Grass();
    virtual ~Grass() = default;
    Grass(const Grass &) = delete;
    Grass &operator=(const Grass &) = delete;

    // Device loss and shutdown: forgets every cell without releasing its geometry.
    virtual void destroy();
    virtual size_t getMemoryUsage() const { return 0; }
    // Uploads one cell's vertices; returns the geometry id.
    virtual int create_geometry(const Vertex *vertices, int num_vertices) = 0;
    virtual void release_geometry(int id) = 0;
    virtual void render_begin() = 0;
    virtual void render_end() = 0;
    // Draws the first get_num_vertices(cell, camera) vertices (at most MAX_DRAWN_VERTICES) as
    // quads; returns the triangles drawn.
    virtual int render(const Cell &cell, const vec3 &camera) = 0;

    void setWorld(GrassWorldBase *world) { this->world = world; }
    GrassWorldBase *getWorld() const { return world; }
    void setMaterial(GrassMaterialBase *material) { this->material = material; }
    GrassMaterialBase *getMaterial() const { return material; }

    // Releases every geometry and drops every cell.
    void clear();
    // Once per frame, before the render passes: evicts the cells left unused too long.
    void update();

    // Render selections; each returns the triangles drawn. The update variants generate and
    // touch the cells around the frustum's camera first.
    int renderVisible(const vec3 &camera, const BoundFrustum &frustum);
    int renderVisible(const vec3 &camera, const BoundFrustum &frustum,
                      const BoundFrustum &frustum2);
    int renderLight(const vec3 &camera, const BoundSphere &light, const BoundFrustum &frustum);
    int renderLight(const vec3 &camera, const BoundSphere &light, const BoundFrustum &frustum,
                    const BoundFrustum &frustum2);
    int renderUpdate(const BoundFrustum &frustum);
    int renderUpdate(const BoundFrustum &frustum, const Occluder &occluder);
    int renderUpdateLight(const BoundSphere &light, const BoundFrustum &frustum);
    int renderUpdateLight(const BoundSphere &light, const BoundFrustum &frustum,
                          const Occluder &occluder);

    // The vertices of the cell to draw from this camera (thinning); for the back ends.
    int get_num_vertices(const Cell &cell, const vec3 &camera) const;

    // Generates the missing cells nearest to the camera within the frame's budget, touches
    // the wanted ones and refreshes every cell's distance.
    void update_cells(const vec3 &camera);

    // Statistics of the last render selection.
    int getNumCells() const { return num_cells; }
    int getNumTriangles() const { return num_triangles; }

    // The cells (in key order) and the visible list of the last render selection.
    const Map<int, Cell> &getCells() const { return cells; }
    const Vector<Cell *> &getVisibleCells() const { return visible_cells; }

    const BoundBox &getBoundBox() const { return bound_box; }
    const BoundSphere &getBoundSphere() const { return bound_sphere; }

    // Parameters.
    void setThinning(int enable) { thinning = enable; }
    int getThinning() const { return thinning; }
    void setVariation(int enable);
    int getVariation() const { return variation; }
    void setOrientation(int enable);
    int getOrientation() const { return orientation; }
    void setIntersection(int enable);
    int getIntersection() const { return intersection; }
    void setNumTextures(int num);
    int getNumTextures() const { return num_textures; }
    void setSpawnRate(int rate);
    int getSpawnRate() const { return spawn_rate; }
    void setSeed(int seed);
    int getSeed() const { return seed; }
    void setSizeX(float size);
    float getSizeX() const { return size_x; }
    void setSizeY(float size);
    float getSizeY() const { return size_y; }
    void setStep(float step);
    float getStep() const { return step; }
    void setSubdivision(int subdivision);
    int getSubdivision() const { return subdivision; }
    void setDensity(float density);
    float getDensity() const { return density; }
    void setThreshold(float threshold);
    float getThreshold() const { return threshold; }
    void setAngle(float angle);
    float getAngle() const { return angle; }
    void setProbability(const vec4 &probability);
    const vec4 &getProbability() const { return probability; }
    void setMinHeight(const vec4 &mean, const vec4 &spread);
    const vec4 &getMinHeightMean() const { return min_height.mean; }
    const vec4 &getMinHeightSpread() const { return min_height.spread; }
    void setMaxHeight(const vec4 &mean, const vec4 &spread);
    const vec4 &getMaxHeightMean() const { return max_height.mean; }
    const vec4 &getMaxHeightSpread() const { return max_height.spread; }
    void setAspect(const vec4 &mean, const vec4 &spread);
    const vec4 &getAspectMean() const { return aspect.mean; }
    const vec4 &getAspectSpread() const { return aspect.spread; }
    void setOffset(const vec4 &mean, const vec4 &spread);
    const vec4 &getOffsetMean() const { return offset.mean; }
    const vec4 &getOffsetSpread() const { return offset.spread; }
    void setMinVisibleDistance(float distance) { min_visible_distance = distance; }
    float getMinVisibleDistance() const { return min_visible_distance; }
    void setMaxVisibleDistance(float distance) { max_visible_distance = distance; }
    float getMaxVisibleDistance() const { return max_visible_distance; }
    void setMinFadeDistance(float distance);
    float getMinFadeDistance() const { return min_fade_distance; }
    void setMaxFadeDistance(float distance);
    float getMaxFadeDistance() const { return max_fade_distance; }

protected:
    // A mean and a spread per layer; draws are mean + uniform [-spread, spread).
    struct Distribution {
        vec4 mean;
        vec4 spread;
    };

    // The cell and sub-cell grids over the field.
    struct Grid {
        int nx, ny;   // cells
        float cx, cy; // cell size
        int sx, sy;   // sub-cells over the whole field
        float w, h;   // sub-cell size
    };

    // The candidate cells around the camera cell (ci, cj): columns [i0, i1), rows [j0, j1),
    // squared cell distance below m2.
    struct Disc {
        int ci, cj;
        int i0, i1, j0, j1;
        int64_t m2;
    };

    using Blades = Vector<Blade>;
    using Vertices = Vector<Vertex>;

    Grid getGrid() const;
    Disc getDisc(const Grid &grid, const vec3 &camera) const;
    int touchDisc(const Disc &disc, const Grid &grid);
    void create_cell(Cell &cell, int column, int row);
    void growSubCell(Cell &cell, Blades &blades, int column, int row, int layers, const Grid &grid);
    void finishCell(Cell &cell, const Blades &blades);
    void addCandidates(Blades &blades, int layer, int layers, float expected, float x0, float y0,
                       const Grid &grid);
    void keepLayer(Blades &blades, int first, int layer, float expected);
    void accept(Blades &blades, float x, float y, int layer);
    void shuffle(Blades &blades, int first);
    float createVertices(Vertices &vertices, const Blades &blades, const vec3 &center);
    Vertex createBlade(const Blade &blade, const vec3 &center, float &largest);
    void updateBounds();
    void releaseCell(const Cell &cell);
    // Draws the visible list nearest first; returns the triangles drawn.
    int renderCells(const vec3 &camera);
    int isWithinReach(const Cell &cell) const;
    template <class Test>
    void selectCells(Test test);

    Random random;
    GrassMaterialBase *material = nullptr;
    GrassWorldBase *world = nullptr;

    int frame = 0;
    int spawn_budget = 0;
    int num_cells = 0;
    int num_triangles = 0;

    int thinning = 1;
    int variation = 0;
    int orientation = 0;
    int intersection = 0;
    int num_textures = 4;

    float min_visible_distance = -1e9f;
    float max_visible_distance = 1e9f;
    float min_fade_distance = 0.0f;
    float max_fade_distance = 0.0f;

    int spawn_rate = 1;
    int seed = 0;

    float size_x = 1.0f;
    float size_y = 1.0f;
    float step = 1.0f;
    int subdivision = 1;
    float density = 1.0f;
    float threshold = 0.5f;
    float angle = 0.0f;

    vec4 probability = vec4(1.0f);

    Distribution min_height = {vec4(1.0f), vec4(0.5f)};
    Distribution max_height = {vec4(1.0f), vec4(0.5f)};
    Distribution aspect = {vec4(1.0f), vec4(0.5f)};
    Distribution offset = {vec4(0.0f), vec4(0.0f)};

    Map<int, Cell> cells;
    Vector<Cell *> visible_cells;

    BoundBox bound_box;
    BoundSphere bound_sphere;
};
