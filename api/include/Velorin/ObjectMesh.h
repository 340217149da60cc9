/* Velorin::ObjectMesh: the handle of a static mesh object (node type 28).
 *
 * create_object (node) gives a non-owning handle over the node of a Node handle, or null when
 * that node is not a mesh object; create_object (name) makes a new mesh object from the mesh
 * file of that name, owned by the handle. The vertex and index accessors read and change the
 * object's own copy of its mesh, per surface; getters return copies. addMeshSurface appends the
 * geometry of a surface of another mesh object: to one of this object's surfaces (its indices
 * offset by the vertices already there) or as a new surface of the given name. save writes the
 * object's mesh to a mesh file.
 *
 * Rules of use: those of Node (Velorin/Node.h); numbers of surfaces, vertices and indices are
 * the engine's, unchecked; a null source of addMeshSurface is an error of the caller.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"
#include "Velorin/Object.h"

namespace Velorin {

class VELORIN_API ObjectMesh : public virtual Object {
public:
    static ObjectMesh *create_object(Node *node);
    static ObjectMesh *create_object(const char *name);
    static void release(ObjectMesh *mesh);

    ~ObjectMesh() override;

    virtual int save(const char *name) = 0;
    // The Ptr is released when the call returns.
    virtual void addMeshSurface(int surface, Ptr<ObjectMesh> source, int source_surface) = 0;
    virtual void addMeshSurface(const char *name, Ptr<ObjectMesh> source,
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
    virtual int getNumIndices(int surface) = 0;
    virtual void setIndex(int num, int index, int surface) = 0;
    virtual int getIndex(int num, int surface) = 0;

protected:
    ObjectMesh() = default;
};

} // namespace Velorin
