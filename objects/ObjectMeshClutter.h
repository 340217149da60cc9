/* ObjectMeshClutter: the mesh clutter object (type 30), copies of one mesh scattered over a
 * rectangle of its local x-y plane and never stored. The rectangle is a grid of cells; the cells
 * near the camera are generated on demand, at most spawn-rate per update, nearest first, and a
 * cell always gives the same copies (MeshClutterScatter). Cells not wanted for more than 64
 * frames are dropped by flush; physics asks for the copies under a box, generating the cells
 * there at once.
 *
 * Rules of use:
 * - Every parameter setter except setShadowRadius and setSpawnRate clamps and then drops every
 *   cell, so the cells are generated anew. The settings it shares with the world clutter are
 *   ClutterControls'; over those it also refuses sizes, steps and densities that are not
 *   finite, and rotations with a component that is not, logged and the value kept.
 * - The mask is an R8 2D image file held through the world manager; an image of another type
 *   or format is refused with an error and the mask name cleared.
 * - update_cells, getCollisionTransforms and the clearing setters take the cell lock; a refused
 *   mask is cleared after the lock is released. flush drops cells without it: it runs in the
 *   world update, when nothing else uses the clutter.
 * - Cells generated for a collision query keep the distance 1e9 until the next update_cells,
 *   and their bounds reach the spatial index at the next world update.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "math/Random.h"
#include "objects/ClutterControls.h"
#include "objects/MeshClutterScatter.h"
#include "objects/Object.h"
#include "render/core/RenderSharedPtr.h"
#include "world/NodeSectorSource.h"
#include "world/WorldManager.h"

class Mesh;

class ObjectMeshClutter : public Object,
                          public MeshInstanceLists::Owner,
                          public NodeSectorSource,
                          public ClutterControls {
public:
    ObjectMeshClutter();
    explicit ObjectMeshClutter(const char *mesh_name);
    ~ObjectMeshClutter() override;

    Node *clone() const override;

    const char *getMeshName() const override { return mesh_name.get(); }
    // The mesh with its geometry loaded, for physics.
    Mesh *getMesh();

    void setIntersection(int value);
    int getIntersection() const { return intersection; }
    float getVisibleDistance() const override { return visible_distance; }
    float getFadeDistance() const override { return fade_distance; }
    void setShadowRadius(float value);
    float getShadowRadius() const override { return shadow_radius; }
    // Over the shared setters: a value that is not finite is refused first.
    void setSizeX(float value);
    void setSizeY(float value);
    void setStep(float value);
    void setDensity(float value);
    void setRotation(const vec3 &mean, const vec3 &spread);
    const char *getMaskImageName() const override { return mask.getName(); }

    // The copies whose sphere overlaps the object-space box, generating the cells under it;
    // 1 when out is not empty.
    int getCollisionTransforms(const BoundBox &box, Vector<const MeshInstance *> &out);
    // Generates up to spawn-rate missing cells nearest the camera point (object space) and
    // sets every cell's distance from it.
    void update_cells(const vec3 &camera);
    int getNumCells() const;

    // The copies of the cells within limit of the camera (by the distances of the last
    // update_cells) inside the frustum, and inside second too when given. Beyond the scaled
    // visible distance a cell gives the first of its copies, a share shrinking with the square
    // across the (unscaled) fade band; a cell wholly inside gives them untested.
    void collect(Vector<const MeshInstance *> &out, const BoundFrustum &frustum,
                 const BoundFrustum *second, const vec3 &camera, float limit) override;
    void update_camera(const vec3 &camera) override { update_cells(camera); }

    void flush(float ifps) override;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    const BoundBox &getBoundBox(int) const override { return bound_box; }
    const BoundSphere &getBoundSphere(int) const override { return bound_sphere; }
    int findSurface(const char *name) const override;
    const char *getSurfaceName(int surface) const override;
    int getSurfaceResource(int surface) const override;
    int getNumTriangles(int surface) const override;
    int isLoaded() const override;
    // The distances apply per copy when the lists are made, not per surface.
    int hasSurfaceDistances() const override { return 0; }
    int hasShadows() const override { return 1; }

    using Object::render;
    using Object::renderShadow;
    // The copies of the pass's view lists; the camera's lists first bring the cells up to date.
    RenderSurface *render(int pass, RenderSurface *surface) override;
    RenderSurface *render(int pass, const BoundSphere &bs, RenderSurface *surface) override;
    // Shadow maps draw the shadow pass's lists the same way.
    RenderSurface *renderShadow(int pass, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, const BoundSphere &bs, RenderSurface *surface) override;

    using Object::getIntersection;
    // Over the copies of the cells generated so far whose spheres the segment crosses, within
    // the surface's scaled band as the cluster's.
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal, vec4 &texcoord,
                        int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane, int &triangle,
                        int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface) const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    int get_num_surfaces() const override;

private:
    using CellMap = Map<int, MeshClutterCell *>;

    void bind_mesh(const char *name);
    // The copies whose cell box and own sphere the segment crosses, into collected; the caller
    // holds the lock.
    void get_segment_instances(const vec3 &p0, const vec3 &p1) const;
    Mesh *mesh_info() const;
    // The mask image of the caller's kind (streamed or at once) when it is a usable R8 image;
    // refused reports an image to clear after the lock is released.
    const Image *check_mask(const char *function, int force, int &missing, int &refused);
    MeshClutterSource make_source(const Image *mask) const;
    MeshClutterCell *create_cell(int key, const MeshClutterSource &source);
    // The locked parts of update_cells and getCollisionTransforms; 1 when the mask was refused.
    int update_cells_locked(const vec3 &camera);
    int collect_locked(const BoundBox &box, Vector<const MeshInstance *> &out);
    void clear_cells() override;
    void delete_cells();
    // The bounds from the grid, the mesh's reach and the cells; update_bounds also tells the
    // spatial index.
    void calc_bounds();
    void update_bounds();

    String mesh_name;
    mutable RenderSharedPtr<Mesh> mesh;
    int intersection = 0;
    float shadow_radius = 0.0f;

    mutable SpinLock lock;
    Random random;
    CellMap cells;
    mutable Vector<const MeshInstance *> collected;
    MeshInstanceLists lists;
    BoundBox bound_box;
    BoundSphere bound_sphere;
    // Cells from a collision query whose bounds the spatial index has not seen yet.
    int spatial_pending = 0;
};
