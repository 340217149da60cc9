/* ObjectDecalPiece: the part of one decal that lies on one surface of one object, as a small
 * triangle mesh of its own.
 *
 * The decal that projects itself onto a surface hands the piece the projected points (already
 * pushed out along their normals); clipPolygon cuts each triangle by the decal volume's planes
 * and adds what remains as a fan. The piece keeps one source per render vertex, so that
 * update_geometry can rebuild positions, normals, tangents and bounds from them, and it fades
 * out over fade_time seconds once it has lived life_time seconds of game time (a negative life
 * never ends), after which it is expired and its owner deletes it.
 *
 * Rules of use:
 * - Main thread. Pieces come from the class's pool. The object's surface list owns the piece:
 *   deleting it takes it out of that list under the object's decal lock.
 * - Triangle indices are 16-bit: a polygon that would take the piece past 65535 vertices is
 *   refused with a logged warning, so no index wraps.
 * - A piece linked to a decal leaves the decal's list when it is deleted.
 * - A piece without sources for its vertices (one read from a file) keeps its vertices when it
 *   is rebuilt.
 * - The renderer links the frame's pieces into a list (setPrev, setNext) and gives each its
 *   shader (setShader); update forgets both, so they hold for one frame only.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/Vector.h"
#include "math/BoundSphere.h"
#include "math/Vec4.h"
#include "objects/ObjectDecal.h"
#include "render/core/RenderSharedPtr.h"

#include <cstdint>

class Decal;
class MeshDynamic;
class Shader;
class StateReader;
class Xml;

// The render vertex: the four float attributes of the shared decal dynamic mesh.
struct ObjectDecalVertex {
    // xyz in object space; w is not used.
    vec4 position;
    // s, t, fade and q as the decal projects them.
    vec4 texcoord;
    // xyz the normal, w the alpha (1 opaque, 0 faded out).
    vec4 normal;
    // xyz the tangent, w the handedness: +1 or -1.
    vec4 tangent;
};
static_assert(sizeof(ObjectDecalVertex) == 64);

// The source of a vertex on an object that does not deform, in object space.
struct ObjectDecalPoint {
    vec4 position;
    vec4 normal;
    vec4 texcoord;
};
static_assert(sizeof(ObjectDecalPoint) == 48);

// The source of a vertex on a skinned object: the vertex of the skinned surface it follows.
struct ObjectDecalSkinnedPoint {
    int index;
    int padding[3];
    vec4 texcoord;
};
static_assert(sizeof(ObjectDecalSkinnedPoint) == 32);

struct ObjectDecalTriangle {
    uint16_t indices[3];
};

class ObjectDecalPiece : public ObjectDecal, public Allocator<ObjectDecalPiece, 128> {
public:
    enum {
        MAX_VERTEX = 65535,
        // The clipper keeps the polygons it makes on the stack up to this many points.
        CLIP_POINTS = 128,
        // Vertices one draw of the shared dynamic mesh holds.
        BATCH_VERTEX = 8192,
    };

    ObjectDecalPiece() = default;
    ObjectDecalPiece(Object *object, int surface);
    ~ObjectDecalPiece() override;
    ObjectDecalPiece(const ObjectDecalPiece &) = delete;
    ObjectDecalPiece &operator=(const ObjectDecalPiece &) = delete;

    ObjectDecal *clone(Object *object) const override { return clone(object, surface); }
    ObjectDecalPiece *clone(Object *object, int surface) const;

    int getSurface() const { return surface; }
    Object *getObject() const { return object; }
    // The decal node that made the piece; null once the decal let it go. Setting it does not
    // put the piece into the decal's list (joinDecal does).
    void setDecal(Decal *node) { decal = node; }
    Decal *getDecal() const { return decal; }
    void joinDecal() override;

    void setLightMask(int mask) { light_mask = mask; }
    int getLightMask() const { return light_mask; }
    void setViewportMask(int mask) { viewport_mask = mask; }
    int getViewportMask() const { return viewport_mask; }
    // Clamped to 0 or more; not-a-number gives 0.
    void setOffset(float value);
    float getOffset() const { return offset; }
    void setInitTime(float time) { init_time = time; }
    float getInitTime() const { return init_time; }
    void setLifeTime(float time) { life_time = time; }
    float getLifeTime() const { return life_time; }
    // Clamped to 0 or more; not-a-number gives 0.
    void setFadeTime(float time);
    float getFadeTime() const { return fade_time; }
    void setDirty(int value) override { dirty = value; }
    int isDirty() const { return dirty; }
    void setExpired(int value) { expired = value; }
    int isExpired() const { return expired; }

    // A decal's private material is held while the piece draws with it (DecalMaterialHolds).
    Material *getMaterial() const override { return material; }
    void setMaterial(Material *m) override;

    int getNumVertex() const { return vertices.size(); }
    const Vector<ObjectDecalVertex> &getVertex() const { return vertices; }
    int getNumTriangles() const { return triangles.size(); }
    const Vector<ObjectDecalTriangle> &getTriangles() const { return triangles; }
    const BoundSphere &getBoundSphere() const { return bound_sphere; }

    // Cuts the convex polygon by each plane in turn (a point is kept when
    // dot(plane.xyz, p) + plane.w > 0) and adds what is left. n is 3 to CLIP_POINTS - 1.
    void clipPolygon(const ObjectDecalPoint *points, int n, const vec4 *planes, int num_planes);
    // Add a convex polygon as a fan around its first point, without clipping.
    void addPolygon(const ObjectDecalPoint *points, int n);
    void addSkinnedPolygon(const ObjectDecalSkinnedPoint *points, int n);

    // The renderer's list of the frame's pieces.
    void setPrev(ObjectDecalPiece *piece) { previous = piece; }
    void setNext(ObjectDecalPiece *piece) { next = piece; }
    void setShader(Shader *value);
    Shader *getShader() const { return shader; }
    // Draws this piece and the pieces after it in the list that lie on the same object and use
    // the same material, as one batch of the shared dynamic mesh "object_decal" (split every
    // BATCH_VERTEX vertices); returns the first piece not drawn.
    ObjectDecalPiece *render(int pass);

    // Once per engine frame: rebuilds a dirty piece, then fades it by its age.
    void update() override;
    void update_geometry();
    void update_bounds();

    // The vertex format of the shared dynamic mesh that draws pieces: the four float parts of
    // ObjectDecalVertex.
    static void setVertexFormat(MeshDynamic *mesh);
    // Appends the piece's vertices and triangles to the batch being built in the mesh, drawing
    // and emptying the mesh first when they would take it past BATCH_VERTEX vertices (a piece
    // larger than that is drawn alone). The mesh is bound and its shader current.
    void append(MeshDynamic *mesh) const;
    // Draws the batch's triangles, counts them and the draw call, and empties the mesh.
    static void drawBatch(MeshDynamic *mesh);

    // The content of a decal element: the object and surface by node id, the settings that
    // differ from a new piece's, the render vertices and triangles and the material name. The
    // sources are not part of it. Bad ids, surface numbers, counts and indices are logged and
    // refuse the element (0).
    int loadWorld(const Xml *xml);
    int saveWorld(Xml *xml) const;

    int saveState(Stream &stream) const override;
    // Reads a piece saved by saveState on an existing object of the same type; checks every
    // count, index and surface number. The piece joins no list here.
    int restoreState(Stream &stream);

private:
    MeshDynamic *get_mesh();
    void update_skinned();
    // Room for n more vertices; logs the refusal.
    int has_room(int n) const;
    template <class Source>
    void add_sources(const Source *source, int n, Vector<Source> &sources);
    void update_age(float time);
    void set_alpha(float alpha);
    int load_links(const Xml *xml);
    int load_vertices(const Xml *xml, Vector<ObjectDecalVertex> &loaded) const;
    int load_triangles(const Xml *xml, int num_vertex, Vector<ObjectDecalTriangle> &loaded) const;
    int restore_links(StateReader &in);
    int restore_geometry(StateReader &in, Stream &stream);

    int surface = -1;
    Object *object = nullptr;
    Decal *decal = nullptr;
    int frame = -1;
    int light_mask = 1;
    int viewport_mask = 1;
    float offset = 0.0f;
    float init_time = 0.0f;
    float life_time = -1.0f;
    float fade_time = 1.0f;
    int dirty = 0;
    int expired = 0;
    Vector<ObjectDecalVertex> vertices;
    Vector<ObjectDecalTriangle> triangles;
    Vector<ObjectDecalPoint> points;
    Vector<ObjectDecalSkinnedPoint> skinned_points;
    BoundSphere bound_sphere;
    Material *material = nullptr;
    // The pass the shader was given for; -1 once the renderer set it.
    int shader_pass = -1;
    Shader *shader = nullptr;
    ObjectDecalPiece *previous = nullptr;
    ObjectDecalPiece *next = nullptr;
    RenderSharedPtr<MeshDynamic> mesh;
};
