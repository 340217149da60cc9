// The object's part of its node element: surface elements matched by order or by pattern, the
// private materials and properties inside them, the body, and clones.

#include "tests/objects/ObjectFixture.h"

#include "objects/ObjectDecalPiece.h"
#include "physics/BodyRigid.h"

#include "tests/support/LogFiles.h"

#include <fstream>

using ObjectFileTest = ObjectTest;

namespace {

// Loads the surface children of the text into the object; returns loadWorld's result.
int objectLoad(Object &object, const std::string &children) {
    Xml xml;
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns int.
    EXPECT_TRUE(xml.parse(("<node type=\"ObjectMesh\">" + children + "</node>").c_str()));
    return object.loadWorld(&xml);
}

// Every option of a surface away from its default, the material and property private with
// values of their own.
void objectSetEveryOption(ObjectTestWorld &world, Object &object, int surface) {
    object.setEnabled(0, surface);
    object.setFolded(1, surface);
    // Surface 2 exists in the default SurfaceObject with its three names; a load drops a parent
    // that names no surface, so in a smaller object this option would not survive the round trip.
    object.setParent(2, surface);
    object.setDecal(0, surface);
    object.setCastShadow(0, surface);
    object.setReceiveShadow(0, surface);
    object.setCastWorldShadow(0, surface);
    object.setReceiveWorldShadow(0, surface);
    object.setIntersection(0, surface);
    object.setCollision(0, surface);
    object.setLightMask(3, surface);
    object.setDecalMask(-1, surface);
    object.setViewportMask(0x40000000, surface);
    object.setIntersectionMask(5, surface);
    object.setCollisionMask(6, surface);
    object.setMinParent(0, surface);
    object.setMaxParent(7, surface);
    // The distances here are sums of powers of two, 1000.125 being 1000 + 1/8, so floats hold them
    // exactly and the tests can compare with equality.
    object.setMinVisibleDistance(2.5f, surface);
    object.setMaxVisibleDistance(1000.125f, surface);
    object.setMinFadeDistance(0.75f, surface);
    object.setMaxFadeDistance(33.0f, surface);
    object.setMaxShadowSplit(2, surface);
    object.setMaterial("stone", surface);
    // getMaterialInherit gives the surface a private child of "stone", so the three changes below
    // stay with this surface and do not reach the library material.
    Material *material = object.getMaterialInherit(surface);
    material->setState(material->findState("detail"), 3);
    material->setOption(Material::OPTION_TWO_SIDED, 1);
    material->setOrder(-2);
    object.setProperty("wall", surface);
    Property *property = object.getPropertyInherit(surface);
    property->setParameterFloat(FRICTION, 0.125f);
    (void)world;
}

} // namespace

TEST_F(ObjectFileTest, DefaultSurfacesWriteTheirNamesOnly) {
    SurfaceObject object;
    // Options at their defaults are left out, so an element with nothing but a name means a
    // surface with default options.
    EXPECT_EQ(objectElement(object), "<node type=\"ObjectMesh\" id=\"0\"><surface name=\"body\"/>"
                                     "<surface name=\"glass\"/><surface name=\"wheel\"/></node>");
}

TEST_F(ObjectFileTest, AnEmptyPrivateMaterialWritesItsNameOnly) {
    SurfaceObject object({"only"});
    object.setFolded(1, 0);
    object.setMaterial("stone", 0);
    // Makes the private material without changing anything in it; with nothing that differs from
    // "stone" the element gets the attribute but no nested material. The property below is treated
    // the same way.
    object.getMaterialInherit(0);
    object.setProperty("wall", 0);
    object.getPropertyInherit(0);
    EXPECT_EQ(objectElement(object),
              "<node type=\"ObjectMesh\" id=\"0\">"
              "<surface name=\"only\" folded=\"1\" material=\"stone\" property=\"wall\"/></node>");
}

// Save, load into a fresh object, save again: the same text, which xmllint accepts.
TEST_F(ObjectFileTest, EveryOptionSurvivesSaveAndLoad) {
    // Held until the end of the test: loadWorld makes the body through the factory, and the
    // static_cast of the loaded body to RecordingBody is valid only if the factory made that type.
    RecordingBodyType rigid;
    SurfaceObject object;
    objectSetEveryOption(world, object, 1);
    object.setBody(new RecordingBody(), 1);
    static_cast<RecordingBody *>(object.getBody())->mass = 4.5f;
    std::string saved = objectElement(object);
    EXPECT_NE(saved.find("<surface name=\"glass\" enabled=\"0\" folded=\"1\" parent=\"2\" "
                         "decal=\"0\" cast_shadow=\"0\""),
              std::string::npos)
        << saved;

    Xml xml;
    ASSERT_TRUE(xml.parse(saved.c_str()));
    SurfaceObject loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1) << log.errors;
    EXPECT_EQ(objectElement(loaded), saved);
    EXPECT_EQ(log.errors + log.warnings, "");
    // Surfaces 0 and 2 still have the default limit of 1e9, so the 1000.125 of surface 1 does not
    // lower the object's maximum.
    EXPECT_EQ(loaded.getMaxDistance(), 1e9f);
    EXPECT_EQ(loaded.usesParentLevels(), 1);
    // State 0 is "detail", the first one ObjectTestWorld adds.
    EXPECT_EQ(loaded.getMaterial(1)->getStateValue(0), 3);
    EXPECT_EQ(loaded.getMaterial(1)->getOption(Material::OPTION_TWO_SIDED), 1);
    EXPECT_EQ(loaded.getMaterial(1)->getOrder(), -2);
    EXPECT_EQ(loaded.getProperty(1)->getParameterFloat(FRICTION), 0.125f);
    EXPECT_EQ(static_cast<RecordingBody *>(loaded.getBody())->mass, 4.5f);
    EXPECT_EQ(loaded.getBody()->getObject(), &loaded);

    std::string path = testing::TempDir() + "object_surfaces.xml";
    // The stream is a temporary, so it is closed and its text written out at the end of this
    // statement, before xmllint opens the file.
    std::ofstream(path) << saved;
    EXPECT_EQ(xmllint(path), "");
}

TEST_F(ObjectFileTest, SurfacesInOrderApplyByPosition) {
    SurfaceObject object;
    // The names match in order, so nothing is warned about. The child named other is passed over
    // without taking a position, which leaves "wheel" as surface 2. Out-of-range values are
    // clamped: a shadow split of 9 becomes 4 and a fade distance of -3 becomes 0.
    ASSERT_EQ(objectLoad(object, "<surface name=\"body\" parent=\"2\" light_mask=\"4\"/>"
                                 "<surface name=\"glass\" max_shadow_split=\"9\"/>"
                                 "<other/><surface name=\"wheel\" min_fade_distance=\"-3\"/>"),
              1);
    EXPECT_EQ(object.getParent(0), 2);
    EXPECT_EQ(object.getLightMask(0), 4);
    EXPECT_EQ(object.getMaxShadowSplit(1), 4);
    EXPECT_EQ(object.getMinFadeDistance(2), 0.0f);
    EXPECT_EQ(log.warnings, "");
}

TEST_F(ObjectFileTest, SurfacesInAnotherOrderApplyByNameWithParentsRemapped) {
    SurfaceObject object({"a", "b"});
    // The parent is a position among the elements, not among the surfaces: 1 means the second
    // element, "a", which is surface 0 of the object. So "b", surface 1, ends with parent 0;
    // keeping the number as read would make it its own parent.
    ASSERT_EQ(objectLoad(object, "<surface name=\"b\" parent=\"1\" light_mask=\"4\"/>"
                                 "<surface name=\"a\" light_mask=\"2\"/>"),
              1);
    EXPECT_EQ(log.texts("w"),
              (std::vector<std::string>{"Object::loadWorld(): wrong surface name: \"b\"\n",
                                        "Object::loadWorld(): surface names are: \"a\" \"b\" \n"}));
    EXPECT_EQ(object.getLightMask(0), 2);
    EXPECT_EQ(object.getLightMask(1), 4);
    EXPECT_EQ(object.getParent(1), 0);
    EXPECT_EQ(object.getParent(0), -1);
}

TEST_F(ObjectFileTest, MismatchedSurfaceListsFallBackToPatterns) {
    struct Case {
        const char *what;
        std::vector<std::string> surfaces;
        const char *children;
        std::vector<std::string> warnings;
        // One expected value for each surface, in the object's order; 1 is the default.
        std::vector<int> cast_shadow;
    };
    // A later element also puts back an option it does not name: in the override case "x*" clears
    // cast_shadow on both surfaces, then "x2" has no such attribute and returns it to 1, giving
    // {0, 1}. A surface without an element keeps its defaults, as "b" does with too few elements,
    // and an element without a name applies to nothing.
    const Case cases[] = {
        {"a prefix with an asterisk",
         {"wheel_fl", "wheel_fr", "body"},
         "<surface name=\"wheel_*\" cast_shadow=\"0\"/>",
         {"Object::loadWorld(): wrong surface name: \"wheel_*\"\n",
          "Object::loadWorld(): surface names are: \"wheel_fl\" \"wheel_fr\" \"body\" \n"},
         {0, 0, 1}},
        {"too many elements",
         {"a"},
         "<surface name=\"a\" cast_shadow=\"0\"/><surface name=\"b\"/>",
         {"Object::loadWorld(): different number of surfaces\n",
          "Object::loadWorld(): can't find \"b\" surface\n"},
         {0}},
        {"too few elements",
         {"a", "b"},
         "<surface name=\"a\" cast_shadow=\"0\"/>",
         {"Object::loadWorld(): different number of surfaces\n"},
         {0, 1}},
        {"an element without a name",
         {"a"},
         "<surface cast_shadow=\"0\"/><surface name=\"a\"/>",
         {"Object::loadWorld(): can't find surface name\n"},
         {1}},
        {"a later element overrides an earlier one",
         {"x1", "x2"},
         "<surface name=\"x*\" cast_shadow=\"0\"/><surface name=\"x2\"/>",
         {"Object::loadWorld(): wrong surface name: \"x*\"\n",
          "Object::loadWorld(): surface names are: \"x1\" \"x2\" \n"},
         {0, 1}},
        {"a parent past the elements",
         {"a", "b"},
         "<surface name=\"b\" parent=\"5\" cast_shadow=\"0\"/><surface name=\"a\"/>",
         {"Object::loadWorld(): wrong surface name: \"b\"\n",
          "Object::loadWorld(): surface names are: \"a\" \"b\" \n",
          "Object::loadWorld(): can't find \"5\" parent\n"},
         {1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The log lasts for the whole test, so it is emptied to compare this case's messages
        // alone.
        log.clear();
        SurfaceObject object(c.surfaces);
        EXPECT_EQ(objectLoad(object, c.children), 1);
        EXPECT_EQ(log.texts("w"), c.warnings);
        for (int i = 0; i < object.getNumSurfaces(); i++)
            EXPECT_EQ(object.getCastShadow(i), c.cast_shadow[i]) << i;
        // The one parent given, 5, lies past the two elements, so no case leaves a surface with a
        // parent.
        for (int i = 0; i < object.getNumSurfaces(); i++)
            EXPECT_EQ(object.getParent(i), -1) << i;
    }
}

// A distance beyond the float range would save as a text that reads back as 0: like one
// that is not a number, it keeps the default and is reported.
TEST_F(ObjectFileTest, DistancesBeyondTheFloatRangeKeepTheirDefaults) {
    struct Case {
        const char *attribute;
        float (Object::*get)(int) const;
        float default_value;
    };
    const Case cases[] = {
        {"min_visible_distance", &Object::getMinVisibleDistance, -1e9f},
        {"max_visible_distance", &Object::getMaxVisibleDistance, 1e9f},
        {"min_fade_distance", &Object::getMinFadeDistance, 0.0f},
        {"max_fade_distance", &Object::getMaxFadeDistance, 0.0f},
    };
    for (const Case &c : cases) {
        // The largest float is about 3.4e38, so both texts are finite numbers that overflow a
        // float, one on each side.
        for (const char *text : {"1e50", "-1e39"}) {
            log.clear();
            SurfaceObject object({"a"});
            std::string attribute = std::string(c.attribute) + "=\"" + text + "\"";
            // The bad value is reported as an error but does not fail the load.
            ASSERT_EQ(objectLoad(object, "<surface name=\"a\" " + attribute + "/>"), 1);
            EXPECT_EQ((object.*c.get)(0), c.default_value) << attribute;
            EXPECT_EQ(log.errors,
                      "Object::loadWorld(): bad \"" + std::string(c.attribute) + "\" value\n");
            // The element has no distance attribute, which shows the default was kept rather than
            // a limited value stored.
            EXPECT_EQ(objectElement(object), "<node type=\"ObjectMesh\" id=\"0\">"
                                             "<surface name=\"a\"/></node>");
        }
    }
    SurfaceObject object({"a"});
    // Close to the upper limit but still inside it, so it is taken as it is.
    ASSERT_EQ(objectLoad(object, "<surface name=\"a\" max_visible_distance=\"3e38\"/>"), 1);
    EXPECT_EQ(object.getMaxVisibleDistance(0), 3e38f);
}

// A parent read by position must still name a surface of the object.
TEST_F(ObjectFileTest, AParentOutsideTheSurfacesIsDropped) {
    // Two surfaces allow parents 0 and 1; 2 is the first value past them. The names are in order,
    // so the parents are used by position and not remapped.
    SurfaceObject object({"a", "b"});
    EXPECT_EQ(objectLoad(object, "<surface name=\"a\" parent=\"2\"/><surface name=\"b\" "
                                 "parent=\"-7\"/>"),
              1);
    EXPECT_EQ(object.getParent(0), -1);
    EXPECT_EQ(object.getParent(1), -1);
    EXPECT_EQ(log.texts("w"),
              (std::vector<std::string>{"Object::loadWorld(): can't find \"2\" parent\n",
                                        "Object::loadWorld(): can't find \"-7\" parent\n"}));
}

TEST_F(ObjectFileTest, UnknownMaterialsAndPropertiesAreReportedAndSkipped) {
    SurfaceObject object({"a"});
    // Both lookups fail with an error, yet the load succeeds and the light mask is applied. The
    // nested material has nothing to apply to without "nope", so it is passed over without a third
    // error.
    EXPECT_EQ(objectLoad(object, "<surface name=\"a\" material=\"nope\" property=\"none\" "
                                 "light_mask=\"9\"><material><state name=\"detail\">1</state>"
                                 "</material></surface>"),
              1);
    EXPECT_EQ(log.errors, "Object::setMaterial(): can't find \"nope\" material\n"
                          "Object::setProperty(): can't find \"none\" property\n");
    EXPECT_EQ(object.getMaterial(0), nullptr);
    EXPECT_EQ(object.getLightMask(0), 9);
}

// The recording body takes the rigid body's place only inside the tests that make it so:
// outside them the factory makes the library's rigid body, and that comes back after them.
TEST_F(ObjectFileTest, TheRecordingBodyStandsInOnlyWhileATestHoldsIt) {
    auto made = [] { return std::unique_ptr<Body>(Body::createBody(Body::BODY_RIGID)); };
    EXPECT_NE(BodyRigid::cast(made().get()), nullptr);
    const FactoryCreatorBase<Body> *registered = Factory<Body>::getCreator(Body::BODY_RIGID);
    {
        RecordingBodyType rigid;
        EXPECT_NE(dynamic_cast<RecordingBody *>(made().get()), nullptr);
    }
    EXPECT_EQ(Factory<Body>::getCreator(Body::BODY_RIGID), registered);
}

TEST_F(ObjectFileTest, BodyElements) {
    RecordingBodyType rigid;
    struct Case {
        const char *body;
        int result;
        const char *error;
        // -1 stands for an object left without a body.
        float mass;
    };
    // An unknown type is reported twice, first by the factory and then by the object. The mass of
    // -1 is refused by RecordingBody::loadWorld, which returns 0 and makes the object's load fail
    // too.
    const Case cases[] = {
        {"<body/>", 0, "Object::loadWorld(): can't find body type\n", -1},
        {"<body type=\"BodyLava\"/>", 0,
         "Body::createBody(): unknown body type name \"BodyLava\"\n"
         "Object::loadWorld(): unknown body type \"BodyLava\"\n",
         -1},
        {"<body type=\"BodyRigid\" mass=\"-1\"/>", 0,
         "Object::loadWorld(): can't load \"BodyRigid\" body\n", -1},
        {"<body type=\"BodyRigid\" mass=\"2\"/>", 1, "", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        log.clear();
        SurfaceObject object({"a"});
        EXPECT_EQ(objectLoad(object, c.body), c.result);
        EXPECT_EQ(log.errors, c.error);
        auto *body = static_cast<RecordingBody *>(object.getBody());
        EXPECT_EQ(body != nullptr ? body->mass : -1.0f, c.mass);
        EXPECT_EQ(body != nullptr ? body->getObject() : &object, &object);
    }
}

// Outside the recording body's tests a rigid body element gives the library's rigid body, with
// its keys and shapes, which the object then answers as its rigid body.
TEST_F(ObjectFileTest, ARigidBodyElementLoads) {
    SurfaceObject object({"a"});
    EXPECT_EQ(objectLoad(object, "<body type=\"BodyRigid\"><shape_based>0</shape_based>"
                                 "<mass>4</mass><shape type=\"ShapeSphere\"><radius>0.5</radius>"
                                 "</shape></body>"),
              1);
    EXPECT_EQ(log.errors, "");
    BodyRigid *body = BodyRigid::cast(object.getBody());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getMass(), 4.0f);
    EXPECT_EQ(body->getNumShapes(), 1);
    EXPECT_EQ(body->getObject(), &object);
    EXPECT_EQ(object.getBodyRigid(), static_cast<BodyRigidBase *>(body));
}

TEST_F(ObjectFileTest, ABodyReadOverAnotherReplacesIt) {
    RecordingBodyType rigid;
    SurfaceObject object({"a"});
    object.setBody(new RecordingBody(), 1);
    EXPECT_EQ(objectLoad(object, "<body type=\"BodyRigid\" mass=\"3\"/>"), 1);
    // One event: the first body is deleted, and the body read from the element is still alive.
    EXPECT_EQ(objectEvents(), (std::vector<std::string>{"body delete"}));
    EXPECT_EQ(static_cast<RecordingBody *>(object.getBody())->mass, 3.0f);
}

TEST_F(ObjectFileTest, AClonesPrivateMaterialIsItsOwn) {
    // On the heap so that it can be deleted before the clone, after which the clone's values are
    // read again.
    auto *source = new SurfaceObject();
    objectSetEveryOption(world, *source, 0);
    source->addObjectDecal(new ObjectDecalPiece(source, 0), 0);
    source->setMinVisibleDistance(4.0f, 2);
    std::unique_ptr<Node> node(source->clone());
    auto *clone = static_cast<SurfaceObject *>(node.get());
    Material *material = clone->getMaterial(0);
    ASSERT_NE(material, source->getMaterial(0));
    // The parent must be the library's "stone". A clone inheriting from the source's private
    // material would depend on an object that goes away with the source.
    EXPECT_EQ(material->getParent(), world["stone"]);
    EXPECT_NE(clone->getProperty(0), source->getProperty(0));
    EXPECT_EQ(clone->getNumObjectDecals(0), 1);
    EXPECT_EQ(clone->getMinDistance(), source->getMinDistance());
    EXPECT_EQ(objectElement(*clone), objectElement(*source));
    // From here on, a pointer the clone still shared with the source could be left dangling, so
    // the remaining checks show that the material, the property and the distances are the clone's
    // own.
    delete source;
    EXPECT_EQ(material->getStateValue(material->findState("detail")), 3);
    EXPECT_EQ(clone->getProperty(0)->getParameterFloat(FRICTION), 0.125f);
    EXPECT_EQ(clone->getMinVisibleDistance(2), 4.0f);
}
