/* BodyParticles: the base of the soft bodies (rope, cloth): point masses in world space.
 *
 * The particles are integrated with explicit Euler steps, collided as small spheres (one shared
 * sphere shape placed at each particle in turn) against the shapes and surfaces of the world,
 * and kept together by the distance and angle constraints the kinds own and relax in position
 * space. A particle's effective inverse mass is its own times the body's. A pinned particle is
 * not integrated, takes no velocity from its motion and is not collided; the end of every step
 * pins exactly the particles of mass 0, so a particle of mass 0 stays where it is from the end
 * of its first step on.
 *
 * The body simulates only while it is active: it has an object and the followed player's
 * camera is closer than the simulation distance to the object's world bound sphere. Distant
 * soft bodies freeze in place.
 *
 * Rules of use:
 * - Those of Body. The particle accessors check their index: outside the arrays a setter
 *   changes nothing and a getter answers zero, each with a logged error.
 * - Only the physics job of the body's island touches the particles during a step; an impulse
 *   given to a rigid body of another island goes through the physics object's queue.
 * - A particle body keeps no shapes: any it is given is deleted with a logged error.
 */

#pragma once

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "math/Random.h"
#include "physics/Body.h"
#include "physics/collision/ShapeContact.h"

#include <cmath>
#include <utility>

class ObjectMeshDynamic;
class ShapeSphere;
class StateReader;
class StateWriter;

class BodyParticles : public Body {
public:
    // One particle collision of the current step.
    struct ParticleContact {
        int particle;
        float depth;
        float friction;
        float restitution;
        vec3 point;
        vec3 normal;
        vec3 velocity;
        Body *body;
        Shape *shape;
        Object *object;
        int surface;
    };

    // A distance held between two particles, as the kinds build them from their meshes.
    struct LinearConstraint {
        int a;
        int b;
        float rest;
    };

    ~BodyParticles() override;

    // Only the kinds clone.
    Body *clone(Object *object) const override;

    void setCollision(int collision) { this->collision = collision != 0; }
    int getCollision() const { return collision; }
    void setCollisionMask(int mask) { collision_mask = mask; }
    int getCollisionMask() const { return collision_mask; }
    void setNumIterations(int num);
    int getNumIterations() const { return num_iterations; }
    void setDistance(float distance);
    float getDistance() const { return distance; }
    // Also the inverse, 0 for a mass of 0.
    void setMass(float mass);
    float getMass() const { return mass; }
    float getIMass() const { return imass; }
    void setRadius(float radius);
    float getRadius() const;
    void setRigidity(float rigidity);
    float getRigidity() const { return rigidity; }
    void setFriction(float friction);
    float getFriction() const { return friction; }
    void setRestitution(float restitution);
    float getRestitution() const { return restitution; }
    void setLinearDamping(float damping);
    float getLinearDamping() const { return linear_damping; }
    void setLinearStretch(float stretch);
    float getLinearStretch() const { return linear_stretch; }
    void setLinearThreshold(float threshold);
    float getLinearThreshold() const { return linear_threshold; }
    // Degrees.
    void setAngularThreshold(float threshold);
    float getAngularThreshold() const { return angular_threshold; }
    void setLinearRestitution(float restitution);
    float getLinearRestitution() const { return linear_restitution; }
    void setAngularRestitution(float restitution);
    float getAngularRestitution() const { return angular_restitution; }
    const mat4 &getITransform() const { return itransform; }

    int getNumParticles() const { return positions.size(); }
    void setParticlePosition(int num, const vec3 &position);
    vec3 getParticlePosition(int num) const;
    void setParticleVelocity(int num, const vec3 &velocity);
    vec3 getParticleVelocity(int num) const;
    // Also the inverse, 0 for a mass of 0.
    void setParticleMass(int num, float mass);
    float getParticleMass(int num) const;
    float getParticleIMass(int num) const;
    // Both ignored for a pinned particle.
    void addParticleForce(int num, const vec3 &force);
    void addParticleImpulse(int num, const vec3 &impulse);
    void setParticlePinned(int num, int pinned);
    int isParticlePinned(int num) const;
    // The drawn positions in the object's space.
    const vec3 &getParticleRenderPosition(int num) const { return render_positions[num]; }

    int getNumContacts() const override { return contacts.size(); }
    int getContactID(int num) const override;
    const vec3 &getContactPoint(int num) const override { return contacts[num].point; }
    const vec3 &getContactNormal(int num) const override { return contacts[num].normal; }
    const vec3 &getContactVelocity(int num) const override { return contacts[num].velocity; }
    float getContactImpulse(int num) const override;
    float getContactTime(int num) const override;
    float getContactDepth(int num) const override { return contacts[num].depth; }
    float getContactFriction(int num) const override { return contacts[num].friction; }
    float getContactRestitution(int num) const override { return contacts[num].restitution; }
    Body *getContactBody0(int num) const override;
    Body *getContactBody1(int num) const override { return contacts[num].body; }
    Shape *getContactShape0(int num) const override;
    Shape *getContactShape1(int num) const override { return contacts[num].shape; }
    Object *getContactObject(int num) const override { return contacts[num].object; }
    int getContactSurface(int num) const override { return contacts[num].surface; }
    int getContactParticle(int num) const { return contacts[num].particle; }

    void clear_contacts() override { contacts.clear(); }
    void solve_begin(float ifps) override;
    void solve_end(float ifps) override;

    void update_transform(int mode) override;
    void update_shapes() override;
    void update_bounds() override;

    // Whether the body simulates now (see above).
    int is_active() const;

    /* Files and states (BodyParticlesFile.cpp): the settings as child elements ("collision" an
     * argument), written where they differ from a new body's, and "particles" (x, y, z, mass
     * per particle); the state holds the settings and per particle its position, velocity, old
     * position and mass, the snapshot form only the inverse transform and the particles. The
     * readers take in the whole record first: a count that does not fit the bytes or floats
     * left, or a value that is not finite, refuses it and changes nothing.
     */
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int save_flags(Stream &stream) const override;
    int restore_flags(Stream &stream) override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    explicit BodyParticles(int type);

    // After the position array was given a new length: every other array takes it, particles
    // start at rest with mass 0, unpinned, old position = position.
    void resize_particles();
    // The order array holds 0 .. count - 1, mixed by (count - 1) / 2 + 1 swaps of draws from a
    // generator of that seed unless the seed is 0.
    void shuffle_order(int count, int seed);
    // The drawn positions: the object's space, extrapolated by the unstepped time.
    void update_render_positions();
    // Every setting, the inverse transform and the particles, then the Body part.
    void copy(BodyParticles *to) const;
    // One pass of linear constraints (a, b, rest) over the array, in the shuffled order of
    // seed pass; the pairs beyond the linear threshold are appended to broken.
    template <class Constraint>
    void relax_linear(Vector<Constraint> &constraints, int pass, Vector<int> &broken);
    /* The relaxation of a step while the body is active: num_iterations passes, each the
     * linear constraints, then relax_angular(pass, broken) for the kind's angles, each part
     * followed by split(a, b) for every pair it found beyond its threshold.
     */
    template <class Constraint, class Angular, class Split>
    void relax_passes(Vector<Constraint> &linear, Angular relax_angular, Split split);
    // Appends a copy of particle a (every array), giving its index.
    int copy_particle(int a);
    // ceil(n / 2) swaps of two entries drawn over the whole list, as the builders mix their
    // constraints.
    template <class Type>
    static void shuffle_list(Random &random, Vector<Type> &list) {
        const int n = list.size();
        for (int i = 0; i < (n + 1) / 2; i++) {
            const int a = random.getInt(0, n);
            const int b = random.getInt(0, n);
            std::swap(list[a], list[b]);
        }
    }
    // A particle index from outside (scripts): 1 when it names a particle, else logged.
    int check_particle(const char *function, int num) const;
    // The object, when it is a dynamic mesh of triangle surfaces the kind can build from: any
    // other object is refused (logged, and the body leaves it), a surface of another mode is
    // logged.
    ObjectMeshDynamic *mesh_object();
    // The object's mesh while the body draws it: enabled, active and on a dynamic mesh.
    ObjectMeshDynamic *surface_object() const;

    /* The linear constraints in an element and a state: "linear" (argument num_linear;
     * children "indices", two per constraint, and "lengths"), read only with the argument and
     * both children (0 after a logged error, the list unchanged without them); in a state an
     * int32 count and two int32 and a float32 per constraint. check_linear: every index names
     * one of num particles and every length is finite.
     */
    int read_linear(const Xml *xml, Vector<LinearConstraint> &list) const;
    static void write_linear(Xml *xml, const Vector<LinearConstraint> &list);
    static void read_linear(StateReader &in, Vector<LinearConstraint> &list);
    static void write_linear(StateWriter &out, const Vector<LinearConstraint> &list);
    int check_linear(const Vector<LinearConstraint> &list, int num, const char *function) const;

    // A particle part read aside: the settings (the full state only) and the particles.
    struct ParticleRecord {
        float values[12];
        int ints[3];
        mat4 itransform;
        Vector<vec3> positions;
        Vector<vec3> velocities;
        Vector<vec3> old_positions;
        Vector<float> masses;
    };
    // The element's particle part: 0 after a logged error; the number of particles the element
    // would give (the body's own without a "particles" child).
    int read_particles(const Xml *xml, ParticleRecord &record, int &num) const;
    void apply_particles(const Xml *xml, const ParticleRecord &record);
    int write_particles(Xml *xml) const;
    // The state's particle part, full with the settings.
    int read_particles(Stream &stream, ParticleRecord &record, int full) const;
    void apply_particles(const ParticleRecord &record, int full);
    int write_particles(Stream &stream, int full) const;

    Vector<vec3> positions;
    Vector<vec3> velocities;
    Vector<vec3> old_positions;
    Vector<vec3> render_positions;
    Vector<vec3> forces;
    Vector<float> masses;
    Vector<float> imasses;
    Vector<unsigned char> pinned;
    Vector<ParticleContact> contacts;
    Vector<int> order;

    mat4 itransform;

private:
    void solve_rigidity();
    void collide(float ifps);
    void respond(ParticleContact &contact, float ifps);

    unsigned char collision = 1;
    int collision_mask = 1;
    int num_iterations = 1;
    float distance = 1e9f;
    float mass = 1.0f;
    float imass = 1.0f;
    float rigidity = 0.0f;
    float friction = 0.5f;
    float restitution = 0.5f;
    float linear_damping = 0.0f;
    float linear_stretch = 1.0f;
    float linear_threshold = 1e9f;
    float angular_threshold = 1e9f;
    float linear_restitution = 1.0f;
    float angular_restitution = 1.0f;
    ShapeSphere *sphere = nullptr;
    unsigned char dropping_shapes = 0;
};

template <class Constraint, class Angular, class Split>
void BodyParticles::relax_passes(Vector<Constraint> &linear, Angular relax_angular, Split split) {
    if (!is_active())
        return;
    VectorStack<int, 64> broken;
    auto apply = [&]() {
        for (int i = 0; i + 1 < broken.size(); i += 2)
            split(broken[i], broken[i + 1]);
        broken.clear();
    };
    for (int pass = 0; pass < num_iterations; pass++) {
        relax_linear(linear, pass, broken);
        apply();
        relax_angular(pass, broken);
        apply();
    }
}

template <class Constraint>
void BodyParticles::relax_linear(Vector<Constraint> &constraints, int pass, Vector<int> &broken) {
    if (linear_restitution <= 1e-6f)
        return;
    const int armed = linear_threshold != 1e9f;
    shuffle_order(constraints.size(), pass);
    for (int k = 0; k < constraints.size(); k++) {
        const Constraint &c = constraints[order[k]];
        if (pinned[c.a] && pinned[c.b])
            continue;
        vec3 d = positions[c.b] - positions[c.a];
        float l = length(d);
        if (l < 1e-6f)
            continue;
        float wa = imasses[c.a], wb = imasses[c.b];
        if (wa + wb < 1e-6f)
            continue;
        float rest = c.rest * linear_stretch;
        if (armed && !pinned[c.a] && !pinned[c.b] && std::fabs(l - rest) > linear_threshold) {
            broken.append(c.a);
            broken.append(c.b);
        }
        float e = (l - rest) * linear_restitution;
        vec3 dir = d * (1.0f / l);
        positions[c.a] += dir * (e * wa / (wa + wb));
        positions[c.b] -= dir * (e * wb / (wa + wb));
    }
}
