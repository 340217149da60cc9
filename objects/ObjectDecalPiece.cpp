/*
 * Keeps one decal's geometry on one object surface, ages it, stores it and draws it in batches.
 * Polygons arrive clipped or ready-made and are recorded as source points beside render vertices
 * that have no position yet; a dirty piece turns the sources into positions, normals, tangents and
 * bounds at its next update. The update works once per frame, writes any fade into the normals' w
 * and clears the draw links, so it has to run before pieces are linked for drawing. Render then
 * walks those links and gathers neighbours with the same object and material into one shared
 * dynamic mesh.
 */
#include "objects/ObjectDecalPiece.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "objects/Decal.h"
#include "objects/DecalMaterialHolds.h"
#include "objects/Object.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderManager.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/MeshSkinned.h"
#include "render/resources/Mesh.h"
#include "render/resources/MeshDynamic.h"
#include "render/resources/StateStream.h"
#include "world/NodeBoxSize.h"
#include "world/NodeWorld.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The node of the id, or null without the lookup's own message.
Node *decal_piece_find_node(int id) {
    return Node::isNodeID(id) ? Node::getNode(id) : nullptr;
}

Material *decal_piece_find_material(const char *name) {
    NodeWorld *world = NodeWorld::get();
    // Without a world there is nothing to search; the null result leaves a piece without a
    // material.
    return world != nullptr ? world->findMaterial(name) : nullptr;
}

} // namespace

ObjectDecalPiece::ObjectDecalPiece(Object *object, int surface)
    : surface(surface), object(object) {}

ObjectDecalPiece::~ObjectDecalPiece() {
    // The piece leaves the decal and the object before its memory goes, so neither is left
    // pointing at a deleted piece. A null link, as after a failed restoreState, skips its removal.
    if (decal != nullptr)
        decal->removeObjectDecal(this);
    if (object != nullptr)
        object->removeObjectDecal(this, surface);
    DecalMaterialHolds::release(material);
}

void ObjectDecalPiece::joinDecal() {
    if (decal != nullptr)
        decal->addObjectDecal(this);
}

void ObjectDecalPiece::setMaterial(Material *m) {
    // The new material is held before the old one is released, so setting the material a piece
    // already has never leaves it without a hold in between.
    DecalMaterialHolds::hold(m);
    DecalMaterialHolds::release(material);
    material = m;
}

ObjectDecalPiece *ObjectDecalPiece::clone(Object *new_object, int new_surface) const {
    // The copy carries the decal link but is entered nowhere yet: the caller appends it to the
    // object, and joinDecal enters it in the decal's list. Frame, shader and draw links are not
    // copied, since they belong to the source's own drawing.
    auto *piece = new ObjectDecalPiece(new_object, new_surface);
    piece->decal = decal;
    piece->light_mask = light_mask;
    piece->viewport_mask = viewport_mask;
    piece->offset = offset;
    piece->init_time = init_time;
    piece->life_time = life_time;
    piece->fade_time = fade_time;
    piece->dirty = dirty;
    piece->expired = expired;
    piece->vertices = vertices;
    piece->triangles = triangles;
    piece->points = points;
    piece->skinned_points = skinned_points;
    piece->bound_sphere = bound_sphere;
    piece->setMaterial(material);
    return piece;
}

// Skinned pieces push their vertices out by the offset: it is kept finite for their bounds.
void ObjectDecalPiece::setOffset(float value) {
    // A value that fails the check leaves the old offset. Otherwise negative values become 0 and
    // large ones are capped at NODE_BOX_SIZE_MAX.
    if (node_value_check("ObjectDecalPiece::setOffset", "offset", value))
        offset = value > 0.0f ? std::min(value, NODE_BOX_SIZE_MAX) : 0.0f;
}

void ObjectDecalPiece::setFadeTime(float time) {
    // NaN fails the comparison and becomes 0 like a negative time. With 0 the piece goes from full
    // alpha to expired with no fade.
    fade_time = time > 0.0f ? time : 0.0f;
}

// Geometry.

void ObjectDecalPiece::clipPolygon(const ObjectDecalPoint *source, int n, const vec4 *planes,
                                   int num_planes) {
    // The recursion ends here: what is left has passed every plane and becomes geometry.
    if (num_planes == 0) {
        addPolygon(source, n);
        return;
    }
    // One plane adds at most one point to a convex polygon.
    if (n < 3 || n + 1 > CLIP_POINTS) {
        Log::warning("ObjectDecalPiece::clipPolygon(): bad number of points %d\n", n);
        return;
    }
    // Each call cuts by the first plane and passes the rest on. The side with a positive distance
    // is kept.
    const vec4 &plane = planes[0];
    auto distance = [&plane](const ObjectDecalPoint &p) {
        return plane.x * p.position.x + plane.y * p.position.y + plane.z * p.position.z + plane.w;
    };
    // Uninitialised room: zeroing CLIP_POINTS points for every plane costs more than the cut.
    alignas(ObjectDecalPoint) unsigned char room[sizeof(ObjectDecalPoint) * CLIP_POINTS];
    // Points are built in place with placement new, and only the first num_out are ever read.
    auto *out = reinterpret_cast<ObjectDecalPoint *>(room);
    int num_out = 0;
    for (int i = 0; i < n; i++) {
        const ObjectDecalPoint &cur = source[i];
        const ObjectDecalPoint &nxt = source[(i + 1) % n];
        float dc = distance(cur);
        float dn = distance(nxt);
        // A point exactly on the plane counts as outside. If its neighbours are inside, both of
        // its edges still add a point there, at t 1 and t 0, so the outline stays closed.
        if (dc > 0.0f)
            new (&out[num_out++]) ObjectDecalPoint(cur);
        if ((dc > 0.0f) != (dn > 0.0f)) {
            // The signs differ here, so dn - dc is not zero. With dc at 1 and dn at -3, t is 0.25:
            // the cut lies a quarter of the way from cur to nxt. Normals are blended the same way
            // and not normalised again.
            float t = -dc / (dn - dc);
            vec3 position = vec3(cur.position) + (vec3(nxt.position) - vec3(cur.position)) * t;
            vec3 normal = vec3(cur.normal) + (vec3(nxt.normal) - vec3(cur.normal)) * t;
            new (&out[num_out++]) ObjectDecalPoint{vec4(position, 0.0f), vec4(normal, 0.0f),
                                                   cur.texcoord + (nxt.texcoord - cur.texcoord) * t};
        }
    }
    // Fewer than three points enclose no area, so the polygon is dropped and the remaining planes
    // are not tried.
    if (num_out >= 3)
        clipPolygon(out, num_out, planes + 1, num_planes - 1);
}

int ObjectDecalPiece::has_room(int n) const {
    // The whole polygon has to fit; one that does not is left out entirely, never added in part.
    if (vertices.size() + n <= MAX_VERTEX)
        return 1;
    Log::warning("ObjectDecalPiece::addPolygon(): too many vertices\n");
    return 0;
}

// The polygon's fan and its render vertices, whose texture coordinates come from the sources;
// update_geometry fills the rest.
template <class Source>
void ObjectDecalPiece::add_sources(const Source *source, int n, Vector<Source> &sources) {
    if (n < 3 || !has_room(n))
        return;
    const int base = vertices.size();
    // A fan around the first point: four points at base 10 give (10, 11, 12) and (10, 12, 13).
    // This is only right for convex polygons.
    for (int i = 2; i < n; i++)
        triangles.append({{uint16_t(base), uint16_t(base + i - 1), uint16_t(base + i)}});
    for (int i = 0; i < n; i++) {
        // Sources and vertices grow in step, so entry i of one describes entry i of the other.
        // Update_geometry relies on this and compares only the sizes.
        sources.append(source[i]);
        vertices.append({vec4(0.0f), source[i].texcoord, vec4(0.0f), vec4(0.0f)});
    }
}

void ObjectDecalPiece::addPolygon(const ObjectDecalPoint *source, int n) {
    add_sources(source, n, points);
}

void ObjectDecalPiece::addSkinnedPolygon(const ObjectDecalSkinnedPoint *source, int n) {
    add_sources(source, n, skinned_points);
}

// Positions and normals come from the sources of an object that does not deform; a piece
// without a source for every vertex (read from a file) keeps what it has. The tangents are made
// the way a mesh makes them, from positions and the decal's s and t.
void ObjectDecalPiece::update_geometry() {
    const int num = vertices.size();
    if (num == 0)
        return;
    // Equal sizes show that the vertices all came from plain points. A piece that mixes plain and
    // skinned polygons matches neither test and keeps its positions.
    if (object != nullptr && points.size() == num) {
        switch (object->getType()) {
        case Node::OBJECT_MESH:
        case Node::OBJECT_MESH_DYNAMIC:
        case Node::OBJECT_TERRAIN:
        case Node::OBJECT_GUI:
        case Node::OBJECT_GUI_MESH:
            for (int i = 0; i < num; i++) {
                vertices[i].position = vec4(vec3(points[i].position), 0.0f);
                vertices[i].normal = vec4(vec3(points[i].normal), 1.0f);
            }
            break;
        default:
            break;
        }
    } else if (object != nullptr && skinned_points.size() == num &&
               object->getType() == Node::OBJECT_MESH_SKINNED) {
        // Skinned pieces are placed from the pose the mesh has now, so they have to be made dirty
        // again to follow later movement.
        update_skinned();
    }
    // The tangent code works on MeshVertex, so the vertices are copied into that layout and the
    // results copied back below.
    Vector<MeshVertex> mesh_vertices;
    mesh_vertices.resize(num);
    for (int i = 0; i < num; i++) {
        const ObjectDecalVertex &v = vertices[i];
        mesh_vertices[i] = {vec3(v.position), vec3(v.normal), vec4(0.0f), v.texcoord};
    }
    Vector<int> indices;
    indices.resize(triangles.size() * 3);
    for (int i = 0; i < triangles.size(); i++) {
        for (int k = 0; k < 3; k++)
            indices[i * 3 + k] = triangles[i].indices[k];
    }
    Mesh::create_tangents(mesh_vertices.get(), num, indices.get(), triangles.size(), 1);
    for (int i = 0; i < num; i++) {
        // This resets every vertex to full alpha, so a fade has to be applied after it.
        vertices[i].normal = vec4(mesh_vertices[i].normal, 1.0f);
        vertices[i].tangent = mesh_vertices[i].tangent;
    }
    update_bounds();
}

// The posed vertices the sources follow, pushed out along their normals by the offset. A
// source whose vertex the surface does not have (a state saved over another mesh) leaves the
// whole piece as it is.
void ObjectDecalPiece::update_skinned() {
    auto *skinned = static_cast<ObjectMeshSkinned *>(object);
    MeshSkinned *m = skinned->getMeshSkinned();
    // Without a mesh, an instance or the surface there is no pose to read, and the vertices stay
    // as they were.
    if (m == nullptr || skinned->get_instance() == -1 || surface >= m->getNumSurfaces())
        return;
    const int num_vertex = m->getSurface(surface).num_vertex;
    // All indices are checked before the first vertex is written, so the piece is never left half
    // moved.
    for (const ObjectDecalSkinnedPoint &p : skinned_points) {
        if (p.index < 0 || p.index >= num_vertex)
            return;
    }
    // Asking for the bounds brings the instance's skin matrices up to the current pose.
    m->getBoundBox(skinned->get_instance());
    for (int i = 0; i < vertices.size(); i++) {
        MeshVertex v;
        m->getSkinnedVertex(v, skinned_points[i].index, surface, skinned->get_instance());
        // A normal of (0, 0, 1) and an offset of 0.1 raise the vertex by 0.1 in z. The caller has
        // made sure that there is one source per vertex.
        vertices[i].position = vec4(v.position + v.normal * offset, 0.0f);
        vertices[i].normal = vec4(v.normal, 1.0f);
    }
}

void ObjectDecalPiece::update_bounds() {
    // Cleared first, so a piece with no vertices ends with an empty sphere and not the previous
    // one.
    bound_sphere.clear();
    if (vertices.size() == 0)
        return;
    BoundBox box;
    for (const ObjectDecalVertex &v : vertices)
        box.expand(vec3(v.position));
    bound_sphere.set(box);
}

// Life.

void ObjectDecalPiece::update() {
    // Later calls in the same frame return here. Without this they would cut the draw links made
    // since the first call.
    if (frame == engine_globals.frame)
        return;
    frame = engine_globals.frame;
    if (dirty) {
        dirty = 0;
        update_geometry();
    }
    // Ageing comes after the geometry because update_geometry sets the alpha back to 1.
    update_age(RenderHost::get()->getGameTime());
    // Shader choice and links hold for one frame only and are built anew after this.
    shader_pass = -1;
    shader = nullptr;
    previous = nullptr;
    next = nullptr;
}

void ObjectDecalPiece::update_age(float time) {
    // A negative life time means the piece never fades or expires.
    if (life_time < 0.0f)
        return;
    float age = time - init_time;
    // With a life time of 10 and a fade time of 4, an age of 11 gives an alpha of 0.75, and
    // anything over 14 expires the piece. A younger piece is not touched, so its alpha stays as it
    // is.
    if (age > life_time + fade_time) {
        set_alpha(0.0f);
        expired = 1;
    } else if (age > life_time) {
        // Reached only with a fade time above 0: at 0 the branch above takes every age past the
        // life time, so this never divides by zero.
        set_alpha(1.0f - std::clamp((age - life_time) / fade_time, 0.0f, 1.0f));
    }
}

void ObjectDecalPiece::set_alpha(float alpha) {
    // The alpha travels in the normal's w, which is part of the vertex format, so fading needs no
    // shader parameter.
    for (ObjectDecalVertex &v : vertices)
        v.normal.w = alpha;
}

// State.

int ObjectDecalPiece::saveState(Stream &stream) const {
    // There are no tags between the fields: restore_links, restoreState and restore_geometry have
    // to read the same fields in the same order and widths.
    StateWriter out(stream);
    out.i32(surface);
    out.i32(object != nullptr ? object->getID() : -1);
    out.byte(object != nullptr ? object->getType() : 0);
    out.byte(decal != nullptr);
    if (decal != nullptr) {
        out.i32(decal->getID());
        // The type goes with the id so that restoring can tell when the id now belongs to another
        // kind of node.
        out.byte(decal->getType());
    }
    out.i32(frame);
    out.i32(light_mask);
    out.i32(viewport_mask);
    out.f32(offset);
    out.f32(init_time);
    out.f32(life_time);
    out.f32(fade_time);
    out.byte(dirty);
    out.byte(expired);
    out.i32(vertices.size());
    for (const ObjectDecalVertex &v : vertices) {
        out.v3(vec3(v.position));
        out.v4(v.texcoord);
        out.v4(v.normal);
        out.v4(v.tangent);
    }
    out.i32(triangles.size());
    for (const ObjectDecalTriangle &t : triangles) {
        for (uint16_t index : t.indices)
            out.ok = out.ok && stream.writeUShort(index);
    }
    out.i32(points.size());
    for (const ObjectDecalPoint &p : points) {
        out.v3(vec3(p.position));
        out.v3(vec3(p.normal));
        out.v4(p.texcoord);
    }
    out.i32(skinned_points.size());
    for (const ObjectDecalSkinnedPoint &p : skinned_points) {
        out.i32(p.index);
        out.v4(p.texcoord);
    }
    out.v3(bound_sphere.getCenter());
    out.f32(bound_sphere.getRadius());
    out.byte(material != nullptr);
    if (material != nullptr)
        out.text(material->getName());
    return out.ok;
}

// The object, surface and decal links; an object or decal that is missing or has changed type
// refuses the record.
int ObjectDecalPiece::restore_links(StateReader &in) {
    // Everything is read into locals first; the members change only after all checks have passed,
    // so a refused record leaves the old links.
    int new_surface = -1, object_id = -1, decal_id = -1;
    unsigned char object_type = 0, has_decal = 0, decal_type = 0;
    in.i32(new_surface);
    in.i32(object_id);
    in.byte(object_type);
    in.byte(has_decal);
    if (has_decal) {
        in.i32(decal_id);
        in.byte(decal_type);
    }
    if (!in.ok) {
        Log::error("ObjectDecalPiece::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // The id alone is not enough: the node must also be an object of the type that was saved.
    Node *node = decal_piece_find_node(object_id);
    Object *found = node != nullptr && node->isObject() && node->getType() == object_type
                        ? dynamic_cast<Object *>(node)
                        : nullptr;
    if (found == nullptr) {
        Log::error("ObjectDecalPiece::restoreState(): can't find 0x%08x object node id\n",
                   unsigned(object_id));
        return 0;
    }
    Node *node_decal = has_decal ? decal_piece_find_node(decal_id) : nullptr;
    Decal *found_decal = node_decal != nullptr && node_decal->isDecal() &&
                                 node_decal->getType() == decal_type
                             ? dynamic_cast<Decal *>(node_decal)
                             : nullptr;
    if (has_decal && found_decal == nullptr) {
        Log::error("ObjectDecalPiece::restoreState(): can't find 0x%08x decal node id\n",
                   unsigned(decal_id));
        return 0;
    }
    // The number is checked against the object as it is now, which can have fewer surfaces than
    // when the state was saved.
    if (new_surface < 0 || new_surface >= found->getNumSurfaces()) {
        Log::error("ObjectDecalPiece::restoreState(): bad surface number %d\n", new_surface);
        return 0;
    }
    object = found;
    surface = new_surface;
    decal = found_decal;
    return 1;
}

int ObjectDecalPiece::restoreState(Stream &stream) {
    StateReader in(stream);
    if (!restore_links(in))
        return 0;
    int new_dirty = 0, new_expired = 0;
    float new_offset = 0.0f, new_fade = 1.0f;
    in.i32(frame);
    in.i32(light_mask);
    in.i32(viewport_mask);
    in.f32(new_offset);
    in.f32(init_time);
    in.f32(life_time);
    in.f32(new_fade);
    in.byte(new_dirty);
    in.byte(new_expired);
    // The stored offset and fade time go through the setters, so a stream cannot bring in values
    // outside their ranges.
    setOffset(new_offset);
    setFadeTime(new_fade);
    dirty = new_dirty;
    expired = new_expired;
    if (!restore_geometry(in, stream)) {
        // With both links cleared, the destructor of the refused piece does not ask the object or
        // the decal to remove it.
        object = nullptr;
        decal = nullptr;
        return 0;
    }
    return 1;
}

namespace {

// Reads count records of up to limit with read, appending each as it arrives.
template <class Type, class Read>
int decal_piece_read_array(StateReader &in, Vector<Type> &array, int limit, Read read) {
    int count = 0;
    in.count(count);
    if (!in.ok || count > limit)
        return 0;
    array.clear();
    // Records are appended one at a time and the loop stops at the first failed read, so a large
    // count in a short stream does not reserve memory up front.
    for (int i = 0; i < count && in.ok; i++) {
        Type value{};
        read(value);
        array.append(value);
    }
    return in.ok;
}

} // namespace

int ObjectDecalPiece::restore_geometry(StateReader &in, Stream &stream) {
    int ok = decal_piece_read_array(in, vertices, MAX_VERTEX, [&](ObjectDecalVertex &v) {
        vec3 position;
        in.v3(position);
        v.position = vec4(position, 0.0f);
        in.v4(v.texcoord);
        in.v4(v.normal);
        in.v4(v.tangent);
    });
    const int num = vertices.size();
    ok = ok && decal_piece_read_array(in, triangles, MAX_VERTEX * 3, [&](ObjectDecalTriangle &t) {
             in.ok = in.ok && stream.readUShortArray(t.indices, 3);
             // An index past the vertices just read clears in.ok, which stops the loop and refuses
             // the whole record. The vertices therefore have to be read before the triangles.
             in.ok = in.ok && t.indices[0] < num && t.indices[1] < num && t.indices[2] < num;
         });
    ok = ok && decal_piece_read_array(in, points, MAX_VERTEX, [&](ObjectDecalPoint &p) {
             vec3 position, normal;
             in.v3(position);
             in.v3(normal);
             p.position = vec4(position, 1.0f);
             p.normal = vec4(normal, 0.0f);
             in.v4(p.texcoord);
         });
    ok = ok &&
         decal_piece_read_array(in, skinned_points, MAX_VERTEX, [&](ObjectDecalSkinnedPoint &p) {
             in.i32(p.index);
             in.v4(p.texcoord);
         });
    vec3 center;
    float radius = -1.0f;
    unsigned char has_material = 0;
    String name;
    in.v3(center);
    in.f32(radius);
    in.byte(has_material);
    if (has_material)
        in.text(name);
    // One test after the last field covers every read above, and it comes before the sphere and
    // the material are changed.
    if (!ok || !in.ok) {
        Log::error("ObjectDecalPiece::restoreState(): bad geometry\n");
        return 0;
    }
    // The bounds come from the stream, not from the vertices, so they are right even when the
    // piece is not dirty and nothing is rebuilt.
    bound_sphere.set(center, radius);
    // The material is stored by name; a name that is not found does not fail the restore.
    setMaterial(has_material ? decal_piece_find_material(name.get()) : nullptr);
    return 1;
}

// World elements.

int ObjectDecalPiece::load_links(const Xml *xml) {
    const Xml *child = xml->isChild("object") ? xml->getChild("object") : nullptr;
    if (child == nullptr) {
        Log::error("ObjectDecalPiece::loadWorld(): can't find object node\n");
        return 0;
    }
    if (!child->isArg("surface")) {
        Log::error("ObjectDecalPiece::loadWorld(): can't find surface number\n");
        return 0;
    }
    int id = child->getIntData();
    // Unlike a saved state, a world element holds no node type, so any object with this id is
    // accepted.
    Node *node = decal_piece_find_node(id);
    Object *found = node != nullptr && node->isObject() ? dynamic_cast<Object *>(node) : nullptr;
    if (found == nullptr) {
        Log::error("ObjectDecalPiece::loadWorld(): can't find 0x%08x object node id\n",
                   unsigned(id));
        return 0;
    }
    int number = child->getIntArg("surface");
    if (number < 0 || number >= found->getNumSurfaces()) {
        Log::error("ObjectDecalPiece::loadWorld(): bad surface number %d\n", number);
        return 0;
    }
    // Both links are set together and last, so a refused element leaves the previous ones.
    object = found;
    surface = number;
    return 1;
}

int ObjectDecalPiece::load_vertices(const Xml *xml, Vector<ObjectDecalVertex> &loaded) const {
    const Xml *child = xml->getChild("vertex");
    int num = child->getIntArg("num_vertex");
    Vector<float> values;
    child->getFloatArrayData(values);
    // The range is tested first, so the product is only worked out for an accepted num. Each
    // vertex takes 15 floats, so 4 vertices need 60.
    if (num < 0 || num > MAX_VERTEX || values.size() != num * 15) {
        Log::error("ObjectDecalPiece::loadWorld(): bad number of vertices %d\n", num);
        return 0;
    }
    // A value beyond the float range would be saved as "inf", which reads back as another.
    if (!std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); })) {
        Log::error("ObjectDecalPiece::loadWorld(): bad vertices\n");
        return 0;
    }
    loaded.resize(num);
    for (int i = 0; i < num; i++) {
        const float *v = values.get() + i * 15;
        // Three floats of position, then four each of texture coordinates, normal and tangent. The
        // position's fourth float is not stored and becomes 0.
        loaded[i] = {vec4(v[0], v[1], v[2], 0.0f), vec4(v[3], v[4], v[5], v[6]),
                     vec4(v[7], v[8], v[9], v[10]), vec4(v[11], v[12], v[13], v[14])};
    }
    return 1;
}

int ObjectDecalPiece::load_triangles(const Xml *xml, int num_vertex,
                                     Vector<ObjectDecalTriangle> &loaded) const {
    const Xml *child = xml->getChild("indices");
    int num = child->getIntArg("num_indices");
    Vector<int> values;
    child->getIntArrayData(values);
    // The count must make whole triangles: 6 gives two, 7 is refused.
    if (num < 0 || num % 3 != 0 || values.size() != num) {
        Log::error("ObjectDecalPiece::loadWorld(): bad number of indices %d\n", num);
        return 0;
    }
    loaded.resize(num / 3);
    for (int i = 0; i < num; i++) {
        if (values[i] < 0 || values[i] >= num_vertex) {
            Log::error("ObjectDecalPiece::loadWorld(): bad index %d\n", values[i]);
            return 0;
        }
        // Value 4 goes to triangle 1, corner 1. The range check above comes before the cast, so
        // nothing is cut off by the narrowing.
        loaded[i / 3].indices[i % 3] = uint16_t(values[i]);
    }
    return 1;
}

int ObjectDecalPiece::loadWorld(const Xml *xml) {
    // Geometry is parsed into copies and the links are set by the last step that can fail, so a
    // refused element changes nothing. Vertices come before indices because the indices are
    // checked against the new count.
    Vector<ObjectDecalVertex> new_vertices = vertices;
    Vector<ObjectDecalTriangle> new_triangles = triangles;
    if (xml->isChild("vertex") && !load_vertices(xml, new_vertices))
        return 0;
    if (xml->isChild("indices") && !load_triangles(xml, new_vertices.size(), new_triangles))
        return 0;
    if (!load_links(xml))
        return 0;
    auto read_int = [xml](const char *name, int &value) {
        if (xml->isChild(name))
            value = xml->getChild(name)->getIntData();
    };
    // A missing element gives back the value passed in, so the piece keeps its current setting.
    auto read_float = [xml](const char *name, float value) {
        return xml->isChild(name) ? xml->getChild(name)->getFloatData() : value;
    };
    read_int("light_mask", light_mask);
    read_int("viewport_mask", viewport_mask);
    setOffset(read_float("offset", offset));
    init_time = read_float("init_time", init_time);
    life_time = read_float("life_time", life_time);
    setFadeTime(read_float("fade_time", fade_time));
    vertices = new_vertices;
    triangles = new_triangles;
    if (xml->isChild("material"))
        setMaterial(decal_piece_find_material(xml->getChild("material")->getData().get()));
    // World elements hold no bounds, so they are worked out from the loaded positions.
    update_bounds();
    return 1;
}

int ObjectDecalPiece::saveWorld(Xml *xml) const {
    Xml *child = xml->addChild("object");
    child->setIntData(object != nullptr ? object->getID() : -1);
    child->setIntArg("surface", surface);
    // Values equal to the fallback are not written, and loading then leaves the member as it is.
    // The fallbacks below therefore have to match what a new piece starts with.
    auto write_int = [xml](const char *name, int value, int fallback) {
        if (value != fallback)
            xml->addChild(name)->setIntData(value);
    };
    auto write_float = [xml](const char *name, float value, float fallback) {
        if (value != fallback)
            xml->addChild(name)->setFloatData(value);
    };
    write_int("light_mask", light_mask, 1);
    write_int("viewport_mask", viewport_mask, 1);
    write_float("offset", offset, 0.0f);
    write_float("init_time", init_time, 0.0f);
    write_float("life_time", life_time, -1.0f);
    write_float("fade_time", fade_time, 1.0f);
    if (vertices.size() > 0) {
        Vector<float> values;
        for (const ObjectDecalVertex &v : vertices) {
            // The same 15 floats in the same order as load_vertices reads them. The decal link and
            // the source points are not written to world files.
            for (const float f : {v.position.x, v.position.y, v.position.z})
                values.append(f);
            for (const vec4 *part : {&v.texcoord, &v.normal, &v.tangent}) {
                for (int k = 0; k < 4; k++)
                    values.append((&part->x)[k]);
            }
        }
        Xml *vertex = xml->addChild("vertex");
        vertex->setIntArg("num_vertex", vertices.size());
        vertex->setFloatArrayData(values);
    }
    if (triangles.size() > 0) {
        Vector<int> values;
        for (const ObjectDecalTriangle &t : triangles) {
            for (uint16_t index : t.indices)
                values.append(index);
        }
        Xml *indices = xml->addChild("indices");
        indices->setIntArg("num_indices", values.size());
        indices->setIntArrayData(values);
    }
    if (material != nullptr)
        xml->addChild("material")->setData(material->getName());
    return 1;
}

// Drawing.

void ObjectDecalPiece::setVertexFormat(MeshDynamic *mesh) {
    // The offsets follow ObjectDecalVertex: position, texture coordinates, normal and tangent at
    // 16-byte steps. Only three floats of the position are used. Changing the struct means
    // changing this table, because append copies whole vertices.
    static const MeshDynamicAttribute format[] = {
        {0, MeshDynamic::TYPE_FLOAT, 3},
        {16, MeshDynamic::TYPE_FLOAT, 4},
        {32, MeshDynamic::TYPE_FLOAT, 4},
        {48, MeshDynamic::TYPE_FLOAT, 4},
    };
    mesh->setVertexFormat(format, 4);
}

void ObjectDecalPiece::setShader(Shader *value) {
    shader = value;
    // The pass is reset with the shader, so a pass number found for the old shader is not used
    // with the new one.
    shader_pass = -1;
}

// The shared mesh of every piece, made by name on first use; a mesh that another user left
// with another format is given the pieces' one.
MeshDynamic *ObjectDecalPiece::get_mesh() {
    // An id of -1 means no mesh has been loaded yet, so the lookup by name is not repeated for
    // each draw.
    if (mesh.getId() == -1 && engine_globals.render_manager != nullptr)
        mesh = engine_globals.render_manager->loadMeshDynamic("object_decal", 1);
    MeshDynamic *m = mesh.get();
    if (m != nullptr && m->getNumAttributes() != 4)
        setVertexFormat(m);
    return m;
}

ObjectDecalPiece *ObjectDecalPiece::render(int pass) {
    Render *r = engine_globals.render;
    MeshDynamic *m = get_mesh();
    // Returning the next piece, and not this one, keeps the caller's walk moving when nothing can
    // be drawn.
    if (m == nullptr || r == nullptr || object == nullptr)
        return next;
    m->clearVertex();
    m->clearIndices();
    RenderRenderer *renderer = r->getRenderer();
    renderer->setShaderDecal(pass, this, shader, material);
    // The transform is set once for the run, which is why a batch cannot span two objects.
    renderer->setShaderTransform(object->getWorldTransform());
    r->getState()->flushShader();
    // Bound before the pieces are added, because append can already draw when the batch is full.
    m->bind();
    m->enable();
    int num_pieces = 0;
    ObjectDecalPiece *piece = this;
    // The run starts with this piece, so at least one is added. Only neighbours are merged: with
    // materials A, A, B, A the first call draws two pieces and returns the third.
    for (; piece != nullptr && piece->object == object && piece->material == material;
         piece = piece->next) {
        piece->append(m);
        num_pieces++;
    }
    // Draws what append has left in the mesh.
    drawBatch(m);
    r->addDecals(num_pieces);
    m->disable();
    m->unbind();
    return piece;
}

void ObjectDecalPiece::append(MeshDynamic *mesh) const {
    const int base = mesh->getNumVertex();
    // A full batch is drawn first and the piece then goes into the empty mesh. The base > 0 test
    // lets a piece larger than BATCH_VERTEX through on its own; without it the recursion would not
    // end.
    if (base > 0 && base + vertices.size() > BATCH_VERTEX) {
        drawBatch(mesh);
        append(mesh);
        return;
    }
    mesh->addVertexArray(vertices.get(), vertices.size());
    unsigned short *indices = mesh->addIndices(triangles.size() * 3);
    for (const ObjectDecalTriangle &t : triangles) {
        for (uint16_t index : t.indices)
            *indices++ = uint16_t(base + index);
    }
}

void ObjectDecalPiece::drawBatch(MeshDynamic *mesh) {
    // Needs the mesh bound and enabled, as render leaves it around the whole run.
    mesh->flush();
    int num_triangles = mesh->renderSurface(MeshDynamic::PRIMITIVE_TRIANGLES);
    if (Render *render = engine_globals.render) {
        render->addTriangles(num_triangles);
        render->addDips(1);
    }
    // Emptying the mesh makes the next append start at base 0, which the recursion in append
    // depends on.
    mesh->clearVertex();
    mesh->clearIndices();
}
