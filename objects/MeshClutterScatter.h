/* MeshClutterScatter: the grid of cells and the seeded scatter of one cell that the clutters use
 * to cover a rectangle of their local x-y plane: the mesh clutter with copies of one mesh that
 * are never stored, the world clutter with live clones of node files.
 *
 * - MeshClutterParameters: the generator's inputs, each setter applying its clamp (a NaN takes
 *   the lower bound). The scale and offset fields may also be written directly, unclamped, as
 *   world files and saved states do.
 * - MeshClutterGrid: columns nx = max(ceil(size x / step), 1), rows likewise; the cell in column
 *   i and row j covers (i * cx, j * cy) to ((i + 1) * cx, (j + 1) * cy) and has key j * nx + i.
 *   Each axis holds at most MAX_CELLS cells, so every key fits an int; a longer side gets
 *   wider cells.
 * - The window around a camera cell: cells with (column - ci)^2 + (row - cj)^2 < L^2 are wanted;
 *   the nearest missing one is generated next, never one at a squared distance of 1000000 or
 *   more, and among equally near ones the first in row-major order. The camera cell is not
 *   clamped to the grid: a camera off the grid wants only the cells its circle really reaches.
 * - scatterClutterCell: seeded by key * 413711 + seed (wrapping 32-bit arithmetic), so a cell
 *   gives the same copies however and whenever it is reached. Passes of 64 candidates (an 8 x 8
 *   grid of jittered points) run while the expected count exceeds the candidates drawn; the
 *   survivors of mask, threshold, ground and angle are shuffled and cut to the expected count.
 *   Every candidate draws its numbers whether or not it survives, so the others keep their
 *   places. The owner's pick chooses what stands on each kept candidate (the mesh clutter has one
 *   mesh, the world clutter picks a reference by probability); generateClutterCell is the mesh
 *   clutter's form.
 * - The mask is an R8 image over the whole rectangle: sampled bilinearly per candidate, averaged
 *   over the cell's pixels for the expected count. Without a mask both are 1.
 * - Files and states (MeshClutterScatterFile.cpp): the scatter and mask blocks that every
 *   clutter writes alike.
 *
 * Rules of use: no locking here; the owner guards its cells. A cell expects at most
 * MAX_INSTANCES copies, whatever the density.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "objects/MeshInstances.h"

#include <algorithm>
#include <functional>

class Image;
class Random;
class StateWriter;
class Xml;

class MeshClutterParameters {
public:
    void setSize(float x, float y);
    void setStep(float value);
    void setDensity(float value);
    void setThreshold(float value);
    void setAngle(float value);
    void setMinScale(float mean, float spread);
    void setMaxScale(float mean, float spread);
    void setSeed(int value);

    // What files and states hold alike for every clutter: the scatter block (sizes, step,
    // density, threshold, angle, the scale and offset values, the rotations; always written)
    // and the mask block (the file name when there is one, the flips when set).
    void saveScatter(Xml *xml) const;
    void writeScatter(StateWriter &out) const;
    void saveMask(Xml *xml, const char *name) const;
    void writeMask(StateWriter &out, const char *name) const;

    float size_x = 1.0f, size_y = 1.0f;
    float step = 1.0f;
    float density = 1.0f;
    float threshold = 0.5f;
    float angle = 0.0f;
    float min_scale_mean = 1.0f, min_scale_spread = 0.0f;
    float max_scale_mean = 1.0f, max_scale_spread = 0.0f;
    float offset_mean = 0.0f, offset_spread = 0.0f;
    vec3 rotation_mean = vec3(0.0f), rotation_spread = vec3(0.0f);
    int seed = 0;
    // Copies turned to the ground's normal instead of standing along +z.
    int orientation = 0;
    int flip_x = 0, flip_y = 0;
};

// The cells wanted around a camera: its cell (column ci, row cj, beyond the grid when the camera
// is) and the radius in cells, kept wide so that no square of a distance overflows.
struct MeshClutterWindow {
    long long ci = 0, cj = 0;
    double radius = 1.0;
};

// The scale and offset values that files and saved states store as they are, in their order.
struct MeshClutterRawKey {
    const char *name;
    float MeshClutterParameters::*field;
};

extern const MeshClutterRawKey MESH_CLUTTER_RAW_KEYS[6];

class MeshClutterGrid {
public:
    enum { MAX_CELLS = 46340 };
    // The squared distance in cells from which no missing cell is generated.
    static constexpr long long FAR_CELLS = 1000000;

    explicit MeshClutterGrid(const MeshClutterParameters &parameters);

    int getNumColumns() const { return nx; }
    int getNumRows() const { return ny; }
    float getCellWidth() const { return cx; }
    float getCellHeight() const { return cy; }
    int getKey(int column, int row) const { return row * nx + column; }
    // The corners of the cell with that key.
    void getCell(int key, vec2 &lo, vec2 &hi) const;

    // The camera cell and the radius in cells L for a reach (scaled visible plus fade distance).
    MeshClutterWindow getWindow(const vec3 &camera, float reach) const;
    // 1 when the cell of that key lies inside the window's circle.
    int isWanted(int key, const MeshClutterWindow &window) const;
    // The nearest missing cell inside the circle, -1 when none; has(key) tells existing cells.
    template <class Has>
    int findMissing(const MeshClutterWindow &window, const Has &has) const;
    // The columns [c0, c1) and rows [r0, r1) under an object-space box.
    void getRange(const BoundBox &box, int &c0, int &c1, int &r0, int &r1) const;

private:
    int nx, ny;
    float cx, cy;
};

// Where copies stand: the parent mesh or terrain under a point of the clutter's plane.
class MeshClutterGround {
public:
    virtual ~MeshClutterGround() = default;
    // The point on the ground under (x, y) and the ground's unit normal, both in the clutter's
    // space; 0 drops the candidate.
    virtual int getGround(float x, float y, vec3 &point, vec3 &normal) const = 0;
};

struct MeshClutterCell {
    int key = 0;
    int frame = 0;
    float distance = 1e9f;
    BoundBox bound_box;
    BoundSphere bound_sphere;
    Vector<MeshInstance> instances;
};

// What the scatter of one cell reads.
struct MeshClutterSource {
    const MeshClutterParameters *parameters = nullptr;
    // An R8 image, or null for no mask.
    const Image *mask = nullptr;
    // Null for the plane z = 0.
    const MeshClutterGround *ground = nullptr;
    // The mesh's bound sphere, carried by every copy.
    BoundSphere mesh_sphere;
    // The clutter's world x axis: the copies' up vector.
    vec3 up = vec3(1.0f, 0.0f, 0.0f);
};

constexpr int MESH_CLUTTER_MAX_INSTANCES = 1 << 16;

// A kept candidate's copy: its transform in the clutter's space and what the pick chose.
struct ClutterPlacement {
    mat4 transform;
    int choice = 0;
};

// Chooses what stands on a kept candidate before its scale and angles are drawn: an index of
// the owner's, or -1 to leave the candidate empty (nothing more is drawn for it).
using ClutterPick = std::function<int(Random &)>;

float sampleClutterMask(const MeshClutterParameters &parameters, const Image *mask, float x,
                        float y);
float averageClutterMask(const MeshClutterParameters &parameters, const Image *mask, const vec2 &lo,
                         const vec2 &hi);
// The copies the cell is expected to hold before the mask value, threshold and ground drop any.
float getClutterExpected(const MeshClutterSource &source, const vec2 &lo, const vec2 &hi);
// The copies of the cell of that key in placement order; random is reseeded for the cell.
void scatterClutterCell(Vector<ClutterPlacement> &out, int key, const MeshClutterGrid &grid,
                        const MeshClutterSource &source, Random &random, const ClutterPick &pick);
// Fills the cell's copies of the mesh and bounds; random is reseeded for the cell.
void generateClutterCell(MeshClutterCell &cell, const MeshClutterGrid &grid,
                         const MeshClutterSource &source, Random &random);
// How many of num copies a cell at distance draws: all within visible, a share shrinking with
// the square across the fade band, none beyond it.
int getClutterFadeCount(float distance, float visible, float fade, int num);

template <class Has>
int MeshClutterGrid::findMissing(const MeshClutterWindow &window, const Has &has) const {
    // Farther than 999 cells nothing is generated, so the scan never leaves that square.
    long long reach = window.radius < 999.0 ? static_cast<long long>(window.radius) : 999;
    long long best = window.radius * window.radius < double(FAR_CELLS)
                         ? static_cast<long long>(window.radius * window.radius)
                         : FAR_CELLS;
    int found = -1;
    long long ci = window.ci, cj = window.cj;
    long long row_end = std::min<long long>(cj + reach + 1, ny);
    long long column_end = std::min<long long>(ci + reach + 1, nx);
    for (long long row = std::max<long long>(cj - reach, 0); row < row_end; row++) {
        for (long long column = std::max<long long>(ci - reach, 0); column < column_end; column++) {
            long long d = (column - ci) * (column - ci) + (row - cj) * (row - cj);
            int key = getKey(static_cast<int>(column), static_cast<int>(row));
            if (d < best && !has(key)) {
                best = d;
                found = key;
            }
        }
    }
    return found;
}
