/* Velorin::Mesh: a static triangle mesh of the application's own, in the engine's mesh class.
 *
 * create_mesh makes an empty mesh that the handle always owns: releasing the handle deletes it.
 * load and save read and write mesh files. addSurface adds a surface from packed vertices, 14
 * floats each (position 3, normal 3, tangent 4, texture coordinates 4), with 32-bit indices, or
 * from a plain list of triangles (three vertices each) whose identical vertices the mesh welds
 * (flag non-zero also reorders the triangles for the vertex cache). addMeshSurface appends a
 * surface of another mesh to a surface of this one (its indices shifted by the vertices already
 * there) or as a new surface. setSurfaceTransform moves a surface's positions by the matrix and
 * turns its normals and tangents by its rotation. The vertex and index accessors read and write
 * one element in place.
 *
 * Numbers are checked: a surface, vertex or index number outside its range, an index of a new
 * surface outside its vertices, or a negative count logs an error
 * ("Velorin::Mesh::<function>(): ...") and changes nothing; getters then answer 0, -1 (findSurface
 * and getIndex) or null.
 *
 * Rules of use: one thread at a time per mesh.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"

namespace Velorin {

class VELORIN_API Mesh {
public:
    static Mesh *create_mesh();
    static void release(Mesh *mesh);

    virtual ~Mesh();

    virtual int load(const char *name) = 0;
    virtual int save(const char *name) = 0;
    virtual void clear() = 0;
    virtual int getNumSurfaces() = 0;
    virtual int findSurface(const char *name) = 0;
    virtual const char *getSurfaceName(int surface) = 0;
    virtual int setSurfaceTransform(const mat4 &transform, int surface) = 0;
    // The Ptr is released when the call returns.
    virtual int addMeshSurface(int dest, Ptr<Mesh> mesh, int surface) = 0;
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
    virtual int getNumIndices(int surface) = 0;
    virtual void setIndex(int num, int index, int surface) = 0;
    virtual int getIndex(int num, int surface) = 0;

protected:
    Mesh() = default;
};

} // namespace Velorin
