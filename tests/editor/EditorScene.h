/* The scene of the editor's picking tests and benchmark, and the world around its nodes.
 *
 * EditorNodeWorld finds the materials by name in the engine's material manager and reads and
 * writes node files as the world does (the editor's node-list readers and writers over a
 * "nodes" document). EDITOR_MATERIALS is a material library: "lit" is drawn by the ambient pass
 * of mesh, cluster, skinned, dynamic and terrain objects, "deferred" only into the deferred
 * buffers and "refractive" only by the refraction pass.
 *
 * EditorPickingScene: four mesh objects of two meshes of boxes (one surface a box) under
 * turned, scaled and moved transforms, every surface "lit" but four: one disabled, one
 * "refractive", one "deferred" and one hidden closer than 1000 units, which the editor never
 * picks. Embree holds the triangles of the others in world space, one geometry per surface
 * (geometries gives its object and surface). segment(i) is a segment from around the scene
 * through a point near one of the objects and on past it.
 *
 * Rules of use: the render manager, the material manager holding the library and the nodes'
 * world are in place before the scene is made; the meshes go to the render manager's cache
 * under the names "row" and "pair".
 */

#pragma once

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "platform/EngineGlobals.h"
#include "render/resources/Mesh.h"
#include "tests/support/EmbreeScene.h"
#include "world/MaterialManager.h"
#include "world/NodeWorld.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class EditorNodeWorld : public NodeWorld {
public:
    EditorNodeWorld() : previous(NodeWorld::get()) { NodeWorld::set(this); }
    ~EditorNodeWorld() override { NodeWorld::set(previous); }

    Property *findProperty(const char *) override { return nullptr; }
    Material *findMaterial(const char *name) override {
        MaterialManager *manager = engine_globals.material_manager;
        return manager != nullptr && name != nullptr ? manager->findMaterial(name) : nullptr;
    }
    int loadNodes(const char *name, Vector<Node *> &nodes) override {
        Xml xml;
        return xml.load(name) && Editor::loadNodes(&xml, nodes);
    }
    int saveNodes(const char *name, const Vector<Node *> &nodes) override {
        Xml xml("nodes");
        xml.setArg("version", "1.17");
        return Editor::saveNodes(&xml, nodes) && xml.save(name);
    }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &nodes) override {
        nodes.clear();
        return 0;
    }
    int isPhysicsFlushing() const override { return 0; }

private:
    NodeWorld *previous;
};

inline const char *const EDITOR_MATERIALS = R"(<?xml version="1.0" encoding="utf-8"?>
<materials version="1.10">
	<material name="lit">
		<shader pass="ambient" object="mesh" vertex="lit.vert" fragment="lit.frag"/>
		<shader pass="ambient" object="mesh_cluster" vertex="lit.vert" fragment="lit.frag"/>
		<shader pass="ambient" object="mesh_skinned" vertex="lit.vert" fragment="lit.frag"/>
		<shader pass="ambient" object="mesh_dynamic" vertex="lit.vert" fragment="lit.frag"/>
		<shader pass="ambient" object="terrain" vertex="lit.vert" fragment="lit.frag"/>
	</material>
	<material name="deferred">
		<shader pass="deferred" object="mesh" vertex="lit.vert" fragment="lit.frag"/>
	</material>
	<material name="refractive">
		<shader pass="refraction" object="mesh" vertex="lit.vert" fragment="lit.frag"/>
	</material>
</materials>
)";

// Boxes of the given sizes at the given centres, one surface each, named "s0", "s1", ...
inline Mesh *editorBoxes(std::initializer_list<std::pair<vec3, vec3>> boxes) {
    Mesh *mesh = new Mesh();
    for (const auto &[center, size] : boxes) {
        mesh->addBoxSurface(size);
        int surface = mesh->getNumSurfaces() - 1;
        mesh->setSurfaceTransform(translate(center), surface);
        std::snprintf(mesh->getSurface(surface).name, 128, "s%d", surface);
    }
    return mesh;
}

// An object of the mesh with every surface lit; the cache takes the mesh under the name, and a
// null mesh takes the one cached under it.
inline std::unique_ptr<ObjectMesh> editorLitObject(const char *name, Mesh *mesh,
                                                   const mat4 &world) {
    auto object = std::make_unique<ObjectMesh>(name, mesh);
    object->setWorldTransform(world);
    for (int s = 0; s < object->getNumSurfaces(); s++)
        object->setMaterial("lit", s);
    return object;
}

class EditorPickingScene {
public:
    struct Geometry {
        ObjectMesh *object;
        int surface;
    };

    EditorPickingScene() {
        Mesh *row = editorBoxes({{vec3(0.0f), vec3(2.0f, 1.0f, 1.5f)},
                                 {vec3(3.0f, 0.0f, 0.0f), vec3(1.0f)},
                                 {vec3(-3.0f, 0.5f, 0.0f), vec3(1.0f, 2.0f, 1.0f)},
                                 {vec3(0.0f, 3.0f, 0.0f), vec3(1.5f)}});
        Mesh *pair = editorBoxes({{vec3(0.0f), vec3(1.0f, 1.0f, 3.0f)},
                                  {vec3(0.0f, 2.0f, 1.0f), vec3(2.0f, 0.5f, 0.5f)}});
        ObjectMesh *a = add(editorLitObject(
            "row", row, translate(1.0f, -2.0f, 0.5f) * rotate(vec3(1, 2, 3), 30.0f)));
        ObjectMesh *b = add(editorLitObject(
            "row", nullptr, translate(-4.0f, 4.0f, -1.0f) * rotateZ(75.0f) * scale(1.5f, 1.5f, 1.5f)));
        ObjectMesh *c =
            add(editorLitObject("pair", pair, translate(5.0f, 5.0f, 3.0f) * rotateX(-40.0f)));
        ObjectMesh *d = add(editorLitObject(
            "pair", nullptr, translate(-2.0f, -5.0f, -4.0f) * scale(0.75f, 0.75f, 0.75f)));
        a->setEnabled(0, 1);
        a->setMaterial("refractive", 2);
        b->setMaterial("deferred", 3);
        c->setMinVisibleDistance(1000.0f, 1);
        pickable(a, {0, 3});
        pickable(b, {0, 1, 2});
        pickable(c, {0});
        pickable(d, {0, 1});
        embree.commit();
    }

    // The same segments for every scene: seed and index decide them.
    std::pair<vec3, vec3> segment(Random &random, int i) const {
        vec3 p0(random.getFloat(-12, 12), random.getFloat(-12, 12), random.getFloat(-12, 12));
        vec3 target = objects[size_t(i) % objects.size()]->getWorldTransform().getColumn3(3) +
                      vec3(random.getFloat(-2, 2), random.getFloat(-2, 2), random.getFloat(-2, 2));
        return {p0, p0 + (target - p0) * 2.0f};
    }

    std::vector<std::unique_ptr<ObjectMesh>> objects;
    EmbreeScene embree;
    std::vector<Geometry> geometries;

private:
    ObjectMesh *add(std::unique_ptr<ObjectMesh> object) {
        objects.push_back(std::move(object));
        return objects.back().get();
    }
    void pickable(ObjectMesh *object, std::initializer_list<int> surfaces) {
        Mesh *mesh = object->getMesh();
        for (int s : surfaces) {
            embree.add(mesh->getSurfacePoints(s), mesh->getNumSurfacePoints(s),
                       mesh->getSurfaceTriangles(s), mesh->getNumSurfaceTriangles(s),
                       object->getWorldTransform());
            geometries.push_back({object, s});
        }
    }
};
