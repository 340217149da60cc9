// Physics: the ray queries against a walk over every surface and every shape of two hundred
// objects, half of them meshes, half dummies carrying bodies of random shapes, with random
// flags, masks, collider marks and exclusion lists.

#include "tests/physics/PhysicsFixture.h"

#include "math/Random.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCylinder.h"
#include "physics/collision/ShapeSphere.h"
#include "render/core/Material.h"
#include "render/resources/Mesh.h"
#include "tests/support/MeshObject.h"
#include "world/Property.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

namespace {

// One answer in the form the nearest query reports it: a surface hit has its index and a null
// shape, a shape hit has surface -1 and the shape. A null object means nothing was hit.
struct Hit {
    ObjectBase *object = nullptr;
    vec3 point;
    int surface = -1;
    Shape *shape = nullptr;
};

class PhysicsIntersectionTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // One fixed seed drives the scene and then the queries from the same sequence, so a
        // failing trace number comes back on the next run. An extra draw anywhere shifts all that
        // follow it.
        random.setSeed(2024);
        mesh.addBoxSurface(vec3(1.5f, 1.0f, 2.0f));
        mesh.addSphereSurface(0.8f, 6, 9);
        on.setIntersection(1);
        off.setIntersection(0);
        for (int i = 0; i < 100; i++)
            addMesh();
        for (int i = 0; i < 100; i++)
            addBody();
        // The walks below go through the object list and not through this index, so an object the
        // index misplaces shows up as a difference between the two.
        spatial.update();
    }
    // The objects go while the spatial index and the physics object still exist. Left to the
    // destructors, they would outlive the index, which is declared after them and so destroyed
    // first.
    void TearDown() override {
        objects.clear();
        PhysicsTest::TearDown();
    }

    vec3 randomPoint(float range) {
        return vec3(random.getFloat(-range, range), random.getFloat(-range, range),
                    random.getFloat(-range, range));
    }
    // The axis has a z between 0.5 and 2.5, since 1.5 is added to a value from -1 to 1, so it
    // can't be zero when it is normalized.
    mat4 randomPlace() {
        return translate(randomPoint(15.0f)) *
               rotate(normalize(randomPoint(1.0f) + vec3(0.0f, 0.0f, 1.5f)),
                      random.getFloat(0.0f, 360.0f));
    }
    int chance(float p) { return random.getFloat(0.0f, 1.0f) < p; }
    // The upper bound is excluded, so masks are 1, 2 or 3. Masks 1 and 2 share no bit and refuse
    // each other, while 3 meets both.
    int randomMask() { return random.getInt(1, 4); }

    void addMesh() {
        auto object = std::make_unique<MeshObject>(&mesh, &material, &on);
        for (MeshObject::Surface &surface : object->surfaces) {
            surface.enabled = chance(0.9f);
            surface.mask = randomMask();
            surface.property = chance(0.9f) ? &on : &off;
        }
        object->setWorldTransform(randomPlace());
        object->setCollider(chance(0.7f));
        objects.push_back(std::move(object));
    }

    void addBody() {
        auto object = std::make_unique<ObjectDummy>();
        object->setWorldTransform(randomPlace());
        // The constructor's argument is the one link made here between body and object; bodyOf
        // later finds the body through the object.
        auto *body = new BodyDummy(object.get());
        for (int i = random.getInt(1, 4); i > 0; i--) {
            Shape *shape = nullptr;
            switch (random.getInt(0, 4)) {
            case 0:
                shape = new ShapeSphere(random.getFloat(0.3f, 1.5f));
                break;
            case 1:
                shape = new ShapeBox(vec3(random.getFloat(0.3f, 2.0f), random.getFloat(0.3f, 2.0f),
                                          random.getFloat(0.3f, 2.0f)));
                break;
            case 2:
                shape = new ShapeCapsule(random.getFloat(0.2f, 1.0f), random.getFloat(0.0f, 2.0f));
                break;
            // Draws run from 0 to 3, so this is case 3 and each of the four kinds is equally
            // likely.
            default:
                shape = new ShapeCylinder(random.getFloat(0.2f, 1.0f), random.getFloat(0.2f, 2.0f));
                break;
            }
            shape->setIntersectionMask(randomMask());
            shape->setEnabled(chance(0.9f));
            body->addShape(shape, translate(randomPoint(1.5f)) * rotateX(random.getFloat(0, 90)));
        }
        // The walks don't read this flag: the enabled shapes of a disabled body are expected to be
        // hit like those of an enabled one.
        body->setEnabled(chance(0.9f));
        object->setCollider(chance(0.7f));
        // The shapes were added after the object was placed, so its spatial entry is refreshed
        // once they are all there.
        object->update_spatial();
        objects.push_back(std::move(object));
    }

    // Null for an object without a body, which is how the walks tell meshes, tested by surface,
    // from dummies, tested by shape.
    static Body *bodyOf(ObjectBase *object) { return dynamic_cast<Body *>(object->getBody()); }

    // Every object the query may consider, nearest hit over all of them.
    Hit nearest(const vec3 &p0, const vec3 &p1, int mask, const Vector<Node *> &exclude) {
        Hit best;
        // Starting from the far end makes every hit before p1 an improvement. With p0 at 0 and p1
        // at 10, hits at 6, 8 and 4 are taken, refused and taken. The comparison is strict, so of
        // two equal hits the first one walked stays.
        best.point = p1;
        auto take = [&](ObjectBase *object, const vec3 &point, int surface, Shape *shape) {
            if (length2(point - p0) < length2(best.point - p0))
                best = {object, point, surface, shape};
        };
        for (auto &owned : objects) {
            ObjectBase *object = owned.get();
            // The nearest form is held to collider marks; anyHit and isHit leave them out, as the
            // first form is expected to take unmarked objects too.
            if (!object->isCollider() || exclude.find(object) != exclude.end())
                continue;
            if (Body *body = bodyOf(object)) {
                for (int i = 0; i < body->getNumShapes(); i++) {
                    Shape *shape = body->getShape(i);
                    vec3 point, normal;
                    if (shape->isEnabled() && (shape->getIntersectionMask() & mask) &&
                        shape->getIntersection(p0, p1, point, normal))
                        take(object, point, -1, shape);
                }
                continue;
            }
            // Surfaces are tested in the object's own space, so the segment is carried there and
            // the hit point back, because distances are compared in the world. Shapes above take
            // the world segment as it is.
            const mat4 &iworld = object->getIWorldTransform();
            for (int s = 0; s < object->getNumSurfaces(); s++) {
                ObjectIntersection hit;
                if (WorldQueries::isIntersectionSurface(object, s, mask) &&
                    object->getSurfaceIntersection(iworld * p0, iworld * p1, &hit, s))
                    take(object, object->getWorldTransform() * hit.point, s, nullptr);
            }
        }
        return best;
    }

    // Whether the object is hit as the first form reports it.
    static bool isHit(ObjectBase *object, int surface, Shape *shape, const vec3 &p0,
                      const vec3 &p1, int mask) {
        // A reported shape must come with surface -1 and belong to the body of the reported
        // object, so a right shape paired with a wrong object fails.
        if (shape != nullptr)
            return surface == -1 && shape->getBody() == bodyOf(object) && shape->isEnabled() &&
                   (shape->getIntersectionMask() & mask) && shape->getIntersection(p0, p1);
        const mat4 &iworld = object->getIWorldTransform();
        return bodyOf(object) == nullptr && surface >= 0 &&
               WorldQueries::isIntersectionSurface(object, surface, mask) &&
               object->getSurfaceIntersection(iworld * p0, iworld * p1, nullptr, surface);
    }

    // Whether any object outside exclude is hit at all.
    bool anyHit(const vec3 &p0, const vec3 &p1, int mask, const Vector<Node *> &exclude) {
        for (auto &owned : objects) {
            ObjectBase *object = owned.get();
            if (exclude.find(object) != exclude.end())
                continue;
            Body *body = bodyOf(object);
            // The body test in both loop conditions lets just one of the loops run for an object:
            // shapes if it has a body, surfaces if not.
            for (int i = 0; body != nullptr && i < body->getNumShapes(); i++) {
                if (isHit(object, -1, body->getShape(i), p0, p1, mask))
                    return true;
            }
            for (int s = 0; body == nullptr && s < object->getNumSurfaces(); s++) {
                if (isHit(object, s, nullptr, p0, p1, mask))
                    return true;
            }
        }
        return false;
    }

    Random random;
    Mesh mesh;
    Material material;
    Property on, off;
    std::vector<std::unique_ptr<ObjectBase>> objects;
    WorldSpatial spatial;
};

TEST_F(PhysicsIntersectionTest, BothFormsEqualAWalkOverEverything) {
    int nearest_hits = 0, shape_hits = 0, first_hits = 0;
    for (int i = 0; i < 1000; i++) {
        SCOPED_TRACE(i);
        vec3 p0 = randomPoint(20.0f), p1 = randomPoint(20.0f);
        int mask = randomMask();
        Vector<Node *> exclude;
        // Up to three exclusions are drawn, none included, and the same object may be drawn twice.
        for (int k = random.getInt(0, 4); k > 0; k--)
            exclude.append(objects[random.getInt(0, int(objects.size()))].get());

        Hit expected = nearest(p0, p1, mask, exclude);
        // Values that can't pass for an answer: a normal left at 7 has a length of about 12.1, not
        // 1, so an output the query forgot to write is noticed.
        vec3 point(7.0f), normal(7.0f);
        int surface = 7;
        Shape *shape = nullptr;
        ObjectBase *found =
            Physics::getIntersection(p0, p1, mask, exclude, &point, &normal, &surface, &shape);
        ASSERT_EQ(found, expected.object);
        if (found != nullptr) {
            nearest_hits++;
            shape_hits += shape != nullptr;
            // The query's segment shrinks with each hit, the walk's does not: the same hit is
            // found on a segment of another length.
            EXPECT_NEAR(length(point - expected.point), 0.0f, 1e-3f);
            EXPECT_EQ(surface, expected.surface);
            EXPECT_EQ(shape, expected.shape);
            EXPECT_NEAR(length(normal), 1.0f, 1e-3f);
        }

        surface = 7;
        shape = nullptr;
        // This form may return any object that is hit, not the nearest, so its answer is not
        // compared with expected but tested by itself: not excluded, and really hit at the surface
        // or shape it names.
        found = Physics::getIntersection(p0, p1, mask, exclude, &surface, &shape);
        ASSERT_EQ(found != nullptr, anyHit(p0, p1, mask, exclude));
        if (found != nullptr) {
            first_hits++;
            EXPECT_EQ(exclude.find(found), exclude.end());
            EXPECT_TRUE(isHit(found, surface, shape, p0, p1, mask));
        }
    }
    // The scene is dense enough that every kind of answer comes up often.
    EXPECT_GT(nearest_hits, 200);
    EXPECT_GT(shape_hits, 50);
    // The difference counts the nearest hits on mesh surfaces.
    EXPECT_GT(nearest_hits - shape_hits, 50);
    // Holds because the first form also answers for objects without the collider mark, about three
    // in ten, which the nearest form passes over.
    EXPECT_GT(first_hits, nearest_hits);
}

// Outputs: untouched when the segment meets no object's bounds, else p1, zero, -1 and null when
// nothing is hit.
TEST_F(PhysicsIntersectionTest, TheOutputsWithoutAHit) {
    // The scene's objects are centred within 15 of the origin on each axis, so a segment near 100
    // is far from all of them.
    vec3 far0(100.0f), far1(101.0f), point(7.0f), normal(7.0f);
    int surface = 7;
    // A non-null marker that is compared but not dereferenced, to show whether the query writes
    // null over it.
    Shape *shape = reinterpret_cast<Shape *>(&surface);
    EXPECT_EQ(Physics::getIntersection(far0, far1, 1, &point, &normal, &surface, &shape),
              nullptr);
    EXPECT_EQ(point, vec3(7.0f));
    EXPECT_EQ(surface, 7);
    // A segment inside an object meets its bounds but none of its surfaces from within.
    MeshObject alone(&mesh, &material, &on);
    alone.setWorldTransform(translate(far0));
    alone.setCollider(1);
    // Without this the new object would not yet be in the index, and the query would leave the
    // outputs untouched as above.
    spatial.update();
    Vector<Node *> none;
    vec3 p1 = far0 + vec3(0.01f, 0.0f, 0.0f);
    EXPECT_EQ(Physics::getIntersection(far0, p1, 1, none, &point, &normal, &surface, &shape),
              nullptr);
    EXPECT_EQ(point, p1);
    EXPECT_EQ(normal, vec3(0.0f));
    EXPECT_EQ(surface, -1);
    EXPECT_EQ(shape, nullptr);
    // The markers are set again because the call above has already written -1 and null, which
    // would hide a form that writes nothing.
    surface = 7;
    shape = reinterpret_cast<Shape *>(&surface);
    EXPECT_EQ(Physics::getIntersection(far0, p1, 1, &surface, &shape), nullptr);
    EXPECT_EQ(surface, -1);
    EXPECT_EQ(shape, nullptr);
}

} // namespace
