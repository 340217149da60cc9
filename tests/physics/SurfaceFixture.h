/* What the tests of shapes against object surfaces share: the null back end's cache as the
 * engine's render manager with a temporary folder for mesh files, the collider tables filled,
 * and the narrow phase's way of colliding a shape with an object's surfaces.
 */

#pragma once

#include "tests/physics/ShapeFixture.h"

#include "objects/Object.h"
#include "physics/collision/SurfaceTriangles.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

class SurfaceTest : public CollidersTest {
protected:
    void SetUp() override {
        CollidersTest::SetUp();
        saved = engine_globals;
        engine_globals.render_manager = &manager;
        engine_globals.frame = 1;
        std::string pattern = testing::TempDir() + "velorin-surfaces-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
    }
    void TearDown() override {
        engine_globals = saved;
        std::filesystem::remove_all(root);
        CollidersTest::TearDown();
    }

    // A file of the mesh under the name in the folder.
    std::string save(const Mesh &mesh, const char *name) {
        std::string path = root + name;
        EXPECT_EQ(mesh.save(path.c_str()), 1) << path;
        return path;
    }

    EngineGlobals saved;
    NULLRenderManager manager;
    std::string root;
};

// The shape's contacts with every surface of the object, in world space, as the narrow phase
// finds them: the shape carried into the object's space for the calls and put back after.
inline std::vector<ShapeContact> surfaceContacts(Shape &shape, Object &object, float ifps) {
    mat4 world = shape.getTransform();
    vec3 velocity = shape.getVelocity(), local_velocity;
    shape.setTransform(object.getIWorldTransform() * world);
    shape.setVelocity(mul3(local_velocity, object.getIWorldTransform(), velocity), ifps);
    Vector<ShapeContact> contacts;
    for (int surface = 0; surface < object.getNumSurfaces(); surface++)
        collide_shape_object(&shape, &object, surface, contacts, ifps);
    shape.setTransform(world);
    shape.setVelocity(velocity, ifps);
    return std::vector<ShapeContact>(contacts.begin(), contacts.end());
}

// Contacts in an order of their own (by point, then normal, on a grid of 1e-4 so that rounding
// does not reorder them), to compare lists made differently.
inline void sortContacts(std::vector<ShapeContact> &contacts) {
    auto key = [](const ShapeContact &c) {
        std::array<long, 6> k;
        for (int i = 0; i < 3; i++) {
            k[i] = std::lround(c.point[i] * 1e4f);
            k[i + 3] = std::lround(c.normal[i] * 1e4f);
        }
        return k;
    };
    std::sort(contacts.begin(), contacts.end(),
              [&](const ShapeContact &a, const ShapeContact &b) { return key(a) < key(b); });
}

inline void expectSameContacts(std::vector<ShapeContact> a, std::vector<ShapeContact> b,
                               const std::string &title) {
    sortContacts(a);
    sortContacts(b);
    ASSERT_EQ(a.size(), b.size()) << title;
    for (size_t i = 0; i < a.size(); i++) {
        std::string item = title + " contact " + std::to_string(i);
        expectNearVector(a[i].point, b[i].point, 1e-5f, item + " point");
        expectNearVector(a[i].normal, b[i].normal, 1e-5f, item + " normal");
        EXPECT_NEAR(a[i].depth, b[i].depth, 1e-5f) << item;
        EXPECT_NEAR(a[i].time, b[i].time, 1e-6f) << item;
    }
}
