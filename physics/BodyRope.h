/* BodyRope: ropes, chains and cables as chains of particles (body type 4), carried by a dynamic
 * mesh object.
 *
 * Attached to its object, the body turns the object's triangle mesh (a tube or a bundle of
 * tubes) into particles: the mesh's equal positions are merged, the vertices fall into rings
 * (each ring grown from a seed through the neighbours closer than twice the seed's nearest
 * neighbour), one particle sits at each ring's centre, and the rings are walked into strands.
 * Consecutive particles of a strand are held at their first distance, every inner particle at
 * its first angle. From then on the body redraws the object's mesh every frame as a tube of
 * the mean ring radius around each strand. A link stretched beyond the linear threshold, or an
 * angle bent beyond the angular threshold, splits its strand in two (never at a strand's first
 * link, so every part keeps two particles).
 *
 * Files and states: the constraints, the tube's radius and slices and the strands before the
 * particle part (BodyRopeFile.cpp). A file or state whose indices, strands or counts do not fit
 * the particles and the bytes left is refused and changes nothing.
 *
 * Rules of use:
 * - Those of BodyParticles. update_surface and flush_surface are called by the object's own
 *   update and flush, never during a physics step.
 * - The drawn mesh counts its vertices in 16 bits: a strand whose tube would pass 65535
 *   vertices is not drawn (one logged error per build of the mesh).
 */

#pragma once

#include "corelib/Vector.h"
#include "physics/BodyParticles.h"

class ObjectMeshDynamic;

class BodyRope : public BodyParticles {
public:
    static constexpr int MAX_SLICES = 128;

    struct AngularConstraint {
        int corner;
        int next;
        int previous;
        float rest;
    };
    struct RopeStrand {
        Vector<int> particles;
        Vector<float> texcoords;
        vec3 normal;
    };

    BodyRope();
    // Becomes the object's body at once.
    explicit BodyRope(Object *object);
    ~BodyRope() override;

    // The constraints, the tube, the strands and the particle part, attached to the object.
    Body *clone(Object *object) const override;

    float getRopeRadius() const { return rope_radius; }
    int getRopeSlices() const { return rope_slices; }
    int getNumLinearConstraints() const { return linear.size(); }
    const LinearConstraint &getLinearConstraint(int num) const { return linear[num]; }
    int getNumAngularConstraints() const { return angular.size(); }
    const AngularConstraint &getAngularConstraint(int num) const { return angular[num]; }
    int getNumStrands() const { return strands.size(); }
    const RopeStrand &getStrand(int num) const { return strands[num]; }

    void solve_iteration(float ifps) override;
    void renderJoints() override;

    // Splits the first strand of more than two particles in which b follows a at an inner
    // link; anything else changes nothing.
    void break_link(int a, int b);

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int save_flags(Stream &stream) const override;
    int restore_flags(Stream &stream) override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_object() override;
    void update_surface() override;
    void flush_surface() override;

    // Builds the particles and constraints from the object's mesh.
    void create_rope(ObjectMeshDynamic *mesh);

private:
    // The rope's own part read aside, checked against the number of particles.
    struct RopeRecord {
        Vector<LinearConstraint> linear;
        Vector<AngularConstraint> angular;
        float radius = 0.0f;
        int slices = 0;
        Vector<RopeStrand> strands;
    };
    int read_rope(const Xml *xml, RopeRecord &record) const;
    int read_rope(Stream &stream, RopeRecord &record, const char *function) const;
    int check_rope(const RopeRecord &record, int num, const char *function) const;
    void apply_rope(RopeRecord &record);
    int write_rope(Stream &stream) const;
    int restore_rope(Stream &stream, int full);

    void relax_angular(int pass, Vector<int> &broken);
    int update_mesh(ObjectMeshDynamic *mesh);

    Vector<LinearConstraint> linear;
    Vector<AngularConstraint> angular;
    float rope_radius = 0.0f;
    int rope_slices = 0;
    Vector<RopeStrand> strands;
};
