/* Velorin::ObjectMeshDynamic: the handle of an object whose geometry the application builds and
 * changes at run time (node type 32).
 *
 * create_object (node) gives a non-owning handle over the node of a Node handle, or null when
 * that node is not a dynamic mesh object; create_object (mode) makes a new one whose geometry
 * uses that usage mode, owned by the handle. addVertex appends a vertex and the other add
 * operations fill the attributes of the last one; addQuads, addTriangles, addTriangleFan and
 * addTriangleStrip add the indices of whole primitives numbered from the current vertex count,
 * before their vertices. addSurface closes a surface over the indices added since the previous
 * one. flush hands the changed geometry to the graphics back end. save writes a mesh file.
 *
 * Rules of use: those of Node (Velorin/Node.h); vertex, index and surface numbers are the
 * engine's, unchecked.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Math.h"
#include "Velorin/Object.h"

namespace Velorin {

class VELORIN_API ObjectMeshDynamic : public virtual Object {
public:
    static ObjectMeshDynamic *create_object(Node *node);
    static ObjectMeshDynamic *create_object(int mode);
    static void release(ObjectMeshDynamic *mesh);

    ~ObjectMeshDynamic() override;

    virtual int load(const char *name) = 0;
    virtual int save(const char *name) = 0;
    virtual void clearSurfaces() = 0;
    virtual void updateSurfaces() = 0;
    virtual void addSurface(const char *name) = 0;
    virtual int getSurfaceBegin(int surface) = 0;
    virtual int getSurfaceEnd(int surface) = 0;
    virtual void setSurfaceMode(int surface, int mode) = 0;
    virtual int getSurfaceMode(int surface) = 0;
    virtual void clearVertex() = 0;
    virtual void allocateVertex(int num) = 0;
    virtual int getNumVertex() = 0;
    virtual void addVertex(const vec3 &vertex) = 0;
    virtual void setVertex(int num, const vec3 &vertex) = 0;
    virtual vec3 getVertex(int num) = 0;
    virtual void addTexCoord(const vec4 &texcoord) = 0;
    virtual void setTexCoord(int num, const vec4 &texcoord) = 0;
    virtual vec4 getTexCoord(int num) = 0;
    virtual void addNormal(const vec3 &normal) = 0;
    virtual void setNormal(int num, const vec3 &normal) = 0;
    virtual vec3 getNormal(int num) = 0;
    virtual void addTangent(const vec4 &tangent) = 0;
    virtual void setTangent(int num, const vec4 &tangent) = 0;
    virtual vec4 getTangent(int num) = 0;
    virtual void clearIndices() = 0;
    virtual void allocateIndices(int num) = 0;
    virtual int getNumIndices() = 0;
    virtual void addIndex(unsigned short index) = 0;
    virtual void setIndex(int num, unsigned short index) = 0;
    virtual unsigned short getIndex(int num) = 0;
    virtual void addQuads(int num) = 0;
    virtual void addTriangles(int num) = 0;
    virtual void addTriangleFan(int num) = 0;
    virtual void addTriangleStrip(int num) = 0;
    virtual void updateBounds() = 0;
    virtual void updateNormals() = 0;
    virtual void updateTangents() = 0;
    virtual void updateIndices() = 0;
    virtual void flush() = 0;

protected:
    ObjectMeshDynamic() = default;
};

} // namespace Velorin
