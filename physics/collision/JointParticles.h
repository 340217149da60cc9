/* JointParticles: fastens the particles of a rope or cloth (body1, a BodyRope or BodyCloth)
 * that lie inside a box around the anchor to body0.
 *
 * The selection (setSize, setThreshold and the constructors; attaching bodies and moving the
 * anchor select nothing) gives every particle back what a previous one took, then records each
 * particle inside the box of edge lengths size centred on anchor0 in body0's frame (bounds
 * included) with its place in that frame and its mass. When body0 is a ragdoll of a skinned
 * mesh, each record follows the nearest skinned vertex of the object's enabled surfaces
 * instead, and a particle farther than threshold from every such vertex is dropped.
 *
 * At the start of every step the joint pins each held particle at its place in body0's frame
 * (or on its skinned vertex), moving with body0; it is massless while held when body0 has no
 * rigid part of mass above 0. At the end of the step the particles get their masses back and
 * body0's rigid part takes the particles' displacement as an impulse (displacement times the
 * particle's and the body's mass over the step), so the rope or cloth pulls on what it hangs
 * from. The cloth moves the held particles onto their skinned vertices when it updates its
 * surface (update_skinning).
 *
 * A record counts only while 0 <= index < the particle body's count; the others are kept and
 * skipped. A record without a skinned vertex (or with one outside the skinned object) under a
 * skinned ragdoll stays pinned at its place in body0's frame.
 *
 * File keys "size", "threshold" (always) and the "particles" element (when the list is not
 * empty: attribute num_particles, children "indices", "positions", "masses" and "vertex", the
 * last one only when a record follows a vertex); the state holds the size, the threshold and
 * the records; the island scene state is the base's. Reading stores what it reads without a
 * selection; every array must hold num_particles entries of finite values.
 *
 * Rules of use: as Joint's. Deleting the joint releases the held particles while their body
 * lives. The record getters check their index (logged, zero outside the list).
 */

#pragma once

#include "corelib/Vector.h"
#include "physics/collision/Joint.h"

class BodyParticles;
class ObjectMeshSkinned;

class JointParticles : public Joint {
public:
    struct AttachedParticle {
        int index;
        vec3 position;
        vec3 world_position;
        float mass;
        int surface;
        int vertex;
    };

    JointParticles();
    JointParticles(Body *body0, Body *body1);
    JointParticles(Body *body0, Body *body1, const vec3 &anchor, const vec3 &size);
    ~JointParticles() override;

    void setSize(const vec3 &size);
    const vec3 &getSize() const { return size; }
    void setThreshold(float threshold);
    float getThreshold() const { return threshold; }

    // Empties the list without giving anything back.
    void clearParticles() { particles.clear(); }
    int getNumParticles() const { return particles.size(); }
    const vec3 &getParticlePosition(int num) const;
    float getParticleMass(int num) const;

    // Moves the held particles onto their skinned vertices (velocity zero).
    void update_skinning();

    void solve_begin(float ifps) override;
    void solve_end(float ifps) override;
    void renderVisualizer(const vec4 &color) const override;
    Joint *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    void init(const vec3 &size);
    BodyParticles *get_particles() const;
    // Body0's object when body0 is a ragdoll of a skinned mesh, else null.
    ObjectMeshSkinned *get_skinned() const;
    int is_ragdoll() const;
    // The record counts: its index names a particle of the body.
    static int counts(const AttachedParticle &p, const BodyParticles *body);
    // The record's skinned vertex in world space; 0 when it has none in the object.
    int get_skinned_position(ObjectMeshSkinned *skinned, const AttachedParticle &p,
                             vec3 &ret) const;
    void update_particles();
    void release();

    vec3 size = vec3(1.0f);
    float threshold = 0.001f;
    Vector<AttachedParticle> particles;
};
