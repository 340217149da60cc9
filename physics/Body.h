/* Body: the physical body that a scene object may carry, the base of the eight body kinds
 * (dummy, rigid, ragdoll, fracture, rope, cloth, water, rail; type ids 0 to 7).
 *
 * A body and its object point at each other: Object::setBody and Body::setObject keep the two
 * links consistent, and the object owns and deletes its body. A body owns its shapes, each with
 * its transform in the body's frame, and lists the joints attached to it; it keeps its world
 * transform and bounds (the union of its shapes' boxes, disabled ones included, and the sphere
 * of that box), its flags (enabled, frozen, gravity), a name, a physical mask, the body kind that
 * owns it (parent) and three callbacks (frozen, position, contact). Bodies are made by type id or
 * type name through the body factory (Factory<Body>), where each kind registers its creator, and
 * each has a random 31-bit id unique among live bodies (Instance<Body>), by which files, states
 * and scripts name it.
 *
 * The virtual operations are what the physics step calls on every kind (bounds, contacts, the
 * solver's begin, iterations and end, the write-back into the object) and what files, states,
 * snapshots and clones need; the base does nothing in the simulation hooks and has no contacts.
 *
 * Files and states: the "body" element (type, id, flags and name as arguments; physical_mask,
 * the transform of a body without an object, one "shape" per shape and one "joint" per joint
 * whose two bodies are both written, by the second of them) and the binary state (BodyFile.cpp).
 *
 * Rules of use:
 * - Main thread only, but for the simulation hooks, which the physics update calls on its thread
 *   (one body on one thread at a time), and the callback queuing, which may run on any thread.
 * - setObject with notify makes a body that is given a new object update itself and take the
 *   object's world transform; without notify it only stores the link (the loaders use it while
 *   the object is not complete yet).
 * - The transform setters do nothing while physics writes transforms back (Physics::isBusy) and
 *   while no world is loaded.
 * - A body lists each shape once and the shape names the body (Shape::setBody and addShape keep
 *   both sides); removing a shape does not delete it, deleting the body deletes its shapes and
 *   its joints. A body holds at most MAX_SHAPES shapes and MAX_JOINTS joints; a further one is
 *   refused with a logged error.
 * - Setters and readers keep non-finite transforms out: a file or state that holds one is
 *   refused.
 * - Deleting a body takes it out of the current islands, the physics callback queues and the
 *   script calls queued for it; scripts that still hold it hear of the deletion.
 */

#pragma once

#include "corelib/Instance.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/Mat4.h"
#include "physics/PhysicsCallbacks.h"
#include "world/BodyBase.h"

class Joint;
class Object;
class Shape;
class Stream;
class Xml;
struct ShapeContact;
struct SolverContact;

class Body : public BodyBase, public Instance<Body> {
public:
    // Body type ids, in the order of their names.
    enum {
        BODY_DUMMY = 0,
        BODY_RIGID,
        BODY_RAG_DOLL,
        BODY_FRACTURE,
        BODY_ROPE,
        BODY_CLOTH,
        BODY_WATER,
        BODY_RAIL,
        NUM_BODIES,
    };
    // The size of the body factory's table (Factory<Body>).
    static constexpr int NUM_TYPES = NUM_BODIES;
    // The lists are counted in 16 bits in the engine's other records.
    static constexpr int MAX_SHAPES = 65535;
    static constexpr int MAX_JOINTS = 65535;

    ~Body() override;
    Body(const Body &) = delete;
    Body &operator=(const Body &) = delete;

    /* Factory and registry. createBody gives a new body of a type id or an exact type name;
     * an unknown or unregistered one is logged and gives null. getBody gives the live body with
     * that id (a missing one is logged). A body reference in a stream is a byte 1 and the id for
     * a live body, else a byte 0; restoring gives null for a 0 byte, a short record or a body
     * that is gone.
     */
    static Body *createBody(int type);
    static Body *createBody(const char *name);
    // The name of a type id, null outside 0 .. NUM_BODIES - 1.
    static const char *getTypeName(int type);
    static Body *getBody(int id);
    static int isBody(const Body *body);
    static int isBodyID(int id);
    static int getNumBodies();
    static int saveBodyPointer(Stream &stream, const Body *body);
    static Body *restoreBodyPointer(Stream &stream);

    int getType() const { return type; }
    const char *getTypeName() const { return getTypeName(type); }

    void setEnabled(int enable);
    // The body's own flag, its object's enabled state and its parent body's, up the parents.
    int isEnabled() const;
    // A change queues the frozen callback first.
    void setFrozen(int frozen);
    int isFrozen() const { return frozen; }
    void setGravity(int gravity);
    int isGravity() const { return gravity; }
    // An empty or null name removes the stored one; getName gives "" without one.
    void setName(const char *name);
    const char *getName() const { return name.get(); }
    void setPhysicalMask(int mask) { physical_mask = mask; }
    int getPhysicalMask() const { return physical_mask; }

    // The object link: the first form notifies (setObject (object, 1)).
    void setObject(Object *object) { setObject(object, 1); }
    void setObject(Object *object, int notify);
    Object *getObject() const { return object; }

    // The world transform, placing every shape; modes 0, 1 and 2 of update_transform.
    void setTransform(const mat4 &transform);
    void setPreserveTransform(const mat4 &transform);
    void setVelocityTransform(const mat4 &transform);
    const mat4 &getTransform() const { return transform; }
    // The object takes the body's transform.
    void flushTransform();

    // Adds a shape once, at the identity or the given transform in the body's frame, and places
    // it; a shape already listed keeps its transform. Removing takes it off the list without
    // deleting it.
    void addShape(Shape *shape);
    void addShape(Shape *shape, const mat4 &local);
    void removeShape(Shape *shape);
    int isShape(const Shape *shape) const;
    int getNumShapes() const { return shapes.size(); }
    Shape *getShape(int num) const { return shapes[num].shape; }
    // The first shape of that name, -1 for none or a null name.
    int findShape(const char *name) const;
    void setShapeTransform(int num, const mat4 &local);
    const mat4 &getShapeTransform(int num) const { return shapes[num].local; }

    // Adds a joint once and attaches this body to its first free end; 0 when the list is full.
    // Removing detaches the end that holds this body.
    int addJoint(Joint *joint);
    void removeJoint(Joint *joint);
    int isJoint(const Joint *joint) const;
    int getNumJoints() const { return joints.size(); }
    Joint *getJoint(int num) const { return joints[num]; }
    int findJoint(const char *name) const;

    // The body kind that owns this body (a ragdoll's bone, a fracture's piece), or null.
    Body *getParent() const { return parent; }
    void setParent(Body *body) { parent = body; }

    // The island build's visit mark, and the island the build put the body in (-1 for none;
    // meaningful while the mark is the scene's).
    int getStamp() const { return stamp; }
    void setStamp(int value) { stamp = value; }
    int getIsland() const { return island; }
    void setIsland(int value) { island = value; }

    // Owned callbacks: a new one deletes the one it replaces.
    void setFrozenCallback(BodyFrozenCallbackBase *callback);
    BodyFrozenCallbackBase *getFrozenCallback() const { return frozen_callback; }
    void setPositionCallback(BodyPositionCallbackBase *callback);
    BodyPositionCallbackBase *getPositionCallback() const { return position_callback; }
    void setContactCallback(BodyContactCallbackBase *callback);
    BodyContactCallbackBase *getContactCallback() const { return contact_callback; }
    // A contact num of body was recorded: this body's contact callback and its ancestors' are
    // queued with (body, num).
    void contact_added(Body *body, int num);

    // The child bodies of a kind that owns others.
    virtual int isChild(const Body *body) const;
    virtual int getNumChilds() const { return 0; }
    virtual int findChild(const char *name) const;
    virtual Body *getChild(int num) const;

    // At the start of each step, for island bodies that are not frozen.
    virtual void update_bounds_swept(float ifps);

    /* Segment tests against the enabled shapes whose intersection mask shares a bit with mask:
     * the nearest hit from p0 with its point and normal (the shape hit last as the segment
     * shrinks), or the first shape hit.
     */
    virtual Shape *getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 *point,
                                   vec3 *normal) const;
    virtual Shape *getIntersection(const vec3 &p0, const vec3 &p1, int mask) const;

    // The contacts of the last step; the base has none.
    virtual int getNumContacts() const { return 0; }
    virtual int getContactID(int num) const;
    virtual const vec3 &getContactPoint(int num) const;
    virtual const vec3 &getContactNormal(int num) const;
    virtual const vec3 &getContactVelocity(int num) const;
    virtual float getContactImpulse(int num) const;
    virtual float getContactTime(int num) const;
    virtual float getContactDepth(int num) const;
    virtual float getContactFriction(int num) const;
    virtual float getContactRestitution(int num) const;
    virtual Body *getContactBody0(int num) const;
    virtual Body *getContactBody1(int num) const;
    virtual Shape *getContactShape0(int num) const;
    virtual Shape *getContactShape1(int num) const;
    virtual Object *getContactObject(int num) const;
    virtual int getContactSurface(int num) const;

    // The simulation, in the order the step calls it.
    virtual void add_contacts(Vector<ShapeContact> &contacts);
    virtual void prepare_contacts(Vector<SolverContact> &records);
    virtual void store_contacts(Vector<SolverContact> &records);
    virtual void clear_contacts() {}
    virtual void update_collision(float ifps);
    virtual void solve_begin(float ifps);
    virtual void solve_iteration(float ifps);
    virtual void solve_end(float ifps);
    // The object takes the body's transform; kinds may extrapolate by the unstepped time.
    virtual void flush_object(float time);

    // Debug drawing through the visualizer; a frozen body draws nothing.
    virtual void renderShapes();
    virtual void renderJoints();
    virtual void renderContacts();
    virtual void renderVisualizer();

    // A new body of the same kind and settings for another object (linked without notify);
    // the base makes none.
    virtual Body *clone(Object *object) const;

    // The "body" element: 1, or 0 after a logged error (problems with shapes and joints are
    // logged and skipped).
    virtual int loadWorld(const Xml *xml);
    virtual int saveWorld(Xml *xml) const;
    // A snapshot's part: one byte of flags (enabled, frozen, gravity, the object's enabled).
    virtual int save_flags(Stream &stream) const;
    virtual int restore_flags(Stream &stream);
    // The binary state; a refused one changes nothing. restoreState appends the shapes and
    // joints it reads to those the body has.
    virtual int saveState(Stream &stream) const;
    virtual int restoreState(Stream &stream);
    // A kind's extra state.
    virtual int save_extra(Stream &) const { return 1; }
    virtual int restore_extra(Stream &) { return 1; }
    // The body's links to other nodes.
    virtual int saveHierarchy(Stream &stream) const;
    virtual int restoreHierarchy(Stream &stream);

    // Hooks: the object, the enabled or gravity flag, the transform (mode 0 set, 1 preserving,
    // 2 with velocity), the shape list, the joint list or the bounds changed.
    virtual void update_object() {}
    void update_enabled() override {}
    virtual void update_gravity() {}
    virtual void update_transform(int mode);
    virtual void update_shapes() {}
    virtual void update_joints() {}
    virtual void update_bounds();

    // The rigid part of the body: the body itself for a rigid body, a fracture body's rigid
    // body, else null.
    virtual BodyRigidBase *getBodyRigid() { return nullptr; }
    const BoundBox &getWorldBoundBox() const override { return bound_box; }
    virtual const BoundSphere &getWorldBoundSphere() const { return bound_sphere; }
    Body *getPhysicsBody() override { return this; }

    // The steps of a body that deforms its object's mesh: the geometry step from the object's
    // per-frame update, the finishing step (bounds and upload) from the object's flush.
    virtual void update_surface() {}
    virtual void flush_surface() {}

protected:
    explicit Body(int type);

    // The base part of a kind's clone: shapes, joints (through the editor's buffers), the
    // enabled flag, the name, the physical mask and the transform.
    void copy(Body *to) const;
    // A kind records contact num: its callback and those of its ancestors are queued.
    void queueContactCallback(int num) { contact_added(this, num); }
    // A kind that integrates sets its transform without the update_transform hook.
    void store_transform(const mat4 &value) { transform = value; }

    BoundBox bound_box;
    BoundSphere bound_sphere;

private:
    struct ShapeEntry {
        Shape *shape;
        mat4 local;
    };
    struct Record;

    int find_shape(const Shape *shape) const;
    int find_joint(const Joint *joint) const;
    // Places the shape of an entry at the body's transform.
    void place_shape(const ShapeEntry &entry);
    void set_transform(const mat4 &transform, int mode);
    void render_contact(int num);

    int save_shapes(Xml *xml) const;
    int save_joints(Xml *xml) const;
    void load_shape(const Xml *xml);
    void load_joint(const Xml *xml);
    int save_shapes(Stream &stream) const;
    int save_joints(Stream &stream) const;
    void apply(Record &record);

    Object *object = nullptr;
    signed char type;
    unsigned char enabled = 1;
    unsigned char frozen = 0;
    unsigned char gravity = 1;
    String name;
    int physical_mask = 1;
    int stamp = -1;
    int island = -1;
    Body *parent = nullptr;
    mat4 transform;
    Vector<ShapeEntry> shapes;
    Vector<Joint *> joints;
    BodyFrozenCallbackBase *frozen_callback = nullptr;
    BodyPositionCallbackBase *position_callback = nullptr;
    BodyContactCallbackBase *contact_callback = nullptr;
};
