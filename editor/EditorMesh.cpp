// EditorMesh: the enabled geometry of nodes in world space as one mesh file; and the editor's
// mesh files as nodes.

#include "editor/EditorMesh.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "corelib/VectorStack.h"
#include "editor/Editor.h"
#include "math/Mat4.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectTerrain.h"
#include "render/resources/Mesh.h"
#include "render/resources/MeshSkinned.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A terrain patch: 256 x 256 cells of 257 x 257 vertices.
constexpr int PATCH_CELLS = 256;
constexpr int PATCH_SIDE = PATCH_CELLS + 1;

// Places the surface just added.
void placeLast(Mesh &mesh, const mat4 &transform) {
    mesh.setSurfaceTransform(transform, mesh.getNumSurfaces() - 1);
}

// Appends the triangles (corner(t, k) the vertex of corner k of triangle t) whose corners all
// name vertices below num_vertex, each corner as remap gives it; 0 when one was left out.
template <class Corner, class Remap>
int appendTriangles(int num_triangles, Corner corner, int num_vertex, Vector<int> &out,
                    Remap remap) {
    int whole = 1;
    for (int t = 0; t < num_triangles; t++) {
        int v[3] = {corner(t, 0), corner(t, 1), corner(t, 2)};
        if (v[0] >= num_vertex || v[1] >= num_vertex || v[2] >= num_vertex) {
            whole = 0;
            continue;
        }
        for (int k = 0; k < 3; k++)
            out.append(remap(v[k]));
    }
    return whole;
}

void reportBadTriangles(const Node *node, const char *surface) {
    Log::error("Editor::saveMesh(): bad vertex index in \"%s\" surface of \"%s\" node\n",
               surface != nullptr ? surface : "", node->getName());
}

} // namespace

int EditorMesh::save(const char *name, const Vector<Node *> &nodes) {
    Mesh mesh;
    for (Node *node : nodes) {
        if (!node->isEnabled())
            continue;
        switch (node->getType()) {
        case Node::OBJECT_MESH:
            if (ObjectMesh *object = dynamic_cast<ObjectMesh *>(node))
                add_mesh(mesh, object);
            break;
        case Node::OBJECT_MESH_CLUSTER:
            if (ObjectMeshCluster *object = dynamic_cast<ObjectMeshCluster *>(node))
                add_cluster(mesh, object);
            break;
        case Node::OBJECT_MESH_SKINNED:
            if (ObjectMeshSkinned *object = dynamic_cast<ObjectMeshSkinned *>(node))
                add_skinned(mesh, object);
            break;
        case Node::OBJECT_MESH_DYNAMIC:
            if (ObjectMeshDynamic *object = dynamic_cast<ObjectMeshDynamic *>(node))
                add_dynamic(mesh, object);
            break;
        case Node::OBJECT_TERRAIN: {
            ObjectTerrain *object = dynamic_cast<ObjectTerrain *>(node);
            // A disabled terrain surface leaves the whole node out, decals and all.
            if (object == nullptr || !object->isEnabled(0))
                continue;
            add_terrain(mesh, object);
            break;
        }
        default:
            break;
        }
        if (Object *object = dynamic_cast<Object *>(node))
            add_decals(mesh, object);
    }
    if (mesh.getNumSurfaces() > SHRT_MAX) {
        Log::error("Editor::saveMesh(): too many surfaces (%d) for \"%s\" file\n",
                   mesh.getNumSurfaces(), name);
        return 0;
    }
    return mesh.save(name);
}

void EditorMesh::add_mesh(Mesh &mesh, ObjectMesh *object) {
    Mesh *source = object->getMesh();
    if (source == nullptr)
        return;
    for (int i = 0; i < object->getNumSurfaces() && i < source->getNumSurfaces(); i++) {
        if (!object->isEnabled(i))
            continue;
        mesh.addMeshSurface(object->getSurfaceName(i), source, i);
        placeLast(mesh, object->getWorldTransform());
    }
}

void EditorMesh::add_cluster(Mesh &mesh, ObjectMeshCluster *object) {
    Mesh *source = object->getMesh();
    if (source == nullptr)
        return;
    for (int j = 0; j < object->getNumMeshes(); j++) {
        mat4 transform = object->getWorldTransform() * object->getMeshTransform(j);
        for (int i = 0; i < object->getNumSurfaces() && i < source->getNumSurfaces(); i++) {
            if (!object->isEnabled(i))
                continue;
            mesh.addMeshSurface(object->getSurfaceName(i), source, i);
            placeLast(mesh, transform);
        }
    }
}

void EditorMesh::add_skinned(Mesh &mesh, ObjectMeshSkinned *object) {
    MeshSkinned *source = object->getMeshSkinned();
    int instance = object->get_instance();
    if (source == nullptr || instance < 0)
        return;
    // Skinning reads the bone matrices as they stand: the bounds bring them up to date.
    source->getBoundBox(instance);
    Vector<MeshVertex> vertices;
    for (int i = 0; i < object->getNumSurfaces() && i < source->getNumSurfaces(); i++) {
        if (!object->isEnabled(i))
            continue;
        const MeshSkinnedSurface &s = source->getSurface(i);
        vertices.resize(s.num_vertex);
        for (int k = 0; k < s.num_vertex; k++) {
            vertices[k] = MeshVertex();
            source->getSkinnedVertex(vertices[k], k, i, instance);
        }
        mesh.addSurface(object->getSurfaceName(i), vertices.get(), s.num_vertex, s.indices,
                        s.num_indices);
        placeLast(mesh, object->getWorldTransform());
    }
}

// Each surface numbers the vertices it uses from 0 in order of first use; the table from the
// dynamic mesh's numbers is reset after each surface, only where the surface wrote it.
void EditorMesh::add_dynamic(Mesh &mesh, ObjectMeshDynamic *object) {
    const MeshDynamic *source = object->getMeshDynamic();
    if (source == nullptr)
        return;
    int num_vertex = source->getNumVertex();
    int num_indices = source->getNumIndices();
    VectorStack<int, 1024> remap(num_vertex, -1);
    Vector<MeshVertex> vertices;
    Vector<int> indices;
    Vector<int> used;
    for (int i = 0; i < object->getNumSurfaces(); i++) {
        if (!object->isEnabled(i) ||
            object->getSurfaceMode(i) != ObjectMeshDynamic::MODE_TRIANGLES)
            continue;
        int begin = std::clamp(object->getSurfaceBegin(i), 0, num_indices);
        int end = std::clamp(object->getSurfaceEnd(i), begin, num_indices);
        vertices.clear();
        indices.clear();
        const unsigned short *range = source->getIndices() + begin;
        auto corner = [range](int t, int k) { return int(range[t * 3 + k]); };
        int whole = appendTriangles((end - begin) / 3, corner, num_vertex,
                                    indices, [&](int index) {
                                        int &number = remap[index];
                                        if (number == -1) {
                                            const ObjectMeshDynamic::Vertex &v =
                                                object->getVertexData(index);
                                            MeshVertex vertex;
                                            vertex.position = v.xyz;
                                            vertex.normal = vec3(v.normal.x, v.normal.y, v.normal.z);
                                            vertex.texcoord = v.texcoord;
                                            number = vertices.size();
                                            vertices.append(vertex);
                                            used.append(index);
                                        }
                                        return number;
                                    });
        if (!whole)
            reportBadTriangles(object, object->getSurfaceName(i));
        for (int index : used)
            remap[index] = -1;
        used.clear();
        mesh.addSurface(object->getSurfaceName(i), vertices.get(), vertices.size(),
                        indices.get(), indices.size());
        placeLast(mesh, object->getWorldTransform());
    }
}

void EditorMesh::add_terrain(Mesh &mesh, ObjectTerrain *object) {
    float step = object->getStep();
    const char *surface_name = object->getSurfaceName(0);
    Vector<MeshVertex> vertices;
    vertices.resize(PATCH_SIDE * PATCH_SIDE);
    Vector<int> indices;
    indices.reserve(PATCH_CELLS * PATCH_CELLS * 6);
    for (int row = 0; row < object->getSurfacesY(); row++) {
        for (int col = 0; col < object->getSurfacesX(); col++) {
            if (!object->isSurfaceEnabled(col, row))
                continue;
            int x0 = col * PATCH_CELLS, y0 = row * PATCH_CELLS;
            for (int j = 0; j < PATCH_SIDE; j++) {
                for (int i = 0; i < PATCH_SIDE; i++) {
                    int gx = x0 + i, gy = y0 + j;
                    MeshVertex &v = vertices[j * PATCH_SIDE + i];
                    v = MeshVertex();
                    v.position = vec3(float(gx) * step, float(gy) * step, object->getHeight(gx, gy));
                    v.normal = object->getNormal(gx, gy);
                    float s = float(i) / PATCH_CELLS, t = float(j) / PATCH_CELLS;
                    v.texcoord = vec4(s, t, s, t);
                }
            }
            indices.clear();
            for (int j = 0; j < PATCH_CELLS; j++) {
                for (int i = 0; i < PATCH_CELLS; i++) {
                    if (object->getHole(x0 + i, y0 + j))
                        continue;
                    int k = j * PATCH_SIDE + i;
                    for (int index : {k, k + 1, k + PATCH_SIDE + 1, k + PATCH_SIDE + 1,
                                      k + PATCH_SIDE, k})
                        indices.append(index);
                }
            }
            StringStack<256> name =
                String::format("%s_%02xx%02x", surface_name != nullptr ? surface_name : "", col,
                               row);
            mesh.addSurface(name.get(), vertices.get(), vertices.size(), indices.get(),
                            indices.size());
            placeLast(mesh, object->getWorldTransform());
        }
    }
}

void EditorMesh::add_decals(Mesh &mesh, Object *object) {
    Vector<MeshVertex> vertices;
    Vector<int> indices;
    for (int i = 0; i < object->getNumSurfaces(); i++) {
        if (!object->isEnabled(i))
            continue;
        for (int d = 0; d < object->getNumObjectDecals(i); d++) {
            const ObjectDecalPiece *piece =
                dynamic_cast<const ObjectDecalPiece *>(object->getObjectDecal(d, i));
            if (piece == nullptr)
                continue;
            const Vector<ObjectDecalVertex> &source = piece->getVertex();
            vertices.resize(source.size());
            for (int k = 0; k < source.size(); k++) {
                const ObjectDecalVertex &v = source[k];
                const vec4 &p = v.texcoord;
                MeshVertex &out = vertices[k];
                out = MeshVertex();
                out.position = vec3(v.position.x, v.position.y, v.position.z);
                out.normal = vec3(v.normal.x, v.normal.y, v.normal.z);
                out.texcoord = vec4(p.x / p.w, p.y / p.w, p.z / p.w, 1.0f);
            }
            const Vector<ObjectDecalTriangle> &triangles = piece->getTriangles();
            indices.clear();
            auto corner = [&triangles](int t, int k) { return int(triangles[t].indices[k]); };
            int whole = appendTriangles(triangles.size(), corner, source.size(), indices,
                                        [](int index) { return index; });
            StringStack<256> name = String::format("decal_%04d", d);
            if (!whole)
                reportBadTriangles(object, name.get());
            mesh.addSurface(name.get(), vertices.get(), vertices.size(), indices.get(),
                            indices.size());
            placeLast(mesh, object->getWorldTransform());
        }
    }
}

/******************************************************************************\
*
* Editor
*
\******************************************************************************/

int Editor::saveMesh(const char *name, const Vector<Node *> &nodes) {
    EditorMesh mesh;
    return mesh.save(name, nodes);
}

// The extension is compared exactly: a mixed-case one names no mesh file.
Node *Editor::loadMesh(const char *name) {
    const char *dot = name != nullptr ? strrchr(name, '.') : nullptr;
    if (dot != nullptr && (strcmp(dot, ".mesh") == 0 || strcmp(dot, ".MESH") == 0))
        return new ObjectMesh(name, int(0));
    if (dot != nullptr && (strcmp(dot, ".smesh") == 0 || strcmp(dot, ".SMESH") == 0))
        return new ObjectMeshSkinned(name, 0);
    Log::error("Editor::loadMesh(): unknown type of \"%s\" file\n", name != nullptr ? name : "");
    return nullptr;
}
