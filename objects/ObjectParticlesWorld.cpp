/*
 * Answers the simulator's questions by adding the owner's origin to its positions, asking the node
 * world or physics, and subtracting the origin from the points that come back. Winds and forces
 * share one path: a query by the owner's bound box, a mask filter, then a conversion per volume.
 * Contacts first shape one of two member shapes, then collide it, and segment hits and contacts
 * take their restitution from the same lookup. Random emitter points depend on the first ancestor
 * that is not a dummy.
 */
#include "objects/ObjectParticlesWorld.h"

#include "math/Intersection.h"
#include "math/Transform.h"
#include "objects/ObjectParticles.h"
#include "physics/Physical.h"
#include "physics/Physics.h"
#include "world/NodeWorld.h"
#include "world/Property.h"

namespace {

// The emitters a parent system switches: not the ones fed by contacts or by other nodes'
// surfaces, nor the followers, which switch themselves as they jump between particles.
int is_synchronised(const Node *node) {
    // The type test guards the cast below: a node of another type must not get past this line.
    if (!node->isEnabled() || node->getType() != Node::OBJECT_PARTICLES)
        return 0;
    const ObjectParticles *child = static_cast<const ObjectParticles *>(node);
    int type = child->getEmitterType();
    return type != OBJECT_PARTICLES_EMITTER_RANDOM && type != OBJECT_PARTICLES_EMITTER_SPARK &&
           child->getEmitterSync() && !child->isEmitterShift();
}

// The cast is unchecked, so pass only nodes that a query for a physical type returned. One common
// bit is enough: masks 6 and 2 match, 4 and 2 do not, and a zero mask matches nothing.
int shares_mask(const Node *node, int mask) {
    return (static_cast<const Physical *>(node)->getPhysicalMask() & mask) != 0;
}

int physicals_near(const ObjectParticles *owner, int type, Vector<Node *> &nodes) {
    NodeWorld *world = NodeWorld::get();
    if (world == nullptr) {
        nodes.clear();
        return 0;
    }
    return world->getIntersectionNodes(owner->getWorldBoundBox(), type, nodes);
}

// For directions only: a point sent through here would miss the transform's translation. The
// result is not renormalised.
vec3 rotated(const mat4 &transform, const vec3 &v) {
    vec3 ret;
    return mul3(ret, transform, v);
}

} // namespace

// Reaches direct children only; a system deeper in the tree is not switched from here.
void ObjectParticlesWorld::syncEmitters(int spawn) {
    for (int i = 0; i < owner->getNumChilds(); i++) {
        Node *child = owner->getChild(i);
        if (is_synchronised(child))
            static_cast<ObjectParticles *>(child)->setEmitterEnabled(spawn);
    }
}

/******************************************************************************\
 *
 * Volumes and fields
 *
\******************************************************************************/

void ObjectParticlesWorld::addWinds(int type, VectorStack<Wind, 128> &winds) const {
    Vector<Node *> nodes;
    physicals_near(owner, type, nodes);
    for (Node *node : nodes) {
        if (!shares_mask(node, owner->getPhysicalMask()))
            continue;
        const PhysicalVolume *volume = static_cast<const PhysicalVolume *>(node);
        Wind wind;
        // Takes a simulator point to the world, then into the volume's own space. With the owner
        // at (10, 0, 0) and an unrotated volume at (8, 0, 0), the particle at (1, 0, 0) is at (11,
        // 0, 0) in the world and (3, 0, 0) in the volume.
        mul(wind.itransform, node->getIWorldTransform(), translate(owner->getOrigin()));
        wind.size = volume->getSize() * 0.5f;
        wind.velocity = rotated(node->getWorldTransform(), volume->getVelocity());
        wind.coefficient = volume->getLinearDamping();
        winds.append(wind);
    }
}

// Wind volumes come before water volumes.
int ObjectParticlesWorld::getWinds(VectorStack<Wind, 128> &winds) {
    // Cleared here and not in addWinds, which appends: a clear there would drop the winds when the
    // water is gathered.
    winds.clear();
    addWinds(Node::PHYSICAL_WIND, winds);
    addWinds(Node::PHYSICAL_WATER, winds);
    return winds.size() > 0;
}

int ObjectParticlesWorld::getForces(VectorStack<Force, 128> &forces) {
    forces.clear();
    Vector<Node *> nodes;
    physicals_near(owner, Node::PHYSICAL_FORCE, nodes);
    for (Node *node : nodes) {
        if (!shares_mask(node, owner->getPhysicalMask()))
            continue;
        const PhysicalForce *field = static_cast<const PhysicalForce *>(node);
        // The opposite way to a wind's itransform: field space to simulator frame. An owner at
        // (10, 0, 0) sees a field at (12, 0, 0) at (2, 0, 0).
        mat4 transform = translate(-owner->getOrigin()) * node->getWorldTransform();
        Force force;
        force.position = transform.getColumn3(3);
        force.axis = transform.getColumn3(2);
        // Radius 4 gives 0.25; a radius of zero or less gets a huge reciprocal in place of a
        // division by zero.
        force.iradius = field->getRadius() > 0.0f ? 1.0f / field->getRadius() : 1e9f;
        force.attenuation = field->getAttenuation();
        force.attractor = field->getAttractor();
        force.rotator = field->getRotator();
        forces.append(force);
    }
    return forces.size() > 0;
}

/******************************************************************************\
 *
 * Hits
 *
\******************************************************************************/

// Only a float parameter is read as a float: the typed accessors trust their caller.
float ObjectParticlesWorld::getRestitution(Property *property) {
    if (property == nullptr)
        return 0.5f;
    int num = property->find_parameter_cached("restitution", Property::SLOT_RESTITUTION);
    // The -1 test must come first, as the type can be asked only of a parameter that was found.
    if (num == -1 || property->getParameterType(num) != Property::PARAMETER_FLOAT)
        return 0.5f;
    return property->getParameterFloat(num);
}

// A body's shape answers for itself; a surface through its property.
float ObjectParticlesWorld::getRestitution(ObjectBase *object, int surface, Shape *shape) {
    if (shape != nullptr)
        return shape->getRestitution();
    return object != nullptr && surface >= 0 ? getRestitution(object->getProperty(surface)) : 0.5f;
}

int ObjectParticlesWorld::getIntersection(const vec3 &p0, const vec3 &p1,
                                          Intersection &intersection) {
    const vec3 &origin = owner->getOrigin();
    vec3 point, normal;
    // These starting values matter: where the query sets neither a surface nor a shape,
    // getRestitution falls back to 0.5.
    int surface = -1;
    Shape *shape = nullptr;
    ObjectBase *object = Physics::getIntersection(p0 + origin, p1 + origin,
                                                  owner->getIntersectionMask(0), &point, &normal,
                                                  &surface, &shape);
    // On a miss the caller's intersection is left as it was.
    if (object == nullptr)
        return 0;
    intersection.point = point - origin;
    intersection.normal = normal;
    intersection.roughness = 1.0f;
    // Null when the hit is an ObjectBase but not an Object; the hit still counts, and restitution
    // uses the uncast pointer.
    intersection.object = dynamic_cast<Object *>(object);
    intersection.restitution = getRestitution(object, surface, shape);
    return 1;
}

// A stretched particle is a capsule from its position forward along its velocity.
Shape *ObjectParticlesWorld::placeShape(const vec3 &position, const vec3 &velocity,
                                        float radius) {
    const vec3 &origin = owner->getOrigin();
    float speed = length(velocity);
    float stretch = owner->getLengthStretch();
    // The speed test also protects the division by speed below; a particle nearly at rest becomes
    // a sphere.
    if (owner->getParticlesType() == OBJECT_PARTICLES_TYPE_LENGTH && speed > 1e-6f &&
        stretch > 1e-6f) {
        mat4 transform;
        orthoBasis(velocity * (1.0f / speed), transform);
        // The centre lies half the stretched length ahead. Velocity (0, 0, 4) and stretch 0.5 give
        // height 2 and a centre 1 ahead of the particle.
        transform.setTranslate(position + velocity * (stretch * 0.5f) + origin);
        capsule.setRadius(radius);
        capsule.setHeight(speed * stretch);
        capsule.setTransform(transform);
        return &capsule;
    }
    sphere.setRadius(radius);
    sphere.setTransform(translate(position + origin));
    return &sphere;
}

int ObjectParticlesWorld::getContacts(const vec3 &position, const vec3 &velocity, float radius,
                                      VectorStack<Contact, 128> &contacts, float ifps) {
    Shape *shape = placeShape(position, velocity, radius);
    // The member shapes keep their state between calls, so velocity and mask are set again before
    // each collision.
    shape->setVelocity(velocity, ifps);
    shape->setCollisionMask(owner->getCollisionMask(0));
    Vector<ShapeContact> found;
    int ret = shape->getCollision(found, ifps);
    for (const ShapeContact &c : found) {
        Contact contact;
        contact.point = c.point - owner->getOrigin();
        contact.normal = c.normal;
        contact.time = c.time;
        contact.depth = c.depth;
        contact.object = dynamic_cast<Object *>(c.object);
        contact.flag = 0;
        contact.restitution = getRestitution(c.object, c.surface, c.shape1);
        // Appended without a clear, unlike winds and forces: entries already in the caller's list
        // stay.
        contacts.append(contact);
    }
    return ret;
}

/******************************************************************************\
 *
 * Random emitters
 *
\******************************************************************************/

int ObjectParticlesWorld::getObjectPoint(Node *node, vec3 &position, vec3 &normal,
                                         vec3 &velocity) const {
    Object *object = static_cast<Object *>(node);
    Vector<int> candidates;
    for (int i = 0; i < object->getNumSurfaces(); i++) {
        if (object->isEnabled(i) && object->getMaterial(i) != nullptr)
            candidates.append(i);
    }
    // Must precede the random pick, which would otherwise index an empty list. The pick goes by
    // surface, with no weight for area.
    if (candidates.size() == 0)
        return 0;
    int surface = candidates[NodeWorld::randomInt(0, candidates.size())];
    if (!object->getRandomPoint(position, normal, velocity, surface))
        return 0;
    // From the object's space through the world to the simulator frame; the position takes the
    // whole transform, the normal and velocity only its rotating part.
    mat4 transform = translate(-owner->getOrigin()) * object->getWorldTransform();
    position = transform * position;
    normal = rotated(transform, normal);
    velocity = rotated(transform, velocity);
    return 1;
}

int ObjectParticlesWorld::getParticlesPoint(ObjectParticles *source, vec3 &position,
                                            vec3 &normal, vec3 &velocity) const {
    int num = source->getNumParticles();
    if (!source->isEnabled(0) || source->getMaterial(0) == nullptr || num == 0)
        return 0;
    int k = NodeWorld::randomInt(0, num);
    position = source->getParticlePosition(k) - owner->getOrigin();
    // A particle has no surface to give a normal, so this is a constant (1, 1, 1), not of unit
    // length.
    normal = vec3(1.0f);
    velocity = source->getParticles()->getParticleVelocity(k);
    return 1;
}

int ObjectParticlesWorld::getEmitterPoint(vec3 &position, vec3 &normal, vec3 &velocity) {
    Node *node = owner->getParent();
    while (node != nullptr && node->getType() == Node::NODE_DUMMY)
        node = node->getParent();
    // Tested before isObject because a particle system is an Object too and would otherwise be
    // sampled by its surfaces.
    if (node != nullptr && node->getType() == Node::OBJECT_PARTICLES)
        return getParticlesPoint(static_cast<ObjectParticles *>(node), position, normal,
                                 velocity);
    if (node != nullptr && node->isObject())
        return getObjectPoint(node, position, normal, velocity);
    return owner->getRandomPoint(position, normal, velocity, 0);
}
