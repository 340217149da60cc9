/* BodyFracture: the body kind that breaks (type 3), carried by a dynamic mesh object.
 *
 * While whole it moves as one rigid body: it owns a dummy object carrying a BodyRigid with one
 * convex hull of the object's mesh, and hands that body's motion to its own object. Asked to
 * break, it cuts the hull and the mesh by planes (one slice, a radial crack with rings, or a
 * shatter into cells around random seeds), makes every piece a new dynamic mesh object with a
 * fracture body of its own (so pieces break again), closes each cut with a cap on a "crack"
 * surface of the body's material and property (or on the mesh's last surface when that one
 * already has them), and hides its own object's surfaces. Nothing in the simulation breaks a
 * body by itself: only the three creators, setBroken and files or states do.
 *
 * The cuts are made in the hull's own space, the object's local space: a world point and
 * normal are brought into it by the inverse of the hull's world transform. A point lies on a
 * plane's positive side when n.x + d > 0. Pieces keep the whole body's density, its masks,
 * friction, restitution, limits and settings, and start at rest.
 *
 * Files and states: "broken" is an argument of the "body" element; "error", "threshold",
 * "material", "property", the intact rigid body's "body" element and one "node" element per
 * piece are its children (BodyFractureFile.cpp). The binary state carries the same before the
 * base's record.
 *
 * Rules of use:
 * - Those of Body. Breaking and restoring make and delete nodes and bodies on the caller's
 *   thread, without locks; the random numbers come from the game's generator.
 * - The creators return 1 when the body broke, 0 when nothing changed (no object, already
 *   broken, a hull below threshold, a part below it, too many pieces or a piece mesh beyond
 *   ObjectMeshDynamic::MAX_VERTEX vertices).
 * - A file or state that is refused leaves no half-made pieces behind.
 */

#pragma once

#include "corelib/ShortVector.h"
#include "corelib/String.h"
#include "math/Vec4.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/Body.h"
#include "physics/BodyRigid.h"

class Convex;
class CutFace;
class ObjectDummy;
class ShapeConvex;

class BodyFracture : public Body {
public:
    // The piece list counts in 16 bits.
    static constexpr int MAX_PIECES = 32767;

    BodyFracture();
    // Becomes the object's body; any object but a dynamic mesh is let go at once (logged).
    explicit BodyFracture(Object *object);
    ~BodyFracture() override;

    // The settings, the broken flag and a copy of the intact body (not the pieces), linked to
    // the object without telling it.
    Body *clone(Object *object) const override;

    int isChild(const Body *body) const override;
    int getNumChilds() const override { return pieces.size(); }
    int findChild(const char *name) const override;
    Body *getChild(int num) const override;

    // Setting breaks the body without pieces of its own (loading does this); clearing deletes
    // the pieces and makes it whole again.
    void setBroken(int broken);
    int isBroken() const { return broken; }
    // The hull tolerance, clamped at 0; a change rebuilds the hull from the object.
    void setError(float error);
    float getError() const { return error; }
    // The least volume that breaks and the least a piece may have, clamped at 0.
    void setThreshold(float threshold);
    float getThreshold() const { return threshold; }
    // The material and property of the cap surfaces.
    void setMaterial(const char *name);
    const char *getMaterialName() const { return material.get(); }
    void setProperty(const char *name);
    const char *getPropertyName() const { return property.get(); }

    // The intact hull's masks and material.
    void setIntersectionMask(int mask);
    int getIntersectionMask() const;
    void setCollisionMask(int mask);
    int getCollisionMask() const;
    void setExclusionMask(int mask);
    int getExclusionMask() const;
    void setMass(float mass);
    float getMass() const;
    void setDensity(float density);
    float getDensity() const;
    void setFriction(float friction);
    float getFriction() const;
    void setRestitution(float restitution);
    float getRestitution() const;

    // The intact rigid body's limits, forces and velocities.
    void setLinearDamping(float damping);
    float getLinearDamping() const;
    void setAngularDamping(float damping);
    float getAngularDamping() const;
    void setMaxLinearVelocity(float velocity);
    float getMaxLinearVelocity() const;
    void setMaxAngularVelocity(float velocity);
    float getMaxAngularVelocity() const;
    void setFrozenLinearVelocity(float velocity);
    float getFrozenLinearVelocity() const;
    void setFrozenAngularVelocity(float velocity);
    float getFrozenAngularVelocity() const;
    void addForce(const vec3 &force);
    void addTorque(const vec3 &torque);
    void addForce(const vec3 &radius, const vec3 &force);
    void addTorque(const vec3 &radius, const vec3 &torque);
    void addImpulse(const vec3 &radius, const vec3 &impulse);
    vec3 getVelocity(const vec3 &radius) const;
    void addWorldForce(const vec3 &point, const vec3 &force);
    void addWorldTorque(const vec3 &point, const vec3 &torque);
    void addWorldImpulse(const vec3 &point, const vec3 &impulse);
    vec3 getWorldVelocity(const vec3 &point) const;

    /* Breaking: one cut through a world point with a world normal; a crack of num_cuts (3 or
     * more) radial cuts around the point with num_rings rings step apart; a shatter into at
     * most num_pieces (2 or more) cells.
     */
    int createSlicePieces(const vec3 &point, const vec3 &normal);
    int createCrackPieces(const vec3 &point, const vec3 &normal, int num_cuts, int num_rings,
                          float step);
    int createShatterPieces(int num_pieces);

    BodyRigid *getBodyRigid() override { return rigid; }
    const BodyRigid *getBodyRigid() const { return rigid; }
    ShapeConvex *getIntactShape() const { return shape; }
    // The piece objects, whose bodies are the children.
    int getNumPieces() const { return pieces.size(); }
    ObjectMeshDynamic *getPiece(int num) const;

    void clear_contacts() override {}
    void solve_end(float ifps) override;
    void flush_object(float time) override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_object() override;
    void update_enabled() override;
    void update_gravity() override;
    void update_transform(int mode) override;
    void update_shapes() override;

private:
    // The intact object, its rigid body and hull; the object is owned.
    void set_intact(ObjectDummy *object);
    void delete_pieces();
    // An object, not broken, and a hull of at least the threshold's volume.
    int can_break() const;

    /* The cutting routines (FractureGeometry.cpp), in the hull's own space. intact_hull places
     * the hull there and builds its convex hull, handing back the world transform it had;
     * local_plane is the plane of a world point and normal in that space. The splits give the
     * parts on the positive (front) and negative (back) side, either of which may be null; a
     * mesh's cut is closed by a cap in both, and the split gives 0 when a part would hold more
     * vertices than a mesh can.
     */
    int intact_hull(Convex &hull, mat4 &placed);
    static vec4 local_plane(const mat4 &placed, const vec3 &point, const vec3 &normal);
    void split_convex(const Convex &hull, const vec4 &plane, Convex *front, Convex *back) const;
    int split_mesh(const ObjectMeshDynamic *source, const vec4 &plane, ObjectMeshDynamic *front,
                   ObjectMeshDynamic *back) const;
    int cap_mesh(const ObjectMeshDynamic *source, const CutFace &cap,
                 const ObjectMeshDynamic::Vertex *points, const vec3 &normal,
                 ObjectMeshDynamic *out, int back) const;
    // The cell of seed s within cell (the intact hull on entry) and the planes that cut it; 1
    // when it makes a piece.
    int shatter_cell(const Vector<vec3> &seeds, int s, Convex &cell, Vector<vec4> &kept,
                     Vector<unsigned char> &visited) const;
    // Pieces from the hulls and meshes, which they take; then the body is broken.
    void add_pieces(Vector<Convex> &hulls, Vector<ObjectMeshDynamic *> &meshes);

    // The readers' steps (BodyFractureFile.cpp).
    Body *load_intact(const Xml *xml) const;
    int load_piece(const Xml *xml, Vector<Object *> &loaded) const;
    int restore_object(Stream &stream, Object *object) const;
    int restore_pieces(Stream &stream, Vector<Object *> &loaded) const;

    int broken = 0;
    float error = 0.01f;
    float threshold = 1.0f;
    String material;
    String property;
    ObjectDummy *object_intact = nullptr;
    BodyRigid *rigid = nullptr;
    ShapeConvex *shape = nullptr;
    ShortVector<Object *> pieces;
};
