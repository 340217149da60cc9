/* What the rope body's fuzz targets share: a rope body on a small tube mesh (three rings of
 * four vertices), the rules every loaded or restored rope keeps, and a few steps and a redraw
 * of what loaded, which run the relaxation, the splits and the tube over whatever particles,
 * constraints and strands the input gave.
 */

#pragma once

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyRope.h"
#include "physics/PhysicsHost.h"

#include <cmath>
#include <memory>

// A tube along x carrying a new rope body, which it owns.
inline std::unique_ptr<ObjectMeshDynamic> fuzzRopeTube() {
    auto mesh = std::make_unique<ObjectMeshDynamic>();
    const int rings = 3, sides = 4;
    for (int i = 0; i < rings; i++) {
        for (int k = 0; k < sides; k++) {
            float a = 1.5707964f * float(k);
            mesh->addVertex(vec3(float(i), 0.1f * std::cos(a), 0.1f * std::sin(a)));
            mesh->addTexCoord(vec4(0.0f, float(i), 0.0f, 0.0f));
        }
    }
    for (int i = 0; i + 1 < rings; i++) {
        for (int k = 0; k < sides; k++) {
            int a = i * sides + k, b = i * sides + (k + 1) % sides;
            const int indices[6] = {a, b, b + sides, a, b + sides, a + sides};
            for (int index : indices)
                mesh->addIndex(index);
        }
    }
    mesh->addSurface("rope");
    mesh->updateBounds();
    new BodyRope(mesh.get());
    return mesh;
}

inline BodyRope *fuzzRopeBody(ObjectMeshDynamic &mesh) {
    return static_cast<BodyRope *>(mesh.getBody());
}

// Every index names a particle and every strand has a texture coordinate per particle.
inline void fuzzRopeCheck(const BodyRope &rope) {
    const int num = rope.getNumParticles();
    auto inside = [num](int index) { return index >= 0 && index < num; };
    for (int i = 0; i < rope.getNumLinearConstraints(); i++) {
        FUZZ_CHECK(inside(rope.getLinearConstraint(i).a));
        FUZZ_CHECK(inside(rope.getLinearConstraint(i).b));
    }
    for (int i = 0; i < rope.getNumAngularConstraints(); i++) {
        const auto &c = rope.getAngularConstraint(i);
        FUZZ_CHECK(inside(c.corner) && inside(c.next) && inside(c.previous));
    }
    for (int i = 0; i < rope.getNumStrands(); i++) {
        const auto &strand = rope.getStrand(i);
        FUZZ_CHECK(strand.particles.size() == strand.texcoords.size());
        for (int index : strand.particles)
            FUZZ_CHECK(inside(index));
    }
    FUZZ_CHECK(rope.getRopeSlices() >= 0 && rope.getRopeSlices() <= BodyRope::MAX_SLICES);
}

// A player at the origin, so that the rope is active.
class FuzzRopeHost : public PhysicsHost {
public:
    FuzzRopeHost() { PhysicsHost::set(this); }
    ~FuzzRopeHost() override { PhysicsHost::set(nullptr); }
    int getCameraPosition(vec3 &position) const override {
        position = vec3(0.0f);
        return 1;
    }
};

// A few relaxations with splits armed, then the tube; the rules still hold.
inline void fuzzRopeRun(BodyRope &rope) {
    FuzzRopeHost host;
    rope.setLinearThreshold(0.01f);
    rope.setAngularThreshold(1.0f);
    rope.setNumIterations(2);
    for (int i = 0; i < 3; i++) {
        rope.solve_iteration(0.01f);
        rope.solve_end(0.01f);
    }
    rope.update_surface();
    fuzzRopeCheck(rope);
}
