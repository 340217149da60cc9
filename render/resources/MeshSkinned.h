/* MeshSkinned: the engine's bone-animated mesh, a skeleton of named bones with its bind-pose
 * frames, and named surfaces whose vertices carry up to four bone weights each.
 *
 * The base class is complete on the CPU: physics, decals, the editor and the exported interface
 * read bones and surfaces of plain skinned meshes in place. Each graphics back end derives its
 * own class and fills the virtual slots (buffers, GPU skinning, drawing); the base slots do
 * nothing and draw nothing. A back end's override of clear or add_surface calls the base.
 *
 * Frame 0 of the mesh's own frames is the bind pose: adding it builds the children lists and
 * the inverse bind matrices, which take a mesh-space position into each bone's bind space.
 * Every surface keeps the list of bones that weight its vertices (in order of first use) with a
 * box per bone in that bone's bind space; the GPU layouts address a weight's bone by its
 * position in that list, so a draw uploads only the bones its surface uses.
 *
 * Rules of use:
 * - Files are read with every count, index and weight checked: a bad file is reported and
 *   leaves the mesh empty (or the record unused).
 * - A bone's parent comes before it (so the hierarchy has no cycles and every walk of it goes
 *   in bone order, without recursion): a file whose parents do not is refused, and addBone
 *   refuses such a parent with an error and adds nothing.
 * - Bones, frames and surfaces are only appended; clear empties everything. Accessors and
 *   getSurface do not check their arguments.
 * - addFrame reads one transform per mesh bone; add the bones first.
 * - A vertex without weights is given weight 1 on bone 0 when its surface is added, so every
 *   vertex is skinned by at least one bone. A surface whose vertices name a bone at or beyond
 *   the bone count is refused with an error and not added.
 * - addMeshSurface maps bones by name; a name this mesh lacks is reported once per call and
 *   its weights go to bone 0.
 * - Building is not locked: one thread builds a mesh before others read it.
 *
 * Each user animates the mesh through its own instance (an id from addInstance). An instance
 * holds layers, each sampling one animation at a frame time; a query blends the layers by
 * weight into the final frame, turns it into bone matrices and per-surface bone data, each
 * stage only when something it reads has changed since it last ran.
 * - Setters (layers, frames, buffers, bone matrices) take no lock and belong to the thread that
 *   owns the instance. Queries (bone matrices, surface bone data) take the instance's lock, so
 *   any number of threads may query one instance at once while nobody sets it.
 * - An instance always has at least one layer, and its current layer index stays in the list.
 * - Animations are attached by name on first use and keep their ids until clear; an instance's
 *   saved state names them and restores only where the same animations have the same ids.
 * - Bones added after instances exist extend them; surfaces added later reset every
 *   instance's surface states (all enabled).
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/ShortVector.h"
#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Quat.h"
#include "render/resources/Mesh.h"

#include <cstddef>

// The pose of a bone relative to its parent: position.w is a uniform scale.
struct MeshSkinnedTransform {
    vec4 position;
    quat rotation;

    static MeshSkinnedTransform identity() {
        MeshSkinnedTransform t;
        t.position.w = 1.0f;
        t.rotation.w = 1.0f;
        return t;
    }
};

struct MeshSkinnedBone {
    char name[128] = {};
    int parent = -1;
    ShortVector<int> childs;
};

// A skeleton with its frames: the mesh's own bones and bind pose, or an attached animation.
struct MeshSkinnedAnimation {
    char name[128] = {};
    ShortVector<MeshSkinnedBone> bones;
    // For each bone of the record, the mesh bone of the same name, -1 for none.
    ShortVector<int> bone_map;
    // Each frame is an owned array of one transform per bone of the record.
    Vector<MeshSkinnedTransform *> frames;
};

struct MeshSkinnedWeight {
    int bone = 0;
    float weight = 0.0f;
};

// Opens with the fields of MeshVertex, so it can be read where a MeshVertex is expected.
struct MeshSkinnedVertex : MeshVertex {
    int num_weights = 0;
    // The pairs past num_weights hold bone 0 and weight 0.
    MeshSkinnedWeight weights[4];
};

// A welded position of a surface with the weights of its vertices.
struct MeshSkinnedPoint {
    vec3 position;
    int num_weights = 0;
    MeshSkinnedWeight weights[4];
};

// A triangle of a surface by its vertices and by its welded points.
struct MeshSkinnedTriangle {
    int vertex[3];
    int point[3];
};

struct MeshSkinnedSurface {
    char name[128] = {};
    int num_vertex = 0;
    MeshSkinnedVertex *vertex = nullptr;
    int num_indices = 0;
    int *indices = nullptr;
    // Welded points and the triangles over them (collapsed ones dropped), built on first use.
    int num_points = 0;
    MeshSkinnedPoint *points = nullptr;
    int num_triangles = 0;
    MeshSkinnedTriangle *triangles = nullptr;
    // The mesh bones that weight any vertex, in order of first use, each with the box of the
    // vertices it weights in its bind space.
    ShortVector<int> bones;
    ShortVector<BoundBox> bone_boxes;
};

// Bone transforms that scripts keep and combine: one per mesh bone, each with a flag that says
// whether the buffer sets the bone.
struct MeshSkinnedBuffer {
    ShortVector<MeshSkinnedTransform> transforms;
    ShortVector<unsigned char> flags;
};

// One layer of an animation instance: an animation sampled at a frame time into the bones it
// sets.
struct MeshSkinnedLayer : MeshSkinnedBuffer {
    // Blend weight, never negative.
    float weight = 0.0f;
    // The mesh's base record or one of its attached animations.
    MeshSkinnedAnimation *animation = nullptr;
    // The values last given to setFrame; -1 is the whole animation.
    float time = 0.0f;
    int from = -1;
    int to = -1;
};

// What one instance derives for one surface of the mesh.
struct MeshSkinnedSurfaceState {
    enum {
        ENABLED = 1,
        POINTS_DIRTY = 2,
        BOUNDS_DIRTY = 4,
        BONES_DIRTY = 8,
        // Set whenever the posed points change.
        TREE_DIRTY = 16,
        // What a bone update marks on an enabled surface.
        DIRTY = POINTS_DIRTY | BOUNDS_DIRTY | BONES_DIRTY,
    };
    unsigned char flags = ENABLED;
    // Two vec4 per entry of the surface's bone list.
    vec4 *bone_data = nullptr;
    // Skinned welded points and triangle planes, allocated on first use.
    vec4 *points = nullptr;
    vec4 *planes = nullptr;
    // The bound tree over the posed triangles (leaves are triangle indices) that segment hits
    // walk: built at the first hit query, then refitted to each new pose.
    MeshBoundTree<int> *tree = nullptr;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};

// The animation state of one user of the mesh. Dirty bits flow one way: layer changes lead to
// a blend into the final frame, the final frame to the bone matrices, the bones to the bounds
// and to every enabled surface's data.
struct MeshSkinnedInstance {
    enum {
        FREE = 1,
        LAYERS_DIRTY = 2,
        BOUNDS_DIRTY = 4,
        BONES_DIRTY = 8,
    };
    // Taken by the blend, the bone update and the per-surface stages.
    SpinLock lock;
    unsigned char flags = LAYERS_DIRTY | BOUNDS_DIRTY | BONES_DIRTY;
    // The current layer, which every per-layer operation works on.
    int layer = 0;
    ShortVector<MeshSkinnedLayer> layers;
    // The final frame: one transform per mesh bone, the weight accumulated while blending and
    // whether the last blend set the bone.
    ShortVector<MeshSkinnedTransform> frame;
    ShortVector<float> frame_weights;
    ShortVector<unsigned char> frame_flags;
    ShortVector<MeshSkinnedBuffer> buffers;
    // Per mesh bone its matrix in mesh space, and that matrix times the bone's inverse bind.
    ShortVector<mat4> bones;
    ShortVector<mat4> skin;
    ShortVector<MeshSkinnedSurfaceState> surfaces;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};

class Stream;

class MeshSkinned {
public:
    MeshSkinned();
    // Loads the file (see load).
    explicit MeshSkinned(const char *name);
    virtual ~MeshSkinned();
    MeshSkinned(const MeshSkinned &) = delete;
    MeshSkinned &operator=(const MeshSkinned &) = delete;

    virtual void clear();
    virtual void destroy();
    virtual void create();

    virtual void setDualQuaternions(int enable);
    virtual int isDualQuaternions() const;

    // GPU skinning of a surface for the listed instances, once per engine frame.
    virtual int skinSurface(int frame, int surface, int *instances, int num);
    virtual int skinSurface(int frame, int surface, int instance);
    virtual void setPatches(int enable);
    virtual int isPatches() const;

    virtual void bind();
    virtual void unbind();
    virtual void enable();
    virtual void disable();
    virtual int renderSurface(int surface, int instance);
    virtual int renderInstancedSurface(int num, int surface, int instance);

    virtual size_t getMemoryUsage() const;

    // ".smesh" (bones, frames, surfaces, then one instance) or ".sanim" (bones and frames,
    // then one instance); anything else, or a bad file, leaves the mesh empty with an error.
    int load(const char *name);
    // Reads an animation file (".smesh" gives its bones and frames, ".sanim" the animation)
    // into a record; 1 on success.
    int load(const char *name, MeshSkinnedAnimation &record);
    // ".smesh" writes bones, frames and surfaces; ".sanim" bones and frames.
    int save(const char *name) const;

    int getNumBones() const { return base.bones.size(); }
    const char *getBoneName(int bone) const { return base.bones[bone].name; }
    int getBoneParent(int bone) const { return base.bones[bone].parent; }
    int getNumBoneChilds(int bone) const { return base.bones[bone].childs.size(); }
    int getBoneChild(int bone, int child) const { return base.bones[bone].childs[child]; }
    // The first bone of that name (case-sensitive), -1 for none or a null name.
    int findBone(const char *name) const;
    void addBone(const char *name, int parent);
    // Appends a frame of one transform per bone; the first one is the bind pose.
    void addFrame(const MeshSkinnedTransform *transforms);
    const mat4 &getBoneInverseBind(int bone) const { return inverse_bind[bone]; }

    int getNumSurfaces() const { return surfaces.size(); }
    int findSurface(const char *name) const;
    MeshSkinnedSurface &getSurface(int surface) { return surfaces[surface]; }
    const MeshSkinnedSurface &getSurface(int surface) const { return surfaces[surface]; }
    int getNumSurfaceBones(int surface) const { return surfaces[surface].bones.size(); }
    int getSurfaceBone(int index, int surface) const { return surfaces[surface].bones[index]; }
    // Two vec4 of bone data per bone of the surface.
    int getNumSurfaceBoneVectors(int surface) const { return surfaces[surface].bones.size() * 2; }
    // The bone's position in the surface's bone list, 0 when the surface does not use it.
    static int findSurfaceBone(const MeshSkinnedSurface &s, int bone);

    void addSurface(const char *name, const MeshSkinnedVertex *vertex, int num_vertex,
                    const int *indices, int num_indices);
    // From a plain triangle list: identical vertices are welded, and with optimize the
    // triangles are reordered for a vertex cache of 12.
    void addSurface(const char *name, const MeshSkinnedVertex *vertex, int num_vertex,
                    int optimize);
    void addMeshSurface(const char *name, const MeshSkinned *mesh, int surface);
    // Appends another mesh's surface to the surface dest; tangents are kept.
    void addMeshSurface(int dest, const MeshSkinned *mesh, int surface);

    // Fill vertex and index buffers (either may be null); indices are offset by base.
    void pack_half_vertices(const MeshSkinnedSurface &s, void *vertex_out, int *indices_out,
                            int base) const;
    void pack_float_vertices(const MeshSkinnedSurface &s, void *vertex_out, int *indices_out,
                             int base) const;

    // bind, enable, the surface's draw, disable, unbind; the number of triangles drawn.
    int render(int surface, int instance);
    int renderInstanced(int num, int surface, int instance);

    // Animation instances: ids stay valid until clear; a released slot is reused by the next
    // addInstance. Every per-instance operation takes the id last and checks nothing.
    int addInstance();
    void allocateInstances(int num);
    void releaseInstance(int id);
    int getNumInstances() const { return instances.size(); }
    MeshSkinnedInstance &getInstance(int id) { return *instances[id]; }

    // Layers; the per-layer operations below work on the current one.
    int addLayer(int id);
    void removeLayer(int layer, int id);
    void setNumLayers(int num, int id);
    int getNumLayers(int id) const { return instances[id]->layers.size(); }
    void setLayer(int layer, int id);
    int getLayer(int id) const { return instances[id]->layer; }
    void setWeight(float weight, int id);
    float getWeight(int id) const;

    // Null, the mesh's own name or a name never attached before is the base record; 0 when
    // the named animation cannot be attached (the layer then shows the base record).
    int setAnimation(const char *name, int id);
    const char *getAnimation(int id) const;
    // -1 is the base record.
    void setAnimationID(int animation, int id);
    int getAnimationID(int id) const;
    int getNumAnimations() const { return animations.size(); }
    int getNumFrames(int id) const;

    // Samples the layer's animation at a time counted in frames within [from, to) (-1: the
    // whole animation), wrapping at the end of the range; a time in [-1, 0) moves from the
    // layer's previous pose towards frame from. Returns the wrapped time.
    float setFrame(float time, int from, int to, int id);
    float getFrameTime(int id) const;
    int getFrameFrom(int id) const;
    int getFrameTo(int id) const;
    void clearFrame(int id);
    // Writes the current pose back into the layer as local transforms.
    void getFrame(int id);
    void setFrameBoneTransform(int bone, const mat4 &m, int id);
    mat4 getFrameBoneTransform(int bone, int id) const;
    int isFrameBoneTransform(int bone, int id) const;

    // Buffers of bone transforms; a layer of -1 in setBuffer and getBuffer is the final frame.
    int addBuffer(int id);
    void removeBuffer(int buffer, int id);
    void setNumBuffers(int num, int id);
    int getNumBuffers(int id) const { return instances[id]->buffers.size(); }
    void setBufferBoneTransform(int buffer, int bone, const mat4 &m, int id);
    mat4 getBufferBoneTransform(int buffer, int bone, int id) const;
    int isBufferBoneTransform(int buffer, int bone, int id) const;
    void setBuffer(int buffer, int layer, int id);
    void getBuffer(int buffer, int layer, int id);
    void clearBuffer(int buffer, int id);
    void copyBuffer(int dest, int src, int id);
    void inverseBuffer(int dest, int src, int id);
    void lerpBuffer(int dest, int src0, int src1, float k, int id);
    void mulBuffer(int dest, int src0, int src1, float k, int id);

    // Bone matrices in mesh space. The setters hold until the next frame change is queried.
    const mat4 &getBoneTransform(int bone, int id);
    void setBoneTransform(int bone, const mat4 &m, int id);
    // Moves the bone and its whole subtree rigidly.
    void setBoneChildsTransform(int bone, const mat4 &m, int id);
    void setBoneTransforms(const int *bones, const mat4 *m, int num, int id);

    void setEnabled(int enable, int surface, int id);
    int isEnabled(int surface, int id) const;
    // getNumSurfaceBoneVectors(surface) values: per bone of the surface either position and
    // scale then rotation, or the real and dual parts of a dual quaternion.
    const vec4 *getSurfaceBones(int surface, int id);

    // Posed geometry. getSkinnedVertex and getSkinnedPoint use the skin matrices as they
    // stand (query a bone or a bound first); the rest bring the instance up to date.
    void getSkinnedVertex(MeshVertex &ret, int vertex, int surface, int id) const;
    void getSkinnedVertices(MeshSkinnedVertex *ret, int surface, int id) const;
    // Bounds from the bone boxes: they enclose the posed vertices without skinning them.
    const BoundBox &getSurfaceBoundBox(int surface, int id);
    const BoundSphere &getSurfaceBoundSphere(int surface, int id);
    const BoundBox &getBoundBox(int id);
    const BoundSphere &getBoundSphere(int id);
    int getNumSurfacePoints(int surface);
    const MeshSkinnedPoint *getSurfacePoints(int surface);
    int getNumSurfaceTriangles(int surface);
    const MeshSkinnedTriangle *getSurfaceTriangles(int surface);
    // One skinned position per welded point, and one plane per triangle.
    const vec4 *getSurfaceSkinnedData(int surface, int id);
    const vec4 *getSurfacePlanes(int surface, int id);
    void getSkinnedPoint(vec3 &ret, int point, int surface, int id);
    // Whether the segment p0 - p1 hits the posed surface; the nearest hit short of p1 with its
    // plane, or with its interpolated normal and texture coordinates.
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface, int id);
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &ret_point, vec4 &ret_plane,
                        int &ret_triangle, int surface, int id);
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &ret_point, vec4 &ret_normal,
                        vec4 &ret_texcoord, int &ret_triangle, int surface, int id);

    // Appends to this mesh's frames the pose of another mesh's instance, bones matched by name.
    void addMeshFrame(const MeshSkinned *mesh, int frame, int id);
    // A new array (the caller deletes it) of the bind pose with the bones of the current
    // layer's animation taken from its frame.
    MeshSkinnedTransform *getAnimationFrame(int frame, int id) const;

    int saveState(Stream &stream, int id) const;
    int restoreState(Stream &stream, int id);

    // A transform between a and b (k from 0 to 1): positions linearly, rotations along the
    // shorter arc, not normalised. dest may be a.
    static void lerp_bone(MeshSkinnedTransform &dest, const MeshSkinnedTransform &a,
                          const MeshSkinnedTransform &b, float k);


    // Turns a surface holding a plain triangle list into an indexed one.
    static void weld_vertices(MeshSkinnedSurface &s);

    static constexpr int HALF_VERTEX_SIZE = 48;
    static constexpr int FLOAT_VERTEX_SIZE = 88;

protected:
    // Tangents, bone list and bone boxes of a surface just appended; the number of vertices.
    virtual int add_surface(MeshSkinnedSurface &s);
    // Rebuilds the per-surface state of the animation instances after a surface is added.
    void update_instance_surfaces();
    // Attaches a loaded record under its name: maps its bones to the mesh's by name and gives
    // it the next id; -1 (and the record is left to the caller) when no bone matches.
    int attach_animation(MeshSkinnedAnimation *animation);

    // The lazy stages of an instance, each under the instance lock.
    void update_frame(MeshSkinnedInstance &instance);
    void update_bones(MeshSkinnedInstance &instance);
    void update_surface_bones(MeshSkinnedInstance &instance, int surface);
    // Builds the welded points and triangles of a surface once, under the mesh lock.
    void create_triangles(int surface);
    // Unlocked: the callers hold the instance lock.
    void update_surface_bounds(MeshSkinnedInstance &instance, int surface) const;
    void update_bounds(MeshSkinnedInstance &instance) const;
    void update_surface_skinned(MeshSkinnedInstance &instance, int surface) const;
    void update_surface_tree(MeshSkinnedInstance &instance, int surface) const;

    SpinLock lock;
    unsigned char dual_quaternions = 0;
    MeshSkinnedAnimation base;
    Vector<MeshSkinnedAnimation *> animations;
    Map<String, int> animation_map;
    ShortVector<mat4> inverse_bind;
    ShortVector<MeshSkinnedSurface> surfaces;
    Vector<MeshSkinnedInstance *> instances;

private:
    // The inverse bind matrix of every bone, from frame 0.
    void update_inverse_binds();
    // Checks, mends and appends a surface from copies of the arrays; null when refused.
    MeshSkinnedSurface *append_surface(const char *name, const MeshSkinnedVertex *vertex,
                                       int num_vertex);
    void add_bone_boxes(MeshSkinnedSurface &s, int begin) const;
    // A copy of another mesh's surface vertices with their bones mapped by name.
    MeshSkinnedVertex *copy_vertices(const MeshSkinned *mesh, int surface) const;
    static void free_animation(MeshSkinnedAnimation &animation);

    int load_smesh(const char *name);
    int load_smesh(const char *name, MeshSkinnedAnimation &record);
    int load_sanim(const char *name, MeshSkinnedAnimation &record);
    int save_smesh(const char *name) const;
    int save_sanim(const char *name) const;

    MeshSkinnedLayer &current_layer(int id) const;
    void reset_layer(MeshSkinnedLayer &layer) const;
    void reset_buffer(MeshSkinnedBuffer &buffer) const;
    void reset_surface_states(MeshSkinnedInstance &instance) const;
    static void free_surface_states(MeshSkinnedInstance &instance);
    // Sizes an instance's per-bone lists to the bone count after bones were added.
    void grow_instance_bones(MeshSkinnedInstance &instance) const;
    // Samples the layer's animation; returns the span of the frame range.
    // Brings the instance's posed points and planes of the surface up to date, and with
    // tree its bound tree.
    MeshSkinnedSurfaceState &posed_surface(int surface, int id, bool tree = false);
    // The nearest crossing short of the fraction t of the segment; -1 for none.
    int nearest_hit(const vec3 &p0, const vec3 &p1, float &t, int surface, int id);
    int sample_frame(MeshSkinnedLayer &layer, float time, int from, int to) const;
    void copy_bind_frame(MeshSkinnedTransform *transforms) const;
    void blend_layers(MeshSkinnedInstance &instance) const;
    void update_bone(MeshSkinnedInstance &instance, int bone) const;
    void mark_surfaces(MeshSkinnedInstance &instance, int bone) const;
    void set_bone(MeshSkinnedInstance &instance, int bone, const mat4 &m) const;
};
