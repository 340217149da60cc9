// World queries: which trees a typed node query searches, the surface intersections over real
// meshes (mask 0, the outputs written or left, the property's intersection option, exclusion,
// the nearest hit checked against Embree on random scenes) and the swept obstacle query.

#include "math/MathConstants.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "render/core/Material.h"
#include "tests/support/EmbreeScene.h"
#include "tests/support/MeshObject.h"
#include "tests/world/SpatialFixture.h"
#include "world/ObstacleBase.h"
#include "world/Property.h"
#include "world/WorldQueries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

// A sphere obstacle of radius 1 about its origin in a box of +-2: the swept segment hits where
// it first comes within radius + 1 of the centre.
class SphereObstacle : public ObstacleBase {
public:
    // The type handed to the base class is what puts the object among the obstacles that
    // getObstacleIntersection() looks through.
    SphereObstacle() : ObstacleBase(OBSTACLE_SPHERE) {}
    const BoundBox &getBoundBox() const override { return box; }
    int getObstacleMask() const override { return mask; }
    // Solves |p0 + d*t| = r for the smaller t, with r the sphere's radius widened by the sweep, so
    // a swept sphere becomes a plain segment. The equation is a*t*t + 2*b*t + c = 0, and keeping b
    // at half its usual size removes the factors 2 and 4. Example: p0.x = -5, p1.x = 10, radius
    // 0.5 give a = 225, b = -75, c = 22.75, disc = 506.25, t = 52.5 / 225 and a hit at x = -1.5.
    int getIntersection(const vec3 &p0, const vec3 &p1, float radius,
                        vec3 *point) const override {
        vec3 d = p1 - p0;
        float r = 1.0f + radius, a = dot(d, d), b = dot(p0, d), c = dot(p0, p0) - r * r;
        float disc = b * b - a * c;
        // A segment of zero length has a = 0 and would divide by zero below; a negative disc means
        // that the line passes the widened sphere without touching it.
        if (a == 0.0f || disc < 0.0f)
            return 0;
        float t = (-b - std::sqrt(disc)) / a;
        // Only the entry point counts. A segment that starts inside the widened sphere has its
        // entry behind p0, so t is negative and it reports no hit.
        if (t < 0.0f || t > 1.0f)
            return 0;
        // The point is optional and stays as it was on a miss.
        if (point != nullptr)
            *point = p0 + d * t;
        return 1;
    }

    // Looser than the sphere, so a segment can meet the bounds and still miss the shape; the last
    // query of the obstacle test needs that gap.
    BoundBox box{vec3(-2.0f), vec3(2.0f)};
    int mask = 1;
};

} // namespace

class WorldQueriesTest : public SpatialTest {
protected:
    // Surface 0 is a box with faces at +-1 and surface 1 a sphere of radius 0.5 inside it; the
    // expected surface numbers and hit points below rest on this order and these sizes. The
    // property has to allow intersections, or the surface queries find nothing.
    WorldQueriesTest() {
        property.setIntersection(1);
        mesh.addBoxSurface(vec3(2.0f));
        mesh.addSphereSurface(0.5f, 8, 12);
    }

    // The fixture owns the object and the returned pointer stays valid while the list grows, since
    // only the unique_ptr moves. Objects share one material and one property, so a change to
    // either shows in all of them. Call spatial->update() after adding and before querying.
    MeshObject *addObject(const vec3 &position, Mesh *source = nullptr) {
        objects.push_back(
            std::make_unique<MeshObject>(source ? source : &mesh, &material, &property));
        objects.back()->setWorldTransform(translate(position));
        return objects.back().get();
    }

    // The spatial tree belongs to the base class, so it already exists when this member is
    // initialised.
    WorldQueries queries{spatial.get()};
    Material material;
    Property property;
    Mesh mesh;
    // Declared last and so destroyed first, while the mesh, material and property that the objects
    // point to are still alive.
    std::vector<std::unique_ptr<MeshObject>> objects;
};

// Every category holds one node; a box over all of them is asked for each type.
TEST_F(WorldQueriesTest, TypedNodeQueriesSearchTheTreesOfTheirTypeOnly) {
    // One node per type, named after its type, so a query that strays into another tree shows up
    // as a wrong name.
    std::vector<int> types = {6, 8, 9, 19, 20, 23, 24, 29, 47, 51, 55, 57, 60};
    for (int type : types)
        add(type, boxAt(vec3(0.0f), 1.0f), Node::getTypeName(type))->setCollider(0);
    // Three nodes of one type that differ in their collider and clutter flags: a query by type
    // must return all three, the collision query only the first.
    add(Node::OBJECT_MESH, boxAt(vec3(0.0f), 1.0f), "mesh collider")->setCollider(1);
    SpatialNode *clutter = add(Node::OBJECT_MESH, boxAt(vec3(0.0f), 1.0f), "mesh clutter");
    clutter->setCollider(0);
    clutter->setClutter(1);
    add(Node::OBJECT_MESH, boxAt(vec3(0.0f), 1.0f), "mesh plain")->setCollider(0);
    spatial->update();
    BoundBox all = boxAt(vec3(0.0f), 10.0f);

    Vector<Node *> found;
    EXPECT_EQ(queries.getIntersectionNodes(all, -1, found), 1);
    // Type -1 stands for every type: the 13 nodes of the list and the 3 meshes, 16 in all.
    EXPECT_EQ(found.size(), int(types.size()) + 3);
    EXPECT_EQ(queries.getIntersectionNodes(all, Node::OBJECT_MESH, found), 1);
    EXPECT_EQ(names(found),
              (std::vector<std::string>{"mesh clutter", "mesh collider", "mesh plain"}));
    for (int type : types) {
        EXPECT_EQ(queries.getIntersectionNodes(all, type, found), 1) << type;
        EXPECT_EQ(names(found), std::vector<std::string>{Node::getTypeName(type)}) << type;
    }
    // None of these types has a node here. The null appended before each call makes the list
    // non-empty, so a size of 0 afterwards shows that the query clears its output even when it
    // finds nothing.
    for (int type : {0, 3, 5, 7, 62, -2}) {
        found.append(nullptr);
        EXPECT_EQ(queries.getIntersectionNodes(all, type, found), 0) << type;
        EXPECT_EQ(found.size(), 0) << type;
    }
    // The sphere forms must follow the same type rules as the box form; radius 20 takes in every
    // node.
    EXPECT_EQ(queries.getIntersectionNodes(BoundSphere(vec3(0.0f), 20.0f), 20, found), 1);
    EXPECT_EQ(queries.getIntersectionLights(BoundSphere(vec3(0.0f), 20.0f), found), 1);
    EXPECT_EQ(names(found), (std::vector<std::string>{"LightProb", "LightSpot", "LightWorld"}));
    EXPECT_EQ(queries.getCollisionObjects(all, found), 1);
    EXPECT_EQ(names(found), std::vector<std::string>{"mesh collider"});
    EXPECT_EQ(queries.getIntersectionObjects(all, found), 1);
    // The three meshes, whatever their flags, and one more object type from the list.
    EXPECT_EQ(found.size(), 4);
    // Without a spatial tree the query returns 0 instead of failing.
    EXPECT_EQ(WorldQueries(nullptr).getIntersectionNodes(all, -1, found), 0);
}

TEST_F(WorldQueriesTest, SurfaceQueryOutputsAreWrittenOnlyWhenBoundsAreMet) {
    MeshObject *object = addObject(vec3(0.0f));
    spatial->update();
    // A value that no query here would produce, so an output still at 7 was not written.
    const vec3 untouched(7.0f, 7.0f, 7.0f);
    struct Case {
        const char *what;
        vec3 p0, p1;
        int mask;
        int property_on;
        int written;
    };
    // None of the cases hits anything; what differs is how far the query gets. With mask 0, or
    // with no object's bounds on the segment, the outputs stay alone. Once bounds are met, they
    // are set to the values of a miss even though the property or the mask then rules the surfaces
    // out.
    const Case cases[] = {
        {"mask 0", vec3(-5, 0, 0), vec3(5, 0, 0), 0, 1, 0},
        {"far from every object", vec3(-5, 9, 0), vec3(5, 9, 0), 1, 1, 0},
        {"through the bounds, property off", vec3(-5, 0.2f, 0), vec3(5, 0.2f, 0), 1, 0, 1},
        {"through the bounds, mask without common bit", vec3(-5, 0, 0), vec3(5, 0, 0), 2, 1, 1},
    };
    for (const Case &test : cases) {
        property.setIntersection(test.property_on);
        vec3 point = untouched, normal = untouched;
        vec4 texcoord(7.0f);
        int surface = 7;
        EXPECT_EQ(queries.getIntersection(test.p0, test.p1, test.mask, nullptr, &point, &normal,
                                          &texcoord, &surface),
                  nullptr)
            << test.what;
        // The short form reuses surface without a reset, so in the cases that write nothing a
        // stray write by either form would show.
        EXPECT_EQ(queries.getIntersection(test.p0, test.p1, test.mask, nullptr, &surface),
                  nullptr)
            << test.what;
        if (test.written) {
            // The values of a miss: surface -1, the point at the segment's end p1, and a zero
            // normal and texture coordinate.
            EXPECT_EQ(surface, -1) << test.what;
            EXPECT_EQ(point.x, test.p1.x) << test.what;
            EXPECT_EQ(point.y, test.p1.y) << test.what;
            EXPECT_EQ(normal.x, 0.0f) << test.what;
            EXPECT_EQ(texcoord.x, 0.0f) << test.what;
        } else {
            EXPECT_EQ(surface, 7) << test.what;
            EXPECT_EQ(point.x, untouched.x) << test.what;
            EXPECT_EQ(normal.x, untouched.x) << test.what;
            EXPECT_EQ(texcoord.x, 7.0f) << test.what;
        }
    }
    property.setIntersection(1);
    // The segment crosses both surfaces, so a null result needs each of them to be skipped: the
    // box for its missing material, the sphere for being disabled.
    object->surfaces[0].material = nullptr;
    object->surfaces[1].enabled = 0;
    EXPECT_EQ(queries.getIntersection(vec3(-5, 0, 0), vec3(5, 0, 0), 1, nullptr, nullptr),
              nullptr)
        << "no material, or disabled";
}

// The nearest hit wins whichever object the index lists first; an excluded object is never
// returned, even when it is the only one hit.
TEST_F(WorldQueriesTest, NearestHitAndExclusion) {
    MeshObject *near = addObject(vec3(0.0f));
    MeshObject *far = addObject(vec3(5.0f, 0.0f, 0.0f));
    far->setWorldTransform(translate(5.0f, 0.0f, 0.0f));
    spatial->update();
    vec3 point, normal;
    vec4 texcoord;
    int surface = -2;
    EXPECT_EQ(queries.getIntersection(vec3(-5, 0.1f, 0), vec3(10, 0.1f, 0), 1, nullptr, &point,
                                      &normal, &texcoord, &surface),
              near);
    // The near box begins at x = -1 and its outward normal faces the start of the segment.
    EXPECT_NEAR(point.x, -1.0f, 1e-5f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(length(normal), 1.0f, 1e-5f);
    EXPECT_EQ(surface, 0);

    Vector<Node *> exclude;
    exclude.append(near);
    EXPECT_EQ(queries.getIntersection(vec3(-5, 0.1f, 0), vec3(10, 0.1f, 0), 1, &exclude, &point,
                                      &normal, &texcoord, &surface),
              far);
    // With the near object left out, the first wall is that of the far box, 5 - 1 = 4.
    EXPECT_NEAR(point.x, 4.0f, 1e-5f);
    // The segment ends at x = 0, short of the far box, so the excluded object is the only one it
    // crosses.
    EXPECT_EQ(queries.getIntersection(vec3(-5, 0.1f, 0), vec3(0, 0.1f, 0), 1, &exclude, &point,
                                      &normal, &texcoord, &surface),
              nullptr);
    EXPECT_EQ(queries.getIntersection(vec3(-5, 0.1f, 0), vec3(10, 0.1f, 0), 1, &exclude, &surface),
              far);
    // The sphere inside the box is a second surface: from inside, the box's far wall and the
    // sphere are both hit, the sphere first.
    surface = -2;
    // The start at x = 0.9 lies between the box's +x wall and the sphere. Going towards -x, the
    // sphere comes at 0.5 and the opposite wall only at -1. A null texcoord shows that single
    // outputs may be left out.
    EXPECT_EQ(queries.getIntersection(vec3(0.9f, 0, 0), vec3(-3, 0, 0), 1, nullptr, &point, &normal,
                                      nullptr, &surface),
              near);
    EXPECT_EQ(surface, 1);
    EXPECT_NEAR(point.x, 0.5f, 1e-3f);
}

// The nearest hits over random scenes of transformed meshes are those of Embree's ray query
// over the same triangles in world space: distance, object and surface; the nearest form over
// the candidates of a swept segment finds the same.
TEST_F(WorldQueriesTest, NearestHitsMatchEmbree) {
    Mesh shapes;
    shapes.addBoxSurface(vec3(1.0f, 2.0f, 0.5f));
    shapes.addSphereSurface(0.7f, 6, 9);
    shapes.addDodecahedronSurface(0.9f);
    Random random;
    // A fixed seed, so the i printed by a failed check can be traced to its segment again.
    random.setSeed(5);
    EmbreeScene embree;
    // Embree answers with a geometry number; the map leads back to the object and surface that
    // were added under it.
    std::map<unsigned, std::pair<MeshObject *, int>> geometries;
    for (int i = 0; i < 40; i++) {
        MeshObject *object = addObject(vec3(0.0f), &shapes);
        mat4 placed;
        // The rotation applies first, about the mesh's own centre, and the translation after it.
        // The fixed z of 1 in the axis keeps its length above zero, so normalize() has something
        // to work on.
        mul(placed,
            translate(random.getFloat(-8.0f, 8.0f), random.getFloat(-8.0f, 8.0f),
                      random.getFloat(-8.0f, 8.0f)),
            rotate(normalize(vec3(random.getFloat(-1, 1), random.getFloat(-1, 1), 1.0f)),
                   random.getFloat(0.0f, 360.0f)));
        object->setWorldTransform(placed);
        for (int s = 0; s < shapes.getNumSurfaces(); s++) {
            // Each surface becomes its own geometry with the very matrix given to the object, so
            // both sides see the same world-space triangles.
            unsigned id = embree.add(shapes.getSurfacePoints(s), shapes.getNumSurfacePoints(s),
                                     shapes.getSurfaceTriangles(s),
                                     shapes.getNumSurfaceTriangles(s), placed);
            geometries[id] = {object, s};
        }
    }
    // Both structures must be brought up to date after the last object is added and before the
    // first segment is tested.
    embree.commit();
    spatial->update();

    int hits = 0;
    for (int i = 0; i < 500; i++) {
        vec3 p0(random.getFloat(-12, 12), random.getFloat(-12, 12), random.getFloat(-12, 12));
        vec3 p1(random.getFloat(-12, 12), random.getFloat(-12, 12), random.getFloat(-12, 12));
        float t = 0.0f;
        int triangle = -1;
        unsigned geometry = 0;
        vec3 point;
        int surface = -1;
        ObjectBase *object =
            queries.getIntersection(p0, p1, 1, nullptr, &point, nullptr, nullptr, &surface);
        // The same hit from the candidates of the segment swept by half a unit.
        Vector<Node *> near;
        // The sweep can only add candidates to those of the bare segment, and the extra ones must
        // not change the nearest hit.
        spatial->getIntersectionNodes(p0, p1, 0.5f, near);
        vec3 near_point(7.0f);
        int near_surface = 7;
        EXPECT_EQ(WorldQueries::getIntersection(near, p0, p1, 1, &near_point, nullptr, nullptr,
                                                &near_surface),
                  object)
            << i;
        // Outputs are compared on a hit only: after a miss they depend on whether any bounds were
        // met, and the two candidate lists can differ in that.
        if (object != nullptr) {
            EXPECT_EQ(near_surface, surface) << i;
            EXPECT_EQ(near_point, point) << i;
        }
        if (!embree.intersect(p0, p1, t, triangle, geometry)) {
            EXPECT_EQ(object, nullptr) << i;
            continue;
        }
        hits++;
        ASSERT_NE(object, nullptr) << i;
        // Embree's t is a fraction of the segment, so it is scaled to a distance: t = 0.25 on a
        // segment 10 long is 2.5 from p0.
        EXPECT_NEAR(length(point - p0), t * length(p1 - p0), 1e-4f) << i;
        EXPECT_EQ(object, geometries[geometry].first) << i;
        EXPECT_EQ(surface, geometries[geometry].second) << i;
    }
    // Guards against a run in which nearly all segments miss and the checks above prove little.
    EXPECT_GT(hits, 100);
}

TEST_F(WorldQueriesTest, ObstaclesByMaskFirstAndNearest) {
    std::vector<std::unique_ptr<SphereObstacle>> obstacles;
    for (float x : {0.0f, 4.0f}) {
        obstacles.push_back(std::make_unique<SphereObstacle>());
        obstacles.back()->setWorldTransform(translate(x, 0.0f, 0.0f));
    }
    // The obstacle at x = 0 answers to bit 2 and the one at x = 4 keeps bit 1, so the mask alone
    // picks between them.
    obstacles[0]->mask = 2;
    spatial->update();
    vec3 p0(-5, 0, 0), p1(10, 0, 0), point(7.0f);
    EXPECT_EQ(queries.getObstacleIntersection(p0, p1, 0.5f, 0, nullptr, &point), nullptr);
    EXPECT_EQ(point.x, 7.0f) << "mask 0 writes nothing";
    // Mask 3 shares a bit with both; the nearer wins, entered at 0 - (1 + 0.5) = -1.5.
    EXPECT_EQ(queries.getObstacleIntersection(p0, p1, 0.5f, 3, nullptr, &point),
              obstacles[0].get());
    EXPECT_NEAR(point.x, -1.5f, 1e-5f);
    EXPECT_EQ(queries.getObstacleIntersection(p0, p1, 0.5f, 1, nullptr, &point),
              obstacles[1].get());
    // The obstacle computes about its own origin and finds -1.5 there; the query must hand back
    // the world point, 4 - 1.5 = 2.5.
    EXPECT_NEAR(point.x, 2.5f, 1e-5f);
    Vector<Node *> exclude;
    exclude.append(obstacles[1].get());
    EXPECT_EQ(queries.getObstacleIntersection(p0, p1, 0.5f, 1, &exclude), nullptr);
    // No point is asked for, so the check wants some hit and does not say which of the two
    // obstacles it is.
    EXPECT_NE(queries.getObstacleIntersection(p0, p1, 0.5f, 3, nullptr), nullptr);
    // At y = 1.8 the segment runs through the boxes, which reach to 2, but passes the widened
    // spheres, which reach to 1.5.
    EXPECT_EQ(queries.getObstacleIntersection(vec3(-5, 1.8f, 0), vec3(10, 1.8f, 0), 0.5f, 3, nullptr,
                                              &point),
              nullptr);
    EXPECT_EQ(point.x, 10.0f) << "bounds met without a hit: the point is p1";
}
