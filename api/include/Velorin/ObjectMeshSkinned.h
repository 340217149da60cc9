/* Velorin::ObjectMeshSkinned: the handle of a skinned, animated mesh object (node type 31).
 *
 * create_object (node) gives a non-owning handle over the node of a Node handle, or null when
 * that node is not a skinned mesh object; create_object (name) makes a new one from the skinned
 * mesh file of that name, owned by the handle. The geometry accessors work per surface as those
 * of ObjectMesh, with each vertex's weights (up to four, the count held to 0..4) and bone
 * indices. Animation: layers (each with its animation, frame and weight), buffers of bone
 * transforms that combine (copy, inverse, lerp, mul), animations by name or id with their
 * frames, and the bones with their local, world, frame and buffer transforms. The rules of
 * layers, buffers and frames are the engine's skinned mesh object's.
 *
 * Rules of use: those of Node (Velorin/Node.h); numbers of surfaces, vertices, bones, layers
 * and buffers are the engine's, unchecked; a null source of addMeshSurface is an error of the
 * caller.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"
#include "Velorin/Object.h"

namespace Velorin {

class VELORIN_API ObjectMeshSkinned : public virtual Object {
public:
    static ObjectMeshSkinned *create_object(Node *node);
    static ObjectMeshSkinned *create_object(const char *name);
    static void release(ObjectMeshSkinned *mesh);

    ~ObjectMeshSkinned() override;

    virtual int save(const char *name) = 0;
    // The Ptr is released when the call returns.
    virtual void addMeshSurface(int surface, Ptr<ObjectMeshSkinned> source,
                                int source_surface) = 0;
    virtual void addMeshSurface(const char *name, Ptr<ObjectMeshSkinned> source,
                                int source_surface) = 0;
    virtual int getNumVertex(int surface) = 0;
    virtual void setVertex(int num, const vec3 &vertex, int surface) = 0;
    virtual vec3 getVertex(int num, int surface) = 0;
    virtual void setNormal(int num, const vec3 &normal, int surface) = 0;
    virtual vec3 getNormal(int num, int surface) = 0;
    virtual void setTangent(int num, const vec4 &tangent, int surface) = 0;
    virtual vec4 getTangent(int num, int surface) = 0;
    virtual void setTexCoord(int num, const vec4 &texcoord, int surface) = 0;
    virtual vec4 getTexCoord(int num, int surface) = 0;
    virtual void setNumWeights(int num, int weights, int surface) = 0;
    virtual int getNumWeights(int num, int surface) = 0;
    virtual void setWeights(int num, const vec4 &weights, int surface) = 0;
    virtual vec4 getWeights(int num, int surface) = 0;
    virtual void setBones(int num, const ivec4 &bones, int surface) = 0;
    virtual ivec4 getBones(int num, int surface) = 0;
    virtual int getNumIndices(int surface) = 0;
    virtual void setIndex(int num, int index, int surface) = 0;
    virtual int getIndex(int num, int surface) = 0;

    virtual int addLayer() = 0;
    virtual void removeLayer(int layer) = 0;
    virtual void setNumLayers(int num) = 0;
    virtual int getNumLayers() = 0;
    virtual void setLayer(int layer) = 0;
    virtual int getLayer() = 0;
    virtual void setWeight(float weight) = 0;
    virtual float getWeight() = 0;

    virtual int addBuffer() = 0;
    virtual void removeBuffer(int buffer) = 0;
    virtual void setNumBuffers(int num) = 0;
    virtual int getNumBuffers() = 0;
    virtual void setBuffer(int buffer, int layer) = 0;
    virtual void getBuffer(int buffer, int layer) = 0;
    virtual void clearBuffer(int buffer) = 0;
    virtual void copyBuffer(int destination, int source) = 0;
    virtual void inverseBuffer(int destination, int source) = 0;
    virtual void lerpBuffer(int destination, int source0, int source1, float weight) = 0;
    virtual void mulBuffer(int destination, int source0, int source1, float weight) = 0;

    virtual int setAnimation(const char *name) = 0;
    virtual const char *getAnimation() = 0;
    virtual void setAnimationID(int id) = 0;
    virtual int getAnimationID() = 0;
    virtual int getNumFrames() = 0;
    virtual float setFrame(float time, int from, int to) = 0;
    virtual float getFrameTime() = 0;
    virtual int getFrameFrom() = 0;
    virtual int getFrameTo() = 0;
    virtual void getFrame() = 0;
    virtual void clearFrame() = 0;

    virtual int getNumBones() = 0;
    virtual int findBone(const char *name) = 0;
    virtual const char *getBoneName(int bone) = 0;
    virtual int getBoneParent(int bone) = 0;
    virtual int getNumBoneChilds(int bone) = 0;
    virtual int getBoneChild(int bone, int child) = 0;

    virtual void setBoneTransform(int bone, const mat4 &transform) = 0;
    virtual mat4 getBoneTransform(int bone) = 0;
    virtual void setWorldBoneTransform(int bone, const mat4 &transform) = 0;
    virtual mat4 getWorldBoneTransform(int bone) = 0;
    virtual void setFrameBoneTransform(int bone, const mat4 &transform) = 0;
    virtual mat4 getFrameBoneTransform(int bone) = 0;
    virtual int isFrameBoneTransform(int bone) = 0;
    virtual void setBufferBoneTransform(int buffer, int bone, const mat4 &transform) = 0;
    virtual mat4 getBufferBoneTransform(int buffer, int bone) = 0;
    virtual int isBufferBoneTransform(int buffer, int bone) = 0;

protected:
    ObjectMeshSkinned() = default;
};

} // namespace Velorin
