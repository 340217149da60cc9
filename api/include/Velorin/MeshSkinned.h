/* Velorin::MeshSkinned: a skinned triangle mesh of the application's own, in the engine's
 * skinned mesh class: bones, frames of bone transforms, and surfaces whose vertices carry up
 * to four bone weights.
 *
 * create_mesh_skinned makes an empty mesh that the handle always owns. load and save read and
 * write ".smesh" (bones, frames, surfaces) and ".sanim" (bones and frames) files. addBone
 * appends a bone under a parent added before it (-1 for a root). addFrame appends a frame of
 * one record per bone, 8 floats each: the position, a uniform scale, then the rotation
 * quaternion x, y, z, w; the first frame is the bind pose. addMeshFrame appends a frame of
 * another skinned mesh, its bones matched by name; a bone it lacks keeps this mesh's first
 * frame, or stands at the origin unrotated before there is one. getNumFrames counts the frames
 * of the mesh's own animation. addSurface takes packed vertices of 23 words (the 14 floats of a
 * Mesh vertex, the int number of weights, then four pairs of an int bone and a float weight);
 * a vertex without weights is weighted 1 on bone 0. A surface copied from a static mesh has
 * such vertices.
 *
 * Numbers are checked as Mesh checks them, and bone numbers, bone indices of weights and
 * weight counts (0 to 4) too: a bad one logs an error ("Velorin::MeshSkinned::<function>():
 * ...") and changes nothing.
 *
 * Rules of use: one thread at a time per mesh.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"
#include "Velorin/Mesh.h"

namespace Velorin {

class VELORIN_API MeshSkinned {
public:
    static MeshSkinned *create_mesh_skinned();
    static void release(MeshSkinned *mesh);

    virtual ~MeshSkinned();

    virtual int load(const char *name) = 0;
    virtual int save(const char *name) = 0;
    virtual void clear() = 0;
    virtual int getNumFrames() = 0;
    virtual int getNumBones() = 0;
    virtual int findBone(const char *name) = 0;
    virtual const char *getBoneName(int bone) = 0;
    virtual int getBoneParent(int bone) = 0;
    virtual int getNumBoneChilds(int bone) = 0;
    virtual int getBoneChild(int bone, int child) = 0;
    virtual int getNumSurfaces() = 0;
    virtual int findSurface(const char *name) = 0;
    virtual const char *getSurfaceName(int surface) = 0;
    virtual int addBone(const char *name, int parent) = 0;
    virtual int addFrame(const void *frame) = 0;
    // The Ptr arguments are released when the calls return.
    virtual int addMeshFrame(Ptr<MeshSkinned> mesh, int frame) = 0;
    virtual int addMeshSurface(const char *name, Ptr<MeshSkinned> mesh, int surface) = 0;
    virtual int addMeshSurface(const char *name, Ptr<Mesh> mesh, int surface) = 0;
    virtual int addSurface(const char *name, const void *vertices, int num_vertex,
                           const int *indices, int num_indices) = 0;
    virtual int addSurface(const char *name, const void *vertices, int num_vertex, int flag) = 0;
    virtual int getNumVertex(int surface) = 0;
    virtual void setVertex(int num, const vec3 &vertex, int surface) = 0;
    virtual vec3 getVertex(int num, int surface) = 0;
    virtual void setNormal(int num, const vec3 &normal, int surface) = 0;
    virtual vec3 getNormal(int num, int surface) = 0;
    virtual void setTangent(int num, const vec4 &tangent, int surface) = 0;
    virtual vec4 getTangent(int num, int surface) = 0;
    virtual void setTexCoord(int num, const vec4 &texcoord, int surface) = 0;
    virtual vec4 getTexCoord(int num, int surface) = 0;
    virtual void setNumWeights(int num, int count, int surface) = 0;
    virtual int getNumWeights(int num, int surface) = 0;
    virtual void setWeights(int num, const vec4 &weights, int surface) = 0;
    virtual vec4 getWeights(int num, int surface) = 0;
    virtual void setBones(int num, const ivec4 &bones, int surface) = 0;
    virtual ivec4 getBones(int num, int surface) = 0;
    virtual int getNumIndices(int surface) = 0;
    virtual void setIndex(int num, int index, int surface) = 0;
    virtual int getIndex(int num, int surface) = 0;

protected:
    MeshSkinned() = default;
};

} // namespace Velorin
