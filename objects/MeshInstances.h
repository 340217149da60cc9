/* MeshInstances: what the objects that draw one mesh many times (the mesh cluster and the mesh
 * clutter) share between the renderer's request for one surface in one pass and the draws.
 *
 * - MeshInstance: one copy of the mesh, its transform into the owner's space and the mesh's
 *   bound sphere carried by it.
 * - SurfaceInstances: per surface of the owner, the copies drawn with the surface's material and
 *   those drawn with its alpha-fade variant; pointers into the owner's storage.
 * - MeshInstanceCache: the lists of one kind of pass (shadow, or camera), kept while the view
 *   stays the same: a modelview within 1e-6 in every element and an equal frustum. flush clears
 *   the frustum, so the next request rebuilds.
 * - Distances of copies from a point: length(centre - point) - radius, negative inside; the batch
 *   form takes four at a time with the processor's approximate square root (12-bit estimates).
 * - The distribution: a surface with distance limits takes a copy when lo <= d < hi, or with
 *   alpha fade and a fade band above 1e-6 when lo <= d < hi + scale * max fade, sending it to the
 *   fade list inside either band (d < lo + scale * min fade, or d > hi); a surface without limits
 *   takes every copy. A disabled surface takes none, and the lists keep the collected order.
 * - The draws: up to the render's instance limit per instanced call, or without instancing one
 *   draw per copy with the rows made 64 at a time.
 *
 * Rules of use: the render side of a frame, one thread; lists point into the owner's copies and
 * last until its next rebuild.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "math/MathConstants.h"
#include "math/Mat4.h"

class Mesh;
class Object;
struct RenderSurface;

struct MeshInstance {
    mat4 transform;
    BoundSphere bound_sphere;
};

struct SurfaceInstances {
    Vector<const MeshInstance *> instances;
    Vector<const MeshInstance *> fade_instances;
};

class MeshInstanceCache {
public:
    MeshInstanceCache() : modelview(mat4_identity) {}

    // 1 when the view is not the one of the last rebuild.
    int isChanged(const mat4 &view, const BoundFrustum &view_frustum) const;
    // Keeps the view of a rebuild.
    void setView(const mat4 &view, const BoundFrustum &view_frustum);
    void flush() { frustum.clear(); }
    // The view volume in the owner's space.
    BoundFrustum getLocalFrustum() const { return BoundFrustum(frustum, modelview); }

    const mat4 &getModelview() const { return modelview; }
    const BoundFrustum &getFrustum() const { return frustum; }
    Vector<SurfaceInstances> &getSurfaces() { return surfaces; }

private:
    mat4 modelview;
    BoundFrustum frustum;
    Vector<SurfaceInstances> surfaces;
};

// The distance band of one surface: which list takes a copy at a distance. A surface without
// distance limits takes every copy into the instances list.
class MeshInstanceBand {
public:
    enum {
        DROPPED = -1,
        INSTANCES = 0,
        FADE_INSTANCES = 1,
    };

    MeshInstanceBand(const Object &object, int surface, float distance_scale, int alpha_fade);

    int hasLimits() const { return limits; }
    int getList(float distance) const;

private:
    int limits;
    int fades;
    float lo, hi, end, lo_fade;
};

// What the distribution reads of the render and of the owner.
struct MeshInstanceFade {
    float distance_scale = 1.0f;
    int alpha_fade = 0;
    // The owner's thinning of copies by distance (the cluster's stochastic fade), or null.
    int (*visible)(const MeshInstance *instance, float distance, const void *data) = nullptr;
    const void *data = nullptr;
};

float getInstanceDistance(const MeshInstance &instance, const vec3 &point);
// A sphere's distance with the approximate square root of the batch form, for the cluster's tree
// nodes and the clutter's cells.
float getApproximateDistance(const BoundSphere &bs, const vec3 &point);
// distances[i] for instances[i]; four at a time with approximate square roots.
void getInstanceDistances(float *distances, const MeshInstance *const *instances, int num,
                          const vec3 &point);

// Fills one entry per surface of the object from the collected copies.
void updateSurfaceInstances(const Object &object, Vector<SurfaceInstances> &surfaces,
                            const vec3 &camera, const Vector<const MeshInstance *> &collected,
                            const MeshInstanceFade &fade);

// The copies whose bound sphere overlaps the sphere (both in the owner's space), in order.
void filterInstances(Vector<const MeshInstance *> &out, const Vector<const MeshInstance *> &list,
                     const BoundSphere &bs);

// Draws the listed copies of one surface of the bound mesh with the current shader: instanced
// batches of up to the render's instance limit, else one draw per copy. The rows are those of
// modelview times each copy's transform. Adds the triangles, the draws and one surface to the
// frame's counters.
void renderInstances(Mesh *mesh, const mat4 &modelview, const Vector<const MeshInstance *> &list,
                     int surface);

/* The two caches of an owner (the shadow pass's and every other pass's) and the lookup that
 * rebuilds one when the renderer's view changed:
 * - the view is the renderer's modelview times the object's world transform and its frustum;
 * - the owner collects its copies inside the view volume moved into its space, within the
 *   nearer of its maximum distance and visible + fade distance (for shadows also the render's
 *   shadow distance), times the render's distance scale;
 * - the shadow cache also asks the copies to lie in the camera cache's volume widened by the
 *   shadow radius, when the camera cache holds a view: a shadow pass before any camera pass of
 *   the frame collects with the light's volume alone.
 */
class MeshInstanceLists {
public:
    // What an owner supplies.
    class Owner {
    public:
        virtual ~Owner() = default;
        // Appends the copies inside frustum (and inside second when given) within limit of the
        // camera point, all in the owner's space.
        virtual void collect(Vector<const MeshInstance *> &out, const BoundFrustum &frustum,
                             const BoundFrustum *second, const vec3 &camera, float limit) = 0;
        // The camera cache is about to collect from the camera point (the clutter's cells).
        virtual void update_camera(const vec3 &) {}
        virtual float getVisibleDistance() const = 0;
        virtual float getFadeDistance() const = 0;
        virtual float getShadowRadius() const = 0;
    };

    // The lists of the pass for the object; fade gives the owner's thinning, the render's
    // distance scale and alpha fade are read here.
    Vector<SurfaceInstances> &get(int pass, const Object &object, Owner &owner,
                                  MeshInstanceFade fade);
    // The owner's render hooks: draws the record's surface in the pass with the copies of its
    // lists, only those whose sphere touches the world-space sphere when one is given, and
    // returns the record after it. Nothing is drawn without the streamed mesh. The fade list
    // draws with the material's alpha-fade variant and its mesh-cluster shader for the pass
    // (also for the clutter), lent the material's light textures for the draw; without such a
    // shader it stays undrawn.
    RenderSurface *render(int pass, const BoundSphere *sphere, RenderSurface *surface,
                          const Object &object, Owner &owner, const MeshInstanceFade &fade,
                          Mesh *mesh);
    // Once per frame: both caches rebuild at their next request.
    void flush();
    MeshInstanceCache &getCameraCache() { return camera; }
    MeshInstanceCache &getShadowCache() { return shadow; }

private:
    void rebuild(MeshInstanceCache &cache, int is_shadow, const Object &object, Owner &owner,
                 const MeshInstanceFade &fade);

    MeshInstanceCache camera;
    MeshInstanceCache shadow;
    Vector<const MeshInstance *> collected;
    Vector<const MeshInstance *> filtered;
    Vector<const MeshInstance *> filtered_fades;
};
