/* ObjectGeometryInterface: the hidden base of the mesh and skinned mesh object handles, which
 * share the per-surface geometry slots (save, vertex positions, normals, tangents, texture
 * coordinates and indices) and the unwrapping of a source handle of their own family.
 *
 * Rules of use: Public is the family's public class, Engine the engine object of its node type
 * TYPE; the family's hidden class derives from this and adds its other slots.
 */

#pragma once

#include "api/MathTypes.h"
#include "api/NodeInterface.h"

namespace Velorin {

template <class Public, class Engine, int TYPE>
class ObjectGeometryInterface : public ObjectInterface, public virtual Public {
public:
    ObjectGeometryInterface(Engine *mesh, int owned) : ObjectInterface(mesh, owned), mesh(mesh) {}

    // The engine object behind a source handle, null for none or another kind.
    static Engine *getEngineMesh(const Ptr<Public> &handle) {
        ::Node *node = getEngineNode(handle.get());
        return node && node->getType() == TYPE ? static_cast<Engine *>(node) : nullptr;
    }

    int save(const char *name) override { return mesh->save(name); }
    void addMeshSurface(int surface, Ptr<Public> source, int source_surface) override {
        mesh->addMeshSurface(surface, getEngineMesh(source), source_surface);
    }
    void addMeshSurface(const char *name, Ptr<Public> source, int source_surface) override {
        mesh->addMeshSurface(name, getEngineMesh(source), source_surface);
    }
    int getNumVertex(int surface) override { return mesh->getNumVertex(surface); }
    void setVertex(int num, const vec3 &vertex, int surface) override {
        mesh->setVertex(num, engineOf(vertex), surface);
    }
    vec3 getVertex(int num, int surface) override {
        return exportedOf(mesh->getVertex(num, surface));
    }
    void setNormal(int num, const vec3 &normal, int surface) override {
        mesh->setNormal(num, engineOf(normal), surface);
    }
    vec3 getNormal(int num, int surface) override {
        return exportedOf(mesh->getNormal(num, surface));
    }
    void setTangent(int num, const vec4 &tangent, int surface) override {
        mesh->setTangent(num, engineOf(tangent), surface);
    }
    vec4 getTangent(int num, int surface) override {
        return exportedOf(mesh->getTangent(num, surface));
    }
    void setTexCoord(int num, const vec4 &texcoord, int surface) override {
        mesh->setTexCoord(num, engineOf(texcoord), surface);
    }
    vec4 getTexCoord(int num, int surface) override {
        return exportedOf(mesh->getTexCoord(num, surface));
    }
    int getNumIndices(int surface) override { return mesh->getNumIndices(surface); }
    void setIndex(int num, int index, int surface) override {
        mesh->setIndex(num, index, surface);
    }
    int getIndex(int num, int surface) override { return mesh->getIndex(num, surface); }

protected:
    Engine *mesh;
};

} // namespace Velorin
