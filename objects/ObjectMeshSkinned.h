/* ObjectMeshSkinned: the skinned, animated mesh object (type 31), a node that shows a ".smesh"
 * file shared through the render manager's cache.
 *
 * The geometry, the bones, the loaded animations and every piece of animation state live in
 * the shared MeshSkinned; the object holds a cache handle to it and the id of its own animation
 * instance there, so any number of objects animate one mesh independently. The object adds
 * what belongs to the node: playback (time in frames, speed in frames per second, loop, play
 * and stop) advanced by the per-frame update, a controlled mode in which the bones are copied
 * by name from a skinned parent, the world-space forms of the bone transforms, its files and
 * state, and cloning. Its surfaces are the mesh's surfaces, posed by its instance: bounds come
 * from the bones' boxes, segment hits and random points from the skinned vertices
 * (ObjectMeshSkinnedGeometry.cpp), and drawing hands the instance's bone data to the shaders
 * (ObjectMeshSkinnedRender.cpp).
 *
 * Rules of use:
 * - Objects of one mesh name share the mesh (unique gives a private copy): vertex, weight and
 *   index edits write it in place for all of them, and nothing recomputes bounds or buffers.
 * - Every animation operation works on the current layer of the object's instance; a bone
 *   transform set directly holds until the next blend of the layers replaces it. Each change
 *   of the pose made here marks the object's decal pieces for a rebuild.
 * - Indices from scripts (layers, buffers, bones, surfaces, vertices, frames) are checked:
 *   a bad one is logged, a setter then changes nothing and a getter answers zero or identity.
 * - Without a mesh (made by the node factory before loadWorld) the object has no surfaces and
 *   answers zero everywhere.
 * - Main thread, except the queries of bones and bounds, which any thread may make while
 *   nobody changes the instance.
 */

#pragma once

#include "corelib/Log.h"
#include "corelib/ShortVector.h"
#include "corelib/String.h"
#include "math/Mat4.h"
#include "objects/Object.h"
#include "render/core/RenderSharedPtr.h"
#include "world/NodeBoneSource.h"

#include <array>

class MeshSkinned;
struct MeshSkinnedSurface;
struct MeshSkinnedVertex;

class ObjectMeshSkinned : public Object, public NodeBoneSource {
public:
    ObjectMeshSkinned();
    // Takes the mesh of that name (a private copy with unique) and a new instance in it.
    explicit ObjectMeshSkinned(const char *name, int unique = 0);
    ~ObjectMeshSkinned() override;

    Node *clone() const override;
    void update(float ifps) override;

    // The mesh with this object's pose, resolved at most once per engine frame, and the id of
    // the object's instance in it; null and -1 without a mesh.
    MeshSkinned *getMeshSkinned() const;
    int get_instance() const { return instance; }
    const char *getMeshName() const { return name.get(); }

    // Playback.
    void setLoop(int loop) { this->loop = loop != 0; }
    int getLoop() const { return loop; }
    void setTime(float time);
    float getTime() const { return time; }
    void setSpeed(float speed);
    float getSpeed() const { return speed; }
    // Restarts a finished animation from the end it runs from; playing is set in any case.
    void play();
    void stop() { playing = 0; }
    int isPlaying() const { return playing != 0; }
    int isStopped() const { return playing == 0; }
    // Forgets the controller: the next update looks at the parent again.
    void setControlled(int controlled);
    int isControlled() const { return controlled; }

    // Layers of the instance; the operations after setLayer work on the current one.
    int addLayer();
    void removeLayer(int layer);
    void setNumLayers(int num);
    int getNumLayers() const;
    void setLayer(int layer);
    int getLayer() const;
    void setWeight(float weight);
    float getWeight() const;
    // 1, or 0 when the layer falls back to the mesh's own animation.
    int setAnimation(const char *name);
    const char *getAnimation() const;
    // -1 is the mesh's own animation; the others are the animations loaded into the mesh.
    void setAnimationID(int id);
    int getAnimationID() const;
    int getNumAnimations() const;
    int getNumFrames() const;
    float setFrame(float time, int from = -1, int to = -1);
    float getFrameTime() const;
    int getFrameFrom() const;
    int getFrameTo() const;
    void getFrame();
    void clearFrame();

    // Buffers of bone transforms; layer -1 is the blended frame.
    int addBuffer();
    void removeBuffer(int buffer);
    void setNumBuffers(int num);
    int getNumBuffers() const;
    void setBuffer(int buffer, int layer = -1);
    void getBuffer(int buffer, int layer = -1);
    void clearBuffer(int buffer);
    void copyBuffer(int dest, int src);
    void inverseBuffer(int dest, int src);
    void lerpBuffer(int dest, int src0, int src1, float k);
    void mulBuffer(int dest, int src0, int src1, float k = 1.0f);

    // The bone hierarchy of the mesh: findBone answers -1 for a null or unknown name, a root's
    // parent is -1.
    int getNumBones() const override;
    int findBone(const char *name) const override;
    const char *getBoneName(int bone) const;
    int getBoneParent(int bone) const;
    int getNumBoneChilds(int bone) const;
    int getBoneChild(int bone, int child) const;

    // Bone transforms in the object's space, after any pending blending.
    void setBoneTransform(int bone, const mat4 &transform);
    // Moves the bone and every bone below it rigidly.
    void setBoneChildsTransform(int bone, const mat4 &transform);
    void setBoneTransforms(const int *bones, const mat4 *transforms, int num);
    const mat4 &getBoneTransform(int bone) const override;
    // The same in world space.
    void setWorldBoneTransform(int bone, const mat4 &transform);
    void setWorldBoneChildsTransform(int bone, const mat4 &transform);
    mat4 getWorldBoneTransform(int bone) const;

    // A bone's record in the current layer's frame, and in a buffer.
    void setFrameBoneTransform(int bone, const mat4 &transform);
    mat4 getFrameBoneTransform(int bone) const;
    int isFrameBoneTransform(int bone) const;
    void setBufferBoneTransform(int buffer, int bone, const mat4 &transform);
    mat4 getBufferBoneTransform(int buffer, int bone) const;
    int isBufferBoneTransform(int buffer, int bone) const;

    // Shared geometry edits (see the rules above); the weight count is held to 0..4.
    int getNumVertex(int surface) const;
    void setVertex(int num, const vec3 &position, int surface);
    vec3 getVertex(int num, int surface) const;
    void setNormal(int num, const vec3 &normal, int surface);
    vec3 getNormal(int num, int surface) const;
    void setTangent(int num, const vec4 &tangent, int surface);
    vec4 getTangent(int num, int surface) const;
    void setTexCoord(int num, const vec4 &texcoord, int surface);
    vec4 getTexCoord(int num, int surface) const;
    void setNumWeights(int num, int weights, int surface);
    int getNumWeights(int num, int surface) const;
    void setWeights(int num, const vec4 &weights, int surface);
    vec4 getWeights(int num, int surface) const;
    // Each bone must be a bone of the mesh.
    void setBones(int num, const std::array<int, 4> &bones, int surface);
    std::array<int, 4> getBones(int num, int surface) const;
    int getNumIndices(int surface) const;
    // An index must name a vertex of the surface.
    void setIndex(int num, int index, int surface);
    int getIndex(int num, int surface) const;

    // Building meshes: the mesh's file (".smesh" or ".sanim"), surfaces copied from another
    // object's mesh with their bones bound by name, and a frame of another object's current
    // animation appended to this mesh's own animation. 0 after a logged error.
    int save(const char *name) const;
    int addMeshSurface(const char *name, ObjectMeshSkinned *mesh, int surface);
    int addMeshSurface(int dest, ObjectMeshSkinned *mesh, int surface);
    int addMeshFrame(ObjectMeshSkinned *mesh, int frame);

    // Surfaces and queries, on the pose of this object's instance.
    int findSurface(const char *name) const override;
    const char *getSurfaceName(int surface) const override;
    void setEnabled(int enable, int surface) override;
    using Object::setEnabled;
    int getSurfaceResource(int surface) const override;
    int getNumTriangles(int surface) const override;
    const BoundBox &getBoundBox() const override;
    const BoundSphere &getBoundSphere() const override;
    const BoundBox &getBoundBox(int surface) const override;
    const BoundSphere &getBoundSphere(int surface) const override;
    using Object::getIntersection;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                        vec4 &texcoord, int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                        int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface) const override;
    // A point spread evenly over a random triangle of the posed surface with its unit normal.
    int getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int surface) override;

    // Drawing: the per-frame GPU skinning step of a run, then the run itself with the bone
    // data of every object in it.
    int hasRenderPrepare() const override { return 1; }
    RenderSurface *renderPrepare(RenderSurface *surface) override;
    RenderSurface *render(int pass, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, RenderSurface *surface) override;
    using Object::render;
    using Object::renderShadow;
    int hasShadows() const override { return 1; }
    int hasQuery() const override { return 1; }
    // The velocity pass draws an object only while a ragdoll moves it: the ragdoll's common
    // motion with GPU transforming, else the velocities of the bodies of the surface's bones.
    int hasVelocity() const override;
    RenderSurface *renderVelocity(int pass, RenderSurface *surface) override;
    // The skeleton: a red line from every bone to its parent.
    void renderVisualizer() override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    int get_num_surfaces() const override;

private:
    // Takes the named mesh and a new instance in it, releasing the instance held before.
    void bind_mesh(const char *mesh_name, int unique);
    void release_instance();
    // The mesh when the object has an instance in it, else null.
    MeshSkinned *animated() const;
    // The mesh when value is in 0 .. count(mesh) - 1; null after logging for function.
    template <class Count>
    MeshSkinned *checked(const char *function, const char *what, int value, Count count) const;
    MeshSkinned *checked_bone(const char *function, int bone) const;
    MeshSkinned *checked_buffer(const char *function, int buffer) const;
    // The surface's vertex (or null after logging) for the vertex accessors.
    MeshSkinnedVertex *checked_vertex(const char *function, int num, int surface) const;
    void advance(float ifps);
    void update_controller();
    int animated_frames() const;

    String name;
    mutable RenderSharedPtr<MeshSkinned> mesh;
    int instance = -1;
    unsigned char loop = 0;
    unsigned char controlled = 0;
    float time = 0.0f;
    float speed = 1.0f;
    int playing = 0;
    // The parent whose bones a controlled object copies, and for each own bone the parent's
    // bone of the same name (-1 for none); rebuilt when the parent changes.
    ObjectMeshSkinned *controller = nullptr;
    ShortVector<short> bone_map;
};

// Defined here: the geometry accessors in another source file use it too.
template <class Count>
MeshSkinned *ObjectMeshSkinned::checked(const char *function, const char *what, int value,
                                        Count count) const {
    MeshSkinned *m = animated();
    if (m == nullptr)
        return nullptr;
    if (value < 0 || value >= count(m)) {
        Log::error("ObjectMeshSkinned::%s(): bad %s number %d\n", function, what, value);
        return nullptr;
    }
    return m;
}
