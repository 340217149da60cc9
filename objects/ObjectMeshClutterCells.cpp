// ObjectMeshClutter: the cells around the camera, the collision query, expiry and bounds.

#include "objects/ObjectMeshClutter.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "objects/ClutterTargetGround.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/resources/Mesh.h"

#include <cmath>

namespace {

// Cells not wanted for more frames than this are dropped.
constexpr int CLUTTER_CELL_FRAMES = 64;

int clutter_frame() {
    return engine_globals.frame;
}

// Without a renderer the distances are used unscaled.
float clutter_distance_scale() {
    return engine_globals.render != nullptr ? engine_globals.render->getDistanceScale() : 1.0f;
}

// 2 when the sphere lies wholly inside the planes and portals, 1 when partly, else 0.
int clutter_sphere_inside(const BoundFrustum &frustum, const BoundSphere &bs) {
    vec3 center = bs.getCenter();
    float radius = bs.getRadius();
    // The radius widens the planes here, and its negative narrows them below. With a radius of 2,
    // a centre 1 unit outside a plane still gives 1, as does one 1 unit inside; a centre 3 units
    // inside every plane and portal gives 2.
    if (!frustum.inside(center, radius) || !frustum.insidePortals(center, radius))
        return 0;
    return frustum.inside(center, -radius) && frustum.insidePortals(center, -radius) ? 2 : 1;
}

int clutter_box_inside(const BoundFrustum &frustum, const BoundBox &bb) {
    return frustum.inside(bb.getMin(), bb.getMax()) &&
           frustum.insidePortals(bb.getMin(), bb.getMax());
}

} // namespace

int ObjectMeshClutter::getNumCells() const {
    return cells.size();
}

// Takes no lock itself, because clear_cells calls it with the lock already held. Pointers to
// copies of these cells are invalid afterwards.
void ObjectMeshClutter::delete_cells() {
    for (auto it = cells.begin(); it != cells.end(); ++it)
        delete it->data;
    cells.clear();
}

void ObjectMeshClutter::clear_cells() {
    // The lists are emptied before the cells are deleted, since collect fills them with pointers
    // to copies that live inside the cells.
    lists.flush();
    {
        SpinLockGuard guard(lock);
        delete_cells();
    }
    update_bounds();
}

// Must not take the cell lock: update_cells_locked calls it while holding it. The pending flag is
// reset because the index is told of the current bounds right here.
void ObjectMeshClutter::update_bounds() {
    calc_bounds();
    spatial_pending = 0;
    update_spatial();
}

void ObjectMeshClutter::calc_bounds() {
    const Mesh *m = mesh_info();
    float e = 0.0f;
    // The furthest the mesh reaches from its own origin, whichever way a copy is turned. A sphere
    // centred 1 unit away with radius 2 gives 3.
    if (m != nullptr && m->getBoundSphere().isValid())
        e = length(m->getBoundSphere().getCenter()) + m->getBoundSphere().getRadius();
    float z = parameters.offset_mean + parameters.offset_spread;
    // The grid starts at the origin, so the margin goes on both sides: a size of 100 with a reach
    // of 3 spans -3 to 103 in x. An offset mean of 1 and spread of 0.5 make z 1.5, and the box
    // runs from -4.5 to 4.5.
    bound_box.set(vec3(-e, -e, -z - e), vec3(parameters.size_x + e, parameters.size_y + e, z + e));
    // The boxes of the generated cells can only widen the result, so copies reaching past the
    // estimate are still covered.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        bound_box.expand(it->data->bound_box);
    bound_sphere.set(bound_box);
}

const Image *ObjectMeshClutter::check_mask(const char *function, int force, int &missing,
                                           int &refused) {
    String caller("ObjectMeshClutter::");
    caller += function;
    return mask.check(caller.get(), force, missing, refused);
}

// The source borrows the parameters and the image by pointer, so it is built and used within one
// locked call and not kept.
MeshClutterSource ObjectMeshClutter::make_source(const Image *image) const {
    MeshClutterSource source;
    source.parameters = &parameters;
    source.mask = image;
    const Mesh *m = mesh_info();
    if (m != nullptr)
        source.mesh_sphere = m->getBoundSphere();
    source.up = getWorldTransform().getRow3(0);
    return source;
}

// The caller holds the lock, which also guards the shared random generator, and has made sure the
// key isn't in the map yet. The map owns the new cell.
MeshClutterCell *ObjectMeshClutter::create_cell(int key, const MeshClutterSource &source) {
    MeshClutterCell *cell = new MeshClutterCell();
    cell->key = key;
    cell->frame = clutter_frame();
    // The ground lives on this stack frame, so its address goes into a local copy of the source.
    // The caller's source, reused for further cells, never holds it.
    MeshClutterSource cell_source = source;
    ClutterTargetGround ground(*this);
    if (intersection && ground.isValid())
        cell_source.ground = &ground;
    generateClutterCell(*cell, MeshClutterGrid(parameters), cell_source, random);
    cells.append(key)->data = cell;
    return cell;
}

// The setter that clears a refused mask takes the cell lock itself, so it runs after the
// locked part.
void ObjectMeshClutter::update_cells(const vec3 &camera) {
    if (update_cells_locked(camera))
        setMaskImageName(nullptr);
}

int ObjectMeshClutter::update_cells_locked(const vec3 &camera) {
    SpinLockGuard guard(lock);
    int missing = 0, refused = 0;
    const Image *image = check_mask("update_cells", 0, missing, refused);
    // A mask that is only missing returns 0 and is tried again at the next update. The cells,
    // marks and distances stay as the last full update left them.
    if (missing || refused)
        return refused;
    MeshClutterGrid grid(parameters);
    // With a scale of 2, a visible distance of 100 and a fade of 20, cells are wanted up to 240
    // from the camera.
    MeshClutterWindow window =
        grid.getWindow(camera, clutter_distance_scale() * (fade_distance + visible_distance));
    int frame = clutter_frame();
    // Stamping the wanted cells with this frame is what keeps flush from dropping them.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (grid.isWanted(it->key, window))
            it->data->frame = frame;
    }
    MeshClutterSource source = make_source(image);
    auto has = [this](int key) { return cells.find(key) != nullptr; };
    // create_cell adds to the map that the lambda searches, so each turn finds a different key.
    // With a spawn rate of 4, 10 missing cells and a still camera, three updates make 4, 4 and 2,
    // and the third stops at the negative key.
    for (int i = 0; i < spawn_rate; i++) {
        int key = grid.findMissing(window, has);
        if (key < 0)
            break;
        create_cell(key, source);
    }
    update_bounds();
    // Runs after the new cells are made, so they get a real distance too, as do cells that a
    // collision query generated earlier.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const BoundSphere &bs = it->data->bound_sphere;
        it->data->distance = getApproximateDistance(bs, camera);
    }
    return 0;
}

// The pointers in out lead into the cells and hold only until those are dropped, so use them at
// once. An invalid box gives 0 with out emptied. A refused mask also gives 0, since nothing was
// gathered.
int ObjectMeshClutter::getCollisionTransforms(const BoundBox &box,
                                              Vector<const MeshInstance *> &out) {
    out.clear();
    if (!box.isValid())
        return 0;
    if (collect_locked(box, out))
        setMaskImageName(nullptr);
    return out.size() != 0;
}

// Physics runs this on its jobs: new cells grow the bounds here, and the spatial index learns of
// them in the next world update (flush), where index changes are serialised.
int ObjectMeshClutter::collect_locked(const BoundBox &box, Vector<const MeshInstance *> &out) {
    SpinLockGuard guard(lock);
    int missing = 0, refused = 0, generated = 0;
    // Passing 1 gets the mask at once, where update_cells lets it stream: the query must answer in
    // this call.
    const Image *image = check_mask("getCollisionTransforms", 1, missing, refused);
    if (missing || refused)
        return refused;
    MeshClutterGrid grid(parameters);
    MeshClutterSource source = make_source(image);
    int c0, c1, r0, r1;
    grid.getRange(box, c0, c1, r0, r1);
    // The ends of the range are exclusive: columns 2 to 4 visit 2 and 3.
    for (int row = r0; row < r1; row++) {
        for (int column = c0; column < c1; column++) {
            int key = grid.getKey(column, row);
            auto node = cells.find(key);
            MeshClutterCell *cell = node != nullptr ? node->data : nullptr;
            if (cell == nullptr) {
                cell = create_cell(key, source);
                generated = 1;
            }
            // A cell that physics uses is stamped like one the camera wants, so it lives on even
            // when it is far from the camera.
            cell->frame = clutter_frame();
            for (const MeshInstance &instance : cell->instances) {
                if (box.inside(instance.bound_sphere.getCenter(),
                               instance.bound_sphere.getRadius()))
                    out.append(&instance);
            }
        }
    }
    if (generated) {
        calc_bounds();
        spatial_pending = 1;
    }
    return 0;
}

void ObjectMeshClutter::flush(float ifps) {
    if (need_flush()) {
        // The lists point into the cells, so they are emptied before any cell is deleted.
        lists.flush();
        int frame = clutter_frame(), removed = 0;
        Vector<int> expired;
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            // A cell last stamped in frame 100 is kept in frame 164, as 100 is not below 100, and
            // dropped in frame 165.
            if (it->data->frame < frame - CLUTTER_CELL_FRAMES)
                expired.append(it->key);
        }
        // Expired keys are gathered first and removed here, so the map isn't changed while it is
        // being walked. remove hands back the node, and the cell and the node are deleted
        // separately.
        for (int key : expired) {
            auto node = cells.remove(key);
            delete node->data;
            delete node;
            removed = 1;
        }
        // Bounds are computed again when cells went away, or when a collision query added some
        // that the spatial index hasn't been told about.
        if (removed || spatial_pending)
            update_bounds();
        mask.prefetch();
        lists.flush();
    }
    Object::flush(ifps);
}

// The camera argument is unused: distances are those stored by the last update_cells. A cell made
// by a collision query still has 1e9 and is skipped for any limit below that.
void ObjectMeshClutter::collect(Vector<const MeshInstance *> &out, const BoundFrustum &frustum,
                                const BoundFrustum *second, const vec3 &, float limit) {
    SpinLockGuard guard(lock);
    float visible = clutter_distance_scale() * visible_distance;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const MeshClutterCell &cell = *it->data;
        if (cell.instances.size() == 0 || cell.distance > limit)
            continue;
        int first = clutter_sphere_inside(frustum, cell.bound_sphere);
        // With no second frustum this is set to 2, wholly inside, so the test in the loop below
        // stops there and never dereferences the null pointer.
        int other = second != nullptr ? clutter_sphere_inside(*second, cell.bound_sphere) : 2;
        // The box is tested as well as the sphere, because a sphere around a flat cell can touch a
        // frustum that the box misses.
        if (first == 0 || other == 0 || !clutter_box_inside(frustum, cell.bound_box) ||
            (second != nullptr && !clutter_box_inside(*second, cell.bound_box)))
            continue;
        int num = getClutterFadeCount(cell.distance, visible, fade_distance, cell.instances.size());
        // Fading takes a prefix of the copies, so a cell thins out from the end of its array and
        // the copies that remain are the same ones from frame to frame.
        for (int i = 0; i < num; i++) {
            const MeshInstance &instance = cell.instances[i];
            if ((first == 2 || clutter_sphere_inside(frustum, instance.bound_sphere)) &&
                (other == 2 || clutter_sphere_inside(*second, instance.bound_sphere)))
                out.append(&instance);
        }
    }
}
