// The rows of the physics module's shape, joint and physical classes, over two rigid boxes:
// every set/get pair set by the script and read in C++, against the same value set in C++ on a
// twin (the engine's clamps answer), and set in C++ and read by the script; the classes' edge
// cases and bad arguments as tables; world anchors, axes and frames against GLM transforms of
// the bodies' matrices; a hull built from a mesh object against qhull's volume; a trigger's
// records read by the script; and wind, force and water nodes made by a script acting on a
// falling box as the same nodes made in C++.

#include "bindings/physics/PhysicsInterpreter.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMesh.h"
#include "physics/BodyRigid.h"
#include "physics/Physical.h"
#include "physics/PhysicalTrigger.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/JointCylindrical.h"
#include "physics/collision/JointFixed.h"
#include "physics/collision/JointHinge.h"
#include "physics/collision/JointParticles.h"
#include "physics/collision/JointPrismatic.h"
#include "physics/collision/JointRail.h"
#include "physics/collision/JointSuspension.h"
#include "physics/collision/JointWheel.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeConvex.h"
#include "physics/collision/ShapeCylinder.h"
#include "physics/collision/ShapeSphere.h"
#include "script/TypeInfo.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/MeshFixtures.h"
#include "tests/support/Process.h"
#include "tests/support/StepHost.h"
#include "world/WorldSpatial.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One set/get pair of a class: the script's setter and literal, the same value set in C++ on a
// twin, another value set in C++ for the script's getter to read, and the C++ getter's value as
// extern_info types it.
template <class T>
struct PhysicsPair {
    // The set and get fields hold full method names such as "setMass" and "isEnabled". The literal
    // is script source text and must denote the same value that the same closure stores, or the
    // twins differ for no fault of the binding.
    std::string set, get, literal;
    // Both closures own copies of their value and of the member pointer, so a pair can outlive the
    // call that built it. The text values used here are string literals, whose storage lasts for
    // the whole run.
    std::function<void(T &)> same, other;
    // The value is compared as text, which carries its type too: an int 1 and a float 1 give
    // different strings, so a getter bound with the wrong result type is noticed.
    std::function<std::string(const T &)> read;
};

template <class T>
std::string physicsInfo(const T &value) {
    return BindingsFixture::infoOf(value);
}

// Value and other share the parameter V, so both must have one type at the call. Set and Get may
// point to members of a base of T, since the closures apply them to a T object. The prefix is "is"
// for getters such as isEnabled and "get" otherwise.
template <class T, class Set, class Get, class V>
PhysicsPair<T> physicsPair(const std::string &name, const std::string &literal, V value, V other,
                           Set set, Get get, const char *get_prefix = "get") {
    // The braces fill PhysicsPair by position: set, get, literal, same, other, read. Reordering
    // the struct's fields means reordering this list.
    return {"set" + name,
            get_prefix + name,
            literal,
            [set, value](T &object) { (object.*set)(value); },
            [set, other](T &object) { (object.*set)(other); },
            [get](const T &object) { return physicsInfo((object.*get)()); }};
}

// The groups of pairs that several kinds share, with values that the clamps change.
template <class T>
void axisPairs(std::vector<PhysicsPair<T>> &pairs) {
    // The vectors are mostly not of unit length, (0, 3, 4) having length 5, so whatever the C++
    // setter does to a length must also happen when the script sets the axis.
    pairs.push_back(physicsPair<T>("Axis0", "vec3(0.0f, 3.0f, 4.0f)", vec3(0.0f, 3.0f, 4.0f),
                                   vec3(1.0f, 0.0f, 0.0f), &T::setAxis0, &T::getAxis0));
    pairs.push_back(physicsPair<T>("Axis1", "vec3(2.0f, 0.0f, 0.0f)", vec3(2.0f, 0.0f, 0.0f),
                                   vec3(0.0f, 0.6f, 0.8f), &T::setAxis1, &T::getAxis1));
    // Setting the world axis rewrites the axes kept for the bodies, so this pair overwrites what
    // the two pairs above left. That does no harm, because roundTrip compares a pair right after
    // setting it.
    pairs.push_back(physicsPair<T>("WorldAxis", "vec3(1.0f, 1.0f, 0.0f)", vec3(1.0f, 1.0f, 0.0f),
                                   vec3(0.0f, 0.0f, -5.0f), &T::setWorldAxis, &T::getWorldAxis));
}

// Second says whether T keeps a rotation for body 1 as well. With false the if constexpr branch is
// not instantiated, so T need not have setRotation1 or getRotation1; JointRail is used that way.
template <bool Second, class T>
void rotationPairs(std::vector<PhysicsPair<T>> &pairs) {
    // The script's rotate() yields a mat4 while the C++ setters take the mat3 made from it here.
    // The reader's text for a mat3 therefore has to match the text of the mat4 that the script's
    // getter returns.
    const mat3 r(rotate(vec3(1.0f, 2.0f, 3.0f), 30.0f)), s(rotate(vec3(0.0f, 0.0f, 1.0f), -45.0f));
    const std::string literal = "rotate(vec3(1.0f, 2.0f, 3.0f), 30.0f)";
    pairs.push_back(physicsPair<T>("Rotation0", literal, r, s, &T::setRotation0, &T::getRotation0));
    if constexpr (Second)
        pairs.push_back(
            physicsPair<T>("Rotation1", literal, r, s, &T::setRotation1, &T::getRotation1));
    pairs.push_back(
        physicsPair<T>("WorldRotation", literal, r, s, &T::setWorldRotation, &T::getWorldRotation));
}

// Base is deduced from the member pointers and may differ from T: &ShapeBox::setMass has the type
// of a pointer into Shape if Shape declares it. T cannot be deduced from those pointers, so
// callers name it. Setter and getter must be declared in the same class, since both deduce the one
// Base.
template <class T, class Base>
void baseFloatPair(std::vector<PhysicsPair<T>> &pairs, const std::string &name, float value,
                   float other, void (Base::*set)(float), float (Base::*get)() const) {
    // The script literal is made from the float itself, so the two cannot drift apart. Nine
    // significant digits are enough for a float to read back as the same float: 0.4f becomes
    // 0.400000006.
    std::ostringstream literal;
    literal.precision(9);
    literal << value;
    std::string text = literal.str();
    // A whole number prints without a point, and needs one before the f suffix: -2 becomes
    // "-2.0f". Text with an exponent is left alone, since "1e+10.0f" would be no number; 1e-9f
    // comes out as "9.99999972e-10f".
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    pairs.push_back(physicsPair<T>(name, text + "f", value, other, set, get));
}

// The slide and the turn of the joints: damping, limits and spring, motor (pairs of any order).
template <class T>
void slidePairs(std::vector<PhysicsPair<T>> &pairs) {
    // Many of the pairs put a value outside the sensible range on one side and an ordinary one on
    // the other. Here the script sets -2 and has to end with what C++ makes of -2, then it reads
    // back a plain 0.5.
    baseFloatPair<T>(pairs, "LinearDamping", -2.0f, 0.5f, &T::setLinearDamping,
                     &T::getLinearDamping);
    baseFloatPair<T>(pairs, "LinearLimitFrom", -3.0f, -1.0f, &T::setLinearLimitFrom,
                     &T::getLinearLimitFrom);
    // The preceding pair leaves the scripted joint's lower limit at -1, so the second value, -5,
    // puts the upper limit below the lower one. The script must read whatever C++ then reports.
    baseFloatPair<T>(pairs, "LinearLimitTo", 2.0f, -5.0f, &T::setLinearLimitTo,
                     &T::getLinearLimitTo);
    baseFloatPair<T>(pairs, "LinearDistance", 0.75f, -0.25f, &T::setLinearDistance,
                     &T::getLinearDistance);
    baseFloatPair<T>(pairs, "LinearSpring", -1.0f, 30.0f, &T::setLinearSpring, &T::getLinearSpring);
}

// The slide with its motor, for joints whose slide is driven. The suspension and the wheel take
// slidePairs alone, so velocity and force must stay out of that group.
template <class T>
void linearPairs(std::vector<PhysicsPair<T>> &pairs) {
    slidePairs(pairs);
    baseFloatPair<T>(pairs, "LinearVelocity", 1.5f, -0.5f, &T::setLinearVelocity,
                     &T::getLinearVelocity);
    baseFloatPair<T>(pairs, "LinearForce", -4.0f, 6.0f, &T::setLinearForce, &T::getLinearForce);
}

// Kept apart from the angular limits, angle and spring, because axlePairs needs the damping and
// motor of the turn without them.
template <class T>
void turnPairs(std::vector<PhysicsPair<T>> &pairs) {
    baseFloatPair<T>(pairs, "AngularDamping", -2.0f, 0.5f, &T::setAngularDamping,
                     &T::getAngularDamping);
    baseFloatPair<T>(pairs, "AngularVelocity", 2.5f, -1.5f, &T::setAngularVelocity,
                     &T::getAngularVelocity);
    baseFloatPair<T>(pairs, "AngularTorque", -3.0f, 8.0f, &T::setAngularTorque,
                     &T::getAngularTorque);
}

template <class T>
void angularPairs(std::vector<PhysicsPair<T>> &pairs) {
    turnPairs(pairs);
    // The limits reach past a half turn in both directions, -270 and 200 degrees, and the second
    // upper limit of -300 lies below the -30 left as the lower one.
    baseFloatPair<T>(pairs, "AngularLimitFrom", -270.0f, -30.0f, &T::setAngularLimitFrom,
                     &T::getAngularLimitFrom);
    baseFloatPair<T>(pairs, "AngularLimitTo", 200.0f, -300.0f, &T::setAngularLimitTo,
                     &T::getAngularLimitTo);
    baseFloatPair<T>(pairs, "AngularAngle", 45.0f, -60.0f, &T::setAngularAngle,
                     &T::getAngularAngle);
    baseFloatPair<T>(pairs, "AngularSpring", -1.0f, 12.0f, &T::setAngularSpring,
                     &T::getAngularSpring);
}

// The suspension's and the wheel's axes, spring and motor.
template <class T>
void axlePairs(std::vector<PhysicsPair<T>> &pairs) {
    // Neither vector has unit length: a has length 2 and b has length 5.
    const vec3 a(0.0f, 0.0f, 2.0f), b(3.0f, 4.0f, 0.0f);
    const std::string la = "vec3(0.0f, 0.0f, 2.0f)";
    // The first digit names the axis and the second the body it is fixed to. Axis 0 is kept for
    // body 0, while axis 1 is kept for both, so WorldAxis0 rewrites Axis00 and WorldAxis1 rewrites
    // Axis10 and Axis11.
    pairs.push_back(physicsPair<T>("Axis00", la, a, b, &T::setAxis00, &T::getAxis00));
    pairs.push_back(physicsPair<T>("WorldAxis0", la, a, b, &T::setWorldAxis0, &T::getWorldAxis0));
    pairs.push_back(physicsPair<T>("Axis10", la, a, b, &T::setAxis10, &T::getAxis10));
    pairs.push_back(physicsPair<T>("Axis11", la, a, b, &T::setAxis11, &T::getAxis11));
    pairs.push_back(physicsPair<T>("WorldAxis1", la, a, b, &T::setWorldAxis1, &T::getWorldAxis1));
    slidePairs(pairs);
    turnPairs(pairs);
}

// Size, velocity and dampings of the wind and the water.
template <class T>
void volumePairs(std::vector<PhysicsPair<T>> &pairs) {
    // One negative component among valid ones shows whether the script's vector gets the same
    // treatment per component as the C++ one.
    pairs.push_back(physicsPair<T>("Size", "vec3(-1.0f, 2.0f, 3.0f)", vec3(-1.0f, 2.0f, 3.0f),
                                   vec3(4.0f, 5.0f, 6.0f), &T::setSize, &T::getSize));
    pairs.push_back(physicsPair<T>("Velocity", "vec3(1.0f, -2.0f, 0.5f)", vec3(1.0f, -2.0f, 0.5f),
                                   vec3(0.0f, 3.0f, 0.0f), &T::setVelocity, &T::getVelocity));
    baseFloatPair<T>(pairs, "LinearDamping", -2.0f, 0.5f, &T::setLinearDamping,
                     &T::getLinearDamping);
    // Here the negative value is the one C++ sets, so it is the script's getter that must report
    // the outcome of -0.5.
    baseFloatPair<T>(pairs, "AngularDamping", 1.5f, -0.5f, &T::setAngularDamping,
                     &T::getAngularDamping);
}

// Both types store columns one after another, so element r of column c is at 4 * c + r. For
// example mat[13] goes to ret[3][1], the y of the translation.
glm::mat4 glmMatrix(const mat4 &m) {
    glm::mat4 ret;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            ret[c][r] = m.mat[4 * c + r];
    return ret;
}

// The tolerance is there because GLM and the engine reach the same value by different arithmetic.
// The values compared are of the order of 1, where 1e-5 is well above float rounding.
void expectClose(const vec3 &v, const glm::vec3 &expected, const std::string &what) {
    EXPECT_NEAR(v.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(v.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(v.z, expected.z, 1e-5f) << what;
}

// The engine's mat3 is read with a stride of four floats per column, not three: column 2, row 1 is
// mat[9]. A failure prints the row and then the column after the name.
void expectClose(const mat3 &m, const glm::mat3 &expected, const std::string &what) {
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            EXPECT_NEAR(m.mat[4 * c + r], expected[c][r], 1e-5f) << what << " " << r << c;
}

} // namespace

// The fixture gives each test two unit boxes, an interpreter and a step host. Tests reach script
// code in two ways: call() compiles a small function around an object owned by C++, and
// roundTrip() compiles one setter and one getter function for a whole class. The interpreter is
// shared by both, and last carries a result from call() to lastObject().
class PhysicsRows : public BindingsFixture {
protected:
    // A rigid box of size 1 on an object turned and moved as given; the object owns it.
    struct Box {
        // The body keeps a pointer to the object member, so a Box must stay at its address: it
        // lives in a unique_ptr or as a local and is not copied or moved. The body needs the
        // object, the shape needs the body, and update_spatial() comes after both are attached.
        explicit Box(const mat4 &place) {
            object.setWorldTransform(place);
            object.setCollider(1);
            body = new BodyRigid(&object);
            shape = new ShapeBox(body, vec3(1.0f));
            object.update_spatial();
        }
        ObjectDummy object;
        BodyRigid *body;
        ShapeBox *shape;
    };

    // Runs "int f(<cls> o[, <other_cls> b]) { <body> }" on the objects: its result as
    // extern_info types it (kept in last), or the errors it reported.
    std::string call(const char *cls, void *object, const std::string &body,
                     const char *other_cls = nullptr, void *other = nullptr) {
        // Errors left by an earlier call would otherwise be taken for this one's, since any text
        // in the log turns the result into an error.
        log.clear();
        Interpreter *interpreter = held->getInterpreter();
        // With "ShapeSphere", "Body" and a body text this gives "int f(ShapeSphere o, Body b) {
        // ... }". The int does not fix the result type: a body returning a vector gives a vector
        // in last.
        std::string program = std::string("int f(") + cls + " o" +
                              (other_cls ? std::string(", ") + other_cls + " b" : "") + ") { " +
                              body + " }";
        if (interpreter->compile(program.c_str(), "rows.cpp") != 1)
            return "error: " + log.errors;
        // The class names are joined by a comma without a space, as in "ShapeSphere,Body", in the
        // order of the objects passed. The argument count must match: when there is no second
        // class it is 1, and the null in other is not counted.
        const std::string types = other_cls ? std::string(cls) + "," + other_cls : cls;
        // Emptying the variable first means that a run that fails does not leave the previous
        // result behind for lastObject() to find.
        last = Variable();
        interpreter->runFunction(last, "f", other_cls ? 2 : 1, types.c_str(), object, other);
        // The whole log is returned, line end included, so a test that compares the text also
        // checks that nothing else was reported.
        if (!log.errors.empty())
            return "error: " + log.errors;
        return typeInfo(last);
    }
    // The engine object of the last result, as T (null for another class or none).
    template <class T>
    T *lastObject() {
        // The entry is held while the object is looked up in the interpreter's variable. The
        // leading :: asks for the namespace-level typeInfo, which takes a type as its template
        // argument, where call() passes a value to the unqualified name.
        Interpreter::Entry entry(held->getInterpreter());
        return static_cast<T *>(last.getExternClassObject(::typeInfo<T *>()));
    }

    /* The pairs of one class on two twins: the script sets the first, C++ the second with the
     * same value, and their getters agree; then C++ sets another value on the first, which the
     * script's getter reads.
     */
    template <class T>
    void roundTrip(const char *cls, const std::function<T *()> &make,
                   const std::vector<PhysicsPair<T>> &pairs) {
        // The script has one branch per pair, chosen by index, so a class is compiled once however
        // many pairs it has. Pair 0 of a sphere gives "if (i == 0) { o.setRadius(-2.0f); return 1;
        // }" in set and "if (i == 0) return o.getRadius();" in get.
        std::string setters = std::string("int set(") + cls + " o, int i) {\n";
        std::string getters = std::string("int get(") + cls + " o, int i) {\n";
        for (size_t i = 0; i < pairs.size(); i++) {
            const std::string when = "\tif (i == " + std::to_string(i) + ") ";
            setters += when + "{ o." + pairs[i].set + "(" + pairs[i].literal + "); return 1; }\n";
            getters += when + "return o." + pairs[i].get + "();\n";
        }
        const std::string program = setters + "\treturn 0;\n}\n" + getters + "\treturn 0;\n}\n";
        Interpreter *interpreter = held->getInterpreter();
        // A pair naming a method the script class lacks stops here with the compiler's message.
        // The assertion leaves roundTrip() alone; the calling test goes on with its next class.
        ASSERT_EQ(interpreter->compile(program.c_str(), "pairs.cpp"), 1) << log.errors;
        // Both twins come from the same factory and so start equal. They belong to C++ and are
        // deleted on return; the script only borrows the first one.
        std::unique_ptr<T> scripted(make()), native(make());
        const std::string types = std::string(cls) + ",int";
        // From the second pair on the twins are no longer equal, because other is applied to the
        // scripted one alone. A pair therefore works only if what its getter returns after its
        // setter does not depend on values set by earlier pairs.
        for (int i = 0; i < int(pairs.size()); i++) {
            const PhysicsPair<T> &pair = pairs[i];
            log.clear();
            Variable ret;
            // The object is passed as its own pointer, but the int is passed by address, so i has
            // to be a real int variable matching the "int" in types.
            interpreter->runFunction(ret, "set", 2, types.c_str(), scripted.get(), &i);
            // The branch returns 1 and the end of the function returns 0, so this fails if the
            // index matched no branch or the setter did not run to its end.
            EXPECT_EQ(ret.getInt(), 1) << cls << "." << pair.set << log.errors;
            pair.same(*native);
            EXPECT_EQ(pair.read(*scripted), pair.read(*native)) << cls << "." << pair.set;
            // The value changes before the script reads, so a getter that returned the value from
            // the script's own set would be caught.
            pair.other(*scripted);
            interpreter->runFunction(ret, "get", 2, types.c_str(), scripted.get(), &i);
            EXPECT_EQ(typeInfo(ret), pair.read(*scripted)) << cls << "." << pair.get;
            // The log was cleared at the top of the loop, so this covers the set and the get run
            // together.
            EXPECT_EQ(log.errors, "") << cls << "." << pair.get;
        }
    }

    // The boxes do not touch: their centres are about 2.24 apart, and a unit cube reaches at most
    // 0.87 from its centre. They are turned about different axes, so mixing up the two bodies
    // changes the expected local values.
    void SetUp() override {
        BindingsFixture::SetUp();
        box0 = std::make_unique<Box>(translate(vec3(0.0f, 0.0f, 0.5f)) *
                                     rotate(vec3(0.0f, 0.0f, 1.0f), 30.0f));
        box1 = std::make_unique<Box>(translate(vec3(2.0f, 1.0f, 0.5f)) *
                                     rotate(vec3(1.0f, 1.0f, 0.0f), 60.0f));
        held = std::make_unique<EngineInterpreter>();
        host = std::make_unique<StepHost>(engine.physics.getIFps());
    }
    // The order matters. The last result is dropped while its interpreter still exists, the
    // interpreter goes before the boxes its values may refer to, and the base fixture is taken
    // down after everything built on it.
    void TearDown() override {
        last = Variable();
        held.reset();
        box1.reset();
        box0.reset();
        host.reset();
        BindingsFixture::TearDown();
    }

    std::unique_ptr<StepHost> host;
    std::unique_ptr<Box> box0, box1;
    std::unique_ptr<EngineInterpreter> held;
    // The result of the latest call(), kept because typeInfo() gives only its text, while
    // lastObject(), getVec3() and getMat4() need the value itself.
    Variable last;
};

TEST_F(PhysicsRows, ShapePairsRoundTripBothWays) {
    using S = ShapeBox;
    // What Shape declares is tested on the box alone; the other kinds below test their own sizes.
    // A new property of Shape belongs in this list.
    std::vector<PhysicsPair<S>> shape = {
        physicsPair<S>("Enabled", "0", 0, 1, &Shape::setEnabled, &Shape::isEnabled, "is"),
        physicsPair<S>("Continuous", "1", 1, 0, &Shape::setContinuous, &Shape::isContinuous, "is"),
        physicsPair<S>("Name", "\"hull\"", (const char *)"hull", (const char *)"", &Shape::setName,
                       &Shape::getName),
        physicsPair<S>("IntersectionMask", "0x0f0f", 0x0f0f, 3, &Shape::setIntersectionMask,
                       &Shape::getIntersectionMask),
        physicsPair<S>("CollisionMask", "6", 6, 9, &Shape::setCollisionMask,
                       &Shape::getCollisionMask),
        physicsPair<S>("ExclusionMask", "12", 12, 5, &Shape::setExclusionMask,
                       &Shape::getExclusionMask),
    };
    baseFloatPair<S>(shape, "Mass", -1.5f, 2.5f, &Shape::setMass, &Shape::getMass);
    baseFloatPair<S>(shape, "Density", 0.5f, 4.0f, &Shape::setDensity, &Shape::getDensity);
    baseFloatPair<S>(shape, "Friction", -0.25f, 0.75f, &Shape::setFriction, &Shape::getFriction);
    baseFloatPair<S>(shape, "Restitution", 1.5f, 0.25f, &Shape::setRestitution,
                     &Shape::getRestitution);
    shape.push_back(physicsPair<S>("Size", "vec3(-1.0f, 2.0f, 3.0f)", vec3(-1.0f, 2.0f, 3.0f),
                                   vec3(4.0f, 5.0f, 6.0f), &S::setSize, &S::getSize));
    // The shapes here have no body, so nothing but the setters changes their mass or size during
    // the run.
    roundTrip<S>(
        "ShapeBox", [] { return new ShapeBox(vec3(1.0f, 2.0f, 3.0f)); }, shape);

    std::vector<PhysicsPair<ShapeSphere>> sphere;
    baseFloatPair<ShapeSphere>(sphere, "Radius", -2.0f, 0.75f, &ShapeSphere::setRadius,
                               &ShapeSphere::getRadius);
    roundTrip<ShapeSphere>(
        "ShapeSphere", [] { return new ShapeSphere(1.0f); }, sphere);
    std::vector<PhysicsPair<ShapeCapsule>> capsule;
    baseFloatPair<ShapeCapsule>(capsule, "Radius", -2.0f, 0.75f, &ShapeCapsule::setRadius,
                                &ShapeCapsule::getRadius);
    // The negative height is given to the C++ setter, the negative radius to the script's, so one
    // class covers both directions. The cylinder below has them the other way round.
    baseFloatPair<ShapeCapsule>(capsule, "Height", 2.5f, -3.0f, &ShapeCapsule::setHeight,
                                &ShapeCapsule::getHeight);
    roundTrip<ShapeCapsule>(
        "ShapeCapsule", [] { return new ShapeCapsule(1.0f, 1.0f); }, capsule);
    std::vector<PhysicsPair<ShapeCylinder>> cylinder;
    baseFloatPair<ShapeCylinder>(cylinder, "Radius", 0.25f, -1.0f, &ShapeCylinder::setRadius,
                                 &ShapeCylinder::getRadius);
    baseFloatPair<ShapeCylinder>(cylinder, "Height", -3.0f, 4.0f, &ShapeCylinder::setHeight,
                                 &ShapeCylinder::getHeight);
    roundTrip<ShapeCylinder>(
        "ShapeCylinder", [] { return new ShapeCylinder(1.0f, 1.0f); }, cylinder);
}

TEST_F(PhysicsRows, JointPairsRoundTripBothWays) {
    // The joints of both twins are attached to the same two bodies. World values depend on the
    // bodies' transforms, so twins on different bodies could answer differently for the same
    // input.
    BodyRigid *b0 = box0->body, *b1 = box1->body;
    using H = JointHinge;
    // What Joint declares is tested on the hinge alone. The native twin stays disabled, broken and
    // frozen after the first pairs while the scripted one is switched back, so the later getters
    // must not depend on those states.
    std::vector<PhysicsPair<H>> hinge = {
        physicsPair<H>("Enabled", "0", 0, 1, &Joint::setEnabled, &Joint::isEnabled, "is"),
        physicsPair<H>("Collision", "1", 1, 0, &Joint::setCollision, &Joint::getCollision),
        physicsPair<H>("Broken", "1", 1, 0, &Joint::setBroken, &Joint::isBroken, "is"),
        physicsPair<H>("Frozen", "1", 1, 0, &Joint::setFrozen, &Joint::isFrozen, "is"),
        physicsPair<H>("Name", "\"knee\"", (const char *)"knee", (const char *)"", &Joint::setName,
                       &Joint::getName),
        physicsPair<H>("NumIterations", "0", 0, 7, &Joint::setNumIterations,
                       &Joint::getNumIterations),
        physicsPair<H>("Anchor0", "vec3(0.5f, -1.0f, 2.0f)", vec3(0.5f, -1.0f, 2.0f), vec3(1.0f),
                       &Joint::setAnchor0, &Joint::getAnchor0),
        physicsPair<H>("Anchor1", "vec3(-0.5f, 1.0f, 0.0f)", vec3(-0.5f, 1.0f, 0.0f), vec3(2.0f),
                       &Joint::setAnchor1, &Joint::getAnchor1),
        physicsPair<H>("WorldAnchor", "vec3(1.0f, 0.5f, 0.5f)", vec3(1.0f, 0.5f, 0.5f),
                       vec3(0.0f, 2.0f, 1.0f), &Joint::setWorldAnchor, &Joint::getWorldAnchor),
    };
    baseFloatPair<H>(hinge, "MaxForce", -5.0f, 250.0f, &Joint::setMaxForce, &Joint::getMaxForce);
    baseFloatPair<H>(hinge, "MaxTorque", 1000.0f, -3.0f, &Joint::setMaxTorque,
                     &Joint::getMaxTorque);
    // The restitutions are tried above 1 with 1.5 and below 0 with -0.5, each set by the script,
    // with an ordinary value read back.
    baseFloatPair<H>(hinge, "LinearRestitution", 1.5f, 0.3f, &Joint::setLinearRestitution,
                     &Joint::getLinearRestitution);
    baseFloatPair<H>(hinge, "AngularRestitution", -0.5f, 0.6f, &Joint::setAngularRestitution,
                     &Joint::getAngularRestitution);
    baseFloatPair<H>(hinge, "LinearSoftness", 0.25f, 2.0f, &Joint::setLinearSoftness,
                     &Joint::getLinearSoftness);
    baseFloatPair<H>(hinge, "AngularSoftness", 0.125f, -1.0f, &Joint::setAngularSoftness,
                     &Joint::getAngularSoftness);
    axisPairs(hinge);
    angularPairs(hinge);
    roundTrip<H>(
        "JointHinge", [=] { return new JointHinge(b0, b1); }, hinge);

    std::vector<PhysicsPair<JointFixed>> fixed;
    rotationPairs<true>(fixed);
    roundTrip<JointFixed>(
        "JointFixed", [=] { return new JointFixed(b0, b1); }, fixed);

    using B = JointBall;
    std::vector<PhysicsPair<B>> ball;
    axisPairs(ball);
    // The ball's turn is listed by hand instead of through angularPairs, because its limits
    // include a single angle and its list has no angle, spring or motor.
    baseFloatPair<B>(ball, "AngularDamping", -1.0f, 0.5f, &B::setAngularDamping,
                     &B::getAngularDamping);
    baseFloatPair<B>(ball, "AngularLimitAngle", 200.0f, -10.0f, &B::setAngularLimitAngle,
                     &B::getAngularLimitAngle);
    baseFloatPair<B>(ball, "AngularLimitFrom", -270.0f, -30.0f, &B::setAngularLimitFrom,
                     &B::getAngularLimitFrom);
    baseFloatPair<B>(ball, "AngularLimitTo", 45.0f, 400.0f, &B::setAngularLimitTo,
                     &B::getAngularLimitTo);
    roundTrip<B>(
        "JointBall", [=] { return new JointBall(b0, b1); }, ball);

    using P = JointPrismatic;
    // The axis pairs are written out because axisPairs would also name setAxis1; this list covers
    // Axis0 and WorldAxis.
    std::vector<PhysicsPair<P>> prismatic = {
        physicsPair<P>("Axis0", "vec3(0.0f, 3.0f, 4.0f)", vec3(0.0f, 3.0f, 4.0f),
                       vec3(1.0f, 0.0f, 0.0f), &P::setAxis0, &P::getAxis0),
        physicsPair<P>("WorldAxis", "vec3(1.0f, 1.0f, 0.0f)", vec3(1.0f, 1.0f, 0.0f),
                       vec3(0.0f, 0.0f, -5.0f), &P::setWorldAxis, &P::getWorldAxis),
    };
    rotationPairs<true>(prismatic);
    linearPairs(prismatic);
    roundTrip<P>(
        "JointPrismatic", [=] { return new JointPrismatic(b0, b1); }, prismatic);

    std::vector<PhysicsPair<JointCylindrical>> cylindrical;
    axisPairs(cylindrical);
    linearPairs(cylindrical);
    angularPairs(cylindrical);
    roundTrip<JointCylindrical>(
        "JointCylindrical", [=] { return new JointCylindrical(b0, b1); }, cylindrical);

    std::vector<PhysicsPair<JointSuspension>> suspension;
    axlePairs(suspension);
    roundTrip<JointSuspension>(
        "JointSuspension", [=] { return new JointSuspension(b0, b1); }, suspension);

    using W = JointWheel;
    // The wheel adds its contact and tyre values to the suspension's groups. CurrentLinearDistance
    // and CurrentAngularVelocity have setters here, so they are tested as pairs and not as
    // readings.
    std::vector<PhysicsPair<W>> wheel = {physicsPair<W>(
        "IntersectionMask", "5", 5, 2, &W::setIntersectionMask, &W::getIntersectionMask)};
    axlePairs(wheel);
    baseFloatPair<W>(wheel, "CurrentLinearDistance", -0.5f, 0.25f, &W::setCurrentLinearDistance,
                     &W::getCurrentLinearDistance);
    baseFloatPair<W>(wheel, "CurrentAngularVelocity", 3.0f, -7.0f, &W::setCurrentAngularVelocity,
                     &W::getCurrentAngularVelocity);
    baseFloatPair<W>(wheel, "TangentAngle", -20.0f, 10.0f, &W::setTangentAngle,
                     &W::getTangentAngle);
    baseFloatPair<W>(wheel, "TangentFriction", -1.0f, 2.0f, &W::setTangentFriction,
                     &W::getTangentFriction);
    baseFloatPair<W>(wheel, "BinormalAngle", 15.0f, -5.0f, &W::setBinormalAngle,
                     &W::getBinormalAngle);
    baseFloatPair<W>(wheel, "BinormalFriction", 0.5f, -3.0f, &W::setBinormalFriction,
                     &W::getBinormalFriction);
    baseFloatPair<W>(wheel, "WheelThreshold", -0.1f, 0.2f, &W::setWheelThreshold,
                     &W::getWheelThreshold);
    baseFloatPair<W>(wheel, "WheelMass", -2.0f, 3.0f, &W::setWheelMass, &W::getWheelMass);
    baseFloatPair<W>(wheel, "WheelRadius", 0.4f, -1.0f, &W::setWheelRadius, &W::getWheelRadius);
    baseFloatPair<W>(wheel, "WheelWidth", -0.3f, 0.2f, &W::setWheelWidth, &W::getWheelWidth);
    roundTrip<W>(
        "JointWheel", [=] { return new JointWheel(b0, b1); }, wheel);

    using J = JointParticles;
    std::vector<PhysicsPair<J>> particles = {
        physicsPair<J>("Size", "vec3(-1.0f, 2.0f, 3.0f)", vec3(-1.0f, 2.0f, 3.0f),
                       vec3(4.0f, 5.0f, 6.0f), &J::setSize, &J::getSize)};
    baseFloatPair<J>(particles, "Threshold", -0.5f, 0.25f, &J::setThreshold, &J::getThreshold);
    roundTrip<J>(
        "JointParticles", [=] { return new JointParticles(b0, b1); }, particles);

    using R = JointRail;
    std::vector<PhysicsPair<R>> rail;
    // The false leaves out Rotation1. The slide's limits and spring are left out as well, so
    // damping, velocity and force are listed singly instead of through linearPairs.
    rotationPairs<false>(rail);
    baseFloatPair<R>(rail, "LinearDamping", -2.0f, 0.5f, &R::setLinearDamping,
                     &R::getLinearDamping);
    baseFloatPair<R>(rail, "LinearVelocity", 1.5f, -0.5f, &R::setLinearVelocity,
                     &R::getLinearVelocity);
    baseFloatPair<R>(rail, "LinearForce", -4.0f, 6.0f, &R::setLinearForce, &R::getLinearForce);
    roundTrip<R>(
        "JointRail", [=] { return new JointRail(b0, b1); }, rail);
}

TEST_F(PhysicsRows, PhysicalPairsRoundTripBothWays) {
    using V = PhysicalWind;
    std::vector<PhysicsPair<V>> wind = {
        physicsPair<V>("PhysicalMask", "6", 6, 3, &Physical::setPhysicalMask,
                       &Physical::getPhysicalMask),
        physicsPair<V>("Threshold", "vec3(0.5f, -1.0f, 0.25f)", vec3(0.5f, -1.0f, 0.25f),
                       vec3(0.1f), &V::setThreshold, &V::getThreshold),
    };
    volumePairs(wind);
    roundTrip<V>(
        "PhysicalWind", [] { return new PhysicalWind(vec3(2.0f)); }, wind);

    using F = PhysicalForce;
    std::vector<PhysicsPair<F>> force;
    baseFloatPair<F>(force, "Radius", -2.0f, 3.0f, &F::setRadius, &F::getRadius);
    // The script's value lies below the smallest attenuation seen in the edge cases, where -1 is
    // read back as 1e-6, so the answer tests the lower bound without a negative number.
    baseFloatPair<F>(force, "Attenuation", 1e-9f, 2.0f, &F::setAttenuation, &F::getAttenuation);
    baseFloatPair<F>(force, "Attractor", -4.0f, 2.0f, &F::setAttractor, &F::getAttractor);
    baseFloatPair<F>(force, "Rotator", 3.0f, -1.0f, &F::setRotator, &F::getRotator);
    roundTrip<F>(
        "PhysicalForce", [] { return new PhysicalForce(1.0f); }, force);

    using A = PhysicalWater;
    std::vector<PhysicsPair<A>> water;
    volumePairs(water);
    baseFloatPair<A>(water, "Density", -2.0f, 800.0f, &A::setDensity, &A::getDensity);
    roundTrip<A>(
        "PhysicalWater", [] { return new PhysicalWater(vec3(2.0f)); }, water);

    using T = PhysicalTrigger;
    // After the first pair the scripted trigger has type 0, a sphere, and the native one type 2, a
    // cylinder. The pairs that follow thus also need size and masks to read the same whatever the
    // shape.
    std::vector<PhysicsPair<T>> trigger = {
        physicsPair<T>("ShapeType", "2", 2, 0, &T::setShapeType, &T::getShapeType),
        physicsPair<T>("Size", "vec3(-1.0f, 2.0f, 3.0f)", vec3(-1.0f, 2.0f, 3.0f),
                       vec3(4.0f, 5.0f, 6.0f), &T::setSize, &T::getSize),
        physicsPair<T>("CollisionMask", "6", 6, 9, &T::setCollisionMask, &T::getCollisionMask),
        physicsPair<T>("ExclusionMask", "12", 12, 5, &T::setExclusionMask, &T::getExclusionMask),
        physicsPair<T>("EnterCallbackName", "\"onEnter\"", (const char *)"onEnter",
                       (const char *)"", &T::setEnterCallbackName, &T::getEnterCallbackName),
        physicsPair<T>("LeaveCallbackName", "\"onLeave\"", (const char *)"onLeave",
                       (const char *)"other", &T::setLeaveCallbackName, &T::getLeaveCallbackName),
    };
    roundTrip<T>(
        "PhysicalTrigger", [] { return new PhysicalTrigger(3, vec3(1.0f)); }, trigger);
}

// The classes' edge cases: type names and numbers, default sizes, empty names, detaching and
// refused bodies, the current readings of joints that miss a body, the trigger's shape types
// keeping its masks, and the shape's segment tests with their array.
TEST_F(PhysicsRows, EdgeCasesAnswerAsTheEngine) {
    // The position in the list is the type number: the loop passes the index to getTypeName() and
    // createShape() and expects it back from getType(). A new kind must be added at its own
    // number.
    const char *const shapes[] = {"ShapeSphere", "ShapeCapsule", "ShapeCylinder", "ShapeBox",
                                  "ShapeConvex"};
    for (int type = 0; type < 5; type++) {
        const std::string made = std::string(shapes[type]) + " s = new " + shapes[type] + "(); ";
        EXPECT_EQ(run(*held, made + "return s.getTypeName();"), infoOf(Shape::getTypeName(type)));
        EXPECT_EQ(run(*held, made + "return s.getType();"), infoOf(type));
        // A native shape of the same kind with default sizes gives the expected area and volume,
        // so no constants are written down for them. The unique_ptr deletes it after each round.
        std::unique_ptr<Shape> native(Shape::createShape(type));
        EXPECT_EQ(run(*held, made + "return s.getArea();"), infoOf(native->getArea()));
        EXPECT_EQ(run(*held, made + "return s.getVolume();"), infoOf(native->getVolume()));
    }
    // As with the shapes, the index is the type number. The joints are made without bodies, and a
    // joint that was never named must answer with an empty string.
    const char *const joints[] = {"JointFixed",     "JointBall",        "JointHinge",
                                  "JointPrismatic", "JointCylindrical", "JointSuspension",
                                  "JointWheel",     "JointParticles",   "JointRail"};
    for (int type = 0; type < 9; type++) {
        const std::string made = std::string(joints[type]) + " j = new " + joints[type] + "(); ";
        EXPECT_EQ(run(*held, made + "return j.getTypeName();"), infoOf(Joint::getTypeName(type)));
        EXPECT_EQ(run(*held, made + "return j.getType();"), infoOf(type));
        EXPECT_EQ(run(*held, made + "return j.getName();"), infoOf((const char *)""));
    }
    // Each expected value is written as a constant, so unlike the twin comparison these rows fail
    // if the engine's own limits change: -3 iterations become 1, an angle of -30 becomes 0, an
    // attenuation of -1 becomes 1e-6, and a force of 1e9 passes unchanged.
    const struct {
        const char *body;
        std::string expected;
    } defaults[] = {
        {"ShapeSphere s = new ShapeSphere(); return s.getRadius();", infoOf(0.0f)},
        {"ShapeCapsule s = new ShapeCapsule(); return s.getRadius() + s.getHeight();",
         infoOf(0.0f)},
        {"ShapeCylinder s = new ShapeCylinder(); return s.getHeight();", infoOf(0.0f)},
        {"ShapeBox s = new ShapeBox(); return s.getSize();", infoOf(vec3(0.0f))},
        {"ShapeBox s = new ShapeBox(vec3(1.0f, 2.0f, 4.0f)); s.setDensity(2.5f); "
         "return s.getDensity();",
         infoOf(2.5f)},
        {"ShapeBox s = new ShapeBox(); s.setName(\"lid\"); s.setName(\"\"); return s.getName();",
         infoOf((const char *)"")},
        {"JointBall j = new JointBall(); j.setName(\"cup\"); j.setName(\"\"); return j.getName();",
         infoOf((const char *)"")},
        {"JointHinge j = new JointHinge(); j.setNumIterations(-3); return j.getNumIterations();",
         infoOf(1)},
        {"JointHinge j = new JointHinge(); j.setMaxForce(1e9f); return j.getMaxForce();",
         infoOf(1e9f)},
        {"JointBall j = new JointBall(); j.setAngularLimitAngle(-30.0f); "
         "return j.getAngularLimitAngle();",
         infoOf(0.0f)},
        {"PhysicalForce f = new PhysicalForce(1.0f); f.setAttenuation(-1.0f); "
         "return f.getAttenuation();",
         infoOf(1e-6f)},
    };
    for (const auto &c : defaults)
        EXPECT_EQ(run(*held, c.body), c.expected) << c.body;

    // A shape taken off its body reads a Body that holds none; attached again it is listed.
    auto *sphere = new ShapeSphere(box0->body, 0.5f);
    // The count is 2 because the box already has its ShapeBox.
    ASSERT_EQ(box0->body->getNumShapes(), 2);
    // The script's 0 is taken as a null body. The variable still has the type Body, so typeof()
    // answers by the declared class even though there is no object in it.
    EXPECT_EQ(call("ShapeSphere", sphere, "o.setBody(0); Body b = o.getBody(); return typeof(b);"),
              "string: \"Body\"");
    EXPECT_EQ(sphere->getBody(), nullptr);
    EXPECT_EQ(box0->body->getNumShapes(), 1);
    // The second setBody() with the same body must not add the shape again. The count below is 2:
    // the box's own shape and the sphere once.
    EXPECT_EQ(
        call("ShapeSphere", sphere, "o.setBody(b); o.setBody(b); return 0;", "Body", box1->body),
        "int: 0");
    EXPECT_EQ(sphere->getBody(), box1->body);
    EXPECT_EQ(box1->body->getNumShapes(), 2);
    call("ShapeSphere", sphere, "return o.getBody();");
    EXPECT_EQ(lastObject<Body>(), box1->body);

    // Joints: Body and BodyRigid readers, the other side's body refused, 0 detaching.
    auto hinge = std::make_unique<JointHinge>(box0->body, box1->body);
    // Both bodies are BodyRigid objects. The type the script sees follows the reader it calls:
    // getBody0() gives a Body and getBodyRigid1() gives a BodyRigid.
    EXPECT_EQ(call("JointHinge", hinge.get(), "return typeof(o.getBody0());"), "string: \"Body\"");
    EXPECT_EQ(call("JointHinge", hinge.get(), "return typeof(o.getBodyRigid1());"),
              "string: \"BodyRigid\"");
    call("JointHinge", hinge.get(), "return o.getBodyRigid1();");
    EXPECT_EQ(lastObject<BodyRigid>(), box1->body);
    // The refusal is silent: the script gets its 0 and no error is logged, so only the unchanged
    // body 0 shows that nothing was done.
    EXPECT_EQ(call("JointHinge", hinge.get(), "o.setBody0(b); return 0;", "Body", box1->body),
              "int: 0");
    EXPECT_EQ(hinge->getBody0(), box0->body) << "body 1 is not taken as body 0";
    EXPECT_EQ(call("JointHinge", hinge.get(), "o.setBody1(0); return 0;"), "int: 0");
    EXPECT_EQ(hinge->getBody1(), nullptr);
    // The hinge was the only joint on this body, so the count falls to 0 once the script detaches
    // it.
    EXPECT_EQ(box1->body->getNumJoints(), 0);

    // The current readings of joints that miss a body are 0.
    auto prismatic = std::make_unique<JointPrismatic>(box0->body, nullptr);
    auto cylindrical = std::make_unique<JointCylindrical>(nullptr, box1->body);
    auto suspension = std::make_unique<JointSuspension>(box0->body, nullptr);
    // This sets the motor's target velocity on a hinge that has lost body 1. The current velocity
    // must still read 0, which tells the reading apart from the target.
    hinge->setAngularVelocity(5.0f);
    const struct {
        const char *cls;
        Joint *joint;
        const char *getter;
    } current[] = {
        {"JointHinge", hinge.get(), "getCurrentAngularVelocity"},
        {"JointHinge", hinge.get(), "getCurrentAngularAngle"},
        {"JointPrismatic", prismatic.get(), "getCurrentLinearVelocity"},
        {"JointPrismatic", prismatic.get(), "getCurrentLinearDistance"},
        {"JointCylindrical", cylindrical.get(), "getCurrentLinearVelocity"},
        {"JointCylindrical", cylindrical.get(), "getCurrentLinearDistance"},
        {"JointCylindrical", cylindrical.get(), "getCurrentAngularVelocity"},
        {"JointCylindrical", cylindrical.get(), "getCurrentAngularAngle"},
        {"JointSuspension", suspension.get(), "getCurrentLinearDistance"},
        {"JointSuspension", suspension.get(), "getCurrentAngularVelocity"},
    };
    for (const auto &c : current)
        EXPECT_EQ(call(c.cls, c.joint, std::string("return o.") + c.getter + "();"), infoOf(0.0f))
            << c.cls << "." << c.getter;

    // Each of the four types replaces the trigger's shape and keeps its masks.
    auto trigger = std::make_unique<PhysicalTrigger>(Shape::SHAPE_BOX, vec3(1.0f, 2.0f, 3.0f));
    // The masks are set once before the loop and must survive all five changes of shape.
    trigger->setCollisionMask(6);
    trigger->setExclusionMask(12);
    // The trigger starts as type 3, so the first value already replaces its shape. The repeated 3
    // at the end sets the type it already has.
    for (int type : {0, 1, 2, 3, 3}) {
        const std::string body = "o.setShapeType(" + std::to_string(type) +
                                 "); return o.getShapeType() * 10000 + o.getCollisionMask() * "
                                 "100 + o.getExclusionMask();";
        // One number packs three answers: type * 10000 + 6 * 100 + 12. For type 3 that is 30612,
        // and the last digits show at once which mask was lost.
        EXPECT_EQ(call("PhysicalTrigger", trigger.get(), body), infoOf(type * 10000 + 612));
        EXPECT_EQ(trigger->getShape()->getType(), type);
    }

    // The segment tests: a hit fills the array with the point and the normal of the engine's
    // test, a miss empties it.
    Shape *box = box0->shape;
    // The segment runs along x through the first box, 0.1 beside its centre in y and 0.1 above it
    // in z. The point away lies at y = 5, far beyond the box, for the miss.
    const vec3 p0(-3.0f, 0.1f, 0.6f), p1(3.0f, 0.1f, 0.6f), away(0.0f, 5.0f, 0.0f);
    vec3 point, normal;
    const int hit = box->getIntersection(p0, p1, point, normal);
    // Without a hit the checks below would compare misses with misses, so the test stops here.
    ASSERT_NE(hit, 0);
    const std::string segment = "vec3(-3.0f, 0.1f, 0.6f), vec3(3.0f, 0.1f, 0.6f)";
    EXPECT_EQ(call("Shape", box, "return o.getIntersection(" + segment + ");"), infoOf(hit));
    // The array starts with a stale 7, which the call must discard. The result packs the hit and
    // the array's length: a hit of 1 with point and normal gives 1 * 10 + 2 = 12.
    const std::string filled = "int l[0]; l.append(7); int n = o.getIntersection(" + segment +
                               ", l) * 10 + l.size(); return ";
    EXPECT_EQ(call("Shape", box, filled + "n;"), infoOf(hit * 10 + 2));
    // The condition keeps the script from indexing the array when the test found nothing.
    EXPECT_EQ(call("Shape", box, filled + "n > 0 ? l[0] : 0;"), infoOf(point));
    EXPECT_EQ(call("Shape", box, filled + "n > 0 ? l[1] : 0;"), infoOf(normal));
    // Two stale entries go in and none may be left. With no hit and an empty array the packed
    // result is 0 * 10 + 0.
    EXPECT_EQ(call("Shape", box,
                   "int l[0]; l.append(7); l.append(8); int hit = o.getIntersection(vec3(0.0f, "
                   "5.0f, 0.0f), vec3(1.0f, 5.0f, 0.0f), l); return hit * 10 + l.size();"),
              infoOf(0));
    EXPECT_EQ(box->getIntersection(away, away + vec3(1.0f, 0.0f, 0.0f)), 0);
}

// Numbers outside the lists, a fifth trigger type and values that are not numbers raise the
// classes' errors before the engine is called.
TEST_F(PhysicsRows, BadArgumentsRaiseTheClassesErrors) {
    // None of these objects has been updated or given contacts, so their lists are empty and even
    // index 0 is out of range in the table below.
    auto trigger = std::make_unique<PhysicalTrigger>(Shape::SHAPE_SPHERE, vec3(1.0f));
    auto water = std::make_unique<PhysicalWater>(vec3(1.0f));
    auto particles = std::make_unique<JointParticles>();
    auto fixed = std::make_unique<JointFixed>();
    auto hinge = std::make_unique<JointHinge>();
    auto sphere = std::make_unique<ShapeSphere>(1.0f);
    // The script gets its NaN through its bits, as this text is pasted into the script source.
    // Infinity is made with rcp(0.0f) in the rows that need it.
    const std::string nan = "as_float(2143289344)";
    // The prefix in a message is the class that declares the method, not the class of the object:
    // setMaxForce() on a hinge reports Joint, setWorldAxis() reports JointHinge. One bad component
    // of a vector or matrix is enough to refuse the whole argument.
    const struct {
        const char *cls;
        void *object;
        std::string body;
        const char *error;
    } cases[] = {
        {"PhysicalTrigger", trigger.get(), "return o.getBody(-1);",
         "PhysicalTrigger::getBody(): bad body number -1\n"},
        {"PhysicalTrigger", trigger.get(), "return o.getBody(0);",
         "PhysicalTrigger::getBody(): bad body number 0\n"},
        {"PhysicalTrigger", trigger.get(), "return o.getContactPoint(0);",
         "PhysicalTrigger::getContactPoint(): bad contact number 0\n"},
        {"PhysicalTrigger", trigger.get(), "return o.getContactShape(-1);",
         "PhysicalTrigger::getContactShape(): bad contact number -1\n"},
        {"PhysicalTrigger", trigger.get(), "return o.getContactSurface(1);",
         "PhysicalTrigger::getContactSurface(): bad contact number 1\n"},
        {"PhysicalTrigger", trigger.get(), "o.setShapeType(4); return 0;",
         "PhysicalTrigger::setShapeType(): bad shape type 4\n"},
        {"PhysicalTrigger", trigger.get(), "o.setShapeType(-1); return 0;",
         "PhysicalTrigger::setShapeType(): bad shape type -1\n"},
        {"PhysicalTrigger", trigger.get(), "o.setSize(vec3(" + nan + ")); return 0;",
         "PhysicalTrigger::setSize(): argument 1 is not finite\n"},
        {"PhysicalWater", water.get(), "return o.getContactDepth(-1);",
         "PhysicalWater::getContactDepth(): bad contact number -1\n"},
        {"PhysicalWater", water.get(), "return o.getContactBody(0);",
         "PhysicalWater::getContactBody(): bad contact number 0\n"},
        {"JointParticles", particles.get(), "return o.getParticleMass(-1);",
         "JointParticles::getParticleMass(): bad particle number -1\n"},
        {"JointParticles", particles.get(), "return o.getParticlePosition(0);",
         "JointParticles::getParticlePosition(): bad particle number 0\n"},
        {"JointHinge", hinge.get(), "o.setAngularLimitFrom(" + nan + "); return 0;",
         "JointHinge::setAngularLimitFrom(): argument 1 is not finite\n"},
        {"JointHinge", hinge.get(), "o.setMaxForce(rcp(0.0f)); return 0;",
         "Joint::setMaxForce(): argument 1 is not finite\n"},
        {"JointHinge", hinge.get(), "o.setWorldAxis(vec3(0.0f, " + nan + ", 1.0f)); return 0;",
         "JointHinge::setWorldAxis(): argument 1 is not finite\n"},
        {"JointFixed", fixed.get(),
         "mat4 m = mat4_identity; m.m11 = " + nan + "; o.setRotation0(m); return 0;",
         "JointFixed::setRotation0(): argument 1 is not finite\n"},
        {"ShapeSphere", sphere.get(), "o.setRadius(" + nan + "); return 0;",
         "ShapeSphere::setRadius(): argument 1 is not finite\n"},
        {"ShapeSphere", sphere.get(), "o.setMass(-rcp(0.0f)); return 0;",
         "Shape::setMass(): argument 1 is not finite\n"},
        {"ShapeSphere", sphere.get(), "return o.getIntersection(vec3(" + nan + "), vec3(1.0f));",
         "Shape::getIntersection(): argument 1 is not finite\n"},
    };
    // The text must match entirely, so a second message, such as one raised further down in the
    // engine, would fail the row as well.
    for (const auto &c : cases)
        EXPECT_EQ(call(c.cls, c.object, c.body), std::string("error: ") + c.error) << c.body;
    // Type 4 is a real shape number, ShapeConvex, but not one that a trigger takes. These last
    // checks show that a refused call left the object as it was.
    EXPECT_EQ(trigger->getShapeType(), Shape::SHAPE_SPHERE) << "the refused types kept the shape";
    EXPECT_EQ(trigger->getSize(), vec3(1.0f));
    EXPECT_EQ(sphere->getRadius(), 1.0f);
    EXPECT_EQ(fixed->getRotation0(), mat3(mat4_identity));
}

// The world anchor, axes and frames that the script sets, read in C++ and by the script, against
// GLM's transforms of the bodies' matrices; without bodies they are stored as given.
TEST_F(PhysicsRows, WorldAnchorsAxesAndFramesFollowTheBodies) {
    // The matrices are taken once, before any joint is made. No physics step runs in this test, so
    // they stay right for both rounds.
    const glm::mat4 t0 = glmMatrix(box0->body->getTransform());
    const glm::mat4 t1 = glmMatrix(box1->body->getTransform());
    const glm::mat3 r0(t0), r1(t1);
    // The GLM vectors are normalized and the script's literals are not: (1, 2, -2) has length 3,
    // so the axis read back must be (1/3, 2/3, -2/3). The point p is a position and is left alone.
    const glm::vec3 p(1.5f, -0.5f, 2.0f), a = glm::normalize(glm::vec3(1.0f, 2.0f, -2.0f)),
                                          b = glm::normalize(glm::vec3(-3.0f, 0.0f, 4.0f));
    const std::string lp = "vec3(1.5f, -0.5f, 2.0f)", la = "vec3(1.0f, 2.0f, -2.0f)",
                      lb = "vec3(-3.0f, 0.0f, 4.0f)";
    const mat4 turn = rotate(vec3(0.0f, 1.0f, 1.0f), 40.0f);
    const glm::mat3 r = glm::mat3(glmMatrix(turn));
    const std::string lr = "rotate(vec3(0.0f, 1.0f, 1.0f), 40.0f)";
    // Takes a world direction into a body's frame. For the first box, turned by 30 degrees about
    // z, the world x axis becomes (0.866, -0.5, 0).
    auto inLocal = [](const glm::mat3 &m, const glm::vec3 &v) {
        return glm::normalize(glm::inverse(m) * v);
    };
    auto vecOfLast = [&] { return last.getVec3(); };
    // In the second round the identity stands for each missing body. The same formulas then expect
    // the local values to equal the world ones, so no separate checks are needed.
    for (bool bodies : {true, false}) {
        SCOPED_TRACE(bodies ? "with bodies" : "without bodies");
        Body *first = bodies ? box0->body : nullptr, *second = bodies ? box1->body : nullptr;
        const glm::mat3 m0 = bodies ? r0 : glm::mat3(1.0f), m1 = bodies ? r1 : glm::mat3(1.0f);
        const glm::mat4 f0 = bodies ? t0 : glm::mat4(1.0f), f1 = bodies ? t1 : glm::mat4(1.0f);

        auto ball = std::make_unique<JointBall>(first, second);
        call("JointBall", ball.get(), "o.setWorldAnchor(" + lp + "); return o.getWorldAnchor();");
        expectClose(vecOfLast(), p, "world anchor");
        expectClose(ball->getWorldAnchor(), p, "world anchor in C++");
        // The point has w = 1, so the body's position counts as well as its turn. For the first
        // box p is (1.5, -0.5, 1.5) from the centre, and turning that back by 30 degrees gives
        // about (1.049, -1.183, 1.5). The axes use the 3x3 part only.
        expectClose(ball->getAnchor0(), glm::vec3(glm::inverse(f0) * glm::vec4(p, 1.0f)),
                    "anchor 0");
        expectClose(ball->getAnchor1(), glm::vec3(glm::inverse(f1) * glm::vec4(p, 1.0f)),
                    "anchor 1");

        auto hinge = std::make_unique<JointHinge>(first, second);
        call("JointHinge", hinge.get(), "o.setWorldAxis(" + la + "); return o.getWorldAxis();");
        expectClose(vecOfLast(), a, "hinge world axis");
        expectClose(hinge->getAxis0(), inLocal(m0, a), "hinge axis 0");
        expectClose(hinge->getAxis1(), inLocal(m1, a), "hinge axis 1");

        auto prismatic = std::make_unique<JointPrismatic>(first, second);
        call("JointPrismatic", prismatic.get(),
             "o.setWorldAxis(" + la + "); return o.getWorldAxis();");
        expectClose(vecOfLast(), a, "prismatic world axis");
        expectClose(prismatic->getAxis0(), inLocal(m0, a), "prismatic axis 0");
        // This uses the joint whose axis was just set, so the axis has to be checked before this
        // call.
        call("JointPrismatic", prismatic.get(),
             "o.setWorldRotation(" + lr + "); return o.getWorldRotation();");
        // Scripts handle rotations as mat4, so the upper 3x3 part is cut out before comparing.
        expectClose(mat3(last.getMat4()), r, "prismatic world rotation");
        // A joint's rotations are expected as the body's matrix times the world frame, while axes
        // and anchors go through the inverse. Without bodies both rotations are simply r.
        expectClose(prismatic->getRotation0(), m0 * r, "prismatic rotation 0");
        expectClose(prismatic->getRotation1(), m1 * r, "prismatic rotation 1");

        auto suspension = std::make_unique<JointSuspension>(first, second);
        call("JointSuspension", suspension.get(),
             "o.setWorldAxis0(" + la + "); o.setWorldAxis1(" + lb + "); return o.getWorldAxis0();");
        expectClose(vecOfLast(), a, "suspension world axis 0");
        // A call returns one value, so the second axis needs a call of its own. The joint keeps
        // what the first call set.
        call("JointSuspension", suspension.get(), "return o.getWorldAxis1();");
        expectClose(vecOfLast(), b, "suspension world axis 1");
        expectClose(suspension->getAxis00(), inLocal(m0, a), "suspension axis 00");
        expectClose(suspension->getAxis10(), inLocal(m0, b), "suspension axis 10");
        // The second axis is checked against both bodies, the first against body 0 alone, which
        // fixes the meaning of the two digits in the names.
        expectClose(suspension->getAxis11(), inLocal(m1, b), "suspension axis 11");

        auto fixed = std::make_unique<JointFixed>(first, second);
        call("JointFixed", fixed.get(),
             "o.setWorldRotation(" + lr + "); return o.getWorldRotation();");
        expectClose(mat3(last.getMat4()), r, "fixed world rotation");
        expectClose(fixed->getRotation0(), m0 * r, "fixed rotation 0");
        expectClose(fixed->getRotation1(), m1 * r, "fixed rotation 1");
        // The mat3 is widened to a mat4 on its way to the script. These two elements must be those
        // of an identity, or the result could not be used as a transform.
        EXPECT_EQ(last.getMat4().m33, 1.0f);
        EXPECT_EQ(last.getMat4().m03, 0.0f);

        auto rail = std::make_unique<JointRail>(first, second);
        call("JointRail", rail.get(),
             "o.setWorldRotation(" + lr + "); return o.getWorldRotation();");
        expectClose(mat3(last.getMat4()), r, "rail world rotation");
        expectClose(rail->getRotation0(), m0 * r, "rail rotation 0");
    }
}

namespace {

// The volume of the hull of the points, as qhull's qconvex reports it.
double qhullVolume(const std::vector<vec3> &points) {
    std::ostringstream text;
    // Nine digits let qhull work on exactly the floats that the hull is built from.
    text.precision(9);
    // The input starts with the dimension and the number of points, followed by one point per
    // line.
    text << "3\n" << points.size() << "\n";
    for (const vec3 &p : points)
        text << p.x << " " << p.y << " " << p.z << "\n";
    // The option FA asks for area and volume. Error output is merged into the result, so a failed
    // run shows its reason in the messages below.
    ProcessResult qconvex =
        runProgram({"qconvex", "FA"}, {.input = text.str(), .errors_too = true});
    EXPECT_EQ(qconvex.status, 0) << qconvex.output;
    const char *label = "Approximate volume:";
    size_t at = qconvex.output.find(label);
    EXPECT_NE(at, std::string::npos) << qconvex.output;
    // The length of the label is added only when it was found, as npos plus a length would wrap
    // round. The 0 returned otherwise fails the caller's check that the volume exceeds 0.5.
    return at == std::string::npos ? 0.0 : std::atof(qconvex.output.c_str() + at + strlen(label));
}

} // namespace

// A hull the script builds from a mesh object's surfaces against qhull over the same points;
// an object of no mesh kind and a null object build none.
TEST_F(PhysicsRows, AHullFromAMeshObjectIsQhulls) {
    // The mesh file has to exist before the ObjectMesh is made from its name, so a failed write
    // ends the test here.
    ASSERT_TRUE(writeTwoSurfaceMesh("bindings/hull.mesh"));
    ObjectMesh mesh("bindings/hull.mesh");
    ASSERT_EQ(mesh.getNumSurfaces(), 2);
    // The points of both surfaces are collected, because the script passes -1 as the surface and
    // must get the hull around all of them.
    std::vector<vec3> points;
    for (int s = 0; s < mesh.getNumSurfaces(); s++)
        for (int i = 0; i < mesh.getNumVertex(s); i++)
            points.push_back(mesh.getVertex(i, s));
    const double volume = qhullVolume(points);
    ASSERT_GT(volume, 0.5);
    ShapeConvex hull;
    EXPECT_EQ(call("ShapeConvex", &hull, "return o.setObject(b, -1);", "Object", &mesh), "int: 1");
    // The tolerance is relative, 1 percent of qhull's volume, so it does not depend on the size of
    // the mesh.
    EXPECT_NEAR(hull.getVolume(), volume, volume * 0.01);
    EXPECT_EQ(call("ShapeConvex", &hull, "return o.getVolume();"), infoOf(hull.getVolume()));
    ObjectDummy dummy;
    // The hull still holds the mesh's points at this moment. The failed call must return 0 and
    // also leave it empty, as the vertex count below shows.
    EXPECT_EQ(call("ShapeConvex", &hull, "return o.setObject(b, 0, 0.05f);", "Object", &dummy),
              "int: 0");
    EXPECT_EQ(hull.getNumVertex(), 0);
    // The hull is first built again from the mesh, so that its volume of 0 afterwards comes from
    // the null object and not from the dummy before it.
    EXPECT_EQ(call("ShapeConvex", &hull, "o.setObject(b, -1); return o.setObject(0, 0);", "Object",
                   &mesh),
              "int: 0");
    EXPECT_EQ(hull.getVolume(), 0.0f);
}

// The trigger's contacts after the script's update over two resting boxes, read by the script,
// are the C++ trigger's records.
TEST_F(PhysicsRows, TheTriggersReadersAreItsRecords) {
    // The trigger spans 0 to 2 in x and 0 to 1 in y and z. The centres of the two boxes lie on
    // opposite upright edges of it, so it meets both.
    auto trigger = std::make_unique<PhysicalTrigger>(Shape::SHAPE_BOX, vec3(2.0f, 1.0f, 1.0f));
    trigger->setWorldTransform(translate(vec3(1.0f, 0.5f, 0.5f)));
    // The trigger and the boxes were just placed, so the world's spatial data is brought up to
    // date before the script looks for contacts.
    WorldSpatial::get()->update();
    EXPECT_EQ(
        call("PhysicalTrigger", trigger.get(), "o.updateContacts(); return o.getNumBodies();"),
        "int: 2");
    // The C++ trigger and the script's are one object, so the records are read twice and not
    // computed twice. That is why the comparisons below ask for identical text with no tolerance.
    const int contacts = trigger->getNumContacts();
    // Two boxes are touched, so fewer than two contacts would leave the second box untested.
    ASSERT_GT(contacts, 1);
    EXPECT_EQ(call("PhysicalTrigger", trigger.get(), "return o.getNumContacts();"),
              infoOf(contacts));
    for (int i = 0; i < 2; i++) {
        call("PhysicalTrigger", trigger.get(), "return o.getBody(" + std::to_string(i) + ");");
        EXPECT_EQ(lastObject<Body>(), trigger->getBody(i));
        EXPECT_NE(trigger->getBody(i), nullptr);
    }
    for (int i = 0; i < contacts; i++) {
        const ShapeContact c = trigger->getContact(i);
        const std::string n = "(" + std::to_string(i) + ");";
        EXPECT_EQ(call("PhysicalTrigger", trigger.get(), "return o.getContactPoint" + n),
                  infoOf(c.point));
        EXPECT_EQ(call("PhysicalTrigger", trigger.get(), "return o.getContactNormal" + n),
                  infoOf(c.normal));
        EXPECT_EQ(call("PhysicalTrigger", trigger.get(), "return o.getContactDepth" + n),
                  infoOf(c.depth));
        EXPECT_EQ(call("PhysicalTrigger", trigger.get(), "return o.getContactSurface" + n),
                  infoOf(c.surface));
        call("PhysicalTrigger", trigger.get(), "return o.getContactShape" + n);
        EXPECT_EQ(lastObject<Shape>(), c.shape1);
        ASSERT_NE(c.shape1, nullptr);
        call("PhysicalTrigger", trigger.get(), "return o.getContactObject" + n);
        EXPECT_EQ(lastObject<Object>(), c.object);
    }

    // A box deleted since the update: its contacts' shapes read as none, the other box's
    // still answer (ASan: nothing freed is reached).
    Shape *kept = box0->shape;
    // Only the box goes; the trigger is not updated after this. TearDown resets the empty pointer
    // again, which does nothing.
    box1.reset();
    ASSERT_EQ(trigger->getNumContacts(), contacts) << "the records wait for the next update";
    int gone = 0;
    for (int i = 0; i < contacts; i++) {
        // The recorded pointer is compared with the living shape and not followed, since it may
        // belong to the box that is gone.
        const bool ours = trigger->getContact(i).shape1 == kept;
        gone += !ours;
        // The script can hold the missing shape in a variable; the error comes from calling a
        // method on it.
        EXPECT_EQ(
            call("PhysicalTrigger", trigger.get(),
                 "Shape s = o.getContactShape(" + std::to_string(i) + "); return s.getVolume();"),
            ours ? infoOf(kept->getVolume())
                 : "error: ExternClass::run_function(): object is NULL in \"class Shape "
                   "*\" class\n")
            << i;
    }
    // Without this the loop could pass with contacts of the first box alone.
    EXPECT_GT(gone, 0);
}

// The shape and object a wheel touched read as none once they are gone.
TEST_F(PhysicsRows, AWheelsContactGoneReadsAsNone) {
    // The parts stand at x = 20, away from the fixture's boxes. The hub's lower face is at z = 0.9
    // and the top of the ground at z = 0.5, so the ground lies 0.4 below it.
    Box chassis(translate(vec3(20.0f, 0.0f, 2.0f)));
    Box hub(translate(vec3(20.0f, 0.0f, 1.4f)));
    auto ground = std::make_unique<Box>(translate(vec3(20.0f, 0.0f, 0.0f)));
    // The wheel is declared after the two boxes it joins, so it is destroyed before them.
    auto wheel = std::make_unique<JointWheel>(chassis.body, hub.body);
    // The contact is found during a physics step; update() is followed by flush() before any
    // result is read.
    engine.physics.update();
    engine.physics.flush();
    // The test means something only if the wheel found the ground, so it stops here otherwise.
    ASSERT_EQ(wheel->getContactShape(), ground->shape);
    call("JointWheel", wheel.get(), "return o.getContactShape();");
    EXPECT_EQ(lastObject<Shape>(), ground->shape);
    call("JointWheel", wheel.get(), "return o.getContactObject();");
    EXPECT_EQ(lastObject<Object>(), &ground->object);
    // No step follows, so the wheel has no chance to look for a new contact: what is read next is
    // the old contact with its shape and object gone.
    ground.reset();
    EXPECT_EQ(
        call("JointWheel", wheel.get(), "Shape s = o.getContactShape(); return s.getVolume();"),
        "error: ExternClass::run_function(): object is NULL in \"class Shape *\" class\n");
    EXPECT_EQ(call("JointWheel", wheel.get(), "Object n = o.getContactObject(); return n.getID();"),
              "error: ExternClass::run_function(): object is NULL in \"class Object *\" "
              "class\n");
}

// Wind, force and water nodes that a script makes and sets act on a falling box as the same
// nodes made and set in C++: after 60 steps the box stands at the same place, elsewhere than
// without the node.
TEST_F(PhysicsRows, ScriptMadeNodesActAsTheEnginesOwn) {
    // The box and the nodes share this place, 10 along x, which keeps them clear of the fixture's
    // boxes.
    const mat4 place = translate(vec3(10.0f, 0.0f, 0.0f));
    // The box after 60 frames of the node's update and a physics step each.
    auto fall = [&](Node *node) {
        // Each run gets a new box that is destroyed on return, so it starts at rest from the same
        // place and the runs cannot touch each other.
        Box box(place);
        for (int i = 0; i < 60; i++) {
            // The frame counter advances with each step, so the node's update and the physics step
            // count as a new frame every time round.
            engine_globals.frame++;
            if (node != nullptr)
                node->update(engine.physics.getIFps());
            engine.physics.update();
            engine.physics.flush();
        }
        return box.body->getTransform().getColumn3(3);
    };
    // The place reached without a node, which each kind must fail to reproduce.
    const vec3 free_fall = fall(nullptr);
    const struct {
        const char *script;
        std::function<Node *()> native;
    } kinds[] = {
        {"PhysicalWind n = new PhysicalWind(vec3(4.0f)); n.setVelocity(vec3(3.0f, 0.0f, 1.0f)); "
         "n.setLinearDamping(2.0f);",
         [] {
             auto *n = new PhysicalWind(vec3(4.0f));
             n->setVelocity(vec3(3.0f, 0.0f, 1.0f));
             n->setLinearDamping(2.0f);
             return n;
         }},
        {"PhysicalForce n = new PhysicalForce(3.0f); n.setAttractor(-20.0f); n.setRotator(4.0f);",
         [] {
             auto *n = new PhysicalForce(3.0f);
             n->setAttractor(-20.0f);
             n->setRotator(4.0f);
             return n;
         }},
        {"PhysicalWater n = new PhysicalWater(vec3(4.0f)); n.setDensity(3000.0f);",
         [] {
             auto *n = new PhysicalWater(vec3(4.0f));
             n->setDensity(3000.0f);
             return n;
         }},
    };
    // The object is unused by the scripts; call() needs one to pass as its first argument.
    ObjectDummy holder;
    for (const auto &kind : kinds) {
        call("Object", &holder,
             std::string(kind.script) +
                 " n.setWorldTransform(translate(vec3(10.0f, 0.0f, 0.0f))); return n;");
        Node *made = lastObject<Node>();
        // A script that failed to compile leaves no object, and the run below would then be a
        // plain free fall.
        ASSERT_NE(made, nullptr) << kind.script << log.errors;
        const vec3 scripted = fall(made);
        // The interpreter is cleared before the C++ node is made, so that the script's node is
        // finished with before the second run. The pointer made must not be used after this.
        held->clear();
        std::unique_ptr<Node> node(kind.native());
        node->setWorldTransform(place);
        const vec3 native = fall(node.get());
        // The places must be equal to the last bit, since both runs do the same steps with the
        // same values.
        EXPECT_EQ(scripted, native) << kind.script;
        // Two nodes that did nothing would also agree, so the result must differ from the free
        // fall.
        EXPECT_NE(native, free_fall) << kind.script;
    }
}
