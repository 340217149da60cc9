/* Body: the physical body that a scene object may carry.
 *
 * A body and its object point at each other: Object::setBody and Body::setObject keep the two
 * links consistent, and the object owns and deletes its body. Bodies are made by type id or
 * type name through the body factory (Factory<Body>), in which each body class registers
 * itself; until the simulation's classes exist no type is registered, so createBody finds none.
 * A body reads and writes its "body" element (saveWorld writes the type first), its saved
 * state, its links to other nodes (the hierarchy records) and clones itself for another object.
 *
 * The base holds the link, the transform, the enabled flag and the list of shapes, each with its
 * transform in the body's frame: a shape added to a body is placed at the body's transform times
 * its local one, the body's world box is the union of its shapes' boxes (disabled ones included,
 * cleared without any) and its sphere the sphere of that box. The body classes override what
 * they simulate.
 *
 * Rules of use:
 * - Main thread only.
 * - setObject with update set makes a body that is given a new object update itself and take
 *   the object's world transform; without update it only stores the link (the loaders use it
 *   while the object is not complete yet).
 * - A body lists each shape once and the shape names the body (Shape::setBody and addShape keep
 *   both sides); removing a shape does not delete it, deleting the body deletes its shapes.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/Mat4.h"
#include "world/BodyBase.h"

class Object;
class Shape;
class Stream;
class Xml;

class Body : public BodyBase {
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

    explicit Body(int type) : type(type) { transform.setIdentity(); }
    ~Body() override;
    Body(const Body &) = delete;
    Body &operator=(const Body &) = delete;

    // A new body of a registered type, or null (nothing is logged: callers report it).
    static Body *createBody(int type);
    static Body *createBody(const char *name);
    // The name of a type id, null outside 0 .. NUM_BODIES - 1.
    static const char *getTypeName(int type);

    int getType() const { return type; }
    const char *getTypeName() const { return getTypeName(type); }

    void setObject(Object *object, int update);
    Object *getObject() const { return object; }

    virtual void setTransform(const mat4 &transform) { this->transform = transform; }
    const mat4 &getTransform() const { return transform; }

    void setEnabled(int enable);
    // The body's own flag, and its object's enabled state when it has one.
    int isEnabled() const;

    // Adds a shape once, at the identity or the given transform in the body's frame, and places
    // it; removing takes it off the list without deleting it.
    void addShape(Shape *shape);
    void addShape(Shape *shape, const mat4 &local);
    void removeShape(Shape *shape);

    // Hooks: the shape list or one of its shapes changed; the world bounds are rebuilt from the
    // shapes.
    virtual void update_shapes() {}
    virtual void update_bounds();

    // The rigid part of the body: the body itself for a rigid body, a fracture body's rigid
    // body, else null.
    virtual BodyRigidBase *getBodyRigid() { return nullptr; }

    void update_enabled() override {}
    const BoundBox &getWorldBoundBox() const override { return bound_box; }
    virtual const BoundSphere &getWorldBoundSphere() const { return bound_sphere; }

    // A new body of the same type and settings for another object (linked without update).
    virtual Body *clone(Object *object) const = 0;

    // The "body" element: the base writes the type; 1, or 0 after a logged error.
    virtual int loadWorld(const Xml *xml);
    virtual int saveWorld(Xml *xml) const;
    virtual int saveState(Stream &stream) const;
    virtual int restoreState(Stream &stream);
    virtual int saveHierarchy(Stream &stream) const;
    virtual int restoreHierarchy(Stream &stream);

protected:
    // The body's own step when it is given a new object.
    virtual void update() {}

public:
    // The steps of a body that deforms its object's mesh: the geometry step from the object's
    // per-frame update, the finishing step (bounds and upload) from the object's flush.
    virtual void update_surface() {}
    virtual void flush_surface() {}

protected:

    BoundBox bound_box;
    BoundSphere bound_sphere;

private:
    struct ShapeEntry {
        Shape *shape;
        mat4 local;
    };

    int find_shape(const Shape *shape) const;

    int type;
    Object *object = nullptr;
    mat4 transform;
    int enabled = 1;
    Vector<ShapeEntry> shapes;
};
