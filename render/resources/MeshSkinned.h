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
 * - Bones, frames and surfaces are only appended; clear empties everything. Accessors and
 *   getSurface do not check their arguments.
 * - addFrame reads one transform per mesh bone; add the bones first.
 * - A vertex without weights is given weight 1 on bone 0 when its surface is added, so every
 *   vertex is skinned by at least one bone. A surface whose vertices name a bone at or beyond
 *   the bone count is refused with an error and not added.
 * - addMeshSurface maps bones by name; a name this mesh lacks is reported once per call and
 *   its weights go to bone 0.
 * - Building is not locked: one thread builds a mesh before others read it.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/ShortVector.h"
#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/Mat4.h"
#include "math/Quat.h"
#include "render/resources/Mesh.h"

#include <cstddef>

// The pose of a bone relative to its parent: position.w is a uniform scale.
struct MeshSkinnedTransform {
    vec4 position;
    quat rotation;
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

struct MeshSkinnedSurface {
    char name[128] = {};
    int num_vertex = 0;
    MeshSkinnedVertex *vertex = nullptr;
    int num_indices = 0;
    int *indices = nullptr;
    // The mesh bones that weight any vertex, in order of first use, each with the box of the
    // vertices it weights in its bind space.
    ShortVector<int> bones;
    ShortVector<BoundBox> bone_boxes;
};

class MeshSkinned {
public:
    MeshSkinned();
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
    int getNumFrames() const { return base.frames.size(); }
    const MeshSkinnedTransform *getFrame(int frame) const { return base.frames[frame]; }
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

    // Turns a surface holding a plain triangle list into an indexed one.
    static void weld_vertices(MeshSkinnedSurface &s);

    static constexpr int HALF_VERTEX_SIZE = 48;
    static constexpr int FLOAT_VERTEX_SIZE = 88;

protected:
    // Tangents, bone list and bone boxes of a surface just appended; the number of vertices.
    virtual int add_surface(MeshSkinnedSurface &s);
    // Rebuilds the per-surface state of the animation instances after a surface is added.
    void update_instance_surfaces();

    SpinLock lock;
    unsigned char dual_quaternions = 0;
    MeshSkinnedAnimation base;
    Vector<MeshSkinnedAnimation *> animations;
    Map<String, int> animation_map;
    ShortVector<mat4> inverse_bind;
    ShortVector<MeshSkinnedSurface> surfaces;

private:
    void update_inverse_bind(int bone);
    // Checks, mends and appends a surface from copies of the arrays; null when refused.
    MeshSkinnedSurface *append_surface(const char *name, const MeshSkinnedVertex *vertex,
                                       int num_vertex);
    void add_bone_boxes(MeshSkinnedSurface &s, int begin) const;
    // A copy of another mesh's surface vertices with their bones mapped by name.
    MeshSkinnedVertex *copy_vertices(const MeshSkinned *mesh, int surface) const;
    static void free_animation(MeshSkinnedAnimation &animation);
};
