/* What the cloth body's fuzz targets share: a cloth body on a small sheet (3 x 3 vertices, eight
 * triangles), the rules every loaded or restored cloth keeps, and a few steps and a redraw of
 * what loaded, which run the relaxation, the tears and the mesh rebuild over whatever
 * particles, constraints, records and triangles the input gave.
 */

#pragma once

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyCloth.h"
#include "physics/PhysicsHost.h"
#include "tests/physics/SoftMeshes.h"

#include <memory>

// A sheet in the xy plane carrying a new cloth body, which it owns.
inline std::unique_ptr<ObjectMeshDynamic> fuzzClothSheet() {
    std::unique_ptr<ObjectMeshDynamic> mesh = softSheet(3, 3, 0.5f);
    new BodyCloth(mesh.get());
    return mesh;
}

inline BodyCloth *fuzzClothBody(ObjectMeshDynamic &mesh) {
    return static_cast<BodyCloth *>(mesh.getBody());
}

// Every index names a particle or a vertex record.
inline void fuzzClothCheck(const BodyCloth &cloth) {
    const int num = cloth.getNumParticles();
    auto inside = [num](int index) { return index >= 0 && index < num; };
    for (int i = 0; i < cloth.getNumLinearConstraints(); i++) {
        FUZZ_CHECK(inside(cloth.getLinearConstraint(i).a));
        FUZZ_CHECK(inside(cloth.getLinearConstraint(i).b));
    }
    for (int i = 0; i < cloth.getNumBendingConstraints(); i++) {
        const auto &h = cloth.getBendingConstraint(i);
        FUZZ_CHECK(inside(h.a) && inside(h.b) && inside(h.c) && inside(h.d));
    }
    for (int i = 0; i < cloth.getNumTriangles(); i++) {
        const auto &t = cloth.getTriangle(i);
        for (int k = 0; k < 3; k++) {
            FUZZ_CHECK(inside(t.particles[k]));
            FUZZ_CHECK(t.vertices[k] < cloth.getNumVertexRecords());
        }
    }
}

// A player at the origin, so that the cloth is active.
class FuzzClothHost : public PhysicsHost {
public:
    FuzzClothHost() { PhysicsHost::set(this); }
    ~FuzzClothHost() override { PhysicsHost::set(nullptr); }
    int getCameraPosition(vec3 &position) const override {
        position = vec3(0.0f);
        return 1;
    }
};

// A few relaxations with tears armed, then the mesh on two sides; the rules still hold.
inline void fuzzClothRun(BodyCloth &cloth) {
    FuzzClothHost host;
    cloth.setLinearThreshold(0.01f);
    cloth.setAngularThreshold(1.0f);
    cloth.setNumIterations(2);
    cloth.setTwoSided(1);
    for (int i = 0; i < 3; i++) {
        cloth.solve_iteration(0.01f);
        cloth.solve_end(0.01f);
    }
    cloth.update_surface();
    fuzzClothCheck(cloth);
}
