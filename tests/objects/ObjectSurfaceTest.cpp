// The per-surface records of objects: defaults and clamps, the summary flags and cached
// distances, materials and properties with their private copies, the rebuild, the body link,
// the decal pieces and the sweeps after a library changed.

#include "tests/objects/ObjectFixture.h"

#include "math/Transform.h"
#include "objects/ObjectDecalPiece.h"
#include "world/WorldSector.h"

#include <functional>

// Decal pieces age by the game's clock when they are brought up to date.
class ObjectSurfaceTest : public ObjectTest {
protected:
    // A piece on the object's surface that the next update rebuilds, with the material.
    static ObjectDecalPiece *piece(Object &object, int surface, Material *material = nullptr) {
        // The object takes the piece over and deletes it with its surface list, so the returned
        // pointer is valid only until the pieces are removed, the surfaces are rebuilt or the
        // object goes. A piece taken out with removeObjectDecal() belongs to the test again.
        auto *p = new ObjectDecalPiece(&object, surface);
        p->setMaterial(material);
        p->setDirty(1);
        object.addObjectDecal(p, surface);
        return p;
    }
    // The count covers all pieces in the process, so tests compare it with a value taken at their
    // start and not with zero.
    static int livePieces() { return ObjectDecalPiece::getNumObjects(); }
    // The sector's object surfaces as "surface" numbers.
    static std::vector<int> sectorSurfaces(const WorldSector &sector) {
        std::vector<int> surfaces;
        for (int i = 0; i < sector.getNumObjectSurfaces(); i++) {
            // The surface comes back through the reference; -1 stays in the list if the call does
            // not set it, and no expected list contains -1.
            int surface = -1;
            sector.getObjectSurface(i, surface);
            surfaces.push_back(surface);
        }
        return surfaces;
    }

    GameClock clock;
};

TEST_F(ObjectSurfaceTest, NewSurfacesHoldTheirDefaults) {
    SurfaceObject object;
    // The loop below indexes three surfaces, so a wrong count has to stop the test here.
    ASSERT_EQ(object.getNumSurfaces(), 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(object.isEnabled(i), 1);
        EXPECT_EQ(object.isFolded(i), 0);
        EXPECT_EQ(object.getParent(i), -1);
        // The loop deduces one type from the braces, so a getter can join this list only if its
        // signature matches the others exactly.
        for (auto get :
             {&Object::getDecal, &Object::getCastShadow, &Object::getReceiveShadow,
              &Object::getCastWorldShadow, &Object::getReceiveWorldShadow, &Object::getCollision,
              &Object::getLightMask, &Object::getDecalMask, &Object::getViewportMask,
              &Object::getCollisionMask, &Object::getMinParent, &Object::getMaxParent})
            EXPECT_EQ((object.*get)(i), 1);
        EXPECT_EQ(object.getIntersection(i), 1);
        EXPECT_EQ(object.getIntersectionMask(i), 1);
        EXPECT_EQ(object.getMinVisibleDistance(i), -1e9f);
        EXPECT_EQ(object.getMaxVisibleDistance(i), 1e9f);
        EXPECT_EQ(object.getMinFadeDistance(i), 0.0f);
        EXPECT_EQ(object.getMaxFadeDistance(i), 0.0f);
        EXPECT_EQ(object.getMaxShadowSplit(i), 4);
        EXPECT_EQ(object.getMaterial(i), nullptr);
        EXPECT_EQ(object.getProperty(i), nullptr);
        EXPECT_EQ(object.getNumObjectDecals(i), 0);
    }
    // Names must match in full: "glas" is a prefix of "glass" and still finds nothing. A null name
    // gives -1 as well.
    EXPECT_EQ(object.findSurface("glass"), 1);
    EXPECT_EQ(object.findSurface("glas"), -1);
    EXPECT_EQ(object.findSurface(nullptr), -1);
}

TEST_F(ObjectSurfaceTest, SettersClampLevelsFadesAndShadowSplits) {
    // Results are held as float so that int and float options fit in one table. The integers used
    // here are small enough for a float to hold exactly.
    struct Case {
        const char *what;
        std::function<void(Object &)> set;
        std::function<float(const Object &)> get;
        float expected;
    };
    // Splits are held to 0..4, fades to 0 and above, and parent levels to 0..32767, so 70000 gives
    // 32767. The parent index and the enabled value are not clamped but keep their low bits: 70000
    // becomes 4464 in 16 bits and 0x102 becomes 2 in 8 bits. A negative visible distance is kept.
    const Case cases[] = {
        {"split 7", [](Object &o) { o.setMaxShadowSplit(7, 1); },
         [](const Object &o) { return o.getMaxShadowSplit(1); }, 4},
        {"split -2", [](Object &o) { o.setMaxShadowSplit(-2, 1); },
         [](const Object &o) { return o.getMaxShadowSplit(1); }, 0},
        {"split 3", [](Object &o) { o.setMaxShadowSplit(3, 1); },
         [](const Object &o) { return o.getMaxShadowSplit(1); }, 3},
        {"min fade -1", [](Object &o) { o.setMinFadeDistance(-1.0f, 1); },
         [](const Object &o) { return o.getMinFadeDistance(1); }, 0},
        {"max fade -5", [](Object &o) { o.setMaxFadeDistance(-5.0f, 1); },
         [](const Object &o) { return o.getMaxFadeDistance(1); }, 0},
        {"min parent -3", [](Object &o) { o.setMinParent(-3, 1); },
         [](const Object &o) { return o.getMinParent(1); }, 0},
        {"max parent -1", [](Object &o) { o.setMaxParent(-1, 1); },
         [](const Object &o) { return o.getMaxParent(1); }, 0},
        {"min parent 70000", [](Object &o) { o.setMinParent(70000, 1); },
         [](const Object &o) { return o.getMinParent(1); }, 32767},
        {"max parent 43690", [](Object &o) { o.setMaxParent(43690, 1); },
         [](const Object &o) { return o.getMaxParent(1); }, 32767},
        {"min visible -7", [](Object &o) { o.setMinVisibleDistance(-7.0f, 1); },
         [](const Object &o) { return o.getMinVisibleDistance(1); }, -7},
        {"enabled 0x102", [](Object &o) { o.setEnabled(0x102, 1); },
         [](const Object &o) { return o.isEnabled(1); }, 2},
        {"parent 70000", [](Object &o) { o.setParent(70000, 1); },
         [](const Object &o) { return o.getParent(1); }, 70000 - 65536},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceObject object;
        c.set(object);
        EXPECT_EQ(c.get(object), c.expected);
    }
}

TEST_F(ObjectSurfaceTest, BoolOptionsSetAndClearTheirBitOnly) {
    SurfaceObject object;
    // Any value other than zero turns an option on and reads back as 1. The checks then look at
    // other options of the same surface and at the same option of another surface, which must not
    // move.
    object.setCastShadow(5, 0);
    object.setIntersection(0, 0);
    object.setCollision(0, 2);
    EXPECT_EQ(object.getCastShadow(0), 1);
    EXPECT_EQ(object.getIntersection(0), 0);
    EXPECT_EQ(object.getDecal(0), 1);
    EXPECT_EQ(object.getCollision(0), 1);
    EXPECT_EQ(object.getCollision(2), 0);
    object.setIntersection(1, 0);
    EXPECT_EQ(object.getIntersection(0), 1);
}

TEST_F(ObjectSurfaceTest, CachedDistancesFollowTheSurfaces) {
    SurfaceObject single({"only"});
    EXPECT_EQ(single.getMinDistance(), -1e9f);
    EXPECT_EQ(single.getMaxDistance(), 1e9f);
    single.setMaxVisibleDistance(100.0f, 0);
    single.setMaxFadeDistance(5.0f, 0);
    // The farthest distance includes the fade: 100 + 5 = 105. The nearest one stays at its default
    // because no minimum was set.
    EXPECT_EQ(single.getMaxDistance(), 105.0f);
    EXPECT_EQ(single.getMinDistance(), -1e9f);
    EXPECT_EQ(single.usesDistances(), 1);
    EXPECT_EQ(single.usesFades(), 1);
    EXPECT_EQ(single.usesParentLevels(), 0);
    single.setMinVisibleDistance(3.0f, 0);
    EXPECT_EQ(single.getMinDistance(), 3.0f);
    // A parent level other than the default 1 means that distance alone no longer decides
    // visibility. The cached range therefore opens to its widest, although the limits 3 and 100
    // are still set on the surface.
    single.setMinParent(2, 0);
    EXPECT_EQ(single.usesParentLevels(), 1);
    EXPECT_EQ(single.getMinDistance(), -1e9f);
    EXPECT_EQ(single.getMaxDistance(), 1e9f);

    // Across surfaces the nearest minimum and the farthest maximum count.
    SurfaceObject two({"a", "b"});
    // The fade is added per surface before the maximum is taken: 50 + 0 against 40 + 15 gives 55.
    // Adding the largest fade to the largest distance would give 65.
    two.setMinVisibleDistance(10.0f, 0);
    two.setMinVisibleDistance(20.0f, 1);
    two.setMaxVisibleDistance(50.0f, 0);
    two.setMaxVisibleDistance(40.0f, 1);
    two.setMaxFadeDistance(15.0f, 1);
    EXPECT_EQ(two.getMinDistance(), 10.0f);
    EXPECT_EQ(two.getMaxDistance(), 55.0f);
    // A fade of 1e-7 is not zero but too small to count, so with the other fade back at 0 the
    // summary flag has to go off.
    two.setMinFadeDistance(1e-7f, 0);
    two.setMaxFadeDistance(0.0f, 1);
    EXPECT_EQ(two.usesFades(), 0);
}

TEST_F(ObjectSurfaceTest, AnObjectWithoutSurfacesIsNeverInRange) {
    // The empty list is passed explicitly because the default constructor makes three surfaces.
    SurfaceObject empty(std::vector<std::string>{});
    EXPECT_EQ(empty.getMinDistance(), -1e9f);
    EXPECT_EQ(empty.getMaxDistance(), 1e9f);
    // With no surface to take in, the minimum stays at 1e9 and the maximum at -1e9. The range is
    // inverted, so no distance lies inside it.
    empty.update_distances();
    EXPECT_EQ(empty.getMinDistance(), 1e9f);
    EXPECT_EQ(empty.getMaxDistance(), -1e9f);
    // The full surface update goes back to the widest range, the same state as right after
    // construction.
    empty.update_surfaces();
    EXPECT_EQ(empty.getMinDistance(), -1e9f);
    EXPECT_EQ(empty.getMaxDistance(), 1e9f);
}

TEST_F(ObjectSurfaceTest, ARebuildResetsEverySurface) {
    SurfaceObject object;
    object.setMaterial("stone", 0);
    object.getMaterialInherit(0);
    object.setProperty("wall", 1);
    object.getPropertyInherit(1);
    object.setLightMask(8, 2);
    object.setMaxParent(3, 2);
    object.setEnabled(0, 1);
    // Nothing is carried over by name or index: "glass" is surface 1 before and after, yet it
    // loses its property and is enabled again.
    object.setNames({"body", "glass", "wheel", "door"});
    EXPECT_EQ(object.getNumSurfaces(), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(object.getMaterial(i), nullptr);
        EXPECT_EQ(object.getProperty(i), nullptr);
        EXPECT_EQ(object.getLightMask(i), 1);
        EXPECT_EQ(object.getMaxParent(i), 1);
        EXPECT_EQ(object.isEnabled(i), 1);
    }
    // The summary flags and cached distances have to be worked out anew as well, or the old level
    // of 3 would still count.
    EXPECT_EQ(object.usesParentLevels(), 0);
    EXPECT_EQ(object.getMaxDistance(), 1e9f);
}

TEST_F(ObjectSurfaceTest, MaterialsByNameAndPattern) {
    SurfaceObject object({"body", "body_trim", "glass"});
    EXPECT_EQ(object.setMaterial("stone", 0), world["stone"]);
    EXPECT_STREQ(object.getMaterialName(0), "stone");

    // An unknown name given for a surface number logs an error and also clears the surface, so
    // "stone" does not stay.
    object.setMaterial("missing", 0);
    EXPECT_EQ(log.errors, "Object::setMaterial(): can't find \"missing\" material\n");
    EXPECT_EQ(object.getMaterial(0), nullptr);
    EXPECT_EQ(object.getMaterialName(0), nullptr);

    object.setMaterial("metal", "body*");
    EXPECT_EQ(object.getMaterial(0), world["metal"]);
    EXPECT_EQ(object.getMaterial(1), world["metal"]);
    EXPECT_EQ(object.getMaterial(2), nullptr);
    // The bar separates alternatives, and each must match a whole name. "body" without a star
    // therefore leaves "body_trim" with "metal".
    object.setMaterial("brick", "glass|body");
    EXPECT_EQ(object.getMaterial(0), world["brick"]);
    EXPECT_EQ(object.getMaterial(1), world["metal"]);
    EXPECT_EQ(object.getMaterial(2), world["brick"]);

    log.clear();
    // With a pattern an unknown name is logged once and changes nothing, unlike the call with a
    // surface number above.
    object.setMaterial("missing", "*");
    EXPECT_EQ(log.errors, "Object::setMaterial(): can't find \"missing\" material\n");
    EXPECT_EQ(object.getMaterial(0), world["brick"]);
    EXPECT_EQ(object.getMaterial(1), world["metal"]);

    log.clear();
    // A null name is the regular way to clear a surface and logs nothing.
    object.setMaterial(nullptr, 1);
    EXPECT_EQ(object.getMaterial(1), nullptr);
    EXPECT_EQ(log.errors, "");
}

TEST_F(ObjectSurfaceTest, APrivateMaterialIsMadeOnceAndDeletedOnReplace) {
    SurfaceObject object;
    // Without a material there is nothing to copy, so the call returns null and the surface does
    // not count as having a private one.
    EXPECT_EQ(object.getMaterialInherit(0), nullptr);
    EXPECT_EQ(object.isMaterialInherited(0), 0);

    object.setMaterial("stone", 0);
    // The first call makes a child of the library material and puts it on the surface; later calls
    // return the same child. Its reported name is still that of the parent, which is what allows a
    // record to find the library material again.
    Material *copy = object.getMaterialInherit(0);
    ASSERT_NE(copy, world["stone"]);
    EXPECT_EQ(copy->getParent(), world["stone"]);
    EXPECT_EQ(object.getMaterialInherit(0), copy);
    EXPECT_EQ(object.isMaterialInherited(0), 1);
    EXPECT_STREQ(object.getMaterialName(0), "stone");

    // The copy is deleted here; the sanitizers report a leak or a second delete.
    object.setMaterial("metal", 0);
    EXPECT_EQ(object.isMaterialInherited(0), 0);
    EXPECT_EQ(object.getMaterial(0), world["metal"]);
}

TEST_F(ObjectSurfaceTest, PropertiesByNameAndPattern) {
    SurfaceObject object;
    EXPECT_EQ(object.setProperty("wall", 0), world.properties["wall"]);
    EXPECT_STREQ(object.getPropertyName(0), "wall");
    object.setProperty("nothing", 0);
    EXPECT_EQ(log.errors, "Object::setProperty(): can't find \"nothing\" property\n");
    EXPECT_EQ(object.getProperty(0), nullptr);

    // Surface 0 was cleared by the unknown name above and matches neither alternative, so it stays
    // null while "gl*" and "*eel" reach surfaces 1 and 2.
    object.setProperty("base", "gl*|*eel");
    EXPECT_EQ(object.getProperty(0), nullptr);
    EXPECT_EQ(object.getProperty(1), world.properties["base"]);
    EXPECT_EQ(object.getProperty(2), world.properties["base"]);

    Property *own = object.getPropertyInherit(1);
    EXPECT_EQ(own->getParent(), world.properties["base"]);
    EXPECT_EQ(object.getPropertyInherit(1), own);
    EXPECT_EQ(object.isPropertyInherited(1), 1);
    EXPECT_STREQ(object.getPropertyName(1), "base");
    // Replacing the property drops the private child, so own must not be used from here on.
    object.setProperty("wall", 1);
    EXPECT_EQ(object.isPropertyInherited(1), 0);
}

TEST_F(ObjectSurfaceTest, RemovingALibraryMaterialClearsItsUsersOneLevelDown) {
    SurfaceObject object({"a", "b", "c", "d"});
    object.setMaterial("stone", 0);
    object.setMaterial("stone", 1);
    object.getMaterialInherit(1);
    // "brick" is itself a child of "stone". It is cleared by the removal just like the private
    // child on surface 1, because both are one level below.
    object.setMaterial("brick", 2);
    object.setMaterial("metal", 3);
    // A private child of "brick" is a grandchild of "stone" and keeps its material.
    SurfaceObject other({"x"});
    other.setMaterial("brick", 0);
    Material *grandchild = other.getMaterialInherit(0);
    ObjectDecalPiece *kept = piece(object, 3, world["metal"]);
    ObjectDecalPiece *dropped = piece(object, 3, world["brick"]);

    // The call is static and sweeps the surfaces and decal pieces of all objects. It compares a
    // material and its direct parent with the removed one, which is why the grandchild in the
    // other object stays.
    Object::removeMaterial(world["stone"]);
    EXPECT_EQ(object.getMaterial(0), nullptr);
    EXPECT_EQ(object.getMaterial(1), nullptr);
    EXPECT_EQ(object.isMaterialInherited(1), 0);
    EXPECT_EQ(object.getMaterial(2), nullptr);
    EXPECT_EQ(object.getMaterial(3), world["metal"]);
    EXPECT_EQ(other.getMaterial(0), grandchild);
    EXPECT_EQ(kept->isDirty(), 0) << "brought up to date before its material was looked at";
    EXPECT_EQ(kept->getMaterial(), world["metal"]);
    EXPECT_EQ(dropped->getMaterial(), nullptr);
}

TEST_F(ObjectSurfaceTest, RemovingALibraryPropertyClearsItsUsers) {
    SurfaceObject object;
    object.setProperty("base", 0);
    // "wall" is a child of "base" and is cleared with it, as is the private child on surface 2.
    object.setProperty("wall", 1);
    object.setProperty("base", 2);
    object.getPropertyInherit(2);
    Object::removeProperty(world.properties["base"]);
    EXPECT_EQ(object.getProperty(0), nullptr);
    EXPECT_EQ(object.getProperty(1), nullptr);
    EXPECT_EQ(object.getProperty(2), nullptr);
    // The second sweep shows that a property unrelated to "base" is left alone.
    object.setProperty("plain", 0);
    Object::removeProperty(world.properties["base"]);
    EXPECT_EQ(object.getProperty(0), world.properties["plain"]);
}

TEST_F(ObjectSurfaceTest, ClearingMaterialTexturesReachesEverySurfaceMaterial) {
    SurfaceObject object;
    object.setMaterial("metal", 1);
    // The address serves as a non-null value to compare. There is no texture behind it, so nothing
    // may follow the pointer.
    Texture *texture = reinterpret_cast<Texture *>(&object);
    world["metal"]->setReflectionTexture2D(texture);
    world["metal"]->setReflectionTextureCube(texture);
    // "stone" is on no surface, so the sweep, which goes through surfaces and not through the
    // library, must leave its texture in place.
    world["stone"]->setReflectionTexture2D(texture);
    Object::clearMaterialTextures();
    EXPECT_EQ(world["metal"]->getReflectionTexture2D(), nullptr);
    EXPECT_EQ(world["metal"]->getReflectionTextureCube(), nullptr);
    EXPECT_EQ(world["stone"]->getReflectionTexture2D(), texture);
    // The made-up pointer is taken out by hand, because the sweep did not reach this material and
    // it must not be followed later.
    world["stone"]->setReflectionTexture2D(nullptr);
}

// The rebuild lets go of pieces and sector entries first, as the destructor does.
TEST_F(ObjectSurfaceTest, ARebuildReleasesDecalPiecesAndSectorEntries) {
    // The sector is declared before the object and so destroyed after it; the object's destructor
    // still has a sector to remove its entry from.
    WorldSector sector;
    SurfaceObject object;
    const int live = livePieces();
    piece(object, 0);
    piece(object, 2);
    object.setSector(&sector, 1);
    EXPECT_EQ(sectorSurfaces(sector), std::vector<int>{1});
    // Going from three surfaces to one takes away the surfaces that held the second piece and the
    // sector entry. Both must be released while the old list still exists.
    object.setNames({"one"});
    EXPECT_EQ(livePieces(), live);
    EXPECT_EQ(sectorSurfaces(sector), std::vector<int>{});
    EXPECT_EQ(object.getNumObjectDecals(0), 0);

    piece(object, 0);
    object.setSector(&sector, 0);
    object.removeObjectDecals();
    EXPECT_EQ(livePieces(), live);
    EXPECT_EQ(sectorSurfaces(sector), std::vector<int>{0}) << "pieces go, sector entries stay";
}

// Pieces take themselves out of their surface's list when deleted, so the list's owner can
// delete them: the lock is not held while they go. Reading a piece brings it up to date.
TEST_F(ObjectSurfaceTest, DecalPieceListsOfOneSurface) {
    SurfaceObject object;
    const int live = livePieces();
    ObjectDecalPiece *a = piece(object, 1);
    ObjectDecalPiece *b = piece(object, 1);
    ObjectDecalPiece *c = piece(object, 1);
    // The same piece may be listed twice, so surface 1 now holds a, b, c, b.
    object.addObjectDecal(b, 1);
    ObjectDecalPiece *d = piece(object, 2);

    // The piece is looked up on the given surface alone. Surface 2 holds only d, so nothing is
    // removed.
    object.removeObjectDecal(b, 2);
    EXPECT_EQ(object.getNumObjectDecals(1), 4);
    // One call removes one entry, the first that matches, and the rest keep their order: a, b, c,
    // b becomes a, c, b.
    object.removeObjectDecal(b, 1);
    ASSERT_EQ(object.getNumObjectDecals(1), 3);
    EXPECT_EQ(c->isDirty(), 1);
    EXPECT_EQ(object.getObjectDecal(0, 1), a);
    EXPECT_EQ(object.getObjectDecal(1, 1), c);
    EXPECT_EQ(object.getObjectDecal(2, 1), b);
    EXPECT_EQ(c->isDirty(), 0);
    object.removeObjectDecal(b, 1);
    EXPECT_EQ(object.getNumObjectDecals(1), 2);

    // The pieces still listed on surfaces 1 and 2 become dirty again. b is in no list any more and
    // stays up to date from the read above, and the test has to delete it.
    object.invalidateObjectDecals();
    EXPECT_EQ(a->isDirty() + c->isDirty() + d->isDirty(), 3);
    EXPECT_EQ(b->isDirty(), 0);
    delete b;

    object.removeObjectDecals(1);
    // a and c are deleted with the list of surface 1, and b was deleted by hand, so d is the one
    // piece left over the starting count.
    EXPECT_EQ(livePieces(), live + 1);
    EXPECT_EQ(object.getNumObjectDecals(1), 0);
    ASSERT_EQ(object.getNumObjectDecals(2), 1);
    EXPECT_EQ(object.getObjectDecal(0, 2), d);
}

TEST_F(ObjectSurfaceTest, DeletingAnObjectDeletesItsBodyPiecesAndPrivateCopies) {
    WorldSector sector;
    const int live = livePieces();
    auto *object = new SurfaceObject({"a", "b"});
    auto *body = new RecordingBody();
    object->setBody(body, 1);
    piece(*object, 1);
    object->setSector(&sector, 0);
    object->setMaterial("stone", 0);
    object->getMaterialInherit(0);
    object->setProperty("wall", 1);
    object->getPropertyInherit(1);
    delete object;
    // The object owns its body, and the single event shows that it was deleted exactly once.
    EXPECT_EQ(objectEvents(), std::vector<std::string>{"body delete"});
    EXPECT_EQ(livePieces(), live);
    EXPECT_EQ(sector.getNumObjectSurfaces(), 0);
}

TEST_F(ObjectSurfaceTest, BodyAndObjectPointAtEachOther) {
    SurfaceObject first, second;
    mat4 moved = translate(vec3(1.0f, 2.0f, 3.0f));
    // The object moves before it gets the body, so the link itself has to hand over the current
    // transform.
    first.setWorldTransform(moved);
    auto *body = new RecordingBody();

    first.setBody(body, 1);
    EXPECT_EQ(first.getBody(), body);
    EXPECT_EQ(body->getObject(), &first);
    EXPECT_EQ(body->updates, 1);
    EXPECT_TRUE(sameMatrix(body->getTransform(), moved));
    EXPECT_EQ(first.getBodyRigid(), nullptr);

    // Moving the body over takes it from the first object.
    body->setObject(&second, 1);
    EXPECT_EQ(first.getBody(), nullptr);
    EXPECT_EQ(second.getBody(), body);
    EXPECT_EQ(body->getObject(), &second);

    // A second body replaces the first, which is left without an object (and not deleted).
    auto *other = new RecordingBody();
    second.setBody(other, 1);
    EXPECT_EQ(body->getObject(), nullptr);
    EXPECT_EQ(other->getObject(), &second);
    EXPECT_TRUE(objectEvents().empty());
    // The replaced body no longer has an owner, so the test deletes it. The other one goes with
    // the second object.
    delete body;
}

TEST_F(ObjectSurfaceTest, BodyTransformsFlowOneWayAtATime) {
    SurfaceObject object;
    auto *body = new RecordingBody();
    object.setBody(body, 1);
    // Linking has already given the body a transform, so the test counts from here and expects
    // exactly one more for the move.
    int pushed = body->transforms;
    object.setWorldTransform(translate(vec3(0.0f, 0.0f, 5.0f)));
    EXPECT_EQ(body->transforms, pushed + 1);
    EXPECT_TRUE(sameMatrix(body->getTransform(), translate(vec3(0.0f, 0.0f, 5.0f))));

    body->setTransform(translate(vec3(4.0f, 0.0f, 0.0f)));
    // The count is taken again after the body's own move. The flush copies that transform to the
    // object, and a push back to the body would raise the count.
    pushed = body->transforms;
    object.flushBodyTransform();
    EXPECT_TRUE(sameMatrix(object.getWorldTransform(), translate(vec3(4.0f, 0.0f, 0.0f))));
    EXPECT_EQ(body->transforms, pushed);
    EXPECT_EQ(object.getBody(), body);
}
