// The shape's own collision query: what it leaves out (masks, exclusion, joints that keep two
// bodies apart, the excluded object, disabled shapes, bodies and surfaces), the order of its
// contacts, child bodies, and, among fifty random bodies of every shape kind and a box mesh,
// the shapes and surfaces it touches against FCL's collide of every pair.

#include "tests/physics/SceneFixture.h"

#include "math/Random.h"
#include "objects/ObjectMesh.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeConvex.h"
#include "physics/collision/ShapeCylinder.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"
#include "tests/support/PlainWorld.h"

#include <fcl/fcl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A joint that only links its bodies.
class QueryLinkJoint : public Joint {
public:
    // Setting the two bodies is all it takes for the query to find the joint: the table rows below
    // create one and do nothing more to register it.
    QueryLinkJoint(Body *a, Body *b) : Joint(JOINT_BALL) {
        setBody0(a);
        setBody1(b);
    }
    void renderVisualizer(const vec4 &) const override {}
};

// A static body whose child bodies are others of the test's.
class QueryParentBody : public BodyDummy {
public:
    using BodyDummy::BodyDummy;
    // The children are borrowed pointers that this body never deletes, so a test has to empty the
    // list before a child on its stack goes away.
    int getNumChilds() const override { return int(children.size()); }
    Body *getChild(int num) const override { return children[num]; }
    std::vector<Body *> children;
};

// Adds mesh boxes to the scene and runs a shape's query on it. Tests place bodies with the helpers
// of the base fixture and meshes with addMeshBox, then call query, which brings the spatial tree
// up to date first. Whatever a test adds stays in the scene until it clears objects or meshes, or
// until TearDown.
class ShapeQueryTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Taken after the base fixture's own setup, so TearDown puts back exactly what was
        // installed at this point.
        saved_manager = engine_globals.render_manager;
        engine_globals.render_manager = &manager;
    }
    void TearDown() override {
        // The mesh objects go first, while the scene and the render manager they were made under
        // are still in place. The global pointer is put back last, because the manager is a member
        // and dies with the fixture.
        meshes.clear();
        SceneTest::TearDown();
        engine_globals.render_manager = saved_manager;
    }

    // A static mesh object of one box surface of the size, collidable, at the place.
    ObjectMesh *addMeshBox(const vec3 &size, const mat4 &place) {
        auto *mesh = new Mesh();
        mesh->addBoxSurface(size);
        // The number is the count of live meshes, which keeps names apart because meshes are only
        // ever removed all at once.
        std::string name = "query_box_" + std::to_string(meshes.size());
        auto object = std::make_unique<ObjectMesh>(name.c_str(), mesh);
        object->setWorldTransform(place);
        // A surface without a material, or whose property has collision off, is left out by the
        // query, so both have to be given for the box to be touched at all.
        object->setMaterial("plain", "*");
        object->setProperty("plain", "*");
        object->setCollider(1);
        object->update_spatial();
        meshes.push_back(std::move(object));
        // The pointer stays valid while further boxes are added, since the vector moves only the
        // owning pointers. It ends with meshes.clear().
        return meshes.back().get();
    }
    Vector<ShapeContact> query(Shape *shape, Object *exclude = nullptr, float ifps = 0.1f) {
        spatial.update();
        Vector<ShapeContact> contacts;
        // The list starts with a leftover entry, so a query that appended without emptying it
        // first would show one contact too many, and a shape with nothing around it would not come
        // back empty.
        ShapeContact stale = {};
        contacts.append(stale);
        int found = shape->getCollision(exclude, contacts, ifps);
        // The result is a flag, not a count: 1 for any number of contacts, 0 for none.
        EXPECT_EQ(found, contacts.size() > 0 ? 1 : 0);
        return contacts;
    }
    // Several contacts with one shape become a single entry. Contacts with a mesh surface carry no
    // shape, so they all appear as one null pointer, which the comparison with FCL looks up.
    static std::set<const Shape *> shapesOf(const Vector<ShapeContact> &contacts) {
        std::set<const Shape *> shapes;
        for (const ShapeContact &c : contacts)
            shapes.insert(c.shape1);
        return shapes;
    }

    PlainWorld world;
    NULLRenderManager manager;
    RenderManager *saved_manager = nullptr;
    std::vector<std::unique_ptr<ObjectMesh>> meshes;
};

/******************************************************************************\
 *
 * What the query leaves out
 *
\******************************************************************************/

// A probe ball overlapping a target ball on another body by 0.2, and a mesh box under both; each
// row changes one thing and says whether the target ball and the mesh's surface stay touched.
TEST_F(ShapeQueryTest, MasksJointsExclusionAndDisabledRows) {
    // The change runs on a freshly built scene just before the query; ball and surface then say
    // whether each is expected to be touched.
    struct Case {
        const char *title;
        std::function<void(BodyRigid *probe, BodyRigid *target, ObjectMesh *mesh)> change;
        int ball;
        int surface;
        int exclude; // 1 the target's object, 2 the mesh
    };
    const Case cases[] = {
        {"as built", [](BodyRigid *, BodyRigid *, ObjectMesh *) {}, 1, 1, 0},
        {"collision masks apart",
         [](BodyRigid *p, BodyRigid *t, ObjectMesh *) {
             // 2 and 4 share no bit, so the balls miss each other. The probe's mask of 2 also
             // misses the surface, which is why both columns are 0.
             p->getShape(0)->setCollisionMask(2);
             t->getShape(0)->setCollisionMask(4);
         },
         0, 0, 0},
        {"collision masks share a bit",
         [](BodyRigid *p, BodyRigid *t, ObjectMesh *) {
             // 3 and 6 share bit 2, and 3 still holds bit 1, which the surface needs.
             p->getShape(0)->setCollisionMask(3);
             t->getShape(0)->setCollisionMask(6);
         },
         1, 1, 0},
        {"exclusion masks share a bit",
         [](BodyRigid *p, BodyRigid *t, ObjectMesh *) {
             // Exclusion works the other way round from collision: a shared bit, here 4, keeps the
             // two apart. Surfaces take no part in it, so the mesh stays touched.
             p->getShape(0)->setExclusionMask(5);
             t->getShape(0)->setExclusionMask(4);
         },
         0, 1, 0},
        {"exclusion masks apart",
         [](BodyRigid *p, BodyRigid *t, ObjectMesh *) {
             p->getShape(0)->setExclusionMask(1);
             t->getShape(0)->setExclusionMask(2);
         },
         1, 1, 0},
        {"joint with collision off",
         [](BodyRigid *p, BodyRigid *t, ObjectMesh *) { new QueryLinkJoint(t, p); }, 0, 1, 0},
        {"joint the other way round",
         [](BodyRigid *p, BodyRigid *t, ObjectMesh *) { new QueryLinkJoint(p, t); }, 0, 1, 0},
        {"joint with collision on",
         [](BodyRigid *p, BodyRigid *t, ObjectMesh *) {
             (new QueryLinkJoint(p, t))->setCollision(1);
         },
         1, 1, 0},
        {"broken joint",
         [](BodyRigid *p, BodyRigid *t, ObjectMesh *) { (new QueryLinkJoint(p, t))->setBroken(1); },
         1, 1, 0},
        {"disabled joint",
         [](BodyRigid *p, BodyRigid *t, ObjectMesh *) {
             (new QueryLinkJoint(p, t))->setEnabled(0);
         },
         1, 1, 0},
        {"excluded target", [](BodyRigid *, BodyRigid *, ObjectMesh *) {}, 0, 1, 1},
        {"excluded mesh", [](BodyRigid *, BodyRigid *, ObjectMesh *) {}, 1, 0, 2},
        {"target shape disabled",
         [](BodyRigid *, BodyRigid *t, ObjectMesh *) { t->getShape(0)->setEnabled(0); }, 0, 1, 0},
        {"target body disabled", [](BodyRigid *, BodyRigid *t, ObjectMesh *) { t->setEnabled(0); },
         0, 1, 0},
        {"surface disabled", [](BodyRigid *, BodyRigid *, ObjectMesh *m) { m->setEnabled(0, 0); },
         1, 0, 0},
        {"surface collision off",
         [](BodyRigid *, BodyRigid *, ObjectMesh *m) { m->setCollision(0, 0); }, 1, 0, 0},
        {"surface mask apart",
         [](BodyRigid *, BodyRigid *, ObjectMesh *m) { m->setCollisionMask(2, 0); }, 1, 0, 0},
        {"surface without material",
         [](BodyRigid *, BodyRigid *, ObjectMesh *m) { m->setMaterial(nullptr, 0); }, 1, 0, 0},
        {"property without collision",
         [this](BodyRigid *, BodyRigid *, ObjectMesh *) { world.property.setCollision(0); }, 1, 0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The last row turns collision off on this property, which belongs to the fixture and not
        // to the row, so each row starts by turning it on.
        world.property.setCollision(1);
        // Half the thickness down puts the top face at z = 0; balls of radius 0.5 centred at 0.4
        // dip 0.1 into it.
        ObjectMesh *mesh = addMeshBox(vec3(6.0f, 6.0f, 1.0f), translate(0.0f, 0.0f, -0.5f));
        BodyRigid *probe = addSphere(0.5f, translate(0.0f, 0.0f, 0.4f));
        // The centers are 0.8 apart and the radii add up to 1, which gives the overlap of 0.2.
        BodyRigid *target = addSphere(0.5f, translate(0.8f, 0.0f, 0.4f));
        c.change(probe, target, mesh);
        Object *exclude = c.exclude == 1 ? target->getObject() : (c.exclude == 2 ? mesh : nullptr);
        Vector<ShapeContact> contacts = query(probe->getShape(0), exclude);
        int ball = 0, surface = 0;
        for (const ShapeContact &contact : contacts) {
            EXPECT_EQ(contact.shape0, probe->getShape(0));
            // A contact counts only when its shape and its object both name the target; surface
            // contacts are known by their missing shape and surface number 0.
            ball += contact.shape1 == target->getShape(0) && contact.object == target->getObject();
            surface += contact.shape1 == nullptr && contact.object == mesh && contact.surface == 0;
        }
        // Only presence is compared, because a box surface may give more than one contact.
        EXPECT_EQ(ball > 0, c.ball != 0);
        EXPECT_EQ(surface > 0, c.surface != 0);
        EXPECT_EQ(int(contacts.size()), ball + surface) << "nothing else is touched";
        // Without this the bodies and the box of one row would still be there to be touched in the
        // next.
        objects.clear();
        meshes.clear();
    }
}

// A shape that is off, or whose body is off, and a shape with nothing around answer 0 with an
// empty list; the shape's own body is never met, and a shape of no body meets every body.
TEST_F(ShapeQueryTest, OffShapesAndOwnBodies) {
    BodyRigid *body = addSphere(0.5f, mat4_identity);
    auto *second = new ShapeSphere(0.5f);
    // Only 0.3 from the first ball, so the two overlap deeply and the query would report it if it
    // did not leave out its own body.
    body->addShape(second, translate(0.3f, 0.0f, 0.0f));
    EXPECT_EQ(query(body->getShape(0)).size(), 0) << "the body's other shape is its own";

    ShapeSphere loose(0.5f);
    loose.setPosition(vec3(0.6f, 0.0f, 0.0f));
    // The loose ball is 0.6 from the first shape and 0.3 from the second, both under the 1.0 at
    // which such balls touch.
    EXPECT_EQ(shapesOf(query(&loose)), (std::set<const Shape *>{body->getShape(0), second}));
    loose.setEnabled(0);
    EXPECT_EQ(query(&loose).size(), 0);

    // 0.8 from the first ball and sqrt(0.09 + 0.64), about 0.85, from the second: one contact with
    // each.
    BodyRigid *other = addSphere(0.5f, translate(0.0f, 0.8f, 0.0f));
    EXPECT_EQ(query(other->getShape(0)).size(), 2);
    // The shape itself stays enabled; the body's switch alone is enough to silence the query.
    other->setEnabled(0);
    EXPECT_EQ(query(other->getShape(0)).size(), 0);

    ShapeSphere alone(0.5f);
    alone.setPosition(vec3(50.0f, 0.0f, 0.0f));
    EXPECT_EQ(query(&alone).size(), 0);
}

// A falling ball over a mesh floor, overlapping a deep and a shallow ball, touches the floor
// later in the step: the contacts come by time, then from deep to shallow.
TEST_F(ShapeQueryTest, ContactsComeByTimeThenDepth) {
    addMeshBox(vec3(10.0f, 10.0f, 1.0f), translate(0.0f, 0.0f, -0.5f));
    // The ball overlaps this body by 0.1 and the next by 0.4. The shallow one is added first, so
    // the order of adding alone would not give the expected order.
    BodyDummy *shallow = addBody<BodyDummy>(new ShapeSphere(0.5f), translate(0.9f, 0.0f, 1.0f));
    BodyDummy *deep = addBody<BodyDummy>(new ShapeSphere(0.5f), translate(-0.6f, 0.0f, 1.0f));
    ShapeSphere ball(0.5f);
    ball.setPosition(vec3(0.0f, 0.0f, 1.0f));
    // The ball's lowest point is 0.5 above the floor and the step moves it by 10 * 0.1 = 1, so it
    // reaches the floor about halfway through.
    ball.setVelocity(vec3(0.0f, 0.0f, -10.0f), 0.1f);
    Vector<ShapeContact> contacts = query(&ball, nullptr, 0.1f);
    ASSERT_GE(contacts.size(), 3);
    EXPECT_EQ(contacts[0].shape1, deep->getShape(0));
    EXPECT_EQ(contacts[1].shape1, shallow->getShape(0));
    // Shapes that overlap already at the start of the step are reported at time 0.
    EXPECT_EQ(contacts[0].time, 0.0f);
    EXPECT_EQ(contacts[1].time, 0.0f);
    EXPECT_GT(contacts[0].depth, contacts[1].depth);
    // Whatever follows the two balls has to come from the floor: no shape, a later time and a
    // normal pointing up.
    for (int i = 2; i < contacts.size(); i++) {
        EXPECT_EQ(contacts[i].shape1, nullptr);
        EXPECT_GT(contacts[i].time, 0.0f);
        EXPECT_GE(contacts[i].time, contacts[i - 1].time);
        EXPECT_NEAR(contacts[i].normal.z, 1.0f, 1e-5f);
    }
    EXPECT_EQ(ball.getVelocity(), vec3(0.0f, 0.0f, -10.0f)) << "the velocity is given back";
    EXPECT_EQ(ball.getTransform(), translate(0.0f, 0.0f, 1.0f)) << "and the placement";
    EXPECT_EQ(ball.isTranslationOnly(), 1);
}

// A body's child bodies are met through it when their bounds meet the shape's.
TEST_F(ShapeQueryTest, ChildBodiesAreMetThroughTheirParent) {
    QueryParentBody *parent =
        addBody<QueryParentBody>(new ShapeSphere(0.5f), translate(5.0f, 0.0f, 0.0f));
    // The child is never added to the scene, so the query can reach it only through the parent's
    // list.
    BodyDummy child;
    child.addShape(new ShapeBox(vec3(1.0f)));
    child.setTransform(translate(0.0f, 0.0f, 0.0f));
    parent->children.push_back(&child);
    ShapeSphere probe(0.5f);
    probe.setPosition(vec3(0.0f, 0.0f, 0.8f));
    // The ball's lowest point is at 0.3 and the child's top at 0.5, so they do overlap; the
    // parent, 5 away, is what keeps the child from being considered.
    EXPECT_EQ(query(&probe).size(), 0) << "the parent's bounds are far from the child";
    probe.setPosition(vec3(4.5f, 0.0f, 0.8f));
    // The probe is now about 0.94 from the parent's own ball and would touch it. Turning that
    // shape off leaves the child as the only possible hit, and shows that the parent still leads
    // to its children.
    parent->getShape(0)->setEnabled(0);
    child.setTransform(translate(4.5f, 0.0f, 0.0f));
    EXPECT_EQ(shapesOf(query(&probe)), (std::set<const Shape *>{child.getShape(0)}));
    // The child is a local and is destroyed at the end of this test, while the parent lives on
    // until the fixture is torn down.
    parent->children.clear();
}

/******************************************************************************\
 *
 * Against FCL
 *
\******************************************************************************/

using QueryGeometry = std::shared_ptr<fcl::CollisionGeometryd>;

// The matrix is stored by columns: row r of column c is at 4 * c + r, and the translation takes 12
// to 14. The bottom row is dropped, so the matrix has to be a plain placement.
fcl::Transform3d queryPlace(const mat4 &m) {
    fcl::Transform3d t = fcl::Transform3d::Identity();
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            t.linear()(r, c) = m.mat[4 * c + r];
        t.translation()(r) = m.mat[12 + r];
    }
    return t;
}

// FCL builds its primitives centred on the origin and along z, as the shapes here are, so the same
// transform places both. Anything that is not one of the four primitives is cast to a hull without
// a check; no other kind may be passed.
QueryGeometry queryGeometry(const Shape &shape) {
    switch (shape.getType()) {
    case Shape::SHAPE_SPHERE:
        return std::make_shared<fcl::Sphered>(static_cast<const ShapeSphere &>(shape).getRadius());
    case Shape::SHAPE_CAPSULE: {
        const auto &capsule = static_cast<const ShapeCapsule &>(shape);
        // Both sides take the height as the length between the centers of the round ends, without
        // the caps.
        return std::make_shared<fcl::Capsuled>(capsule.getRadius(), capsule.getHeight());
    }
    case Shape::SHAPE_CYLINDER: {
        const auto &cylinder = static_cast<const ShapeCylinder &>(shape);
        return std::make_shared<fcl::Cylinderd>(cylinder.getRadius(), cylinder.getHeight());
    }
    case Shape::SHAPE_BOX: {
        vec3 s = static_cast<const ShapeBox &>(shape).getSize();
        return std::make_shared<fcl::Boxd>(s.x, s.y, s.z);
    }
    default: {
        const auto &hull = static_cast<const ShapeConvex &>(shape);
        auto points = std::make_shared<std::vector<fcl::Vector3d>>();
        for (int i = 0; i < hull.getNumVertex(); i++) {
            const vec3 &v = hull.getVertex(i);
            points->emplace_back(v.x, v.y, v.z);
        }
        // FCL wants the faces in one flat list, each led by its vertex count: a triangle of 4, 5
        // and 6 becomes 3, 4, 5, 6.
        auto faces = std::make_shared<std::vector<int>>();
        for (int f = 0; f < hull.getNumFaces(); f++) {
            faces->push_back(hull.getNumFaceVertices(f));
            for (int k = 0; k < hull.getNumFaceVertices(f); k++)
                faces->push_back(hull.getFaceVertices(f)[k]);
        }
        // The hull shares ownership of the points and faces, so they outlive this function. The
        // last argument makes FCL throw on an invalid mesh.
        return std::make_shared<fcl::Convexd>(points, hull.getNumFaces(), faces, true);
    }
    }
}

// The box mesh's triangles in world space.
QueryGeometry queryMesh(ObjectMesh &object) {
    auto model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
    Mesh *mesh = object.getMesh();
    // The placement is worked into the corners, so the model goes with an identity transform, and
    // moving the object afterwards would leave the model behind.
    const mat4 &place = object.getWorldTransform();
    model->beginModel();
    for (int t = 0; t < mesh->getNumSurfaceTriangles(0); t++) {
        const MeshTriangle &triangle = mesh->getSurfaceTriangles(0)[t];
        fcl::Vector3d corners[3];
        for (int k = 0; k < 3; k++) {
            vec3 p = place * vec3(mesh->getSurfacePoints(0)[triangle.point[k]]);
            corners[k] = fcl::Vector3d(p.x, p.y, p.z);
        }
        model->addTriangle(corners[0], corners[1], corners[2]);
    }
    // Triangles are accepted only between beginModel and this call, which builds the tree that the
    // collision test walks.
    model->endModel();
    return model;
}

// 1 or 0 when FCL is sure the two touch or not, -1 when they are within the band of touching.
int queryTouch(const QueryGeometry &a, const mat4 &ta, const QueryGeometry &b, const mat4 &tb,
               double band) {
    fcl::CollisionObjectd oa(a, queryPlace(ta)), ob(b, queryPlace(tb));
    // Contact details have to be asked for, since without them there is no penetration depth to
    // compare with the band.
    fcl::CollisionRequestd request(64, true);
    fcl::CollisionResultd result;
    if (fcl::collide(&oa, &ob, request, result) > 0) {
        double depth = 0.0;
        for (size_t i = 0; i < result.numContacts(); i++)
            depth = std::max(depth, result.getContact(i).penetration_depth);
        // The deepest contact decides. With a band of 0.001 a depth of 0.2 gives 1 and a depth of
        // 0.0005 gives -1.
        return depth > band ? 1 : -1;
    }
    fcl::DistanceRequestd distance_request;
    fcl::DistanceResultd distance_result;
    // Reached only when nothing collides: a gap wider than the band is a sure miss, a narrower one
    // is left undecided.
    return fcl::distance(&oa, &ob, distance_request, distance_result) > band ? 0 : -1;
}

// A shape of the kind with sizes between 0.5 and 1.6.
Shape *queryRandomShape(int kind, Random &random) {
    // Each call draws a new number, so the sides of a box differ, and adding or dropping a call
    // shifts all later draws of the seeded sequence.
    auto size = [&random] { return random.getFloat(0.5f, 1.6f); };
    switch (kind) {
    case Shape::SHAPE_SPHERE:
        return new ShapeSphere(size() * 0.6f);
    case Shape::SHAPE_CAPSULE:
        return new ShapeCapsule(size() * 0.4f, size());
    case Shape::SHAPE_CYLINDER:
        return new ShapeCylinder(size() * 0.5f, size());
    case Shape::SHAPE_BOX:
        return new ShapeBox(vec3(size(), size(), size()));
    // Any kind besides the four primitives gives a hull of twelve random points. The scale is
    // drawn once, between 0.3 and 0.96, and bounds each coordinate of the points.
    default: {
        vec3 points[12];
        float scale = size() * 0.6f;
        for (vec3 &p : points)
            p = vec3(random.getFloat(-1.0f, 1.0f), random.getFloat(-1.0f, 1.0f),
                     random.getFloat(-1.0f, 1.0f)) *
                scale;
        auto *hull = new ShapeConvex();
        EXPECT_EQ(hull->setVertex(points, 12, 0.01f), 1);
        return hull;
    }
    }
}

// The bounding radius, from which the wide band of touching is taken.
float querySize(const Shape &shape) {
    return shape.getBoundSphere().getRadius();
}

// Names the kinds that are compared with the wide band, 2 % of the size; a pair gets it as soon as
// one of its two shapes is such a kind.
int queryBanded(const Shape &shape) {
    return shape.getType() == Shape::SHAPE_CYLINDER || shape.getType() == Shape::SHAPE_CONVEX;
}

/* Fifty static bodies of the five kinds crowd a box mesh, with collision masks of 1 to 3 and a
 * few exclusion masks of 4: each shape's query touches exactly the other shapes and the mesh's
 * surface that FCL finds touching (masks applied), pairs within a band of touching aside. The
 * mesh counts for the shapes outside it, since its triangles meet shapes in front of them.
 */
TEST_F(ShapeQueryTest, TouchedShapesAndSurfacesAgreeWithFcl) {
    // The fixed seed builds the same crowd on each run, so a failure names the same shapes again.
    Random random(20261219);
    ObjectMesh *mesh = addMeshBox(vec3(3.0f, 3.0f, 3.0f), rotateZ(20.0f) * rotateX(10.0f));
    const QueryGeometry mesh_geometry = queryMesh(*mesh);
    std::vector<Shape *> shapes;
    std::vector<QueryGeometry> geometries;
    for (int i = 0; i < 50; i++) {
        Shape *shape = queryRandomShape(i % 5, random);
        // Masks 1 and 2 share no bit and pass each other by, while 3 meets all of them.
        shape->setCollisionMask(1 + random.getInt(0, 3));
        // Two shapes that both got the 4 leave each other out, whatever their collision masks say.
        shape->setExclusionMask(random.getInt(0, 4) == 0 ? 4 : 0);
        vec3 at(random.getFloat(-2.4f, 2.4f), random.getFloat(-2.4f, 2.4f),
                random.getFloat(-2.4f, 2.4f));
        quat turn(random.getFloat(0.0f, 360.0f), random.getFloat(0.0f, 360.0f),
                  random.getFloat(0.0f, 360.0f));
        mat4 place(turn, at);
        addBody<BodyDummy>(shape, place);
        // The two lists run in step: entry i of the geometries is FCL's copy of shape i.
        shapes.push_back(shape);
        geometries.push_back(queryGeometry(*shape));
    }
    int touching = 0, apart = 0, skipped = 0, surfaces = 0;
    // Each pair comes up twice, once from either side, so the query has to agree in both
    // directions and the counters count such a pair twice.
    for (size_t i = 0; i < shapes.size(); i++) {
        Shape *probe = shapes[i];
        SCOPED_TRACE(std::string(probe->getTypeName()) + " " + std::to_string(i));
        Vector<ShapeContact> contacts = query(probe);
        std::set<const Shape *> found = shapesOf(contacts);
        for (size_t j = 0; j < shapes.size(); j++) {
            const Shape *other = shapes[j];
            if (j == i)
                continue;
            int masked = (other->getCollisionMask() & probe->getCollisionMask()) == 0 ||
                         (other->getExclusionMask() & probe->getExclusionMask()) != 0;
            // For bounding radii of 0.5 and 1.0 the wide band is 0.01; pairs of spheres, capsules
            // and boxes use 0.001.
            double band = queryBanded(*probe) || queryBanded(*other)
                              ? 0.02 * std::min(querySize(*probe), querySize(*other))
                              : 1e-3;
            int touch = queryTouch(geometries[i], probe->getTransform(), geometries[j],
                                   other->getTransform(), band);
            // A masked pair is checked even when FCL is undecided, because it has to be missing
            // from the contacts however close the shapes are.
            if (touch < 0 && !masked) {
                skipped++;
                continue;
            }
            int expected = !masked && touch == 1;
            EXPECT_EQ(found.count(other), size_t(expected))
                << "with " << other->getTypeName() << " " << j << (masked ? " (masked)" : "");
            touching += expected;
            apart += !expected;
        }
        // Triangles face outwards only: a shape whose centre is inside the box meets none.
        vec3 local = inverse4(mesh->getWorldTransform()) * probe->getTransform().getColumn3(3);
        // In the box's own coordinates each face lies 1.5 from the center, so a largest coordinate
        // under 1.5 means the center is inside.
        if (std::max({std::fabs(local.x), std::fabs(local.y), std::fabs(local.z)}) < 1.5f)
            continue;
        double band = queryBanded(*probe) ? 0.02 * querySize(*probe) : 1e-3;
        // The triangles are already in world space, hence the identity.
        int touch =
            queryTouch(geometries[i], probe->getTransform(), mesh_geometry, mat4_identity, band);
        if (touch < 0)
            continue;
        // The surface answers to bit 1 only, so probes with a mask of 2 have to pass through it;
        // exclusion masks play no part here.
        int expected = touch == 1 && (probe->getCollisionMask() & 1) != 0;
        EXPECT_EQ(found.count(nullptr), size_t(expected)) << "with the mesh";
        surfaces += expected;
    }
    RecordProperty("touching_pairs", touching);
    RecordProperty("apart_pairs", apart);
    RecordProperty("banded_pairs", skipped);
    // These limits keep the comparison from passing on an empty scene: enough pairs and surfaces
    // have to touch, and undecided pairs have to stay few. With 200 touching pairs at most 49 may
    // be skipped.
    EXPECT_GT(touching, 50);
    EXPECT_GE(surfaces, 5);
    EXPECT_LT(skipped, touching / 4);
}

} // namespace
