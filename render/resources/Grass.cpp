// The grass field's parameters, its per-frame eviction, the field bounds and the drawing side:
// the eight render selections, the nearest-first draw of the visible list and thinning. Cell
// generation lives in GrassCells.cpp.
#include "render/resources/Grass.h"

#include "corelib/Clamp.h"
#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/QuickSort.h"

#include <algorithm>
#include <cmath>

namespace {

// Smallest value accepted for steps, heights and aspects, and the floor for the fade divisors, so
// a fade distance of 0 never divides by zero.
constexpr float GRASS_EPSILON = 1e-6f;

vec4 atLeast(const vec4 &v, float least) {
    return vec4(clampAtLeast(v.x, least), clampAtLeast(v.y, least), clampAtLeast(v.z, least),
                clampAtLeast(v.w, least));
}

float largest(const vec4 &v) {
    return std::max(std::max(v.x, v.y), std::max(v.z, v.w));
}

// Both tests of a frustum, portals included: the sphere first, it is the cheaper one.
int insideFrustum(const BoundFrustum &frustum, const Grass::Cell &cell) {
    return frustum.inside(cell.bound_sphere) && frustum.inside(cell.bound_box);
}

// Sphere against sphere, touching included: a light of radius 10 and a cell of radius 2 meet up to
// a centre distance of 12.
int insideLight(const BoundSphere &light, const Grass::Cell &cell) {
    float reach = light.getRadius() + cell.bound_sphere.getRadius();
    return length(light.getCenter() - cell.bound_sphere.getCenter()) <= reach;
}

} // namespace

Grass::Grass() {
    updateBounds();
}

// The visible list holds pointers into the cell map, so both are emptied together. The bounds keep
// their last values here, unlike in clear.
void Grass::destroy() {
    cells.clear();
    visible_cells.clear();
}

void Grass::releaseCell(const Cell &cell) {
    if (cell.geometry_id != -1)
        release_geometry(cell.geometry_id);
}

// The geometry ids are stored only in the cells, so they are released before the map is emptied.
// The bounds come last, computed from the current parameters with no cells left.
void Grass::clear() {
    for (auto it = cells.begin(); it != cells.end(); ++it)
        releaseCell(it->data);
    cells.clear();
    visible_cells.clear();
    updateBounds();
}

// Refills the spawn budget and ages the cells. A cell last used in frame 10 survives frame 74 (a
// difference of 64) and is evicted in frame 75.
void Grass::update() {
    frame++;
    spawn_budget = spawn_rate;
    // Removal may move entries between nodes: gather the keys first.
    Vector<int> stale;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (frame - it->data.last_used > EVICT_FRAMES)
            stale.append(it->key);
    }
    for (int key : stale) {
        // The removed node is handed to the caller, who must delete it; its geometry id has to be
        // read before that.
        auto *node = cells.remove(key);
        releaseCell(node->data);
        delete node;
    }
    // Pointers to surviving cells may be stale too, since removal can move entries, so the whole
    // visible list goes. The bounds are rebuilt from scratch because expanding alone could never
    // shrink them.
    if (stale.size()) {
        visible_cells.clear();
        updateBounds();
    }
}

// The box that any blade of the field can reach, grown by every generated cell's own box.
void Grass::updateBounds() {
    // Tallest possible blade per layer. With the default mean 1 and spread 0.5, top is 1.5 and the
    // half width below is 1.5 * 0.5 * 1.5 = 1.125, so a unit field spans -1.125 to 2.125 in x and
    // y.
    vec4 top = max(min_height.mean + min_height.spread, max_height.mean + max_height.spread);
    float half_width = -1e9f;
    for (int k = 0; k < 4; k++)
        half_width = std::max(half_width, (aspect.mean[k] + aspect.spread[k]) * 0.5f * top[k]);
    float lift = largest(offset.mean + offset.spread);
    bound_box.set(vec3(-half_width, -half_width, -lift),
                  vec3(size_x + half_width, size_y + half_width, largest(top) + lift));
    for (auto it = cells.begin(); it != cells.end(); ++it)
        bound_box.expand(it->data.bound_box);
    bound_sphere.set(bound_box);
}

// Tests the far limit only; the near limit is applied by get_num_vertices when thinning is on. The
// distance is the one stored by the last update_cells.
int Grass::isWithinReach(const Cell &cell) const {
    return cell.geometry_id != -1 && cell.distance <= max_visible_distance + max_fade_distance;
}

int Grass::get_num_vertices(const Cell &cell, const vec3 &camera) const {
    if (!thinning)
        return cell.num_vertices;
    // Near and far are the distances to the closest and farthest points of the cell's sphere; near
    // is negative when the camera is inside it.
    float radius = cell.bound_sphere.getRadius();
    float near = length(cell.bound_sphere.getCenter() - camera) - radius;
    float far = near + 2.0f * radius;
    if (min_visible_distance > far || max_visible_distance + max_fade_distance < near)
        return 0;
    // Each band is measured from the cell's most visible point: the far side when fading in, the
    // near side when fading out. With a visible limit of 100, a fade of 20 and near at 110, fade
    // is 0.5.
    float fade;
    if (far < min_visible_distance + min_fade_distance)
        fade = 1.0f - (min_visible_distance + min_fade_distance - far) /
                          std::max(min_fade_distance, GRASS_EPSILON);
    else if (near > max_visible_distance)
        fade = 1.0f - (near - max_visible_distance) / std::max(max_fade_distance, GRASS_EPSILON);
    else
        return cell.num_vertices;
    fade = clampRange(fade, 0.0f, 1.0f);
    // Counts whole blades of four vertices, so no quad is cut. At fade 0.5, 400 vertices are 100
    // blades, of which 25 remain: 100 vertices.
    return 4 * int(fade * fade * float(cell.num_vertices / 4));
}

int Grass::renderCells(const vec3 &camera) {
    num_cells = 0;
    num_triangles = 0;
    // A positive result puts a first, giving ascending distance.
    quickSort(visible_cells.get(), visible_cells.size(), [](const Cell *a, const Cell *b) {
        return a->distance < b->distance ? 1 : (a->distance > b->distance ? -1 : 0);
    });
    render_begin();
    for (const Cell *cell : visible_cells) {
        // Vertices are relative to the cell centre, so the material needs this cell's position
        // before its draw.
        if (material)
            material->setPosition(cell->center);
        int triangles = render(*cell, camera);
        num_triangles += triangles;
        // Cells thinned down to nothing are left out of the statistic.
        if (triangles != 0)
            num_cells++;
    }
    render_end();
    return num_triangles;
}

// The visible list of one render selection: the drawable cells within reach that pass test.
template <class Test>
void Grass::selectCells(Test test) {
    visible_cells.clear();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        // Taken by reference because the list stores the address of the map's own entry, valid
        // only until the map changes.
        Cell &cell = it->data;
        if (isWithinReach(cell) && test(cell))
            visible_cells.append(&cell);
    }
}

// The given camera affects thinning only; reach and sorting use the distances left by the last
// updating selection.
int Grass::renderVisible(const vec3 &camera, const BoundFrustum &frustum) {
    selectCells([&](const Cell &cell) { return insideFrustum(frustum, cell); });
    return renderCells(camera);
}

int Grass::renderVisible(const vec3 &camera, const BoundFrustum &frustum,
                         const BoundFrustum &frustum2) {
    selectCells([&](const Cell &cell) {
        return insideFrustum(frustum, cell) && insideFrustum(frustum2, cell);
    });
    return renderCells(camera);
}

int Grass::renderLight(const vec3 &camera, const BoundSphere &light, const BoundFrustum &frustum) {
    selectCells(
        [&](const Cell &cell) { return insideLight(light, cell) && insideFrustum(frustum, cell); });
    return renderCells(camera);
}

int Grass::renderLight(const vec3 &camera, const BoundSphere &light, const BoundFrustum &frustum,
                       const BoundFrustum &frustum2) {
    selectCells([&](const Cell &cell) {
        return insideLight(light, cell) && insideFrustum(frustum, cell) &&
               insideFrustum(frustum2, cell);
    });
    return renderCells(camera);
}

// Updating must precede selection: it adds cells to the map, which the visible list points into,
// and refreshes the distances that reach and order depend on.
int Grass::renderUpdate(const BoundFrustum &frustum) {
    update_cells(frustum.getCamera());
    selectCells([&](const Cell &cell) { return insideFrustum(frustum, cell); });
    return renderCells(frustum.getCamera());
}

int Grass::renderUpdate(const BoundFrustum &frustum, const Occluder &occluder) {
    update_cells(frustum.getCamera());
    // The occluder is asked last, so only for cells that already passed the frustum.
    selectCells([&](const Cell &cell) {
        return insideFrustum(frustum, cell) && occluder.inside(cell.bound_box);
    });
    return renderCells(frustum.getCamera());
}

int Grass::renderUpdateLight(const BoundSphere &light, const BoundFrustum &frustum) {
    update_cells(frustum.getCamera());
    selectCells([&](const Cell &cell) {
        return insideLight(light, cell) && frustum.inside(cell.bound_box);
    });
    return renderCells(frustum.getCamera());
}

int Grass::renderUpdateLight(const BoundSphere &light, const BoundFrustum &frustum,
                             const Occluder &occluder) {
    update_cells(frustum.getCamera());
    selectCells([&](const Cell &cell) {
        return insideLight(light, cell) && insideFrustum(frustum, cell) &&
               occluder.inside(cell.bound_box);
    });
    return renderCells(frustum.getCamera());
}

// Here and in the setters below, the value is stored before clear, because clear recomputes the
// bounds from the parameters.
void Grass::setVariation(int enable) {
    variation = enable;
    clear();
}

void Grass::setOrientation(int enable) {
    orientation = enable;
    clear();
}

void Grass::setIntersection(int enable) {
    intersection = enable;
    clear();
}

void Grass::setNumTextures(int num) {
    num_textures = std::max(num, 1);
    clear();
}

// Existing cells stay valid, so nothing is cleared; the new rate counts from the next update,
// which copies it into the budget.
void Grass::setSpawnRate(int rate) {
    spawn_rate = std::max(rate, 1);
}

void Grass::setSeed(int value) {
    seed = std::max(value, 0);
    clear();
}

void Grass::setSizeX(float size) {
    size_x = clampAtLeast(size, 0.0f);
    clear();
}

void Grass::setSizeY(float size) {
    size_y = clampAtLeast(size, 0.0f);
    clear();
}

void Grass::setStep(float value) {
    step = clampAtLeast(value, GRASS_EPSILON);
    clear();
}

void Grass::setSubdivision(int value) {
    subdivision = clampRange(value, 1, 32);
    clear();
}

void Grass::setDensity(float value) {
    density = clampAtLeast(value, 0.0f);
    clear();
}

void Grass::setThreshold(float value) {
    threshold = clampRange(value, 0.0f, 1.0f);
    clear();
}

void Grass::setAngle(float value) {
    angle = clampRange(value, 0.0f, 1.0f);
    clear();
}

void Grass::setProbability(const vec4 &value) {
    probability = value;
    clear();
}

// Only the means are floored, layer by layer; the spread is kept as given.
void Grass::setMinHeight(const vec4 &mean, const vec4 &spread) {
    min_height = {atLeast(mean, GRASS_EPSILON), spread};
    clear();
}

void Grass::setMaxHeight(const vec4 &mean, const vec4 &spread) {
    max_height = {atLeast(mean, GRASS_EPSILON), spread};
    clear();
}

void Grass::setAspect(const vec4 &mean, const vec4 &spread) {
    aspect = {atLeast(mean, GRASS_EPSILON), spread};
    clear();
}

// Offsets keep their sign, so no floor is applied.
void Grass::setOffset(const vec4 &mean, const vec4 &spread) {
    offset = {mean, spread};
    clear();
}

// Fade distances are read at draw time and do not shape the blades, so no cell has to grow again.
// At 0 the band vanishes and cells appear without a transition.
void Grass::setMinFadeDistance(float distance) {
    min_fade_distance = clampAtLeast(distance, 0.0f);
}

void Grass::setMaxFadeDistance(float distance) {
    max_fade_distance = clampAtLeast(distance, 0.0f);
}
