// Decal nodes: which surfaces receive pieces and which triangles they keep, the fade and the
// offset, materials and their removal (the private material held while pieces draw with it),
// the pieces' life with the decal (dynamic moves, disabling, release, deletion, clones), the
// types' setters and bounds, and world files and states.

#include "tests/objects/DecalFixture.h"

#include "corelib/Buffer.h"
#include "math/Transform.h"
#include "objects/DecalMaterialHolds.h"
#include "objects/DecalOmni.h"
#include "objects/DecalOrtho.h"
#include "objects/DecalProj.h"
#include "objects/ObjectBillboard.h"
#include "objects/ObjectMeshDynamic.h"
#include "render/core/Visualizer.h"
#include "tests/support/VisualizerScene.h"
#include "world/WorldSpatial.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

const vec3 decal_up(0.0f, 0.0f, 1.0f);
const vec3 decal_down(0.0f, 0.0f, -1.0f);

// The element a node writes, without its transform, its id 0.
std::string decalElement(const Node &node) {
    Xml xml("node");
    EXPECT_EQ(node.saveWorld(&xml), 1);
    for (int i = xml.getNumChilds() - 1; i >= 0; i--) {
        if (xml.getChild(i)->getName() == "transform")
            delete xml.removeChild(xml.getChild(i));
    }
    xml.setArg("id", "0");
    return xml.getSubTree().get();
}

} // namespace

TEST_F(DecalTest, SurfacesAndTrianglesThatGetNoPiece) {
    struct Case {
        const char *name;
        // Sets up the decal and returns the object it is projected onto.
        std::function<Object *(DecalOrtho &)> setup;
        int pieces;
    };
    const Case cases[] = {
        {"a quad facing the projector", [&](DecalOrtho &) { return addQuad(-0.5f); }, 1},
        {"no material",
         [&](DecalOrtho &d) {
             d.setMaterial(nullptr);
             return addQuad(-0.5f);
         },
         0},
        {"a billboard is not a receiver",
         [&](DecalOrtho &) {
             auto *billboard = new ObjectBillboard();
             billboard->setWorldTransform(translate(0.0f, 0.0f, -0.5f));
             objects.emplace_back(billboard);
             return billboard;
         },
         0},
        {"decal option off",
         [&](DecalOrtho &) {
             Object *o = addQuad(-0.5f);
             o->setDecal(0, 0);
             return o;
         },
         0},
        {"masks share no bit",
         [&](DecalOrtho &d) {
             d.setDecalMask(2);
             Object *o = addQuad(-0.5f);
             o->setDecalMask(5, 0);
             return o;
         },
         0},
        {"masks share a bit",
         [&](DecalOrtho &d) {
             d.setDecalMask(6);
             Object *o = addQuad(-0.5f);
             o->setDecalMask(5, 0);
             return o;
         },
         1},
        {"surface disabled",
         [&](DecalOrtho &) {
             Object *o = addQuad(-0.5f);
             o->setEnabled(0, 0);
             return o;
         },
         0},
        {"every normal facing away", [&](DecalOrtho &) { return addQuad(-0.5f, decal_down); }, 0},
        {"one normal facing away",
         [&](DecalOrtho &) {
             return addMesh({decalVertex(vec3(-0.2f, -0.2f, -0.5f), decal_up),
                             decalVertex(vec3(0.2f, -0.2f, -0.5f), decal_up),
                             decalVertex(vec3(0.0f, 0.2f, -0.5f), vec3(0.0f, 0.6f, -0.8f))},
                            {0, 1, 2});
         },
         0},
        {"normals at right angles face the projector",
         [&](DecalOrtho &) { return addQuad(-0.5f, vec3(1.0f, 0.0f, 0.0f)); },
         1},
        {"facing away on a two-sided decal",
         [&](DecalOrtho &d) {
             d.setTwoSided(1);
             return addQuad(-0.5f, decal_down);
         },
         1},
        {"beyond the radius", [&](DecalOrtho &) { return addQuad(-1.5f); }, 0},
        {"behind the decal", [&](DecalOrtho &) { return addQuad(0.5f); }, 0},
        {"a disabled decal",
         [&](DecalOrtho &d) {
             d.setEnabled(0);
             return addQuad(-0.5f);
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DecalOrtho decal(1.0f, 1.0f, 1.0f, "stone");
        Object *object = c.setup(decal);
        decal.create(object);
        EXPECT_EQ(decal.getNumObjectDecals(), c.pieces);
        EXPECT_EQ(object->getNumSurfaces() > 0 ? object->getNumObjectDecals(0) : 0, c.pieces);
    }
}

// A dynamic mesh gives its triangles in consecutive index triples; a surface drawn as lines
// makes a piece that stays empty and is dropped.
TEST_F(DecalTest, DynamicMeshSurfacesByMode) {
    for (int mode : {ObjectMeshDynamic::MODE_TRIANGLES, ObjectMeshDynamic::MODE_LINES}) {
        SCOPED_TRACE(mode);
        auto *object = new ObjectMeshDynamic();
        objects.emplace_back(object);
        object->addTriangles(1);
        for (vec3 p : {vec3(-0.2f, -0.2f, -0.5f), vec3(0.2f, -0.2f, -0.5f),
                       vec3(0.0f, 0.2f, -0.5f)}) {
            object->addVertex(p);
            object->addNormal(decal_up);
        }
        object->addSurface("triangle");
        object->setSurfaceMode(mode, 0);
        DecalOrtho decal(1.0f, 1.0f, 1.0f, "stone");
        decal.create(object);
        const int expected = mode == ObjectMeshDynamic::MODE_TRIANGLES;
        ASSERT_EQ(decal.getNumObjectDecals(), expected);
        if (expected) {
            EXPECT_NEAR(area(decal), 0.4 * 0.4 * 0.5, 1e-6);
        }
    }
}

// The cut vertices lie on the volume's faces, and every vertex's texture coordinate and fade
// are those of its position: s = x / width + 1/2, t = y / height + 1/2, fade = 1 + z / radius.
TEST_F(DecalTest, CutVerticesCarryTheirOwnProjection) {
    DecalOrtho decal(2.0f, 1.0f, 0.5f, "stone");
    decal.setTwoSided(1);
    Object *object = addMesh({decalVertex(vec3(-0.1f, -0.1f, -0.5f), decal_up),
                              decalVertex(vec3(1.5f, 0.0f, -3.0f), decal_up),
                              decalVertex(vec3(0.0f, 0.8f, -0.2f), decal_up)},
                             {0, 1, 2});
    decal.create(object);
    ASSERT_EQ(decal.getNumObjectDecals(), 1);
    const ObjectDecalPiece &piece = *decal.getObjectDecal(0);
    EXPECT_GT(piece.getNumVertex(), 3);
    int on_faces = 0;
    for (const ObjectDecalVertex &v : piece.getVertex()) {
        const vec3 p(v.position);
        EXPECT_LE(std::fabs(p.x), 0.5f + 1e-5f);
        EXPECT_LE(std::fabs(p.y), 0.25f + 1e-5f);
        EXPECT_LE(p.z, -decal.getZNear() + 1e-5f);
        EXPECT_GE(p.z, -2.0f - 1e-5f);
        on_faces += std::fabs(std::fabs(p.x) - 0.5f) < 1e-5f ||
                    std::fabs(std::fabs(p.y) - 0.25f) < 1e-5f;
        EXPECT_NEAR(v.texcoord.x / v.texcoord.w, p.x / 1.0f + 0.5f, 1e-5f);
        EXPECT_NEAR(v.texcoord.y / v.texcoord.w, p.y / 0.5f + 0.5f, 1e-5f);
        EXPECT_NEAR(v.texcoord.z, 1.0f + p.z / 2.0f, 1e-5f);
    }
    EXPECT_GT(on_faces, 0);
}

// A quad standing in the xz plane from z = 0 to z = -2, reaching past a radius of 1: the fade
// is 1 at the near plane and 0 where the volume ends.
TEST_F(DecalTest, FadeRunsFromTheOriginPlaneToTheRadius) {
    const vec3 n(0.0f, 1.0f, 0.0f);
    Object *object = addMesh({decalVertex(vec3(-0.25f, 0.0f, 0.0f), n),
                              decalVertex(vec3(0.25f, 0.0f, 0.0f), n),
                              decalVertex(vec3(0.25f, 0.0f, -2.0f), n),
                              decalVertex(vec3(-0.25f, 0.0f, -2.0f), n)},
                             {0, 1, 2, 2, 3, 0});
    for (float radius : {1.0f, 0.5f}) {
        DecalOrtho decal(radius, 1.0f, 1.0f, "stone");
        decal.create(object);
        ASSERT_EQ(decal.getNumObjectDecals(), 1);
        float low = 2.0f, high = -1.0f;
        for (const ObjectDecalVertex &v : decal.getObjectDecal(0)->getVertex()) {
            low = std::min(low, v.texcoord.z);
            high = std::max(high, v.texcoord.z);
        }
        EXPECT_NEAR(low, 0.0f, 1e-5f) << radius;
        EXPECT_NEAR(high, 1.0f, 0.0011f) << radius;
    }
}

// The offset pushes positions along the normals and leaves the texture coordinates alone.
TEST_F(DecalTest, OffsetMovesPositionsOnly) {
    const vec3 n = normalize(vec3(0.3f, 0.0f, 1.0f));
    Object *object = addQuad(-0.5f, n);
    DecalOrtho plain(1.0f, 1.0f, 1.0f, "stone"), shifted(1.0f, 1.0f, 1.0f, "stone");
    shifted.setOffset(0.01f);
    plain.create(object);
    shifted.create(object);
    ASSERT_EQ(plain.getNumObjectDecals(), 1);
    ASSERT_EQ(shifted.getNumObjectDecals(), 1);
    const ObjectDecalPiece &a = *plain.getObjectDecal(0), &b = *shifted.getObjectDecal(0);
    EXPECT_EQ(b.getOffset(), 0.01f);
    ASSERT_EQ(a.getNumVertex(), b.getNumVertex());
    for (int i = 0; i < a.getNumVertex(); i++) {
        const vec3 moved = vec3(b.getVertex()[i].position) - vec3(a.getVertex()[i].position);
        EXPECT_NEAR(length(moved - n * 0.01f), 0.0f, 1e-6f) << i;
        EXPECT_EQ(b.getVertex()[i].texcoord, a.getVertex()[i].texcoord) << i;
    }
}

// The pieces receive the decal's settings, its material and the game time of their making.
TEST_F(DecalTest, PiecesTakeTheDecalsSettings) {
    Object *object = addQuad(-0.5f);
    DecalOrtho decal(1.0f, 1.0f, 1.0f, "metal");
    decal.setLightMask(6);
    decal.setViewportMask(12);
    decal.setLifeTime(4.0f);
    decal.setFadeTime(0.5f);
    clock.time = 7.0f;
    decal.create(object);
    ASSERT_EQ(decal.getNumObjectDecals(), 1);
    const ObjectDecalPiece &piece = *decal.getObjectDecal(0);
    EXPECT_EQ(piece.getDecal(), &decal);
    EXPECT_EQ(piece.getObject(), object);
    EXPECT_EQ(piece.getLightMask(), 6);
    EXPECT_EQ(piece.getViewportMask(), 12);
    EXPECT_EQ(piece.getLifeTime(), 4.0f);
    EXPECT_EQ(piece.getFadeTime(), 0.5f);
    EXPECT_EQ(piece.getInitTime(), 7.0f);
    EXPECT_EQ(piece.getMaterial(), world["metal"]);
    EXPECT_NEAR(area(piece), 0.25, 1e-6);
}

TEST_F(DecalTest, RemovingAMaterialClearsTheDecalsThatUseIt) {
    DecalOrtho stone(1.0f, 1.0f, 1.0f, "stone"), brick(1.0f, 1.0f, 1.0f, "brick");
    DecalOrtho metal(1.0f, 1.0f, 1.0f, "metal"), own(1.0f, 1.0f, 1.0f, "stone");
    ASSERT_NE(own.getMaterialInherit(), world["stone"]);
    log.clear();
    Decal::removeMaterial(world["stone"]);
    EXPECT_EQ(stone.getMaterial(), nullptr);
    EXPECT_EQ(brick.getMaterial(), nullptr);
    EXPECT_EQ(own.getMaterial(), nullptr);
    EXPECT_EQ(own.isMaterialInherited(), 0);
    EXPECT_EQ(metal.getMaterial(), world["metal"]);
    Decal::clearMaterials(world["metal"]);
    EXPECT_EQ(metal.getMaterial(), nullptr);
    EXPECT_EQ(log.errors, "");
}

TEST_F(DecalTest, MaterialByName) {
    DecalProj decal;
    decal.setMaterial("metal");
    EXPECT_EQ(decal.getMaterial(), world["metal"]);
    EXPECT_STREQ(decal.getMaterialName(), "metal");
    decal.setMaterial("glass");
    EXPECT_EQ(decal.getMaterial(), nullptr);
    EXPECT_EQ(decal.getMaterialName(), nullptr);
    EXPECT_EQ(log.errors, "Decal::setMaterial(): can't find \"glass\" material\n");
    EXPECT_EQ(decal.getMaterialInherit(), nullptr);
    decal.setMaterial("stone");
    Material *own = decal.getMaterialInherit();
    EXPECT_EQ(own->getParent(), world["stone"]);
    EXPECT_EQ(decal.getMaterialInherit(), own);
    EXPECT_STREQ(decal.getMaterialName(), "stone");
}

// The private material lives while a piece draws with it: after the decal took another
// material, let its pieces go or was deleted, and until the last of those pieces is gone.
TEST_F(DecalTest, PrivateMaterialLivesWhilePiecesDrawWithIt) {
    enum { TAKE_OTHER, RELEASE_AND_DELETE };
    for (int how : {TAKE_OTHER, RELEASE_AND_DELETE}) {
        SCOPED_TRACE(how);
        Object *a = addQuad(-0.5f), *b = addQuad(-0.6f);
        auto *decal = new DecalOrtho(1.0f, 1.0f, 1.0f, "stone");
        Material *own = decal->getMaterialInherit();
        decal->create(a);
        decal->create(b);
        ASSERT_EQ(decal->getNumObjectDecals(), 2);
        EXPECT_EQ(DecalMaterialHolds::getNumHolds(own), 3);
        if (how == TAKE_OTHER) {
            decal->setMaterial("metal");
        } else {
            decal->release();
            delete decal;
            decal = nullptr;
        }
        EXPECT_EQ(DecalMaterialHolds::getNumHolds(own), 2);
        ObjectDecal *left = a->getObjectDecal(0, 0);
        ASSERT_EQ(left->getMaterial(), own);
        EXPECT_STREQ(own->getName(), "stone");
        a->removeObjectDecals();
        EXPECT_EQ(DecalMaterialHolds::getNumHolds(own), 1);
        b->removeObjectDecals();
        EXPECT_EQ(DecalMaterialHolds::isOwned(own), 0);
        delete decal;
    }
}

// Pieces share the decal's life: a dynamic decal makes them again where it moves, disabling
// deletes them, a piece deleted by its object leaves the list, release lets them go and
// deleting the decal deletes those it still has.
TEST_F(DecalTest, PiecesFollowTheDecal) {
    ObjectMesh *near = addQuad(-0.5f);
    ObjectMesh *far = addMesh({decalVertex(vec3(9.8f, -0.2f, -0.5f), decal_up),
                               decalVertex(vec3(10.2f, -0.2f, -0.5f), decal_up),
                               decalVertex(vec3(10.0f, 0.2f, -0.5f), decal_up)},
                              {0, 1, 2});
    WorldSpatial spatial;
    spatial.update();
    auto *decal = new DecalOrtho(1.0f, 1.0f, 1.0f, "stone");
    decal->create();
    ASSERT_EQ(decal->getNumObjectDecals(), 1);
    EXPECT_EQ(near->getNumObjectDecals(0), 1);

    decal->setWorldTransform(translate(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(near->getNumObjectDecals(0), 1) << "a decal that is not dynamic stays put";
    decal->setDynamic(1);
    decal->setWorldTransform(translate(10.0f, 0.0f, 0.01f));
    EXPECT_EQ(near->getNumObjectDecals(0), 0);
    EXPECT_EQ(far->getNumObjectDecals(0), 1);
    EXPECT_EQ(decal->getNumObjectDecals(), 1);

    decal->setEnabled(0);
    EXPECT_EQ(decal->getNumObjectDecals(), 0);
    EXPECT_EQ(far->getNumObjectDecals(0), 0);
    decal->setEnabled(1);
    EXPECT_EQ(far->getNumObjectDecals(0), 1) << "a dynamic decal creates when enabled";

    far->removeObjectDecals();
    EXPECT_EQ(decal->getNumObjectDecals(), 0);

    decal->create(far);
    decal->release();
    EXPECT_EQ(decal->getNumObjectDecals(), 0);
    ASSERT_EQ(far->getNumObjectDecals(0), 1);
    auto *orphan = static_cast<ObjectDecalPiece *>(far->getObjectDecal(0, 0));
    EXPECT_EQ(orphan->getDecal(), nullptr);

    decal->create(far);
    EXPECT_EQ(far->getNumObjectDecals(0), 2);
    delete decal;
    EXPECT_EQ(far->getNumObjectDecals(0), 1);
    EXPECT_EQ(far->getObjectDecal(0, 0), orphan);
}

// A clone of a decal takes its settings, a copy of its private material and copies of its
// pieces; a clone of an object brings the copied pieces into their decal's list.
TEST_F(DecalTest, ClonesCopyPieces) {
    Object *object = addQuad(-0.5f);
    DecalProj decal(2.0f, 40.0f, 1.5f, "stone");
    decal.setZNear(0.25f);
    decal.setDecalMask(3);
    decal.setOffset(0.125f);
    decal.setLifeTime(5.0f);
    decal.setTexCoord(vec4(2.0f, 1.0f, 0.5f, 0.0f));
    Material *own = decal.getMaterialInherit();
    decal.create(object);
    ASSERT_EQ(decal.getNumObjectDecals(), 1);

    auto *copy = addDecal(static_cast<DecalProj *>(decal.clone()));
    EXPECT_EQ(copy->getRadius(), 2.0f);
    EXPECT_EQ(copy->getFov(), 40.0f);
    EXPECT_EQ(copy->getAspect(), 1.5f);
    EXPECT_EQ(copy->getZNear(), 0.25f);
    EXPECT_EQ(copy->getDecalMask(), 3);
    EXPECT_EQ(copy->getOffset(), 0.125f);
    EXPECT_EQ(copy->getLifeTime(), 5.0f);
    EXPECT_EQ(copy->getTexCoord(), vec4(2.0f, 1.0f, 0.5f, 0.0f));
    EXPECT_EQ(copy->isMaterialInherited(), 1);
    EXPECT_NE(copy->getMaterial(), own);
    EXPECT_EQ(copy->getMaterial()->getParent(), world["stone"]);
    ASSERT_EQ(copy->getNumObjectDecals(), 1);
    EXPECT_EQ(copy->getObjectDecal(0)->getDecal(), copy);
    EXPECT_EQ(object->getNumObjectDecals(0), 2);

    std::unique_ptr<Node> object_copy(object->clone());
    auto *copied = static_cast<Object *>(object_copy.get());
    ASSERT_EQ(copied->getNumObjectDecals(0), 2);
    EXPECT_EQ(decal.getNumObjectDecals(), 2);
    EXPECT_EQ(copy->getNumObjectDecals(), 2);
    object_copy.reset();
    EXPECT_EQ(decal.getNumObjectDecals(), 1);
    EXPECT_EQ(copy->getNumObjectDecals(), 1);
}

// A piece restored with its object's hierarchy record comes back into its decal's list.
TEST_F(DecalTest, RestoredPiecesRejoinTheirDecal) {
    Object *object = addQuad(-0.5f);
    DecalOrtho decal(1.0f, 1.0f, 1.0f, "stone");
    decal.create(object);
    ASSERT_EQ(decal.getNumObjectDecals(), 1);
    Buffer record;
    ASSERT_EQ(object->saveHierarchy(record), 1);
    object->removeObjectDecals();
    ASSERT_EQ(decal.getNumObjectDecals(), 0);
    record.seekSet(0);
    ASSERT_EQ(object->restoreHierarchy(record), 1) << log.errors;
    ASSERT_EQ(decal.getNumObjectDecals(), 1);
    EXPECT_EQ(decal.getObjectDecal(0), object->getObjectDecal(0, 0));
    decal.clear();
    EXPECT_EQ(object->getNumObjectDecals(0), 0);
}

TEST_F(DecalTest, SettersKeepTheirRules) {
    struct Case {
        const char *name;
        std::function<float()> run;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DecalProj proj;
    DecalOrtho ortho;
    DecalOmni omni;
    const Case cases[] = {
        {"fov below 1", [&] { return proj.setFov(0.5f), proj.getFov(); }, 1.0f},
        {"fov above 90", [&] { return proj.setFov(100.0f), proj.getFov(); }, 90.0f},
        {"negative aspect", [&] { return proj.setAspect(-2.0f), proj.getAspect(); }, 0.0f},
        {"negative radius", [&] { return omni.setRadius(-1.0f), omni.getRadius(); }, 0.0f},
        {"negative width", [&] { return ortho.setWidth(-1.0f), ortho.getWidth(); }, 0.0f},
        {"NaN height is refused", [&] { return ortho.setHeight(nan), ortho.getHeight(); }, 1.0f},
        {"negative offset", [&] { return ortho.setOffset(-1.0f), ortho.getOffset(); }, 0.0f},
        {"negative fade time", [&] { return ortho.setFadeTime(-1.0f), ortho.getFadeTime(); },
         0.0f},
        {"life time as given", [&] { return ortho.setLifeTime(-3.0f), ortho.getLifeTime(); },
         -3.0f},
        {"znear from the radius", [] { return DecalProj(20.0f, 60.0f, 1.0f, nullptr).getZNear(); },
         0.02f},
        {"omni znear from the radius", [] { return DecalOmni(4.0f, nullptr).getZNear(); },
         0.004f},
        {"ortho znear from the radius",
         [] { return DecalOrtho(8.0f, 1.0f, 1.0f, nullptr).getZNear(); }, 0.008f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(c.run(), c.expected) << c.name;
    EXPECT_EQ(log.errors, "DecalOrtho::setHeight(): bad height nan\n");
}

TEST_F(DecalTest, BoundsOfTheTypes) {
    DecalProj proj(3.0f, 90.0f, 2.0f, nullptr);
    EXPECT_EQ(proj.getBoundBox().getMin(), vec3(-6.0f, -3.0f, -3.0f));
    EXPECT_EQ(proj.getBoundBox().getMax(), vec3(6.0f, 3.0f, -0.003f));
    EXPECT_EQ(proj.getBoundSphere().getRadius(), 3.0f);
    DecalOrtho ortho(2.0f, 4.0f, 1.0f, nullptr);
    EXPECT_EQ(ortho.getBoundBox().getMin(), vec3(-2.0f, -0.5f, -2.0f));
    EXPECT_EQ(ortho.getBoundBox().getMax(), vec3(2.0f, 0.5f, -0.002f));
    EXPECT_EQ(ortho.getBoundSphere().getRadius(), BoundSphere(ortho.getBoundBox()).getRadius());
    DecalOmni omni(5.0f, nullptr);
    EXPECT_EQ(omni.getBoundBox().getMax(), vec3(5.0f));
    EXPECT_EQ(omni.getBoundSphere().getRadius(), 5.0f);
}

// An omni decal inside a box reaches each of its six walls through one face frustum, and each
// face fades along its own axis: 1 - distance / radius.
TEST_F(DecalTest, OmniMakesAPiecePerFace) {
    auto *mesh = new Mesh();
    mesh->addBoxSurface(vec3(1.0f));
    auto *box = new ObjectMesh("decal_omni_box", mesh);
    objects.emplace_back(box);
    DecalOmni decal(1.0f, "stone");
    decal.setTwoSided(1);
    decal.create(box);
    ASSERT_EQ(decal.getNumObjectDecals(), 6);
    EXPECT_NEAR(area(decal), 6.0, 1e-5);
    for (int i = 0; i < 6; i++) {
        for (const ObjectDecalVertex &v : decal.getObjectDecal(i)->getVertex()) {
            const vec3 p(v.position);
            float along = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            EXPECT_NEAR(v.texcoord.z, 1.0f - along, 1e-5f);
        }
    }
    DecalOmni small(0.4f, "stone");
    small.setTwoSided(1);
    small.create(box);
    EXPECT_EQ(small.getNumObjectDecals(), 0) << "the walls lie beyond the radius";
}

// Every decal shows a white sphere handle of a third of a unit; the omni decal draws its
// sphere, the others their frustum.
TEST_F(DecalTest, VisualizerShapes) {
    VisualizerScene scene;
    Visualizer &visualizer = scene.visualizer;
    DecalOmni omni(2.0f, nullptr);
    DecalProj proj(3.0f, 30.0f, 1.0f, nullptr);
    DecalOrtho ortho(4.0f, 1.0f, 1.0f, nullptr);
    Decal *decals[3] = {&omni, &proj, &ortho};
    for (Decal *decal : decals)
        decal->renderHandler();
    VisualizerScene::Drawn handlers = scene.draw();
    ASSERT_EQ(visualizer.getNumHandlers(), 3);
    for (int i = 0; i < 3; i++) {
        vec4 half;
        EXPECT_EQ(visualizer.getHandler(i, half), decals[i]) << i;
        EXPECT_TRUE(
            VisualizerScene::near(scene.handlerSize(i, vec3(0.0f)), vec3(1.0f / 3.0f), 1e-5f))
            << i;
    }
    for (const VisualizerScene::Point &point : handlers.triangles) {
        EXPECT_EQ(point.color[0], point.color[1]);
        EXPECT_EQ(point.color[1], point.color[2]);
    }
    omni.renderVisualizer();
    VisualizerScene::Drawn sphere = scene.draw();
    ASSERT_EQ(sphere.lines.size(), 2u * 96);
    EXPECT_TRUE(VisualizerScene::near(VisualizerScene::extent(sphere.lines), vec3(4.0f), 1e-5f));
    EXPECT_EQ(VisualizerScene::colorOf(sphere.lines[0]), VisualizerScene::bytes(vec4(1.0f)));
    // The frusta start at the unprojected corner (-1, -1, -1) of each projection.
    for (Decal *decal : {static_cast<Decal *>(&proj), static_cast<Decal *>(&ortho)}) {
        decal->renderVisualizer();
        VisualizerScene::Drawn frustum = scene.draw();
        ASSERT_EQ(frustum.lines.size(), 2u * 12);
        mat4 iprojection;
        inverse(iprojection, decal == &proj ? proj.getProjection() : ortho.getProjection());
        vec4 corner = iprojection * vec4(-1.0f, -1.0f, -1.0f, 1.0f);
        EXPECT_TRUE(VisualizerScene::near(frustum.lines[0].position,
                                          vec3(corner) * (1.0f / corner.w), 1e-4f));
    }
}

// A volume without extent (znear at or past the radius, no width) projects nothing.
TEST_F(DecalTest, EmptyVolumesProjectNothing) {
    Object *object = addQuad(-0.5f);
    DecalProj proj(1.0f, 60.0f, 1.0f, "stone");
    proj.setZNear(2.0f);
    DecalOrtho ortho(1.0f, 1.0f, 1.0f, "stone");
    ortho.setWidth(0.0f);
    DecalOmni omni(1.0f, "stone");
    omni.setZNear(0.0f);
    for (Decal *decal : {static_cast<Decal *>(&proj), static_cast<Decal *>(&ortho),
                         static_cast<Decal *>(&omni)}) {
        decal->create(object);
        EXPECT_EQ(decal->getNumObjectDecals(), 0) << decal->getTypeName();
    }
    EXPECT_TRUE(proj.getBoundBox().isValid());
}

/******************************************************************************\
*
* Files and states
*
\******************************************************************************/

TEST_F(DecalTest, WorldElementKeys) {
    struct Case {
        const char *name;
        std::function<Node *()> make;
        std::string element;
    };
    const Case cases[] = {
        {"default omni", [] { return new DecalOmni(); },
         "<node type=\"DecalOmni\" id=\"0\"><radius>1</radius><znear>0.001</znear></node>"},
        {"default projected", [] { return new DecalProj(); },
         "<node type=\"DecalProj\" id=\"0\"><radius>1</radius><fov>60</fov><aspect>1</aspect>"
         "<znear>0.001</znear></node>"},
        {"default orthographic", [] { return new DecalOrtho(); },
         "<node type=\"DecalOrtho\" id=\"0\"><radius>1</radius><width>1</width>"
         "<height>1</height><znear>0.001</znear></node>"},
        {"flags and settings",
         [] {
             auto *d = new DecalOmni(2.0f, "metal");
             d->setDynamic(1);
             d->setTwoSided(1);
             d->setDecalMask(3);
             d->setOffset(0.5f);
             d->setLifeTime(2.0f);
             d->setFadeTime(0.25f);
             d->setTexCoord(vec4(2.0f, 1.0f, 0.0f, 0.0f));
             return d;
         },
         "<node dynamic=\"1\" two_sided=\"1\" type=\"DecalOmni\" id=\"0\"><radius>2</radius>"
         "<znear>0.002</znear><decal_mask>3</decal_mask><offset>0.5</offset>"
         "<life_time>2</life_time><fade_time>0.25</fade_time><texcoord>2 1 0 0</texcoord>"
         "<material>metal</material></node>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Node> node(c.make());
        std::string element = decalElement(*node);
        EXPECT_EQ(element, c.element);
        Xml xml;
        ASSERT_TRUE(xml.parse(element.c_str()));
        std::unique_ptr<Node> loaded(Node::createNode(node->getType()));
        ASSERT_EQ(loaded->loadWorld(&xml), 1) << log.errors;
        EXPECT_EQ(decalElement(*loaded), element);
    }
}

// Pieces are written with their decal and come back onto their objects; one that names no
// object is dropped with an error and the others still load.
TEST_F(DecalTest, WorldElementCarriesPieces) {
    Object *object = addQuad(-0.5f);
    ASSERT_EQ(object->setID(77), 1);
    DecalOrtho decal(1.0f, 1.0f, 1.0f, "stone");
    decal.create(object);
    ASSERT_EQ(decal.getNumObjectDecals(), 1);
    Xml xml("node");
    ASSERT_EQ(decal.saveWorld(&xml), 1);
    xml.addChild("decal")->addChild("object")->setIntData(78);
    ASSERT_EQ(xml.getChild("decal")->getChild("object")->getIntData(), 77);

    DecalOrtho loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    EXPECT_EQ(log.errors, "ObjectDecalPiece::loadWorld(): can't find surface number\n"
                          "Decal::loadWorld(): can't load ObjectDecal\n");
    ASSERT_EQ(loaded.getNumObjectDecals(), 1);
    EXPECT_EQ(loaded.getObjectDecal(0)->getDecal(), &loaded);
    EXPECT_EQ(object->getNumObjectDecals(0), 2);
    EXPECT_NEAR(area(loaded), area(decal), 1e-6);
}

TEST_F(DecalTest, StateRoundTrips) {
    auto source = std::make_unique<DecalOrtho>(3.0f, 2.0f, 0.5f, "stone");
    DecalOrtho &decal = *source;
    decal.setZNear(0.5f);
    decal.setDynamic(1);
    decal.setTwoSided(1);
    decal.setViewportMask(9);
    decal.setOffset(0.25f);
    decal.setLifeTime(6.0f);
    decal.setFadeTime(2.0f);
    decal.setTexCoord(vec4(1.0f, 2.0f, 3.0f, 4.0f));
    Material *own = decal.getMaterialInherit();
    own->setState(own->findState("detail"), 1);
    Buffer state;
    ASSERT_EQ(decal.saveState(state), 1);
    // The restored node takes the saved id: the source goes first.
    source.reset();
    state.seekSet(0);
    DecalOrtho restored;
    ASSERT_EQ(restored.restoreState(state), 1) << log.errors;
    EXPECT_EQ(restored.getRadius(), 3.0f);
    EXPECT_EQ(restored.getWidth(), 2.0f);
    EXPECT_EQ(restored.getHeight(), 0.5f);
    EXPECT_EQ(restored.getZNear(), 0.5f);
    EXPECT_EQ(restored.isDynamic(), 1);
    EXPECT_EQ(restored.getTwoSided(), 1);
    EXPECT_EQ(restored.getViewportMask(), 9);
    EXPECT_EQ(restored.getOffset(), 0.25f);
    EXPECT_EQ(restored.getLifeTime(), 6.0f);
    EXPECT_EQ(restored.getFadeTime(), 2.0f);
    EXPECT_EQ(restored.getTexCoord(), vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(restored.isMaterialInherited(), 1);
    EXPECT_EQ(restored.getMaterial()->getParent(), world["stone"]);
    Material *back = restored.getMaterial();
    EXPECT_EQ(back->getStateValue(back->findState("detail")), 1);
    Buffer again;
    ASSERT_EQ(restored.saveState(again), 1);
    EXPECT_EQ(again.getSize(), state.getSize());
}

// Every cut of a state is refused with an error, and a private material whose library one is
// gone cannot be restored.
TEST_F(DecalTest, DamagedStatesAreRefused) {
    DecalProj decal(2.0f, 45.0f, 1.0f, "brick");
    decal.getMaterialInherit();
    Buffer state;
    ASSERT_EQ(decal.saveState(state), 1);
    for (int cut = 0; cut < 70; cut++) {
        Buffer prefix;
        prefix.write(state.getData(), 1, cut);
        prefix.seekSet(0);
        log.clear();
        DecalProj restored;
        EXPECT_EQ(restored.restoreState(prefix), 0) << cut;
        EXPECT_NE(log.errors, "") << cut;
    }
    DecalOrtho unknown(1.0f, 1.0f, 1.0f, "stone");
    unknown.getMaterialInherit();
    Buffer named;
    ASSERT_EQ(unknown.saveState(named), 1);
    std::string bytes(reinterpret_cast<const char *>(named.getData()), named.getSize());
    bytes.replace(bytes.find("stone"), 5, "slate");
    Buffer renamed;
    renamed.write(bytes.data(), 1, int(bytes.size()));
    renamed.seekSet(0);
    log.clear();
    DecalOrtho restored;
    EXPECT_EQ(restored.restoreState(renamed), 0);
    EXPECT_EQ(log.errors, "Decal::setMaterial(): can't find \"slate\" material\n"
                          "Decal::restoreState(): material is NULL\n");
}
