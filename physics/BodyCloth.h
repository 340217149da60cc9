/* BodyCloth: a sheet of cloth as particles (body type 5), carried by a dynamic mesh object.
 *
 * Attached to its object, the body turns the object's triangle mesh into particles, one per
 * distinct world position, weighted by the areas of the triangles around them (the masses add
 * up to 1). Every mesh edge holds its two particles at their first distance, every edge shared
 * by two triangles holds the angle between their normals (the hinge). Each frame the mesh is
 * rebuilt from the particles: positions, normals and tangents, and with two sides a second,
 * reversed copy of every triangle.
 *
 * An edge stretched beyond the linear threshold, or a hinge bent beyond the angular threshold,
 * tears the cloth at its first particle: the particle is split in two, and the triangles lying
 * on the far side of the plane through it, across the torn edge's direction, move to the copy.
 *
 * Building logs what it cannot use and goes on: "wrong edges" for edges of more than two
 * triangles, "wrong positions" for particles joined to nothing, which are pinned.
 *
 * Files and states: the constraints, the vertex records (texture coordinates) and the
 * triangles before the particle part (BodyClothFile.cpp). A file or state whose indices or
 * counts do not fit the particles, the records and the bytes left is refused and changes
 * nothing.
 *
 * Rules of use:
 * - Those of BodyParticles. update_surface and flush_surface are called by the object's own
 *   update and flush, never during a physics step.
 * - Triangles keep 16-bit particle and vertex indices: a mesh of more than 65535 distinct
 *   positions is refused, a tear that would pass 65535 particles or records is not made, and
 *   the second side is drawn only while both sides fit in 65535 vertices (one logged error per
 *   build each).
 */

#pragma once

#include "corelib/Vector.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyParticles.h"

class BodyCloth : public BodyParticles {
public:
    static constexpr int MAX_INDEX = 65535;

    // The hinge over edge (a, b) between the triangles of third particles c and d; rest is the
    // angle between their normals (pi for a flat sheet).
    struct ClothBend {
        int a;
        int b;
        int c;
        int d;
        float rest;
    };
    struct ClothTriangle {
        unsigned short particles[3];
        unsigned short vertices[3];
    };
    using Vertex = ObjectMeshDynamic::Vertex;

    BodyCloth();
    // Becomes the object's body at once.
    explicit BodyCloth(Object *object);
    ~BodyCloth() override;

    // Two sided, the constraints, records and triangles and the particle part, attached to the
    // object.
    Body *clone(Object *object) const override;

    void setTwoSided(int two_sided) { this->two_sided = two_sided != 0; }
    int getTwoSided() const { return two_sided; }
    int getNumTriangles() const { return triangles.size(); }
    // The particle in slot k (0 to 2) of the triangle; 0 with a logged error outside them.
    int getTriangleParticle(int triangle, int k) const;
    int getNumLinearConstraints() const { return linear.size(); }
    const LinearConstraint &getLinearConstraint(int num) const { return linear[num]; }
    int getNumBendingConstraints() const { return bending.size(); }
    const ClothBend &getBendingConstraint(int num) const { return bending[num]; }
    int getNumVertexRecords() const { return vertices.size(); }
    const ClothTriangle &getTriangle(int num) const { return triangles[num]; }

    void solve_iteration(float ifps) override;
    void renderJoints() override;

    // Splits particle a across the plane through it with the normal towards b (see above).
    void tear(int a, int b);

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int save_flags(Stream &stream) const override;
    int restore_flags(Stream &stream) override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_object() override;
    void update_surface() override;
    void flush_surface() override;

    // Builds the particles, constraints, records and triangles from the object's mesh.
    void create_cloth(ObjectMeshDynamic *mesh);

private:
    // The cloth's own part read aside, checked against the number of particles.
    struct ClothRecord {
        int two_sided = 0;
        Vector<LinearConstraint> linear;
        Vector<ClothBend> bending;
        Vector<vec4> texcoords;
        Vector<ClothTriangle> triangles;
    };
    int read_cloth(const Xml *xml, ClothRecord &record) const;
    int read_cloth(Stream &stream, ClothRecord &record, const char *function) const;
    int check_cloth(const ClothRecord &record, int num, const char *function) const;
    void apply_cloth(const ClothRecord &record);
    int write_cloth(Stream &stream) const;
    int restore_cloth(Stream &stream, int full);

    void relax_bending(int pass, Vector<int> &broken);
    void update_mesh(ObjectMeshDynamic *mesh);
    void update_tangents();

    unsigned char two_sided = 0;
    Vector<LinearConstraint> linear;
    Vector<ClothBend> bending;
    Vector<Vertex> vertices;
    Vector<ClothTriangle> triangles;
    // One logged error per build: a tear refused, a second side not drawn.
    unsigned char tear_refused = 0;
    unsigned char sides_refused = 0;
};
