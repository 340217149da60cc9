/* Shape: a collision volume, the base of the five kinds (sphere, capsule, cylinder, box and
 * convex hull, type ids 0 to 4), with the registry of live shapes and the factory of the kinds.
 *
 * A shape has a world transform, a velocity for swept tests, three masks, a mass, a friction and
 * a restitution, a name and the body that owns it, if any. A body keeps each shape's local
 * transform and writes the composed world transform here; a shape without a body is placed
 * directly, by a whole matrix (setTransform) or by a position only (setPosition, which keeps the
 * translation-only flag that the files and states record). Each kind derives its world-space
 * data (centre, axis, ends, corners, planes) and tight bounds from the transform every time it
 * changes; the sphere and the capsule add the motion of one step to their bound box when given a
 * velocity. The kinds answer their mass properties, the volume below a plane, segment tests, a
 * drawing, a clone, their file element and their saved state; the narrow phase collides them
 * (ShapeCollider.h), and getCollision finds a shape's contacts with the world outside the step
 * (ShapeQuery.cpp).
 *
 * Identifiers are random in 0 .. 2^31-1 and unique among live shapes (Instance<Shape>); each
 * kind has a creator in the shape factory (Factory<Shape>), so files and states make shapes by
 * type name or id.
 *
 * Rules of use:
 * - Place first, then give the velocity: setTransform and setPosition rebuild the tight bounds
 *   and zero the velocity, setVelocity then adds the step's motion to the bounds.
 * - Setters keep the current value for an argument that is not finite; masses, frictions and
 *   sizes are kept at 0 or above, sizes at MAX_SIZE or below, restitutions within [0, 1]. A
 *   change of the enabled flag, the mass, the density or a size tells the body (its bounds, then
 *   its shapes), friction and restitution do not.
 * - getDensity divides the mass by the volume unguarded: a shape of zero volume has no finite
 *   density, and callers that divide by a volume guard it themselves.
 * - A file element or a saved state with a value that is not finite is refused with a logged
 *   error and changes nothing; so is a state whose identifier another live shape holds.
 * - Shapes are created, deleted and attached on the main thread; the registry takes no lock. The
 *   narrow phase places and reads shapes on the physics jobs, each shape on one job at a time.
 * - Deleting a shape takes it off its body; scripts that still hold it hear of the deletion.
 */

#pragma once

#include "corelib/Instance.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Vec4.h"
#include "physics/collision/ShapeContact.h"

class Body;
class Object;
class Stream;
class Xml;

class Shape : public Instance<Shape> {
public:
    // Shape type ids, in the order of their names.
    enum {
        SHAPE_SPHERE = 0,
        SHAPE_CAPSULE,
        SHAPE_CYLINDER,
        SHAPE_BOX,
        SHAPE_CONVEX,
        NUM_SHAPES,
    };
    // The size of the shape factory's table (Factory<Shape>).
    static constexpr int NUM_TYPES = NUM_SHAPES;
    // The largest radius, height or side a kind keeps, so that volumes and inertia stay finite.
    static constexpr float MAX_SIZE = 1e9f;

    virtual ~Shape();

    // A new shape of a type id or of an exact class name; an unknown one is logged and gives
    // null. The caller owns the shape.
    static Shape *createShape(int type);
    static Shape *createShape(const char *name);
    // The live shape with that identifier; a missing one is logged and gives null.
    static Shape *getShape(int id);
    static int isShape(const Shape *shape);
    static int isShape(int id);
    // The class name of a type id, null outside 0 .. NUM_SHAPES - 1.
    static const char *getTypeName(int type);
    // A shape named inside another record (a script's saved state): a byte 1 and the id for a
    // live shape, else a byte 0. Restoring gives null for a 0 byte, a short record or a shape
    // that is gone (logged by getShape).
    static int saveReference(Stream &stream, const Shape *shape);
    static Shape *restoreReference(Stream &stream);

    int getType() const { return type; }
    const char *getTypeName() const { return getTypeName(type); }

    // Moves the shape to another body's list (null takes it off its body).
    void setBody(Body *body);
    Body *getBody() const { return body; }
    void setEnabled(int enable);
    // The shape's own flag, and its body's enabled state when it has one.
    int isEnabled() const;
    void setContinuous(int enable) { continuous = enable != 0; }
    int isContinuous() const { return continuous; }
    // A null or empty name removes the stored one; getName gives "" without one.
    void setName(const char *name);
    const char *getName() const { return name.get(); }

    void setIntersectionMask(int mask) { intersection_mask = mask; }
    int getIntersectionMask() const { return intersection_mask; }
    void setCollisionMask(int mask) { collision_mask = mask; }
    int getCollisionMask() const { return collision_mask; }
    void setExclusionMask(int mask) { exclusion_mask = mask; }
    int getExclusionMask() const { return exclusion_mask; }

    void setMass(float mass);
    float getMass() const { return mass; }
    // The mass of the shape's volume at that density.
    void setDensity(float density);
    float getDensity() const { return mass / getVolume(); }
    void setFriction(float friction);
    float getFriction() const { return friction; }
    void setRestitution(float restitution);
    float getRestitution() const { return restitution; }

    // Placement: the world transform (zeroes the velocity), or only a position for a shape
    // without rotation (also zeroes the velocity); then the velocity in units per second, whose
    // motion over ifps seconds the swept kinds add to their bounds.
    void setTransform(const mat4 &transform);
    const mat4 &getTransform() const { return transform; }
    void setPosition(const vec3 &position);
    int isTranslationOnly() const { return translation_only; }
    void setVelocity(const vec3 &velocity, float ifps);
    const vec3 &getVelocity() const { return velocity; }
    // World-space bounds, swept after setVelocity.
    const BoundBox &getBoundBox() const { return bound_box; }
    const BoundSphere &getBoundSphere() const { return bound_sphere; }

    // Mass properties: the areas projected along the local x, y and z axes, the volume, the
    // inertia tensor of the shape's mass in its local frame and the local centre of mass.
    virtual vec3 getArea() const = 0;
    virtual float getVolume() const = 0;
    virtual mat3 getInertia() const = 0;
    virtual vec3 getCenterOfMass() const = 0;
    // The volume of the part on the positive side of the world plane (n.x + d > 0) and, through
    // center, its centroid, which is written only when the volume is positive. The base has none.
    virtual float get_volume_below(const vec4 &plane, vec3 &center) const;

    // The first hit of the segment p0 -> p1 entering the shape, with the outward unit normal;
    // a segment that starts inside does not hit. The base is never hit; the test without point
    // and normal is the full test unless a kind has a cheaper one.
    virtual int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal) const;
    virtual int getIntersection(const vec3 &p0, const vec3 &p1) const;

    /* Empties the list and fills it with the shape's contacts with the world, leaving out the
     * object exclude: the shapes of other bodies and their child bodies (enabled, collision
     * masks sharing a bit, exclusion masks none, bounds meeting; no body joined to the shape's
     * own by an enabled, unbroken joint with collision off) and the collidable surfaces of
     * objects without a body. The contacts are in world space, sorted by time, then by depth
     * from deep to shallow; 1 when there is any. ifps is the step of the swept bounds; the
     * placement and velocity change during the call and are restored.
     */
    int getCollision(Object *exclude, Vector<ShapeContact> &contacts, float ifps);
    int getCollision(Vector<ShapeContact> &contacts, float ifps);

    // The shape's outline through the engine's visualizer.
    virtual void renderVisualizer(const vec4 &color) const = 0;
    // A new shape of the same kind and sizes with a copy of the base state (not the id, the
    // body or the velocity). The base makes none.
    virtual Shape *clone() const { return nullptr; }

    // The shape's element (the body writes its own "shape" element around it): 1, or 0 after a
    // logged error. Kinds handle their sizes, then the base its own keys.
    virtual int loadWorld(const Xml *xml);
    virtual int saveWorld(Xml *xml) const;
    // The saved state: the kind's sizes, then the base record. 1, or 0 after a logged error.
    virtual int saveState(Stream &stream) const;
    virtual int restoreState(Stream &stream);

    // Hooks: the velocity was given (the swept kinds grow their bounds by the step's motion);
    // the transform changed (every kind rebuilds its world-space data and tight bounds).
    virtual void update_bounds_swept(float ifps);
    virtual void update_transform() {}

    // A kind's size in files and states: the key's float values, written always and read when
    // present.
    struct SizeKey {
        const char *name;
        int num;
    };

protected:
    // Pi and the volume of the unit ball, as the mass properties take them.
    static constexpr float PI = 3.1415927f;
    static constexpr float BALL_VOLUME = 4.1887903f;

    explicit Shape(int type);

    // The base part of every clone; gives the clone.
    Shape *copy(Shape *shape) const;
    // The body rebuilds its bounds, then its shapes.
    void notify_body();
    // A size as the setters keep it, or the current one for a value that is not finite.
    static float clamp_size(float value, float current);

    // Sizes of the kinds: values has room for every key's values, in the order of the keys. A
    // read fails (logged) on a value that is not finite; a key whose values are missing or in
    // excess keeps the values given. The state reader reports a short record too.
    template <int N>
    int loadSizes(const Xml *xml, const SizeKey (&keys)[N], float *values) const {
        return load_sizes(xml, keys, N, values);
    }
    template <int N>
    void saveSizes(Xml *xml, const SizeKey (&keys)[N], const float *values) const {
        save_sizes(xml, keys, N, values);
    }
    int saveSizes(Stream &stream, const float *values, int num) const;
    int restoreSizes(Stream &stream, float *values, int num) const;

    // The sweep of the sphere and the capsule: the box grows by the step's motion.
    void sweep_bounds(float ifps);

    mat4 transform;
    vec3 velocity;
    unsigned char translation_only = 1;
    BoundBox bound_box;
    BoundSphere bound_sphere;

private:
    struct Record;

    int load_sizes(const Xml *xml, const SizeKey *keys, int num_keys, float *values) const;
    void save_sizes(Xml *xml, const SizeKey *keys, int num_keys, const float *values) const;
    void get_record(Record &record) const;
    int load_placement(const Xml *xml, Record &record) const;
    int read_record(Stream &stream, Record &record) const;
    void apply(const Record &record);

    unsigned char type;
    unsigned char enabled = 1;
    unsigned char continuous = 1;
    String name;
    Body *body = nullptr;
    int intersection_mask = 1;
    int collision_mask = 1;
    int exclusion_mask = 0;
    float mass = 1.0f;
    float friction = 0.5f;
    float restitution = 0.5f;
};
