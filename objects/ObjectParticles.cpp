/*
 * Runs a particle simulator as a node of the world and converts between three frames: the world,
 * the node's own space, and the simulator's frame, which has world axes but is measured from
 * origin. A move of the node passes the emitter's pose and velocity to the simulator and, while no
 * particles exist, lets origin catch up. An update advances the simulation, hands contacts to
 * child systems and decals, steers follower systems and then refreshes the bounds. Decals found in
 * update wait in pending_decals until flush projects them, so that list is the link between the
 * two calls.
 */
#include "objects/ObjectParticles.h"

#include "corelib/Factory.h"
#include "math/Intersection.h"
#include "math/Transform.h"
#include "objects/DecalOrtho.h"
#include "objects/ObjectParticlesWorld.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLParticles.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderManager.h"
#include "render/core/Visualizer.h"
#include "world/NodeWorld.h"

#include <cmath>

namespace {

FactoryCreator<Node, ObjectParticles> particles_object_creator(Node::OBJECT_PARTICLES);

// With no render manager the object gets a NULLParticles, so it still has a simulator to forward
// its calls to.
Particles *particles_object_create() {
    if (RenderManager *manager = engine_globals.render_manager)
        return manager->createParticles();
    return new NULLParticles();
}

// Each axis is tested on its own and must be strictly below epsilon. A NaN component fails the
// test, so it counts as not zero.
int is_zero(const vec3 &v, float epsilon) {
    return std::fabs(v.x) < epsilon && std::fabs(v.y) < epsilon && std::fabs(v.z) < epsilon;
}

// A rotation whose z axis is the direction, placed at the point; a direction too short to
// normalise still gives a valid basis.
mat4 along(const vec3 &direction, const vec3 &point) {
    // The test is on the squared length, so 1e-18 stands for a length of 1e-9. The fixed scale 1e9
    // equals 1 / 1e-9, so it joins the exact scale at the threshold, and a zero direction never
    // causes a division by zero.
    float length2 = dot(direction, direction);
    float ilength = length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2);
    mat4 basis;
    orthoBasis(direction * ilength, basis);
    basis.setTranslate(point);
    return basis;
}

} // namespace

// The simulator is declared before the world in the class, so it is created first and already
// exists when the world receives this half-built object. The bounds are then copied from the
// simulator, so they are set before the first update.
ObjectParticles::ObjectParticles()
    : Object(OBJECT_PARTICLES), particles(particles_object_create()),
      world(new ObjectParticlesWorld(this)) {
    // Each new system draws its own seed, so two systems with the same parameters do not have to
    // play out alike.
    particles->setSeed((unsigned int)NodeWorld::randomInt(0, 0x7fffffff));
    particles->setWorld(world);
    bound_box = particles->getBoundBox();
    bound_sphere = particles->getBoundSphere();
    update_surfaces();
}

// The simulator's RenderPtr is destroyed after this body, so the simulator has to let go of the
// world before the world is deleted; otherwise it would hold a dangling pointer.
ObjectParticles::~ObjectParticles() {
    particles->setWorld(nullptr);
    delete world;
}

const char *ObjectParticles::getSurfaceName(int surface) const {
    return surface == 0 ? "particles" : nullptr;
}

int ObjectParticles::getNumTriangles(int surface) const {
    return surface == 0 ? num_triangles : 0;
}

// The simulator has no rotation against the world: its box only moves by the origin.
BoundBox ObjectParticles::calcWorldBoundBox() const {
    return BoundBox(particles->getBoundBox(), translate(origin));
}

BoundSphere ObjectParticles::calcWorldBoundSphere() const {
    return BoundSphere(particles->getBoundSphere(), translate(origin));
}

// The product applies right to left: a simulator point is moved by the origin into the world, then
// taken into node space. With an unrotated node at x = 10 and the origin at x = 8, a particle at
// simulator x = 3 is at world x = 11 and local x = 1.
mat4 ObjectParticles::simulatorToLocal() const {
    mat4 ret;
    return mul(ret, getIWorldTransform(), translate(origin));
}

/******************************************************************************\
 *
 * Frame conversion
 *
\******************************************************************************/

void ObjectParticles::setForceTransform(int num, const mat4 &transform) {
    // The attached flag chooses the frame, so set it before the transform. A free force loses the
    // origin: with the origin at x = 100, a world position of 103 is stored as 3. Changing the
    // flag later does not convert the stored matrix.
    if (isForceAttached(num))
        particles->setForceTransform(num, transform);
    else
        particles->setForceTransform(num, translate(-origin) * transform);
}

mat4 ObjectParticles::getForceTransform(int num) const {
    // This undoes the conversion of setForceTransform: a free force stored at x = 3 with the
    // origin at x = 100 comes back at 103. An attached one comes back as stored, relative to the
    // emitter.
    const mat4 &stored = particles->getForceTransform(num);
    return isForceAttached(num) ? stored : translate(origin) * stored;
}

void ObjectParticles::setDeflectorTransform(int num, const mat4 &transform) {
    // Deflectors follow the same rule as forces: the flag must already be right when the transform
    // is set.
    if (isDeflectorAttached(num))
        particles->setDeflectorTransform(num, transform);
    else
        particles->setDeflectorTransform(num, translate(-origin) * transform);
}

mat4 ObjectParticles::getDeflectorTransform(int num) const {
    const mat4 &stored = particles->getDeflectorTransform(num);
    return isDeflectorAttached(num) ? stored : translate(origin) * stored;
}

void ObjectParticles::rebaseTransform(mat4 &transform, const vec3 &shift) const {
    // The translation is applied on the left, so it moves the matrix along world axes and leaves
    // its rotation as it was.
    transform = translate(shift) * transform;
}

// Free forces and deflectors keep their world placement when the origin moves.
void ObjectParticles::rebaseOrigin() {
    // Called while the system is empty, as live particles are stored relative to the origin and
    // would jump with it. An enabled emitter with shift keeps its origin, which makes the shift
    // zero and ends the call early.
    vec3 old_origin = origin;
    if (!(isEmitterShift() && isEmitterEnabled()))
        origin = getWorldTransform().getColumn3(3);
    // Old minus new is what a stored position must gain to stay put in the world. If the origin
    // goes from 10 to 14, the shift is -4, and a free force stored at 2 (world 12) becomes -2,
    // which is still world 12.
    vec3 shift = old_origin - origin;
    if (is_zero(shift, 1e-6f))
        return;
    for (int i = 0; i < getNumForces(); i++) {
        if (!isForceAttached(i)) {
            mat4 transform = particles->getForceTransform(i);
            rebaseTransform(transform, shift);
            particles->setForceTransform(i, transform);
        }
    }
    for (int i = 0; i < getNumDeflectors(); i++) {
        if (!isDeflectorAttached(i)) {
            mat4 transform = particles->getDeflectorTransform(i);
            rebaseTransform(transform, shift);
            particles->setDeflectorTransform(i, transform);
        }
    }
}

void ObjectParticles::transform_changed() {
    Object::transform_changed();
    const mat4 &transform = getWorldTransform();
    // A zero emitter_velocity means none was set by hand, so the node's velocity at its own
    // position is used.
    if (is_zero(emitter_velocity, 1e-6f))
        particles->setEmitterVelocity(getWorldVelocity(transform.getColumn3(3)));
    else
        particles->setEmitterVelocity(emitter_velocity);
    // The origin must settle before the emitter matrix is built, because the matrix subtracts it.
    // The emitter keeps the node's rotation, and only its position becomes relative.
    if (particles->getNumParticles() == 0)
        rebaseOrigin();
    mat4 emitter = transform;
    emitter.setTranslate(transform.getColumn3(3) - origin);
    particles->setTransform(emitter);
}

// A system switched on in a running world starts its emitter's timers afresh.
void ObjectParticles::update_enabled() {
    if (RenderHost::get()->isWorldLoaded() && isEnabled())
        particles->resetEmitter();
    Node::update_enabled();
}

// A system's box grows and shrinks with its particles: membership goes by the sphere.
void ObjectParticles::update_transform() {
    update_sectors_sphere();
    update_triggers_sphere();
}

/******************************************************************************\
 *
 * Frame update
 *
\******************************************************************************/

void ObjectParticles::update(float ifps) {
    // The order matters: the simulation step produces the contacts and particle positions that the
    // next steps read, and the bounds are taken from its result. The argument ifps goes to
    // Node::update alone.
    if (!need_update())
        return;
    // The game's frame time: scaled, and zero while the game is paused.
    particles->update(RenderHost::get()->getGameIFps());
    if (particles->getNumContacts() > 0)
        feedChildren();
    followParticles();
    updateBounds();
    Node::update(ifps);
}

// Decals are only queued here: projection writes other objects' decal lists, which is the
// main thread's work, and update may run on a worker.
void ObjectParticles::feedChildren() {
    for (int i = 0; i < getNumChilds(); i++) {
        Node *child = getChild(i);
        if (!child->isEnabled())
            continue;
        if (child->getType() == OBJECT_PARTICLES) {
            ObjectParticles *sparks = static_cast<ObjectParticles *>(child);
            if (sparks->getEmitterType() != OBJECT_PARTICLES_EMITTER_SPARK)
                continue;
            // Points cross between the two systems in world space: getContactPoint adds this
            // system's origin and addEmitterSpark subtracts the child's, so the origins may
            // differ.
            for (int k = 0; k < getNumContacts(); k++)
                sparks->addEmitterSpark(getContactPoint(k), getContactNormal(k),
                                        getContactVelocity(k));
        } else if (child->getType() == DECAL_ORTHO) {
            queueDecals(static_cast<DecalOrtho *>(child));
        }
    }
}

void ObjectParticles::queueDecals(DecalOrtho *decal) {
    // The decal's z axis points back against the contact velocity, and it stands half its radius
    // before the surface. For a velocity of (0, 0, -5), a contact at z = 0 and a radius of 2, d is
    // (0, 0, -1), the z axis points up and the decal is placed at z = 1.
    for (int k = 0; k < getNumContacts(); k++) {
        const vec3 &velocity = getContactVelocity(k);
        float length2 = dot(velocity, velocity);
        vec3 d = velocity * (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2));
        mat4 transform = along(-d, getContactPoint(k) - d * (decal->getRadius() * 0.5f));
        pending_decals.append({decal, transform});
    }
}

void ObjectParticles::flush(float ifps) {
    if (need_flush())
        projectDecals();
    Object::flush(ifps);
}

// A decal child deleted or moved away since the update projects nothing. The random turn
// about the decal's axis is drawn here, as the world's random numbers are the main thread's.
void ObjectParticles::projectDecals() {
    // The same child may be queued for several contacts, so it is moved and used once per entry,
    // in the order they were queued.
    for (const PendingDecal &pending : pending_decals) {
        Node *node = pending.decal;
        // The order of these tests matters: the pointer may be stale, so isNode must accept it
        // before the parent and type are read. The type test also justifies the cast below.
        if (!Node::isNode(node) || node->getParent() != this || node->getType() != DECAL_ORTHO)
            continue;
        DecalOrtho *decal = static_cast<DecalOrtho *>(node);
        float angle = NodeWorld::randomFloat(0.0f, 360.0f);
        // Multiplying on the right turns the decal about its own z axis, so its position and
        // projection direction stay as queued.
        decal->setWorldTransform(pending.transform * rotateZ(angle));
        decal->create();
        decal->release();
    }
    // Skipped entries are dropped along with the projected ones.
    pending_decals.clear();
}

// A child that jumps to another particle stays silent for the frame of the jump.
void ObjectParticles::followParticles() {
    // Counts eligible followers, not children. If the children are a decal, follower A, a disabled
    // system and follower B, then A takes particle 0 and B takes particle 1.
    int k = 0;
    for (int i = 0; i < getNumChilds(); i++) {
        Node *child = getChild(i);
        if (!child->isEnabled() || child->getType() != OBJECT_PARTICLES)
            continue;
        ObjectParticles *follower = static_cast<ObjectParticles *>(child);
        if (!follower->isEmitterShift() || !follower->getEmitterSync())
            continue;
        if (k >= getNumParticles()) {
            follower->setEmitterEnabled(0);
            k++;
            continue;
        }
        vec3 position = getParticlePosition(k);
        vec3 old_position = particles->getParticleOldPosition(k) + origin;
        const vec3 &velocity = particles->getParticleVelocity(k);
        vec3 current = follower->getWorldTransform().getColumn3(3);
        // The follower should stand where its particle was before this step. If index k now
        // belongs to another particle, the positions differ by more than 0.001 on some axis and
        // the move counts as a jump.
        int continuous = is_zero(old_position - current, 0.001f);
        // The emitter is switched off before a jump and on again only after a continuous move, so
        // it is not emitting while it crosses the gap. rebaseOrigin reads the same flag, so a
        // follower that is off and empty may also move its origin.
        if (!continuous)
            follower->setEmitterEnabled(0);
        follower->setWorldTransform(along(velocity, position));
        if (continuous)
            follower->setEmitterEnabled(1);
        k++;
    }
}

// These bounds are in node space, so they include the node's inverse rotation; the world bounds
// above need only the origin added.
void ObjectParticles::updateBounds() {
    mat4 transform = simulatorToLocal();
    bound_box = BoundBox(particles->getBoundBox(), transform);
    bound_sphere = BoundSphere(particles->getBoundSphere(), transform);
}

/******************************************************************************\
 *
 * Queries
 *
\******************************************************************************/

// Systems with a sequence share the distance key of their topmost ancestor, so the sequence
// alone orders them in the transparent sort.
float ObjectParticles::getSurfaceBoxDistance(const vec3 &point, int) const {
    // A sequence of zero opts out of the shared key, and the system sorts by its own box.
    // Otherwise the climb ends at the node without a parent, which is this system itself when it
    // has none.
    if (getEmitterSequence() == 0)
        return getWorldBoundBox().distance(point);
    const Node *root = this;
    while (root->getParent() != nullptr)
        root = root->getParent();
    if (root->getType() == NODE_DUMMY)
        return length(point - root->getWorldTransform().getColumn3(3));
    return root->getWorldBoundBox().distance(point);
}

int ObjectParticles::getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int) {
    int num = getNumParticles();
    if (num == 0)
        return 0;
    // The raw simulator position is used because simulatorToLocal already adds the origin;
    // getParticlePosition of this class would add it twice. The velocity takes just the 3x3 part,
    // and the normal is zero as a particle has no surface. With no particles the outputs are left
    // untouched.
    int k = NodeWorld::randomInt(0, num);
    mat4 transform = simulatorToLocal();
    point = transform * particles->getParticlePosition(k);
    mul3(velocity, transform, particles->getParticleVelocity(k));
    normal = vec3(0.0f);
    return 1;
}

/******************************************************************************\
 *
 * Visualizer
 *
\******************************************************************************/

void ObjectParticles::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f));
}

void ObjectParticles::renderVisualizer() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    const mat4 &transform = getWorldTransform();
    const vec3 &size = getEmitterSize();
    if (getEmitterType() == OBJECT_PARTICLES_EMITTER_SPHERE)
        visualizer->renderSphere(size.x, transform, vec4(1.0f));
    else if (getEmitterType() == OBJECT_PARTICLES_EMITTER_BOX)
        visualizer->renderBox(size, transform, vec4(1.0f));
    vec3 position = transform.getColumn3(3);
    visualizer->renderLine3D(position, position + getGravity(), vec4(1.0f, 0.0f, 0.0f, 1.0f));
    // Attached transforms are relative to the emitter and need the node's transform; free ones
    // already come back in world space. Blue marks a positive attractor, red a zero or negative
    // one.
    for (int i = 0; i < getNumForces(); i++) {
        mat4 force = getForceTransform(i);
        if (isForceAttached(i))
            force = transform * force;
        vec4 color = getForceAttractor(i) > 0.0f ? vec4(0.0f, 0.0f, 1.0f, 1.0f)
                                                 : vec4(1.0f, 0.0f, 0.0f, 1.0f);
        visualizer->renderSphere(getForceRadius(i), force, color);
    }
    for (int i = 0; i < getNumDeflectors(); i++) {
        mat4 deflector = getDeflectorTransform(i);
        if (isDeflectorAttached(i))
            deflector = transform * deflector;
        vec4 color = getDeflectorType(i) == OBJECT_PARTICLES_DEFLECTOR_REFLECTOR
                         ? vec4(0.0f, 0.0f, 1.0f, 1.0f)
                         : vec4(1.0f, 0.0f, 0.0f, 1.0f);
        // The sizes act as half extents along the deflector's x and y axes: a size.x of 1 draws a
        // rectangle 2 units wide when the axis has unit length. The z axis is drawn as its facing
        // direction.
        vec3 x = deflector.getColumn3(0) * getDeflectorSize(i).x;
        vec3 y = deflector.getColumn3(1) * getDeflectorSize(i).y;
        vec3 c = deflector.getColumn3(3);
        visualizer->renderDirection(c, deflector.getColumn3(2), color);
        visualizer->renderLine3D(c - x - y, c - x + y, color);
        visualizer->renderLine3D(c + x - y, c + x + y, color);
        visualizer->renderLine3D(c - x - y, c + x - y, color);
        visualizer->renderLine3D(c - x + y, c + x + y, color);
    }
}
