/* EditorMesh: nodes exported as one static mesh file.
 *
 * Every enabled node of the list adds, in list order, one mesh surface per piece of its enabled
 * geometry, each placed in world space by the node's world transform:
 * - ObjectMesh: a copy of each enabled surface of its mesh, under the object's surface name;
 * - ObjectMeshCluster: the same for every instance, placed by the instance's transform too;
 * - ObjectMeshSkinned: each enabled surface posed by the object's animation instance (position,
 *   normal and texture coordinates);
 * - ObjectMeshDynamic: each enabled surface in triangle mode, with only the vertices its
 *   indices use, numbered in order of first use (position, normal, texture coordinates);
 * - ObjectTerrain, while its surface is enabled: each enabled patch of 256 x 256 cells as
 *   257 x 257 vertices (heights, normals, the patch's texture coordinates in both pairs) and
 *   two triangles per cell that is not a hole, named after the terrain's surface plus
 *   "_CCxRR" (column and row in hexadecimal);
 * - then, for every object, the decal pieces of each enabled surface, named "decal_NNNN" by
 *   their place in the surface's list, with (s / q, t / q) and (fade / q, 1) as their two
 *   texture coordinate pairs.
 * Names are not made unique. Tangents are not taken: the mesh computes them for every surface
 * it is given. Other node types and disabled surfaces add nothing; an empty list still writes
 * an empty mesh.
 *
 * Rules of use:
 * - Main thread, while the nodes are not changed.
 * - Dynamic meshes and decals come from scripts: a triangle naming a vertex past the count is
 *   left out (one error per surface); a surface range past the index list is cut to it.
 * - A mesh file holds at most 32767 surfaces: more is refused with an error and writes nothing.
 */

#pragma once

#include "corelib/Vector.h"

class Mesh;
class Node;
class Object;
class ObjectMesh;
class ObjectMeshCluster;
class ObjectMeshDynamic;
class ObjectMeshSkinned;
class ObjectTerrain;
struct mat4;

class EditorMesh {
public:
    EditorMesh() = default;
    virtual ~EditorMesh() = default;
    EditorMesh(const EditorMesh &) = delete;
    EditorMesh &operator=(const EditorMesh &) = delete;

    // Mesh::save's result for the file: 1, or 0 after a logged error.
    int save(const char *name, const Vector<Node *> &nodes);

private:
    static void add_mesh(Mesh &mesh, ObjectMesh *object);
    static void add_cluster(Mesh &mesh, ObjectMeshCluster *object);
    static void add_skinned(Mesh &mesh, ObjectMeshSkinned *object);
    static void add_dynamic(Mesh &mesh, ObjectMeshDynamic *object);
    static void add_terrain(Mesh &mesh, ObjectTerrain *object);
    static void add_decals(Mesh &mesh, Object *object);
};
