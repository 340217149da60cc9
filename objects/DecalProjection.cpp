// Decal projection: the objects inside the volume, their surfaces, and per object type the
// triangles that pass the volume and facing tests, projected and handed to one piece per
// surface.
//
// A projected point carries its object-space position pushed out along its normal by the
// offset, the source's normal record, and (s, t, fade, q): s, t and q from the texture matrix
// applied to the unshifted position, the fade from the depth plane. The piece's shader divides
// s and t by q, so the coordinates stay right across the cuts, which interpolate linearly.

#include "objects/Decal.h"

#include "corelib/VectorStack.h"
#include "math/BoundFrustum.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/ObjectGui.h"
#include "objects/ObjectGuiMesh.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectTerrain.h"
#include "render/core/RenderHost.h"
#include "render/resources/Mesh.h"
#include "render/resources/MeshSkinned.h"
#include "render/resources/Terrain.h"
#include "render/resources/TerrainRegion.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

namespace {

// Lists of the projection live on the stack up to this many entries.
constexpr int DECAL_STACK = 128;

// The decal's volume in one object's space.
struct DecalVolume {
    BoundFrustum frustum;
    mat4 texture;
    // The fade is 1 - dot(depth, (p, 1)).
    vec4 depth;
    float offset;
    int two_sided;

    float distance(int plane, const vec3 &p) const {
        const vec4 &l = frustum.getPlane(plane);
        return l.x * p.x + l.y * p.y + l.z * p.z + l.w;
    }

    // Some plane with no vertex strictly inside drops the triangle; a vertex on the plane is
    // outside, so a triangle touching the volume at an edge or a corner makes nothing.
    int inside(const vec3 &a, const vec3 &b, const vec3 &c) const {
        for (int i = 0; i < 6; i++) {
            if (!(distance(i, a) > 0.0f || distance(i, b) > 0.0f || distance(i, c) > 0.0f))
                return 0;
        }
        return 1;
    }

    // One normal turned along the projection is enough to drop the triangle: surfaces seen
    // edge-on stretch the texture. A normal at right angles still faces the projector.
    int facing(const vec3 &a, const vec3 &b, const vec3 &c) const {
        if (two_sided)
            return 1;
        const vec3 axis(depth.x, depth.y, depth.z);
        return dot(a, axis) <= 0.0f && dot(b, axis) <= 0.0f && dot(c, axis) <= 0.0f;
    }

    vec4 texcoord(const vec3 &p) const {
        vec4 t = texture * vec4(p, 1.0f);
        float fade = 1.0f - (depth.x * p.x + depth.y * p.y + depth.z * p.z + depth.w);
        return vec4(t.x, t.y, fade, t.w);
    }

    ObjectDecalPoint point(const vec3 &p, const vec4 &normal) const {
        return {vec4(p + vec3(normal) * offset, 1.0f), normal, texcoord(p)};
    }

    // Tests a triangle and adds what the six planes leave of it.
    void add(ObjectDecalPiece *piece, const vec3 *p, const vec4 *n) const {
        if (!inside(p[0], p[1], p[2]) || !facing(vec3(n[0]), vec3(n[1]), vec3(n[2])))
            return;
        const ObjectDecalPoint points[3] = {point(p[0], n[0]), point(p[1], n[1]),
                                            point(p[2], n[2])};
        vec4 planes[6];
        for (int i = 0; i < 6; i++)
            planes[i] = frustum.getPlane(i);
        piece->clipPolygon(points, 3, planes, 6);
    }
};

// The mesh's bound tree gives the triangles near the volume.
void decal_gather_mesh(const DecalVolume &v, Mesh *mesh, int surface, ObjectDecalPiece *piece) {
    if (mesh == nullptr || surface >= mesh->getNumSurfaces())
        return;
    VectorStack<const MeshTriangle *, DECAL_STACK> triangles;
    mesh->getTriangles(v.frustum, triangles, surface);
    const MeshVertex *vertex = mesh->getSurface(surface).vertex;
    for (const MeshTriangle *t : triangles) {
        vec3 p[3];
        vec4 n[3];
        for (int k = 0; k < 3; k++) {
            p[k] = vertex[t->vertex[k]].position;
            n[k] = vec4(vertex[t->vertex[k]].normal, 0.0f);
        }
        v.add(piece, p, n);
    }
}

// The GUI's texture covers the whole mesh, so one piece takes every surface of it.
void decal_gather_gui_mesh(const DecalVolume &v, ObjectGuiMesh *object, ObjectDecalPiece *piece) {
    Mesh *mesh = object->getMesh();
    for (int i = 0; mesh != nullptr && i < mesh->getNumSurfaces(); i++)
        decal_gather_mesh(v, mesh, i, piece);
}

// The rectangle as one quad lifted by the offset; one sided decals take only a rectangle that
// faces them.
void decal_gather_gui(const DecalVolume &v, ObjectGui *object, ObjectDecalPiece *piece) {
    if (!v.two_sided && !(v.depth.z < 0.0f))
        return;
    const float w = object->getPhysicalWidth() * 0.5f;
    const float h = object->getPhysicalHeight() * 0.5f;
    const vec3 corners[4] = {vec3(-w, -h, v.offset), vec3(w, -h, v.offset), vec3(w, h, v.offset),
                             vec3(-w, h, v.offset)};
    const vec4 normal(0.0f, 0.0f, 1.0f, 0.0f);
    ObjectDecalPoint points[4];
    for (int i = 0; i < 4; i++)
        points[i] = {vec4(corners[i], 1.0f), normal, v.texcoord(corners[i])};
    vec4 planes[6];
    for (int i = 0; i < 6; i++)
        planes[i] = v.frustum.getPlane(i);
    piece->clipPolygon(points, 4, planes, 6);
}

// Consecutive index triples of a triangle surface; indices may still name vertices the object
// has not been given, and those triangles are passed over.
void decal_gather_dynamic(const DecalVolume &v, ObjectMeshDynamic *object, int surface,
                          ObjectDecalPiece *piece) {
    if (object->getSurfaceMode(surface) != ObjectMeshDynamic::MODE_TRIANGLES)
        return;
    const int end = std::min(object->getSurfaceEnd(surface), object->getNumIndices());
    const int num_vertex = object->getNumVertex();
    for (int i = std::max(object->getSurfaceBegin(surface), 0); i + 3 <= end; i += 3) {
        vec3 p[3];
        vec4 n[3];
        int k = 0;
        for (; k < 3; k++) {
            int index = object->getIndex(i + k);
            if (index < 0 || index >= num_vertex)
                break;
            const ObjectMeshDynamic::Vertex &vertex = object->getVertexData(index);
            p[k] = vertex.xyz;
            n[k] = vertex.normal;
        }
        if (k == 3)
            v.add(piece, p, n);
    }
}

// The height field under the box around the volume's corners.
void decal_gather_terrain(const DecalVolume &v, ObjectTerrain *object, ObjectDecalPiece *piece) {
    Terrain *terrain = object->getTerrain();
    if (terrain == nullptr || !object->isLoaded())
        return;
    TerrainRegion region;
    if (!terrain->getRegion(BoundBox(v.frustum.getPoints(), 8), region))
        return;
    region.createTriangles();
    const int num = region.vertices.size();
    for (int i = 0; i + 3 <= region.indices.size(); i += 3) {
        vec3 p[3];
        vec4 n[3];
        int k = 0;
        for (; k < 3 && int(region.indices[i + k]) < num; k++) {
            p[k] = vec3(region.vertices[region.indices[i + k]]);
            n[k] = region.normals[region.indices[i + k]];
        }
        if (k == 3)
            v.add(piece, p, n);
    }
}

// The posed triangles are added whole: the piece follows their vertices as they move, so a cut
// vertex would have nothing to follow. The offset is the piece's to apply when it re-skins.
void decal_gather_skinned(const DecalVolume &v, ObjectMeshSkinned *object, int surface,
                          ObjectDecalPiece *piece) {
    MeshSkinned *mesh = object->getMeshSkinned();
    const int id = object->get_instance();
    if (mesh == nullptr || id == -1 || surface >= mesh->getNumSurfaces())
        return;
    const vec4 *positions = mesh->getSurfaceSkinnedData(surface, id);
    const MeshSkinnedTriangle *triangles = mesh->getSurfaceTriangles(surface);
    const int num = mesh->getNumSurfaceTriangles(surface);
    for (int i = 0; positions != nullptr && i < num; i++) {
        const MeshSkinnedTriangle &t = triangles[i];
        vec3 p[3] = {vec3(positions[t.point[0]]), vec3(positions[t.point[1]]),
                     vec3(positions[t.point[2]])};
        if (!v.inside(p[0], p[1], p[2]))
            continue;
        MeshVertex posed[3];
        for (int k = 0; k < 3; k++)
            mesh->getSkinnedVertex(posed[k], t.vertex[k], surface, id);
        if (!v.facing(posed[0].normal, posed[1].normal, posed[2].normal))
            continue;
        ObjectDecalSkinnedPoint points[3];
        for (int k = 0; k < 3; k++)
            points[k] = {t.vertex[k], {}, v.texcoord(p[k])};
        piece->addSkinnedPolygon(points, 3);
    }
}

void decal_gather(const DecalVolume &v, Object *object, int surface, ObjectDecalPiece *piece) {
    switch (object->getType()) {
    case Node::OBJECT_MESH:
        if (auto *mesh = dynamic_cast<ObjectMesh *>(object))
            decal_gather_mesh(v, mesh->getMesh(), surface, piece);
        break;
    case Node::OBJECT_GUI:
        decal_gather_gui(v, static_cast<ObjectGui *>(object), piece);
        break;
    case Node::OBJECT_GUI_MESH:
        decal_gather_gui_mesh(v, static_cast<ObjectGuiMesh *>(object), piece);
        break;
    case Node::OBJECT_MESH_SKINNED:
        decal_gather_skinned(v, static_cast<ObjectMeshSkinned *>(object), surface, piece);
        break;
    case Node::OBJECT_MESH_DYNAMIC:
        decal_gather_dynamic(v, static_cast<ObjectMeshDynamic *>(object), surface, piece);
        break;
    case Node::OBJECT_TERRAIN:
        decal_gather_terrain(v, static_cast<ObjectTerrain *>(object), piece);
        break;
    default:
        break;
    }
}

int decal_receives(int type) {
    return type == Node::OBJECT_MESH || type == Node::OBJECT_MESH_SKINNED ||
           type == Node::OBJECT_MESH_DYNAMIC || type == Node::OBJECT_TERRAIN ||
           type == Node::OBJECT_GUI || type == Node::OBJECT_GUI_MESH;
}

} // namespace

void Decal::project(const mat4 &projection, const vec4 &plane) {
    BoundFrustum frustum(projection, getIWorldTransform());
    VectorStack<Node *, DECAL_STACK> nodes;
    WorldQueries(WorldSpatial::get()).getIntersectionObjects(frustum, nodes);
    for (Node *node : nodes) {
        if (auto *object = dynamic_cast<Object *>(node))
            project_object(projection, plane, object);
    }
}

int Decal::accepts(const Object *object, int surface) const {
    return object->isEnabled(surface) && object->getDecal(surface) &&
           (object->getDecalMask(surface) & decal_mask) != 0;
}

void Decal::project_object(const mat4 &projection, const vec4 &plane, Object *object) {
    if (material == nullptr || object == nullptr || !decal_receives(object->getType()))
        return;
    const mat4 modelview = getIWorldTransform() * object->getWorldTransform();
    DecalVolume v{BoundFrustum(projection, modelview), mat4(), plane * modelview, offset,
                  two_sided};
    VectorStack<int, DECAL_STACK> surfaces;
    if (!object->getIntersectionSurfaces(v.frustum, surfaces))
        return;
    v.texture = translate(texcoord.x * 0.5f + texcoord.z, texcoord.y * 0.5f + texcoord.w, 0.0f) *
                scale(texcoord.x * 0.5f, texcoord.y * 0.5f, 1.0f) * projection * modelview;
    const int first = pieces.size();
    for (int surface : surfaces) {
        if (!accepts(object, surface))
            continue;
        auto *piece = new ObjectDecalPiece(object, surface);
        piece->setDecal(this);
        object->addObjectDecal(piece, surface);
        addObjectDecal(piece);
        decal_gather(v, object, surface, piece);
        if (piece->getNumTriangles() == 0)
            delete piece;
    }
    finish_pieces(first);
}

void Decal::finish_pieces(int first) {
    const float time = RenderHost::get()->getGameTime();
    for (int i = first; i < pieces.size(); i++) {
        ObjectDecalPiece *piece = pieces[i];
        piece->setLightMask(light_mask);
        piece->setViewportMask(viewport_mask);
        piece->setOffset(offset);
        piece->setInitTime(time);
        piece->setLifeTime(life_time);
        piece->setFadeTime(fade_time);
        piece->setMaterial(material);
        piece->update_geometry();
    }
}
