// The body classes of the physics script module: their rows in order (the golden declarations,
// the names against the classes' lists, the argument texts), the lookups by argument count and
// through the bases; every set and get pair of the ten classes against the engine members, both
// ways, on one body of each kind; the wrappers (id and handle tests, body transforms against
// GLM, segment queries against the engine's, the update list, the object link); and the checks
// of the rows.

#include "bindings/physics/PhysicsInterpreter.h"
#include "bindings/world/WorldInterpreter.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/BodyCloth.h"
#include "physics/BodyDummy.h"
#include "physics/BodyFracture.h"
#include "physics/BodyRagDoll.h"
#include "physics/BodyRail.h"
#include "physics/BodyRigid.h"
#include "physics/BodyRope.h"
#include "physics/BodyWater.h"
#include "physics/PhysicsHost.h"
#include "physics/PhysicsScene.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeSphere.h"
#include "render/core/Material.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/MeshFixtures.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/ObjectRows.h"
#include "tests/bindings/ScriptValues.h"
#include "tests/physics/SoftMeshes.h"
#include "world/NodeDummy.h"
#include "world/Property.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Walked at the end of the table test to check the default argument of clone. BodyParticles stands
// here too, but that loop passes over it, since its row list below has no clone.
const char *const BODY_CLASSES[] = {"Body",         "BodyDummy",     "BodyRigid", "BodyRagDoll",
                                    "BodyFracture", "BodyParticles", "BodyRope",  "BodyCloth",
                                    "BodyWater",    "BodyRail"};

// Each class's own rows, in registration order, and its number of constructors.
struct ClassList {
    const char *name;
    // Names are separated by a comma and a space. An overload is listed once per entry, so
    // addShape stands twice, and inherited rows are left out: BodyRope lists only clone, although
    // a script can call getMass on a rope through BodyParticles.
    const char *rows;
    // Zero marks a class that a script cannot create with new; the lookup test below shows the
    // error for both Body and BodyParticles.
    int constructors;
};

// Each list is compared as a whole vector, order included. Adding, removing or moving a registered
// row therefore means editing the list here, the golden file and, if the number of rows changes,
// the total in the table test. The pieces of a long list are joined by the compiler, so each piece
// but the last has to end with its comma and space.
const ClassList BODY_LISTS[] = {
    {"Body",
     "getID, getType, getTypeName, setObject, getObject, setEnabled, isEnabled, setFrozen, "
     "isFrozen, setGravity, isGravity, setName, getName, setPhysicalMask, getPhysicalMask, "
     "setTransform, setPreserveTransform, setVelocityTransform, getTransform, setPosition, "
     "getPosition, setRotation, getRotation, setDirection, getDirection, flushTransform, "
     "getParent, isChild, getNumChilds, findChild, getChild, addShape, addShape, removeShape, "
     "isShape, getNumShapes, findShape, getShape, setShapeTransform, getShapeTransform, addJoint, "
     "removeJoint, isJoint, getNumJoints, findJoint, getJoint, getIntersection, getIntersection, "
     "getNumContacts, getContactID, getContactPoint, getContactNormal, getContactVelocity, "
     "getContactImpulse, getContactTime, getContactDepth, getContactFriction, "
     "getContactRestitution, getContactBody0, getContactBody1, getContactShape0, "
     "getContactShape1, getContactObject, getContactSurface, setFrozenCallback, "
     "setPositionCallback, setContactCallback, renderShapes, renderJoints, renderContacts, "
     "renderVisualizer, clone",
     0},
    {"BodyDummy", "clone", 2},
    {"BodyRigid",
     "setShapeBased, isShapeBased, setFreezable, isFreezable, setMass, getMass, getIMass, "
     "setInertia, getInertia, getIWorldInertia, setCenterOfMass, getCenterOfMass, "
     "getWorldCenterOfMass, setLinearScale, getLinearScale, setAngularScale, getAngularScale, "
     "setLinearDamping, getLinearDamping, setAngularDamping, getAngularDamping, "
     "setMaxLinearVelocity, getMaxLinearVelocity, setMaxAngularVelocity, getMaxAngularVelocity, "
     "setFrozenLinearVelocity, getFrozenLinearVelocity, setFrozenAngularVelocity, "
     "getFrozenAngularVelocity, setLinearVelocity, getLinearVelocity, setAngularVelocity, "
     "getAngularVelocity, addForce, addTorque, addForce, addTorque, addImpulse, getVelocity, "
     "addWorldForce, addWorldTorque, addWorldImpulse, getWorldVelocity, createShapes, clone",
     2},
    {"BodyRagDoll",
     "setFrameBased, isFrameBased, setMass, getMass, setRigidity, getRigidity, createBones, "
     "setBones, getBones, getNumBones, findBone, getBoneName, getBoneNumber, getBoneTransform, "
     "setBoneFrameBased, isBoneFrameBased, clone",
     2},
    {"BodyFracture",
     "setBroken, isBroken, setIntersectionMask, getIntersectionMask, setCollisionMask, "
     "getCollisionMask, setExclusionMask, getExclusionMask, setError, getError, setThreshold, "
     "getThreshold, setMaterial, getMaterialName, setProperty, getPropertyName, setMass, getMass, "
     "setDensity, getDensity, setFriction, getFriction, setRestitution, getRestitution, "
     "setLinearDamping, getLinearDamping, setAngularDamping, getAngularDamping, "
     "setMaxLinearVelocity, getMaxLinearVelocity, setMaxAngularVelocity, getMaxAngularVelocity, "
     "setFrozenLinearVelocity, getFrozenLinearVelocity, setFrozenAngularVelocity, "
     "getFrozenAngularVelocity, addForce, addTorque, addForce, addTorque, addImpulse, "
     "getVelocity, addWorldForce, addWorldTorque, addWorldImpulse, getWorldVelocity, "
     "createSlicePieces, createCrackPieces, createShatterPieces, getBodyRigid, clone",
     2},
    {"BodyParticles",
     "setCollision, getCollision, setCollisionMask, getCollisionMask, setNumIterations, "
     "getNumIterations, setDistance, getDistance, setMass, getMass, setRadius, getRadius, "
     "setRigidity, getRigidity, setFriction, getFriction, setRestitution, getRestitution, "
     "setLinearDamping, getLinearDamping, setLinearStretch, getLinearStretch, "
     "setLinearThreshold, getLinearThreshold, setAngularThreshold, getAngularThreshold, "
     "setLinearRestitution, getLinearRestitution, setAngularRestitution, "
     "getAngularRestitution, getNumParticles, setParticlePosition, getParticlePosition, "
     "setParticleVelocity, getParticleVelocity, setParticleMass, getParticleMass, "
     "addParticleForce, addParticleImpulse",
     0},
    {"BodyRope", "clone", 2},
    {"BodyCloth", "setTwoSided, getTwoSided, getNumTriangles, getTriangleParticle, clone", 2},
    {"BodyWater",
     "setAbsorption, getAbsorption, setIntersection, getIntersection, setDistance, getDistance, "
     "setDepth, getDepth, setDensity, getDensity, setLiquidity, getLiquidity, setLinearDamping, "
     "getLinearDamping, setAngularDamping, getAngularDamping, setInteractionForce, "
     "getInteractionForce, addParticleHeight, getParticleHeight, addParticleVelocity, "
     "getParticleVelocity, clone",
     2},
    {"BodyRail", "setSplineName, getSplineName, getClosestPosition, getClosestOrientation, clone",
     2},
};

// Cuts at the commas and strips the leading spaces: "getMass, clone" is read as "getMass" and "
// clone" and becomes two clean names. An empty text gives an empty vector, because the first
// getline already fails.
std::vector<std::string> splitList(const std::string &list) {
    std::vector<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        // For a piece made only of spaces the search returns npos, and erasing that many
        // characters leaves an empty name instead of failing.
        name.erase(0, name.find_first_not_of(' '));
        names.push_back(name);
    }
    return names;
}

// The row names of a class block's declaration lines ("\tvec3 getPoint(int);"), and its
// constructors.
std::vector<std::string> rowNames(const std::vector<std::string> &block, const std::string &name,
                                  int &constructors) {
    std::vector<std::string> names;
    // Reset here, so the count covers this block alone whatever the caller's variable held.
    constructors = 0;
    for (const std::string &line : block) {
        // Rows are indented with a tab; the class header and the closing brace are not, and drop
        // out here.
        if (line.empty() || line[0] != '\t')
            continue;
        // Searching backwards from position 0 is a prefix test. A constructor has no return type,
        // so its name follows the tab directly and is followed by the parenthesis. A row of Body
        // that returns a Body, such as "\tBody getParent()", has a space there instead and is not
        // taken for a constructor.
        if (line.rfind("\t" + name + "(", 0) == 0) {
            constructors++;
            continue;
        }
        // The argument list is cut off first because it may hold spaces of its own. What remains
        // of the example above is "\tvec3 getPoint", and the text after its last space is the
        // name.
        std::string head = line.substr(0, line.find('('));
        names.push_back(head.substr(head.rfind(' ') + 1));
    }
    return names;
}

// The tolerance is absolute and applies to each component, which suits the values of ordinary size
// compared here. It is needed because the engine and GLM round differently on the way to the same
// rotation. The index in the message tells which component is off.
void expectNearGlm(const vec3 &actual, const glm::vec3 &expected, const std::string &what) {
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " " << i;
}

// A square of side 2 in the xy plane whose surface takes part in segment queries.
class PhysicsHitQuad : public ObjectMeshDynamic {
public:
    PhysicsHitQuad() {
        // The segment queries of the wrapper test pass mask 1 and expect to hit this surface, so
        // the two values have to go together.
        property.setIntersection(1);
        addQuads(1);
        // The corners run counterclockwise as seen from +z, the side from which the test's
        // segments arrive.
        for (const vec3 &corner : {vec3(-1.0f, -1.0f, 0.0f), vec3(1.0f, -1.0f, 0.0f),
                                   vec3(1.0f, 1.0f, 0.0f), vec3(-1.0f, 1.0f, 0.0f)})
            addVertex(corner);
        // The bounds are computed from the vertices, so this has to come after the last corner is
        // added.
        updateBounds();
    }
    using ObjectMeshDynamic::getProperty;
    // The surface index is ignored here and in getProperty: whichever surface is asked for, the
    // same member is handed out.
    Material *getMaterial(int) const override { return &material; }
    Property *getProperty(int) const override { return &property; }

private:
    // Mutable because the const getters above return plain pointers to these two members. They are
    // held by value, so such a pointer is good only while the quad lives.
    mutable Material material;
    mutable Property property;
};

// The damping, velocity limit and rest velocity pairs of the rigid motion, on T.
template <class T>
void addDampingPairs(std::vector<ObjectRow<T>> &rows) {
    // The text is what the script sets, the last argument what the member sets. The two differ in
    // each pair, so neither direction can pass on a value left by the other. The numbers used here
    // are exact in binary, which lets the results be compared without a tolerance. Used for
    // BodyRigid and BodyFracture; BodyWater has only the two damping pairs and writes them out
    // itself.
    addPair(rows, "LinearDamping", "0.25f", &T::getLinearDamping, &T::setLinearDamping, 0.5f);
    addPair(rows, "AngularDamping", "0.75f", &T::getAngularDamping, &T::setAngularDamping, 0.125f);
    addPair(rows, "MaxLinearVelocity", "12.0f", &T::getMaxLinearVelocity, &T::setMaxLinearVelocity,
            24.0f);
    addPair(rows, "MaxAngularVelocity", "6.0f", &T::getMaxAngularVelocity,
            &T::setMaxAngularVelocity, 3.0f);
    addPair(rows, "FrozenLinearVelocity", "0.5f", &T::getFrozenLinearVelocity,
            &T::setFrozenLinearVelocity, 0.25f);
    addPair(rows, "FrozenAngularVelocity", "0.375f", &T::getFrozenAngularVelocity,
            &T::setFrozenAngularVelocity, 0.625f);
}

} // namespace

// Lets a test hand an engine object to a small script and compare the answer as text. GoogleTest
// builds a new fixture for each test, so the interpreter is not shared between tests, but within
// one test the programs run one after another on the same interpreter and the same bodies, and
// what one program changes the next one sees.
class PhysicsBodyClasses : public BindingsFixture {
protected:
    // Runs main (type n) with the object: its result as extern_info types it, or the errors.
    template <class T>
    std::string on(const char *type, T *object, const std::string &body,
                   const std::string &globals = "") {
        // Clearing first ties the log to this run. An error of an earlier program would otherwise
        // be returned as the result of this one, and the test without a world relies on finding
        // only this run's warnings afterwards.
        log.clear();
        // With type "Body" and body "return 1;" this gives "int main(Body n) { return 1; }". The
        // program stays on one line, which is why the expected compile errors below read
        // "row.cpp:1".
        std::string program = globals + "int main(" + type + " n) { " + body + " }";
        Interpreter *interpreter = script.getInterpreter();
        Variable ret;
        // main runs only after a successful compile. Otherwise ret keeps its initial state and the
        // logged error is returned below.
        if (interpreter->compile(program.c_str(), "row.cpp") == 1)
            interpreter->runFunction(ret, "main", 1, type, object);
        // An error takes precedence over a value, even if main got as far as returning one. The
        // logged text keeps its line end, so expected errors finish with "\n".
        if (!log.errors.empty())
            return "error: " + log.errors;
        return typeInfo(ret);
    }
    // The argument text of a class's row of that name and count.
    std::string argsOf(const char *type, const char *name, int num_args) {
        // The class is looked up by its script name, then the row by name and argument count
        // together, as one name can have several rows.
        Interpreter *interpreter = script.getInterpreter();
        ExternClassBase *table = interpreter->extern_class(interpreter->getExternClassID(type));
        int index = table->get_function(name, num_args);
        // "none" means that no row has this name and count, while an empty text means that the row
        // exists and has no defaults. The expectations depend on keeping the two apart.
        return index < 0 ? "none" : table->get_function_args(index).get();
    }

    EngineInterpreter script;
};

// The ten classes as extern_info declares them (the golden file, read against the classes'
// lists): own rows in order under their names, the constructors, the argument texts.
TEST_F(PhysicsBodyClasses, TheTablesHoldTheirListsInOrder) {
    std::vector<std::string> block = moduleBlock<PhysicsInterpreter, WorldInterpreter>();
    std::vector<std::string> classes;
    int rows = 0, constructors = 0;
    for (const ClassList &list : BODY_LISTS) {
        // The blocks are gathered in the order of BODY_LISTS, and the golden file is compared in
        // that order.
        std::vector<std::string> lines = classBlock(block, list.name);
        // Stops the test at a class that is not declared at all, instead of reporting its whole
        // list as different.
        ASSERT_FALSE(lines.empty()) << list.name;
        classes.insert(classes.end(), lines.begin(), lines.end());
        int made = 0;
        std::vector<std::string> names = rowNames(lines, list.name, made);
        // One comparison covers the names, their order and the number of overloads, since an
        // overload repeats its name in both vectors.
        EXPECT_EQ(names, splitList(list.rows)) << list.name;
        EXPECT_EQ(made, list.constructors) << list.name;
        rows += int(names.size());
        constructors += made;
    }
    // A row added to both the registration and the list passes the comparison above but still
    // changes this sum, so the number has to be updated on purpose.
    EXPECT_EQ(rows, 259);
    // Eight of the ten classes have two constructors each; Body and BodyParticles have none.
    EXPECT_EQ(constructors, 16);
    // The golden file holds the complete declaration lines, so it also catches a changed return or
    // argument type, which the comparison of names cannot see.
    expectGolden(classes, "physics_body_classes.golden");
    // Whole lines are searched for, so a class that changes its base fails here. BodyRope and
    // BodyCloth derive from BodyParticles, which is how they come by the particle rows that their
    // own lists do not repeat.
    const std::string bases[] = {"class Body {",
                                 "class BodyDummy : Body {",
                                 "class BodyRigid : Body {",
                                 "class BodyRagDoll : Body {",
                                 "class BodyFracture : Body {",
                                 "class BodyParticles : Body {",
                                 "class BodyRope : BodyParticles {",
                                 "class BodyCloth : BodyParticles {",
                                 "class BodyWater : Body {",
                                 "class BodyRail : Body {"};
    for (const std::string &line : bases)
        EXPECT_NE(std::find(classes.begin(), classes.end(), line), classes.end()) << line;

    // The argument texts: the defaults, the array, and none elsewhere.
    const struct {
        const char *type;
        const char *name;
        // The full count of arguments, those with defaults included: it selects the row, not a
        // particular call of it.
        int num_args;
        // One place per argument, separated by commas and left empty where there is no default.
        // ",,,[]" is three required arguments and an array as the fourth; "4,0.01,0.01" gives all
        // three a default.
        const char *args;
    } texts[] = {
        {"Body", "getIntersection", 4, ",,,[]"},
        {"Body", "getIntersection", 3, ""},
        {"BodyRigid", "createShapes", 3, "4,0.01,0.01"},
        {"BodyRagDoll", "createBones", 3, "0.2,0.01,0"},
        {"BodyRigid", "addForce", 2, ""},
        {"BodyWater", "getIntersection", 0, ""},
    };
    for (const auto &t : texts)
        EXPECT_EQ(argsOf(t.type, t.name, t.num_args), t.args) << t.type << "." << t.name;
    // The default is what lets scripts write n.clone() without an argument, as the lookup test
    // does.
    for (const char *type : BODY_CLASSES) {
        if (std::string(type) != "BodyParticles")
            EXPECT_EQ(argsOf(type, "clone", 1), "0") << type;
    }
}

// Lookups by count and through the bases, the default arguments and the refusals.
TEST_F(PhysicsBodyClasses, CallsFindTheirEntriesByCountAndBase) {
    BodyRigid rigid;
    BodyRope rope;
    BodyDummy dummy;
    BodyWater water;
    // Gives getParent something to return. The parent is a BodyRigid, yet the script receives it
    // as a Body, so getMass is unknown on it. The last line of the test undoes the link.
    dummy.setParent(&rigid);
    // getMass is a row of BodyParticles, so reading 0.75 back through the rope shows that the
    // lookup climbs to the base.
    rope.setMass(0.75f);
    // BodyWater has its own getIntersection without arguments, while Body has the forms with three
    // and four. Called with none on the water it answers this 1; called with three it has to reach
    // past the water's own row to the segment query of Body.
    water.setIntersection(1);
    // class_remove comes before addShape because the shape has to outlast the program that creates
    // it: the next case is a separate program and fetches the same shape from the body.
    const std::string shape_at = "ShapeSphere s = new ShapeSphere(1.0f); class_remove(s); ";
    const mat4 place = translate(vec3(1.0f, 2.0f, 3.0f));
    // The cases run in order on shared bodies. The second one needs the shape that the first one
    // left on the dummy: it takes the shape off and adds it again with a transform. Moving or
    // dropping the first case breaks the second.
    const struct {
        // The type that main's parameter is declared with, not necessarily the class of the body.
        // Lookups start from the declared type: the same rigid body cloned through a BodyRigid
        // parameter gives typeof "BodyRigid", through a Body parameter "Body".
        const char *type;
        Body *body;
        std::string body_text;
        std::string expected;
    } cases[] = {
        {"BodyDummy", &dummy, shape_at + "n.addShape(s); return n.getShapeTransform(0);",
         infoOf(mat4_identity)},
        {"BodyDummy", &dummy,
         "ShapeSphere s = n.getShape(0); n.removeShape(s); n.addShape(s, " + scriptLiteral(place) +
             "); return n.getShapeTransform(0);",
         infoOf(place)},
        {"BodyWater", &water, "return n.getIntersection();", "int: 1"},
        {"BodyWater", &water,
         "Shape s = n.getIntersection(vec3(0.0f), vec3(1.0f), 1); return is_base_class(\"Shape\", "
         "s);",
         "int: 0"},
        {"BodyWater", &water, "int a = 5; return n.getIntersection(vec3(0.0f), vec3(1.0f), 1, a);",
         "error: row.cpp:1: Interpreter::parse_expression_array(): \"a\" is not a user array\n"},
        {"Body", &dummy, "Body p = n.getParent(); return typeof(p);", "string: \"Body\""},
        {"Body", &dummy, "Body p = n.getParent(); return p.getMass();",
         "error: row.cpp:1: Interpreter::parse_extern_class_begin(): unknown \"Body\" class "
         "member \"getMass\"\n"},
        {"BodyRope", &rope, "return n.getMass();", "float: 0.75"},
        {"BodyRope", &rope, "return n.getID();", infoOf(rope.getID())},
        {"BodyRigid", &rigid, "n.setInertia(1.0f); return 0;",
         "error: Variable::getMat4Safe(): can't convert float to mat4\n"},
        {"BodyDummy", &dummy, "return n.getNumContacts();", "int: 0"},
        {"BodyRope", &rope, "return n.getNumContacts();", "int: 0"},
        {"BodyDummy", &dummy, "BodyParticles p = new BodyParticles(); return 0;",
         "error: row.cpp:1: ExternClass::get_constructor(): can't find constructor with 0 "
         "arguments\n"},
        {"BodyDummy", &dummy, "BodyParticles p = new BodyParticles(0); return 0;",
         "error: row.cpp:1: ExternClass::get_constructor(): can't find constructor with 1 "
         "arguments\n"},
        {"BodyDummy", &dummy, "Body p = new Body(0); return 0;",
         "error: row.cpp:1: ExternClass::get_constructor(): can't find constructor with 1 "
         "arguments\n"},
        {"BodyDummy", &dummy,
         "BodyDummy a = new BodyDummy(); BodyDummy b = new BodyDummy(0); return typeof(a) + "
         "typeof(b);",
         "string: \"BodyDummyBodyDummy\""},
        {"BodyRigid", &rigid, "return typeof(class_append(n.clone()));",
         "string: \"BodyRigid\""},
        {"Body", &rigid, "return typeof(class_append(n.clone()));", "string: \"Body\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(on(c.type, c.body, c.body_text), c.expected) << c.type << ": " << c.body_text;
    // The script's reading was compared above; this confirms that the transform passed as the
    // second argument of addShape also arrived in the engine.
    EXPECT_EQ(dummy.getShapeTransform(0), place);
    dummy.setParent(nullptr);
}

// Every set and get pair of the ten classes on one body of each kind: what the script sets the
// member reads, what the member sets the script reads.
TEST_F(PhysicsBodyClasses, EveryPairRoundTripsThroughTheEngine) {
    ObjectDummy holder;
    auto *rigid = new BodyRigid(&holder);
    // The two transforms differ in translation and in rotation axis, so a setter that carried over
    // only one of the parts would be noticed.
    const mat4 placed = translate(vec3(1.0f, -2.0f, 0.5f)) * rotateZ(30.0f);
    const mat4 replaced = translate(vec3(-3.0f, 0.0f, 4.0f)) * rotateX(-60.0f);
    // One row list holds members of Body and of BodyRigid, as pointers to members of the base
    // convert to the derived class. The rows act on the same body, so state left by one row is
    // still there for the next.
    std::vector<ObjectRow<BodyRigid>> body;
    // The last argument replaces the usual "get" in the script call, giving n.isEnabled() instead
    // of n.getEnabled().
    addPair(body, "Enabled", "0", &Body::isEnabled, &Body::setEnabled, 1, "is");
    addPair(body, "Frozen", "1", &Body::isFrozen, &Body::setFrozen, 0, "is");
    addPair(body, "Gravity", "0", &Body::isGravity, &Body::setGravity, 1, "is");
    // The quotes belong to the text because it is pasted into the script as a literal.
    addPair(body, "Name", "\"crate\"", &Body::getName, &Body::setName, "barrel");
    // 6 and 9 share no bit (0110 and 1001), so a bit that stays set or gets lost shows in one
    // direction or the other.
    addPair(body, "PhysicalMask", "6", &Body::getPhysicalMask, &Body::setPhysicalMask, 9);
    addPair(body, "Transform", scriptLiteral(placed).c_str(), &Body::getTransform,
            &Body::setTransform, replaced);
    addPair(body, "ShapeBased", "0", &BodyRigid::isShapeBased, &BodyRigid::setShapeBased, 1, "is");
    addPair(body, "Freezable", "0", &BodyRigid::isFreezable, &BodyRigid::setFreezable, 1, "is");
    addPair(body, "Mass", "2.5f", &BodyRigid::getMass, &BodyRigid::setMass, 4.0f);
    // The three components differ from each other in both vectors, so swapped components would not
    // pass.
    addPair(body, "CenterOfMass", "vec3(0.5f, 0.25f, -1.0f)", &BodyRigid::getCenterOfMass,
            &BodyRigid::setCenterOfMass, vec3(0.125f, 0.0f, 2.0f));
    addPair(body, "LinearScale", "vec3(1.0f, 0.0f, 1.0f)", &BodyRigid::getLinearScale,
            &BodyRigid::setLinearScale, vec3(0.5f));
    addPair(body, "AngularScale", "vec3(0.0f, 1.0f, 0.0f)", &BodyRigid::getAngularScale,
            &BodyRigid::setAngularScale, vec3(0.25f));
    addDampingPairs(body);
    addPair(body, "LinearVelocity", "vec3(1.0f, 2.0f, 3.0f)", &BodyRigid::getLinearVelocity,
            &BodyRigid::setLinearVelocity, vec3(-1.0f, 0.5f, 0.0f));
    addPair(body, "AngularVelocity", "vec3(0.0f, 0.5f, 1.0f)", &BodyRigid::getAngularVelocity,
            &BodyRigid::setAngularVelocity, vec3(2.0f, 0.0f, -1.0f));
    // Values without a setter in the script are only read: the call's answer has to equal what the
    // member returns for the same body.
    addReading(body, "getIMass()", &BodyRigid::getIMass);
    addReading(body, "getWorldCenterOfMass()", &BodyRigid::getWorldCenterOfMass);
    addReading(body, "getType()", &Body::getType);
    // The cast selects the const member without arguments, so that the template knows which
    // function is meant by the name.
    addReading(body, "getTypeName()",
               static_cast<const char *(Body::*)() const>(&Body::getTypeName));
    expectRows(script.getInterpreter(), log, "BodyRigid", rigid, body);

    // The inertia crosses as a mat4 of which the 3x3 block counts; it comes back with zero
    // translation and a last row (0, 0, 0, 1).
    mat4 inertia(1.0f);
    // The entries run from 0.5 to 15.5 and no two are equal, so a transposed or shifted matrix
    // cannot pass. The translation and the last row are filled as well, which shows that they are
    // dropped on the way in.
    for (int i = 0; i < 16; i++)
        inertia.mat[i] = 0.5f + float(i);
    // setShapeBased(0) comes first because the ShapeBased pair above has been switching that flag,
    // and here the inertia has to be the one that is set. The expected value narrows the matrix to
    // 3x3 and widens it again, which replaces the fourth column and row.
    EXPECT_EQ(on("BodyRigid", rigid,
                 "n.setShapeBased(0); n.setInertia(" + scriptLiteral(inertia) +
                     "); return n.getInertia();"),
              infoOf(mat4(mat3(inertia))));
    // The first and last columns are read from the engine as well, so agreement between the
    // script's setter and getter alone is not enough.
    EXPECT_EQ(rigid->getInertia().getColumn(0), mat3(inertia).getColumn(0));
    EXPECT_EQ(rigid->getInertia().getColumn(2), mat3(inertia).getColumn(2));
    mat4 back(rigid->getInertia());
    EXPECT_EQ(back.getColumn(3), vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(back.getRow(3), vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // Here too a 3x3 matrix of the engine reaches the script widened to a mat4.
    EXPECT_EQ(on("BodyRigid", rigid, "return n.getIWorldInertia();"),
              infoOf(mat4(rigid->getIWorldInertia())));
    // Both setters have to leave the body at exactly the transform they are given, as setTransform
    // does.
    for (const char *setter : {"setPreserveTransform", "setVelocityTransform"}) {
        EXPECT_EQ(on("BodyRigid", rigid,
                     std::string("n.") + setter + "(" + scriptLiteral(placed) + "); return 0;"),
                  "int: 0");
        EXPECT_EQ(rigid->getTransform(), placed) << setter;
        // Moves the body away again; without this the second setter would pass without doing
        // anything.
        rigid->setTransform(replaced);
    }

    // A ragdoll of the three-bone mesh whose bones the script takes from a hierarchy of rigid
    // bodies named after them.
    ASSERT_TRUE(writeThreeBoneMesh("bindings/three.smesh"));
    // The mesh file is written just before, as the object loads it when constructed.
    ObjectMeshSkinned skinned("bindings/three.smesh");
    auto *ragdoll = new BodyRagDoll(&skinned);
    NodeDummy hierarchy;
    // The bones are held by pointer so that their addresses stay fixed while the vector grows,
    // since the hierarchy refers to them. Declared after the hierarchy, they are destroyed before
    // it.
    std::vector<std::unique_ptr<ObjectDummy>> bones;
    for (const char *name : {"hip", "knee", "foot"}) {
        bones.push_back(std::make_unique<ObjectDummy>());
        // The size is read after the push, so hip, knee and foot stand at heights 1, 2 and 3.
        // Different places make getBoneTransform tell the bones apart.
        bones.back()->setWorldTransform(translate(vec3(0.0f, float(bones.size()), 0.0f)));
        auto *bone = new BodyRigid(bones.back().get());
        // The name is what ties a rigid body to a bone of the mesh, so the three names have to
        // match those in the mesh file.
        bone->setName(name);
        bone->addShape(new ShapeSphere(0.25f));
        hierarchy.addWorldChild(bones.back().get());
    }
    // The script finds the hierarchy by its id. An assertion, because the rows below use bones 1
    // and 2, which exist only if all three were taken.
    ASSERT_EQ(on("BodyRagDoll", ragdoll,
                 "n.setBones(engine.world.getNode(" + std::to_string(hierarchy.getID()) +
                     ")); return n.getNumBones();"),
              "int: 3");
    using R = BodyRagDoll;
    std::vector<ObjectRow<R>> ragdoll_rows;
    addPair(ragdoll_rows, "FrameBased", "1", &R::isFrameBased, &R::setFrameBased, 0, "is");
    addPair(ragdoll_rows, "Mass", "6.0f", &R::getMass, &R::setMass, 3.0f);
    addPair(ragdoll_rows, "Rigidity", "0.25f", &R::getRigidity, &R::setRigidity, 0.5f);
    addReading(ragdoll_rows, "getNumBones()", &R::getNumBones);
    addReading(ragdoll_rows, "getNumChilds()", &R::getNumChilds);
    // A row written by hand: the script text, then a function that reads the engine for the
    // expected value. Here the script sets the flag itself before it reads it.
    ragdoll_rows.push_back({"n.setBoneFrameBased(2, 1); return n.isBoneFrameBased(2);",
                            [](R *r) { return typedValue(r->isBoneFrameBased(2)); }});
    // The third function sets the flag on the engine side, so this row covers the direction from
    // the member to the script.
    ragdoll_rows.push_back({"return n.isBoneFrameBased(1);",
                            [](R *r) { return typedValue(r->isBoneFrameBased(1)); },
                            [](R *r) { r->setBoneFrameBased(1, 1); }});
    // Joins a name, a lookup by name and a number into one string, so one row checks three calls.
    // The numbers are appended as plain decimals, which to_string reproduces on the C++ side.
    ragdoll_rows.push_back(
        {"return n.getBoneName(1) + n.findBone(\"foot\") + n.getBoneNumber(2);", [](R *r) {
             const std::string text = std::string(r->getBoneName(1)) +
                                      std::to_string(r->findBone("foot")) +
                                      std::to_string(r->getBoneNumber(2));
             return typedValue(text.c_str());
         }});
    ragdoll_rows.push_back(
        {"return n.getBoneTransform(2);", [](R *r) { return typedValue(r->getBoneTransform(2)); }});
    // The expected text starts with the 1 of isChild and the static type: getChild hands out a
    // Body even though the child is a BodyRigid.
    ragdoll_rows.push_back(
        {"Body b = n.getChild(1); return string(n.isChild(b)) + typeof(b) + b.getID();", [](R *r) {
             const std::string text = "1Body" + std::to_string(r->getChild(1)->getID());
             return typedValue(text.c_str());
         }});
    expectRows(script.getInterpreter(), log, "BodyRagDoll", ragdoll, ragdoll_rows);
    // The row for bone 2 compares two readings taken after the script's set, which would also
    // agree if the set had done nothing. This checks the value itself.
    EXPECT_EQ(ragdoll->isBoneFrameBased(2), 1);

    BodyFracture fracture;
    using F = BodyFracture;
    std::vector<ObjectRow<F>> fracture_rows;
    // The fracture is not linked to an object: these pairs only need the body itself.
    addPair(fracture_rows, "Broken", "1", &F::isBroken, &F::setBroken, 0, "is");
    // In each of the three mask pairs the values are complements within four bits: 6 and 9, 5 and
    // 10, 3 and 12. Every one of those bits is thus seen both set and clear, and a row wired to
    // another mask's member does not find its own value there.
    addPair(fracture_rows, "IntersectionMask", "6", &F::getIntersectionMask,
            &F::setIntersectionMask, 9);
    addPair(fracture_rows, "CollisionMask", "5", &F::getCollisionMask, &F::setCollisionMask, 10);
    addPair(fracture_rows, "ExclusionMask", "3", &F::getExclusionMask, &F::setExclusionMask, 12);
    addPair(fracture_rows, "Error", "0.25f", &F::getError, &F::setError, 0.125f);
    addPair(fracture_rows, "Threshold", "0.375f", &F::getThreshold, &F::setThreshold, 0.0625f);
    addPair(fracture_rows, "Mass", "3.0f", &F::getMass, &F::setMass, 5.0f);
    addPair(fracture_rows, "Density", "2.0f", &F::getDensity, &F::setDensity, 7.0f);
    addPair(fracture_rows, "Friction", "0.25f", &F::getFriction, &F::setFriction, 0.75f);
    addPair(fracture_rows, "Restitution", "0.5f", &F::getRestitution, &F::setRestitution, 0.25f);
    addDampingPairs(fracture_rows);
    // Material and property names are only read here, and compared with whatever the member holds.
    addReading(fracture_rows, "getMaterialName()", &F::getMaterialName);
    addReading(fracture_rows, "getPropertyName()", &F::getPropertyName);
    // The script gets an object rather than a number, so the two sides are compared by the id of
    // the rigid body.
    fracture_rows.push_back({"BodyRigid r = n.getBodyRigid(); return r.getID();",
                             [](F *f) { return typedValue(f->getBodyRigid()->getID()); }});
    expectRows(script.getInterpreter(), log, "BodyFracture", &fracture, fracture_rows);

    // A cloth of a 3 x 3 sheet: nine particles, eight triangles.
    std::unique_ptr<ObjectMeshDynamic> sheet = softSheet(3, 3, 0.5f);
    // The body takes its particles from the sheet's mesh: 3 x 3 points give nine, and 2 x 2 cells
    // of two triangles give eight. The valid indices are therefore 0 to 8 for particles and 0 to 7
    // for triangles.
    auto *cloth = new BodyCloth(sheet.get());
    // The rows below go up to particle 8, so the test stops here if the sheet gave fewer.
    ASSERT_EQ(cloth->getNumParticles(), 9);
    using P = BodyParticles;
    // The rows are typed on BodyCloth, though most members come from BodyParticles. Calls through
    // a cloth thus check the inherited rows, for which no body of that base class could be
    // created.
    std::vector<ObjectRow<BodyCloth>> particles;
    addPair(particles, "Collision", "0", &P::getCollision, &P::setCollision, 1);
    addPair(particles, "CollisionMask", "6", &P::getCollisionMask, &P::setCollisionMask, 9);
    addPair(particles, "NumIterations", "3", &P::getNumIterations, &P::setNumIterations, 5);
    addPair(particles, "Distance", "12.0f", &P::getDistance, &P::setDistance, 20.0f);
    addPair(particles, "Mass", "2.5f", &P::getMass, &P::setMass, 4.0f);
    addPair(particles, "Radius", "0.25f", &P::getRadius, &P::setRadius, 0.125f);
    addPair(particles, "Rigidity", "0.25f", &P::getRigidity, &P::setRigidity, 0.75f);
    addPair(particles, "Friction", "0.25f", &P::getFriction, &P::setFriction, 0.75f);
    addPair(particles, "Restitution", "0.5f", &P::getRestitution, &P::setRestitution, 0.25f);
    addPair(particles, "LinearDamping", "0.25f", &P::getLinearDamping, &P::setLinearDamping, 0.5f);
    addPair(particles, "LinearStretch", "0.25f", &P::getLinearStretch, &P::setLinearStretch, 0.5f);
    addPair(particles, "LinearThreshold", "0.25f", &P::getLinearThreshold, &P::setLinearThreshold,
            0.5f);
    addPair(particles, "AngularThreshold", "15.0f", &P::getAngularThreshold,
            &P::setAngularThreshold, 30.0f);
    addPair(particles, "LinearRestitution", "0.25f", &P::getLinearRestitution,
            &P::setLinearRestitution, 0.5f);
    addPair(particles, "AngularRestitution", "0.25f", &P::getAngularRestitution,
            &P::setAngularRestitution, 0.5f);
    addPair(particles, "TwoSided", "0", &BodyCloth::getTwoSided, &BodyCloth::setTwoSided, 1);
    addReading(particles, "getNumParticles()", &P::getNumParticles);
    addReading(particles, "getNumTriangles()", &BodyCloth::getNumTriangles);
    // The last corner of the last triangle, at the upper end of both index ranges.
    particles.push_back({"return n.getTriangleParticle(7, 2);",
                         [](BodyCloth *c) { return typedValue(c->getTriangleParticle(7, 2)); }});
    // Position, velocity and mass of a particle are checked by two rows each: one in which the
    // script sets, one in which the engine sets and the script reads. Each row has its own
    // particle, so that it cannot pass on a value left by its partner.
    particles.push_back({"n.setParticlePosition(4, vec3(0.25f, 0.5f, 1.0f)); "
                         "return n.getParticlePosition(4);",
                         [](BodyCloth *c) { return typedValue(c->getParticlePosition(4)); }});
    particles.push_back({"return n.getParticlePosition(2);",
                         [](BodyCloth *c) { return typedValue(c->getParticlePosition(2)); },
                         [](BodyCloth *c) { c->setParticlePosition(2, vec3(-1.0f, 2.0f, 0.5f)); }});
    particles.push_back({"n.setParticleVelocity(8, vec3(1.0f, 0.0f, -2.0f)); "
                         "return n.getParticleVelocity(8);",
                         [](BodyCloth *c) { return typedValue(c->getParticleVelocity(8)); }});
    particles.push_back({"return n.getParticleVelocity(0);",
                         [](BodyCloth *c) { return typedValue(c->getParticleVelocity(0)); },
                         [](BodyCloth *c) { c->setParticleVelocity(0, vec3(0.0f, 3.0f, 0.0f)); }});
    particles.push_back({"n.setParticleMass(3, 0.75f); return n.getParticleMass(3);",
                         [](BodyCloth *c) { return typedValue(c->getParticleMass(3)); }});
    particles.push_back({"return n.getParticleMass(5);",
                         [](BodyCloth *c) { return typedValue(c->getParticleMass(5)); },
                         [](BodyCloth *c) { c->setParticleMass(5, 1.25f); }});
    expectRows(script.getInterpreter(), log, "BodyCloth", cloth, particles);
    // As with the ragdoll, the script's values are checked directly, because those rows compare
    // only reading with reading.
    EXPECT_EQ(cloth->getParticlePosition(4), vec3(0.25f, 0.5f, 1.0f));
    EXPECT_EQ(cloth->getParticleMass(3), 0.75f);

    BodyWater water;
    using W = BodyWater;
    std::vector<ObjectRow<W>> water_rows;
    addPair(water_rows, "Absorption", "0", &W::getAbsorption, &W::setAbsorption, 1);
    // The flag pair uses the water's own getIntersection without arguments, not the segment query
    // of the same name in Body.
    addPair(water_rows, "Intersection", "0", &W::getIntersection, &W::setIntersection, 1);
    addPair(water_rows, "Distance", "12.0f", &W::getDistance, &W::setDistance, 20.0f);
    addPair(water_rows, "Depth", "2.5f", &W::getDepth, &W::setDepth, 4.0f);
    addPair(water_rows, "Density", "2.0f", &W::getDensity, &W::setDensity, 3.0f);
    addPair(water_rows, "Liquidity", "0.25f", &W::getLiquidity, &W::setLiquidity, 0.75f);
    addPair(water_rows, "LinearDamping", "0.25f", &W::getLinearDamping, &W::setLinearDamping, 0.5f);
    addPair(water_rows, "AngularDamping", "0.75f", &W::getAngularDamping, &W::setAngularDamping,
            0.125f);
    addPair(water_rows, "InteractionForce", "2.0f", &W::getInteractionForce,
            &W::setInteractionForce, 5.0f);
    expectRows(script.getInterpreter(), log, "BodyWater", &water, water_rows);

    // The rail's spline name reaches the member, which loads the file it names.
    BodyRail rail;
    // The 1 is the member's own result passed back to the script, so a script can tell whether the
    // load succeeded.
    EXPECT_EQ(on("BodyRail", &rail, "return n.setSplineName(\"bindings/path.spline\");"), "int: 1");
    EXPECT_STREQ(rail.getSplineName(), "bindings/path.spline");
    rail.setSplineName("bindings/none.spl");
    log.clear();
    // The expected value is read from the member after the second name was given, so the row has
    // to agree with the member whichever name it then holds.
    EXPECT_EQ(on("BodyRail", &rail, "return n.getSplineName();"), infoOf(rail.getSplineName()));
}

// The wrappers' cases: ids and handles, the transform parts against GLM, the segment queries
// against the engine's own, the update list and the object link.
TEST_F(PhysicsBodyClasses, TheWrappersAnswerAsTheEngine) {
    auto placed = std::make_unique<ObjectDummy>();
    auto *body = new BodyRigid(placed.get());
    // Constructing the shape with the body attaches it, so no addShape is needed; the same goes
    // for the joint below.
    auto *box = new ShapeBox(body, vec3(2.0f));
    auto *joint = new JointBall(body, nullptr);
    // Ids are given out at run time, so they are pasted into the script texts as numbers.
    const std::string id = std::to_string(body->getID());
    const std::string shape_id = std::to_string(box->getID());
    const std::string joint_id = std::to_string(joint->getID());
    // The tests accept an id or a handle. A handle whose object was deleted answers 0, while an
    // argument of another type, or a handle of another class, is an error rather than 0. A plain 0
    // counts as an id, not as a null handle, so its answer is asked from the engine.
    const struct {
        std::string body;
        std::string expected;
    } tests[] = {
        {"return engine.physics.isBody(" + id + ");", "int: 1"},
        {"return engine.physics.isBody(engine.physics.getBody(" + id + "));", "int: 1"},
        {"return engine.physics.isBody(0);", Body::isBodyID(0) ? "int: 1" : "int: 0"},
        {"BodyDummy d = new BodyDummy(); delete d; return engine.physics.isBody(d);", "int: 0"},
        {"return engine.physics.isBody(\"body\");",
         "error: physics_is_body(): unknown type of argument (string)\n"},
        {"return engine.physics.isBody(engine.physics.getShape(" + shape_id + "));",
         "error: Variable::getExternClassObject(): can't convert extern class to class Body *\n"},
        {"return engine.physics.isShape(" + shape_id + ");", "int: 1"},
        {"return engine.physics.isShape(engine.physics.getShape(" + shape_id + "));", "int: 1"},
        {"return engine.physics.isShape(vec3(1.0f));",
         "error: physics_is_shape(): unknown type of argument (vec3)\n"},
        {"return engine.physics.isJoint(" + joint_id + ");", "int: 1"},
        {"return engine.physics.isJoint(engine.physics.getJoint(" + joint_id + "));", "int: 1"},
        {"JointBall j = new JointBall(); delete j; return engine.physics.isJoint(j);", "int: 0"},
        {"return engine.physics.isJoint(1.5f);",
         "error: physics_is_joint(): unknown type of argument (float)\n"},
    };
    for (const auto &t : tests)
        EXPECT_EQ(run(script, t.body), t.expected) << t.body;

    // Transforms: setPosition keeps the rest, getPosition gives p exactly; setRotation and
    // setDirection keep the position and drop the scale.
    const glm::vec3 p(1.5f, -2.25f, 0.75f);
    // GLM takes radians, while the script's quat takes the axis and the angle in degrees, hence
    // the 50.0f in its text. The axis is normalized on both sides.
    const glm::quat q = glm::angleAxis(glm::radians(50.0f), glm::normalize(glm::vec3(1, 2, -1)));
    // Starts from a rotated body, so that a setPosition which reset the rotation would be noticed.
    body->setTransform(translate(vec3(3.0f, 1.0f, 0.0f)) * rotateY(20.0f));
    const mat4 before = body->getTransform();
    EXPECT_EQ(on("Body", body, "n.setPosition(vec3(1.5f, -2.25f, 0.75f)); return n.getPosition();"),
              "vec3: 1.5 -2.25 0.75");
    // Exact comparison is right here: the three axes have to be left untouched, not rebuilt.
    for (int c = 0; c < 3; c++)
        EXPECT_EQ(body->getTransform().getColumn(c), before.getColumn(c));
    const std::string quat_text =
        "quat(" + scriptLiteral(normalize(vec3(1.0f, 2.0f, -1.0f))) + ", 50.0f)";
    ASSERT_EQ(on("Body", body, "n.setRotation(" + quat_text + "); return 0;"), "int: 0");
    // GLM indexes a matrix by column, as getColumn does, so r[c] and column c are the same axis.
    const glm::mat3 r = glm::mat3_cast(q);
    for (int c = 0; c < 3; c++)
        expectNearGlm(vec3(body->getTransform().getColumn(c)), r[c], "rotation column");
    expectNearGlm(body->getTransform().getColumn3(3), p, "rotation keeps the position");
    std::string rotation =
        on("Body", body, "quat r = n.getRotation(); return vec4(r.x, r.y, r.z, r.w);");
    // Taken from the body's matrix in the same way the script's answer is expected to be, which
    // allows an exact comparison of the two below.
    const quat read = mat3(body->getTransform()).getQuat();
    // A quaternion and its negative stand for the same rotation, so the engine may return either.
    // The sign of the dot product brings it to the same side as q before the components are
    // compared. The GLM constructor takes w first.
    const float sign = glm::dot(glm::quat(read.w, read.x, read.y, read.z), q) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(read.x * sign, q.x, 1e-5f);
    EXPECT_NEAR(read.w * sign, q.w, 1e-5f);
    EXPECT_EQ(rotation, infoOf(vec4(read.x, read.y, read.z, read.w)));

    // Directions of different lengths, none parallel to its up vector, so the side axes are well
    // defined. The parallel case is checked on its own after the loop.
    const struct {
        glm::vec3 direction, up;
    } facings[] = {{{0, 1, 0}, {0, 0, 1}}, {{1, 2, -0.5f}, {0, 0, 1}}, {{-3, 0.5f, 1}, {0, 1, 0}}};
    for (const auto &f : facings) {
        // The scale of 2 has to vanish: the axes expected below have unit length.
        body->setTransform(translate(vec3(p.x, p.y, p.z)) * scale(vec3(2.0f)));
        std::string call =
            "n.setDirection(" + scriptLiteral(vec3(f.direction.x, f.direction.y, f.direction.z)) +
            ", " + scriptLiteral(vec3(f.up.x, f.up.y, f.up.z)) + "); return n.getDirection();";
        // The body faces along its negative z axis. For direction (0, 1, 0) and up (0, 0, 1), z is
        // (0, -1, 0), x is up cross z, (1, 0, 0), and y is z cross x, (0, 0, 1). y is recomputed
        // rather than copied from up, because up need not be perpendicular to the direction.
        const glm::vec3 z = glm::normalize(-f.direction);
        const glm::vec3 x = glm::normalize(glm::cross(f.up, z));
        const glm::vec3 y = glm::normalize(glm::cross(z, x));
        // Has to run before the transform is examined below, as this call is what turns the body.
        std::string direction = on("Body", body, call);
        const mat4 &t = body->getTransform();
        expectNearGlm(t.getColumn3(0), x, "x");
        expectNearGlm(t.getColumn3(1), y, "y");
        expectNearGlm(t.getColumn3(2), z, "z");
        expectNearGlm(t.getColumn3(3), p, "kept position");
        // getDirection is the normalized opposite of the third column, compared here without a
        // tolerance; the next line checks it against the requested direction.
        EXPECT_EQ(direction, infoOf(normalize(-t.getColumn3(2))));
        expectNearGlm(normalize(-t.getColumn3(2)), glm::normalize(f.direction), "direction");
    }
    // Parallel to up: the side axes come from zero vectors, no error.
    EXPECT_EQ(on("Body", body,
                 "n.setDirection(vec3(0.0f, 0.0f, 2.0f), vec3(0.0f, 0.0f, 1.0f)); "
                 "return n.getDirection();"),
              "vec3: 0 0 1");
    // With direction and up both along z, the cross product is zero, and normalizing it leaves
    // zero instead of failing. The third column is still set, so getDirection answers correctly
    // although the matrix is no longer a rotation.
    EXPECT_EQ(body->getTransform().getColumn3(0), vec3(0.0f));
    EXPECT_EQ(body->getTransform().getColumn3(1), vec3(0.0f));

    // Segment queries: the box of the body at the origin, a quad below it.
    body->setTransform(mat4_identity);
    placed->setCollider(1);
    placed->update_spatial();
    auto quad = std::make_unique<PhysicsHitQuad>();
    // Five units to the side of the body, so a segment at x = 5 meets only the quad and one at x =
    // 0 only the box.
    quad->setWorldTransform(translate(vec3(5.0f, 0.0f, -1.0f)));
    quad->setCollider(1);
    quad->update_spatial();
    // Comes after both objects are placed and updated, since the queries look the objects up
    // through the world's spatial data.
    engine.world->updateSpatial();
    // The list starts with an entry of its own, which shows what a query does with old content: a
    // hit replaces it with the results, a miss empties the list.
    const std::string list = "int list[0]; list.append(7); ";
    struct Segment {
        vec3 p0, p1;
    };
    // One segment through the box, one through the quad and one past both, each running down from
    // z = 5 to z = -5.
    for (const Segment &s : {Segment{vec3(0.0f, 0.0f, 5.0f), vec3(0.0f, 0.0f, -5.0f)},
                             Segment{vec3(5.0f, 0.0f, 5.0f), vec3(5.0f, 0.0f, -5.0f)},
                             Segment{vec3(9.0f, 9.0f, 5.0f), vec3(9.0f, 9.0f, -5.0f)}}) {
        vec3 point, normal;
        int surface = 7;
        Shape *shape = nullptr;
        // The engine's own answer for the same segment is the reference, so the expected text
        // needs no numbers worked out by hand.
        ObjectBase *hit =
            Physics::getIntersection(s.p0, s.p1, 1, &point, &normal, &surface, &shape);
        std::string expected = "string: \"none\"";
        // The order is that of the script's list: point, normal, surface and shape, with the
        // object's id in front and the list size of 4 at the end. The shape is compared by its
        // volume and stands as "null" for the quad, which is hit as a mesh surface.
        if (hit != nullptr)
            expected = "string: \"" + std::to_string(hit->getID()) + " " + infoOf(point) + " " +
                       infoOf(normal) + " " + infoOf(surface) + " " +
                       (shape == nullptr ? "null" : infoOf(shape->getVolume())) + " 4\"";
        const std::string segment = scriptLiteral(s.p0) + ", " + scriptLiteral(s.p1);
        EXPECT_EQ(
            run(script,
                list + "Object o = engine.physics.getIntersection(" + segment +
                    ", 1, list); if(!is_base_class(\"Object\", o)) return list.size() ? \"kept\" : "
                    "\"none\"; Shape h = list[3]; return string(o.getID()) + "
                    "\" \" + typeinfo(list[0]) + \" \" + typeinfo(list[1]) + \" \" + "
                    "typeinfo(list[2]) + \" \" + (!is_base_class(\"Shape\", h) ? \"null\" : "
                    "typeinfo(h.getVolume())) + \" \" + list.size();"),
            expected)
            << segment;
        // Script and engine would also agree if both found nothing, so the outcome is fixed here:
        // the two segments at y = 0 hit.
        EXPECT_EQ(hit != nullptr, s.p0.y == 0.0f) << segment;
        // Only the box at x = 0 is hit through a shape.
        EXPECT_EQ(shape != nullptr, s.p0.x == 0.0f) << segment;
    }

    // The body's own segment tests, with and without the array.
    vec3 point, normal;
    Shape *own =
        body->getIntersection(vec3(0.0f, 0.0f, 5.0f), vec3(0.0f, 0.0f, -5.0f), 1, &point, &normal);
    ASSERT_EQ(own, box);
    // The body's own query fills two entries, point and normal. "21" is the list size 2 followed
    // by the 1 of is_base_class. The expected text is also formatted by a script, so both sides
    // print vectors alike.
    EXPECT_EQ(on("Body", body,
                 list + "Shape s = n.getIntersection(vec3(0.0f, 0.0f, 5.0f), vec3(0.0f, "
                        "0.0f, -5.0f), 1, list); return string(list[0]) + \" \" + "
                        "string(list[1]) + \" \" + list.size() + is_base_class(\"Shape\", s);"),
              on("Body", body,
                 "return string(" + scriptLiteral(point) + ") + \" \" + string(" +
                     scriptLiteral(normal) + ") + \" 21\";"));
    // On a miss the list is emptied and the shape is null, so the sum is 0 + 1. If the old entry
    // had stayed, it would be 2.
    EXPECT_EQ(on("Body", body,
                 list +
                     "Shape s = n.getIntersection(vec3(9.0f, 0.0f, 5.0f), vec3(9.0f, "
                     "0.0f, -5.0f), 1, list); return list.size() + !is_base_class(\"Shape\", s);"),
              "int: 1");
    // The segment that hits with mask 1 finds nothing with mask 2.
    EXPECT_EQ(on("Body", body,
                 "Shape s = n.getIntersection(vec3(0.0f, 0.0f, 5.0f), vec3(0.0f, 0.0f, -5.0f), "
                 "2); return !is_base_class(\"Shape\", s);"),
              "int: 1");

    // The update list takes the array's nodes in order, 0 as null.
    Physics &physics = engine.physics;
    NodeDummy first, second;
    // The scene's list may already hold nodes, so the new ones are looked for behind this count.
    const int before_nodes = physics.getScene().getNumUpdateNodes();
    // The second node is passed first, so the order checked below is that of the array and not
    // that of creation or of the ids.
    EXPECT_EQ(run(script, "int nodes[] = (engine.world.getNode(" + std::to_string(second.getID()) +
                              "), 0, engine.world.getNode(" + std::to_string(first.getID()) +
                              ")); engine.physics.addUpdateNodes(nodes); return 0;"),
              "int: 0");
    // An assertion, because the three reads below need these entries to exist.
    ASSERT_EQ(physics.getScene().getNumUpdateNodes(), before_nodes + 3);
    EXPECT_EQ(physics.getScene().getUpdateNode(before_nodes), &second);
    EXPECT_EQ(physics.getScene().getUpdateNode(before_nodes + 1), nullptr);
    EXPECT_EQ(physics.getScene().getUpdateNode(before_nodes + 2), &first);
    // A null is accepted as an element, but a value that is no node is refused.
    EXPECT_EQ(run(script, "int nodes[] = (1.5f); engine.physics.addUpdateNodes(nodes); return 0;"),
              "error: Variable::getExternClassObject(): can't convert float to class Node *\n");

    // The object link: the body moves to the new object and takes its transform; 0 detaches.
    ObjectDummy other;
    other.setWorldTransform(translate(vec3(0.0f, 4.0f, 0.0f)));
    // The cast passes the object as the type main's parameter is declared with.
    ASSERT_EQ(on("Object", static_cast<Object *>(&other),
                 "Body b = engine.physics.getBody(" + id + "); b.setObject(n); return 0;"),
              "int: 0");
    // The link has two ends, and the old object has to let go as well, so all three are checked.
    EXPECT_EQ(body->getObject(), &other);
    EXPECT_EQ(other.getBody(), body);
    EXPECT_EQ(placed->getBody(), nullptr);
    EXPECT_EQ(body->getTransform(), other.getWorldTransform());
    EXPECT_EQ(run(script, "Body b = engine.physics.getBody(" + id + "); b.setObject(0); return 0;"),
              "int: 0");
    EXPECT_EQ(body->getObject(), nullptr);
    EXPECT_EQ(other.getBody(), nullptr);
    // After setObject(0) no object holds the body any more, so the test has to delete it itself.
    delete body;
}

// The checks of the rows: numbers of things that exist, finite values, counts not negative;
// nulls go on to the members, which take them as none.
// While no world is loaded a body takes no transform: each row that places it says so in a
// warning and leaves the body where it is; with the world back the same row places it.
TEST_F(PhysicsBodyClasses, PlacingABodyWithoutAWorldSaysWhyNothingMoves) {
    // Replaces only the answer to whether a world is loaded. The host is installed by address, so
    // it has to outlive each stretch in which it is set.
    struct NoWorld : PhysicsHost {
        int isWorldLoaded() const override { return 0; }
    } no_world;
    BodyRigid rigid;
    new ShapeSphere(&rigid, 0.5f);
    // Done while the default host is in place, so that the body really takes this transform.
    rigid.setTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
    const mat4 before = rigid.getTransform();
    const struct {
        // The name as it appears in the warning, which is built from it below.
        const char *row;
        const char *call;
    } rows[] = {
        {"setTransform", "n.setTransform(translate(vec3(5.0f)));"},
        {"setPreserveTransform", "n.setPreserveTransform(translate(vec3(5.0f)));"},
        {"setVelocityTransform", "n.setVelocityTransform(translate(vec3(5.0f)));"},
        {"setPosition", "n.setPosition(vec3(5.0f));"},
        {"setRotation", "n.setRotation(quat(vec3(0.0f, 0.0f, 1.0f), 90.0f));"},
        {"setDirection", "n.setDirection(vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f));"},
    };
    for (const auto &r : rows) {
        // The host is global state. It is set just around the one script run and taken back before
        // the checks, so the other half of the loop sees a loaded world.
        PhysicsHost::set(&no_world);
        // The script reaches its return: the refusal is a warning and does not stop the program.
        EXPECT_EQ(on("Body", &rigid, std::string(r.call) + " return 1;"), "int: 1") << r.row;
        PhysicsHost::set(nullptr);
        // The whole log is compared, so a second warning from the same call would fail as well.
        EXPECT_EQ(log.warnings, std::string("Body::") + r.row + "(): world is not loaded\n");
        EXPECT_EQ(rigid.getTransform(), before) << r.row;
        EXPECT_EQ(on("Body", &rigid, std::string(r.call) + " return 1;"), "int: 1") << r.row;
        EXPECT_EQ(log.warnings, "") << r.row;
        // Guards the first half: a call that would not move the body in any case would prove
        // nothing there, so each one has to move it once the world is back.
        EXPECT_NE(rigid.getTransform(), before) << r.row;
        // Puts the body back, so each row starts from the same place.
        rigid.setTransform(before);
    }
}

TEST_F(PhysicsBodyClasses, TheRowsCheckWhatScriptsChoose) {
    BodyRigid rigid;
    // With exactly one shape, index 0 is valid and 1 is the first bad index.
    new ShapeSphere(&rigid, 0.5f);
    // The cloth, the ragdoll and the fracture are made without an object or mesh, so there are no
    // particles, triangles or bones and index 0 is already out of range.
    BodyCloth cloth;
    BodyRagDoll ragdoll;
    BodyFracture fracture;
    // as_float reads the integer as the bits of a float, here a NaN. The cases built on rcp(0.0f)
    // cover infinity, so both kinds of value that are not finite are refused.
    const std::string nan = "as_float(2143289344)";
    // Messages name the class that declares the row, not the one it is called on: a bad particle
    // of the cloth is reported by BodyParticles. Arguments are counted from 1, indices from 0. In
    // the case with nulls nothing is added or removed, so the sum is one shape, no joint and 0
    // from isShape.
    const struct {
        const char *type;
        Body *body;
        std::string text;
        std::string expected;
    } cases[] = {
        {"Body", &rigid, "return n.getShape(1);", "error: Body::getShape(): bad shape 1\n"},
        {"Body", &rigid, "return n.getShapeTransform(-1);",
         "error: Body::getShapeTransform(): bad shape -1\n"},
        {"Body", &rigid, "n.setShapeTransform(0, mat4(" + nan + ")); return 0;",
         "error: Body::setShapeTransform(): argument 2 is not finite\n"},
        {"Body", &rigid, "return n.getJoint(0);", "error: Body::getJoint(): bad joint 0\n"},
        {"Body", &rigid, "return n.getChild(0);", "error: Body::getChild(): bad child 0\n"},
        {"Body", &rigid, "return n.getContactPoint(0);",
         "error: Body::getContactPoint(): bad contact 0\n"},
        {"Body", &rigid, "return n.getContactObject(-1);",
         "error: Body::getContactObject(): bad contact -1\n"},
        {"Body", &rigid, "n.setTransform(mat4(" + nan + ")); return 0;",
         "error: Body::setTransform(): argument 1 is not finite\n"},
        {"Body", &rigid, "n.setPosition(vec3(rcp(0.0f))); return 0;",
         "error: Body::setPosition(): argument 1 is not finite\n"},
        {"Body", &rigid, "n.setDirection(vec3(1.0f), vec3(" + nan + ")); return 0;",
         "error: Body::setDirection(): argument 2 is not finite\n"},
        {"Body", &rigid,
         "n.addShape(0); n.removeShape(0); n.addJoint(0); n.removeJoint(0); "
         "return n.getNumShapes() + n.getNumJoints() + n.isShape(0);",
         "int: 1"},
        {"BodyRigid", &rigid, "n.addForce(vec3(0.0f), vec3(" + nan + ")); return 0;",
         "error: BodyRigid::addForce(): argument 2 is not finite\n"},
        {"BodyRigid", &rigid, "n.setMass(-rcp(0.0f)); return 0;",
         "error: BodyRigid::setMass(): argument 1 is not finite\n"},
        {"BodyRigid", &rigid, "n.setInertia(mat4(" + nan + ")); return 0;",
         "error: BodyRigid::setInertia(): argument 1 is not finite\n"},
        {"BodyRigid", &rigid, "n.setLinearVelocity(vec3(" + nan + ")); return 0;",
         "error: BodyRigid::setLinearVelocity(): argument 1 is not finite\n"},
        {"BodyCloth", &cloth, "return n.getParticlePosition(0);",
         "error: BodyParticles::getParticlePosition(): bad particle 0\n"},
        {"BodyCloth", &cloth, "return n.getTriangleParticle(0, 0);",
         "error: BodyCloth::getTriangleParticle(): bad triangle 0\n"},
        {"BodyRagDoll", &ragdoll, "return n.getBoneName(0);",
         "error: BodyRagDoll::getBoneName(): bad bone 0\n"},
        {"BodyFracture", &fracture,
         "return n.createCrackPieces(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f), -1, 2, 0.1f);",
         "error: BodyFracture::createCrackPieces(): bad cut count -1\n"},
        {"BodyFracture", &fracture,
         "return n.createCrackPieces(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f), 3, -2, 0.1f);",
         "error: BodyFracture::createCrackPieces(): bad ring count -2\n"},
        {"BodyFracture", &fracture, "return n.createShatterPieces(-5);",
         "error: BodyFracture::createShatterPieces(): bad piece count -5\n"},
    };
    // The refused calls leave the body as it was, so the cases can share one rigid body with its
    // single shape.
    for (const auto &c : cases)
        EXPECT_EQ(on(c.type, c.body, c.text), c.expected) << c.type << ": " << c.text;
}
