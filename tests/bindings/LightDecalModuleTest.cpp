// The light and decal script modules as an engine interpreter makes them: the rows and
// constructors of their classes, the constructor cases, set/get pairs against the C++ members,
// the probe's coefficient arrays against numpy, the checked image and object arguments, clone
// types, script-made lights and decals through a saved state, and handles of deleted nodes.

#include "corelib/Buffer.h"
#include "image/Image.h"
#include "objects/DecalOmni.h"
#include "objects/DecalOrtho.h"
#include "objects/DecalProj.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/ObjectMeshDynamic.h"
#include "script/ExternClass.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/support/Process.h"
#include "world/LightOmni.h"
#include "world/LightProb.h"
#include "world/LightProj.h"
#include "world/LightSpot.h"
#include "world/LightWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A test body hands a script fragment to call() and compares the text that comes back, so a script
// result and a C++ value meet as strings. The other route, taken by the saved-state test, is to
// drive the interpreter directly, because its script globals have to outlive a single run.
class LightDecalModules : public BindingsFixture {
protected:
    // Runs the body as the script's main and returns its outcome as text led by a type, such as
    // "int: 12" or "string: \"LightProj45\"", or led by "error: " when the script fails. The tests
    // below parse and compare that text, so its form matters to them.
    std::string call(const std::string &body, const std::string &globals = "") {
        return run(engine_script, body, globals);
    }
    // The node of a handle id main returns.
    template <class T>
    T *node(const std::string &result) {
        // The five characters dropped are "int: ", so "int: 12" gives id 12. Check that prefix
        // first, since std::stoi throws on text that is not a number. The result is null when the
        // node is not a T, and the pointer carries no ownership: the caller decides who deletes
        // the node.
        return dynamic_cast<T *>(Node::getInstance(std::stoi(result.substr(5))));
    }

    // One interpreter serves the calls of a test, and GoogleTest builds a fresh fixture object for
    // the next test, so script state does not carry over between tests.
    EngineInterpreter engine_script;
};

TEST_F(LightDecalModules, ClassesHaveTheirRowsAndConstructors) {
    std::vector<std::string> lines = infoLines(engine_script.getInterpreter());
    // Holds the class name, its expected row count and its expected constructor count. The counts
    // are exact, so exporting one more member or constructor to scripts means changing the number
    // here. Light and Decal expect no constructor: a script gets at them through the derived
    // classes.
    const std::tuple<const char *, int, int> classes[] = {
        {"Light", 47, 0},     {"LightProb", 8, 1},  {"LightSpot", 3, 1}, {"LightOmni", 7, 1},
        {"LightProj", 10, 1}, {"LightWorld", 9, 1}, {"Decal", 28, 0},    {"DecalOmni", 5, 1},
        {"DecalProj", 9, 1},  {"DecalOrtho", 9, 1},
    };
    for (const auto &[name, rows, constructors] : classes) {
        EXPECT_EQ(classRows(lines, name), rows) << name;
        EXPECT_EQ(classRows(lines, name, true), constructors) << name;
    }
}

TEST_F(LightDecalModules, ConstructorsTakeTheirArgumentsAndDefaults) {
    // The cases cover defaults left out, clones and refused calls. A clone is checked by its type
    // and by one constructor argument: the LightProj made with 45.0f must answer "LightProj45",
    // which shows that clone() kept both the derived class and the value. In the last case z / z
    // is 0 / 0, a NaN, which reaches the constructor's finite check.
    const std::pair<std::string, std::string> cases[] = {
        {"LightOmni l = new LightOmni(vec4_one, vec3_one); return l.getImageTextureName();",
         "string: \"\""},
        {"LightProj l = new LightProj(vec4_one, 2.0f, 45.0f); return l.getImageTextureName();",
         "string: \"\""},
        {"LightProj l = new LightProj(vec4_one, 2.0f, 45.0f); LightProj c = l.clone();"
         "class_append(c); return typeof(c) + c.getFov();",
         "string: \"LightProj45\""},
        {"DecalOrtho d = new DecalOrtho(1.0f, 2.0f, 3.0f, 0); DecalOrtho c = d.clone();"
         "class_append(c); return typeof(c) + c.getHeight();",
         "string: \"DecalOrtho3\""},
        {"LightSpot l = new LightSpot(vec4_one); return 0;",
         "error: case.cpp:1: ExternClass::get_constructor(): can't find constructor with 1 "
         "arguments\n"},
        {"LightOmni l = new LightOmni(vec4_one); return 0;", "error: "},
        {"DecalProj d = new DecalProj(1.0f, 45.0f, 1.0f); return 0;",
         "error: case.cpp:1: ExternClass::get_constructor(): can't find constructor with 3 "
         "arguments\n"},
        {"float z = 0.0f; LightWorld l = new LightWorld(vec4(z / z)); return 0;",
         "error: LightWorld::LightWorld(): argument 1 is not finite\n"},
    };
    for (const auto &[body, expected] : cases) {
        std::string result = call(body);
        // Compares a prefix as long as the expected text, so whatever follows an error's first
        // line is ignored. The bare "error: " of the one-argument LightOmni therefore accepts
        // whichever error is raised, while the longer texts pin the message too.
        EXPECT_EQ(result.substr(0, expected.size()), expected) << body;
    }
}

// A pair set from a script and read in C++, then set in C++ and read from the script.
struct PairCase {
    // Script statement that constructs the node. It has to begin with the class name and a space
    // and call the variable n, because the test cuts the type from its first word and appends "n."
    // calls to it.
    std::string make;
    std::string set;
    std::string get;
    // Reads the member in C++ and formats it as a script result would be, so that it can be
    // compared directly with what call() returns.
    std::function<std::string(Node *)> native_get;
    // Stores the C++ side's value, which was bound when the case was built.
    std::function<void(Node *)> native_set;
};

// setName(script value) and getName() (isName() for a flag), against the members.
template <class G, class R, class S, class A, class V>
PairCase pairCase(const char *make, const char *name, const char *script_value, R (G::*get)() const,
                  void (S::*set)(A), V native_value, const char *getter = "get") {
    // For "LightMask" and "6" this yields "setLightMask(6)" and "getLightMask()"; with "is" as the
    // getter, "Deferred" yields "isDeferred()". The getter's class G and the setter's class S are
    // deduced separately because a pointer to an inherited member has the type of the class that
    // declares it.
    return {make, std::string("set") + name + "(" + script_value + ")",
            std::string(getter) + name + "()",
            [get](Node *node) {
                // Sends the C++ value through a script Variable, so both sides of the comparison
                // use the same number formatting and type names.
                Variable value;
                // A getter may return a const reference, while the conversion is chosen by the
                // plain value type, hence the stripped R. The node has to be a G, so the case's
                // make string must construct a class that has this member.
                TypeToVariable<std::remove_cvref_t<R>>::set(value,
                                                            (dynamic_cast<G *>(node)->*get)());
                String info;
                value.getTypeInfo(info);
                return std::string(info.get());
            },
            [set, native_value](Node *node) { (dynamic_cast<S *>(node)->*set)(native_value); }};
}

// The texture-name pairs load their files, which these cases do not have: the constructor cases
// read their names.
TEST_F(LightDecalModules, EveryPairRoundTripsThroughItsMember) {
    // These four are shared by the many cases that need the same kind of node. The members of
    // Light and Decal, which have no script constructor, are exercised through a LightOmni and a
    // DecalProj.
    const char *omni = "LightOmni n = new LightOmni(vec4_one, vec3_one);";
    const char *proj = "LightProj n = new LightProj(vec4_one, 2.0f, 45.0f);";
    const char *decal = "DecalProj n = new DecalProj(1.0f, 45.0f, 1.0f, 0);";
    const char *ortho = "DecalOrtho n = new DecalOrtho(1.0f, 2.0f, 3.0f, 0);";
    const vec4 color(0.25f, 0.5f, 0.75f, 1.0f);
    // Many script values are deliberately odd, such as a field of view of 500 or a negative
    // radius. No expected number is written down for them: the test asks that script and C++
    // report the same stored value, whatever the setter made of the input. Limits that a setter
    // applies can therefore change without an edit here.
    const PairCase cases[] = {
        pairCase(omni, "LightMask", "6", &Light::getLightMask, &Light::setLightMask, 9),
        pairCase(omni, "ViewportMask", "6", &Light::getViewportMask, &Light::setViewportMask, 9),
        pairCase(omni, "Deferred", "5", &Light::isDeferred, &Light::setDeferred, 0, "is"),
        pairCase(omni, "Color", "vec4(0.5f)", &Light::getColor, &Light::setColor, color),
        pairCase(omni, "Multiplier", "-2.0f", &Light::getMultiplier, &Light::setMultiplier, 3.5f),
        pairCase(omni, "Attenuation", "-1.0f", &Light::getAttenuation, &Light::setAttenuation,
                 2.0f),
        pairCase(omni, "DiffuseScale", "-1.0f", &Light::getDiffuseScale, &Light::setDiffuseScale,
                 2.0f),
        pairCase(omni, "SpecularScale", "-1.0f", &Light::getSpecularScale, &Light::setSpecularScale,
                 2.0f),
        pairCase(omni, "SpecularPower", "-1.0f", &Light::getSpecularPower, &Light::setSpecularPower,
                 8.0f),
        pairCase(omni, "Shadow", "3", &Light::getShadow, &Light::setShadow, 0),
        pairCase(omni, "Translucent", "3", &Light::getTranslucent, &Light::setTranslucent, 0),
        pairCase(omni, "ShadowSize", "99", &Light::getShadowSize, &Light::setShadowSize, 2),
        pairCase(omni, "TranslucentSize", "-5", &Light::getTranslucentSize,
                 &Light::setTranslucentSize, 1),
        pairCase(omni, "ShadowOffset", "vec3(1.0f, 2.0f, 3.0f)", &Light::getShadowOffset,
                 &Light::setShadowOffset, vec3(0.5f)),
        pairCase(omni, "ShadowAmbient", "2.0f", &Light::getShadowAmbient, &Light::setShadowAmbient,
                 0.25f),
        pairCase(omni, "ShadowBias", "-1.0f", &Light::getShadowBias, &Light::setShadowBias, 0.5f),
        pairCase(omni, "ShadowSlope", "-1.0f", &Light::getShadowSlope, &Light::setShadowSlope,
                 0.5f),
        pairCase(omni, "ShadowSoftness", "-1.0f", &Light::getShadowSoftness,
                 &Light::setShadowSoftness, 0.5f),
        pairCase(omni, "TranslucentBias", "-1.0f", &Light::getTranslucentBias,
                 &Light::setTranslucentBias, 0.5f),
        pairCase(omni, "DeferredDistance", "-1.0f", &Light::getDeferredDistance,
                 &Light::setDeferredDistance, 7.0f),
        pairCase(omni, "VisibleDistance", "-1.0f", &Light::getVisibleDistance,
                 &Light::setVisibleDistance, 7.0f),
        pairCase(omni, "ShadowDistance", "-1.0f", &Light::getShadowDistance,
                 &Light::setShadowDistance, 7.0f),
        pairCase(omni, "FadeDistance", "-1.0f", &Light::getFadeDistance, &Light::setFadeDistance,
                 7.0f),
        pairCase("LightProb n = new LightProb(vec4_one, vec3_one);", "Radius",
                 "vec3(-1.0f, 2.0f, 3.0f)", &LightProb::getRadius, &LightProb::setRadius,
                 vec3(4.0f)),
        pairCase("LightSpot n = new LightSpot(vec4_one, 1.0f);", "Radius", "-2.0f",
                 &LightSpot::getRadius, &LightSpot::setRadius, 3.0f),
        pairCase(omni, "Radius", "vec3(2.0f, -3.0f, 4.0f)", &LightOmni::getRadius,
                 &LightOmni::setRadius, vec3(5.0f)),
        pairCase(omni, "ShadowMask", "6", &LightOmni::getShadowMask, &LightOmni::setShadowMask, 9),
        pairCase(proj, "Radius", "-2.0f", &LightProj::getRadius, &LightProj::setRadius, 3.0f),
        pairCase(proj, "Fov", "500.0f", &LightProj::getFov, &LightProj::setFov, 30.0f),
        pairCase(proj, "ZNear", "-1.0f", &LightProj::getZNear, &LightProj::setZNear, 0.5f),
        pairCase("LightWorld n = new LightWorld(vec4_one);", "Scattering", "1",
                 &LightWorld::getScattering, &LightWorld::setScattering, 0),
        pairCase("LightWorld n = new LightWorld(vec4_one);", "ShadowRange", "-1.0f",
                 &LightWorld::getShadowRange, &LightWorld::setShadowRange, 50.0f),
        pairCase("LightWorld n = new LightWorld(vec4_one);", "ShadowDistribute", "2.0f",
                 &LightWorld::getShadowDistribute, &LightWorld::setShadowDistribute, 0.5f),
        pairCase("LightWorld n = new LightWorld(vec4_one);", "NumShadowSplits", "9",
                 &LightWorld::getNumShadowSplits, &LightWorld::setNumShadowSplits, 2),
        pairCase(decal, "DecalMask", "6", &Decal::getDecalMask, &Decal::setDecalMask, 9),
        pairCase(decal, "LightMask", "6", &Decal::getLightMask, &Decal::setLightMask, 9),
        pairCase(decal, "ViewportMask", "6", &Decal::getViewportMask, &Decal::setViewportMask, 9),
        pairCase(decal, "Dynamic", "4", &Decal::isDynamic, &Decal::setDynamic, 0, "is"),
        pairCase(decal, "TwoSided", "4", &Decal::getTwoSided, &Decal::setTwoSided, 0),
        pairCase(decal, "Offset", "-1.0f", &Decal::getOffset, &Decal::setOffset, 0.5f),
        pairCase(decal, "LifeTime", "-1.0f", &Decal::getLifeTime, &Decal::setLifeTime, 2.0f),
        pairCase(decal, "FadeTime", "-3.0f", &Decal::getFadeTime, &Decal::setFadeTime, 1.5f),
        pairCase(decal, "TexCoord", "vec4(1.0f, 2.0f, 3.0f, 4.0f)", &Decal::getTexCoord,
                 &Decal::setTexCoord, vec4(0.5f)),
        pairCase("DecalOmni n = new DecalOmni(1.0f, 0);", "Radius", "-2.0f", &DecalOmni::getRadius,
                 &DecalOmni::setRadius, 3.0f),
        pairCase("DecalOmni n = new DecalOmni(1.0f, 0);", "ZNear", "-2.0f", &DecalOmni::getZNear,
                 &DecalOmni::setZNear, 0.5f),
        pairCase(decal, "Radius", "-2.0f", &DecalProj::getRadius, &DecalProj::setRadius, 3.0f),
        pairCase(decal, "Fov", "500.0f", &DecalProj::getFov, &DecalProj::setFov, 30.0f),
        pairCase(decal, "Aspect", "-1.0f", &DecalProj::getAspect, &DecalProj::setAspect, 2.0f),
        pairCase(decal, "ZNear", "-2.0f", &DecalProj::getZNear, &DecalProj::setZNear, 0.5f),
        pairCase(ortho, "Radius", "-2.0f", &DecalOrtho::getRadius, &DecalOrtho::setRadius, 3.0f),
        pairCase(ortho, "Width", "-4.0f", &DecalOrtho::getWidth, &DecalOrtho::setWidth, 6.0f),
        pairCase(ortho, "Height", "-4.0f", &DecalOrtho::getHeight, &DecalOrtho::setHeight, 6.0f),
        pairCase(ortho, "ZNear", "-2.0f", &DecalOrtho::getZNear, &DecalOrtho::setZNear, 0.5f),
    };
    for (const PairCase &c : cases) {
        // The script's node handed to the engine, then read through a handle of its class.
        std::string id =
            call(c.make + "n." + c.set + "; int id = n.getID(); class_remove(n); return id;");
        // rfind with position 0 can match at the start alone, so this is a prefix test. It stops
        // the test with the script's error text before substr and stoi see something that is not
        // an id.
        ASSERT_EQ(id.rfind("int: ", 0), 0u) << id;
        // Ownership passes to C++ here. That works because the script called class_remove on the
        // node; without that call both the script and this pointer would claim it.
        std::unique_ptr<Node> made(Node::getInstance(std::stoi(id.substr(5))));
        ASSERT_NE(made, nullptr);
        // "LightOmni n = new ..." gives "LightOmni", the class that the handle is cast to in the
        // reading script.
        std::string type = c.make.substr(0, c.make.find(' '));
        // This script makes no node: it finds the existing one by id and casts the handle to its
        // class. The same text is run twice, so the second run has to fetch the value anew from
        // the C++ object.
        std::string read = type + " n = class_cast(\"" + type + "\", engine.world.getNode(" +
                           id.substr(5) + ")); return n." + c.get + ";";
        // First direction: the value was set by the script, and the script getter and the C++
        // getter must agree on it.
        EXPECT_EQ(call(read), c.native_get(made.get())) << c.set;
        // Second direction: C++ stores a value different from the script's literal, and the script
        // must read back the new one through the same node.
        c.native_set(made.get());
        EXPECT_EQ(call(read), c.native_get(made.get())) << c.get;
    }
}

// The script's nine vec3 of a and b: a_i = (0.3 i + 0.1, -0.7 i, 1.5), b_i = (1.1 i, 2.25, -0.4 i).
const char *const COEFFICIENT_ARRAYS = "int a[0]; int b[0]; for(int i = 0; i < 9; i++) {"
                                       "a.append(vec3(0.3f * i + 0.1f, -0.7f * i, 1.5f)); "
                                       "b.append(vec3(1.1f * i, 2.25f, -0.4f * i)); }";

TEST_F(LightDecalModules, ProbeCoefficientsBlendAsNumpyDoes) {
    // Must list the same factors in the same order as the Python loop below, since the output is
    // read as one running stream. The factor 2 lies beyond b and checks that the blend
    // extrapolates.
    const float ks[] = {0.0f, 1.0f, 0.5f, 2.0f};
    // numpy works in float32, like the script's f literals, so both sides round at the same
    // precision. For i = 2, a is (0.7, -1.4, 1.5) and b is (2.2, 2.25, -0.8); factor 0.5 gives
    // (1.45, 0.425, 0.35) and factor 2 gives (3.7, 5.9, -3.1). Each factor prints one line of 27
    // numbers, x, y and z of coefficient 0 first.
    std::string program =
        "import numpy as np\ni = np.arange(9, dtype=np.float32)\n"
        "a = np.stack([np.float32(0.3) * i + np.float32(0.1), np.float32(-0.7) * i, "
        "np.full(9, 1.5, np.float32)], 1)\n"
        "b = np.stack([np.float32(1.1) * i, np.full(9, 2.25, np.float32), np.float32(-0.4) * i], "
        "1)\n"
        "for k in (0.0, 1.0, 0.5, 2.0):\n"
        "    print(' '.join(repr(float(v)) for v in (a + (b - a) * np.float32(k)).ravel()))\n";
    // The program goes in as a single argument, so its quotes and line breaks need no shell
    // escaping. The test needs python3 at this path with numpy installed, and otherwise stops here
    // showing the output.
    ProcessResult numpy = runProgram({"/usr/bin/python3", "-c", program});
    ASSERT_EQ(numpy.status, 0) << numpy.output;
    // Declared outside the loop so that the read position carries on from one factor to the next.
    std::istringstream expected(numpy.output);
    for (float k : ks) {
        // std::to_string writes 0.5 as "0.500000", and the appended f makes it a float literal in
        // the script. Its six decimals hold the four factors exactly.
        std::string id =
            call(std::string(COEFFICIENT_ARRAYS) +
                 "LightProb p = new LightProb(vec4_one, vec3_one);"
                 "p.setCoefficients(a, b, " +
                 std::to_string(k) + "f); int id = p.getID(); class_remove(p); return id;");
        ASSERT_EQ(id.rfind("int: ", 0), 0u) << id;
        std::unique_ptr<Node> probe(Node::getInstance(std::stoi(id.substr(5))));
        const vec4 *coefficients = static_cast<LightProb *>(probe.get())->getCoefficients();
        for (int i = 0; i < 9; i++) {
            // Three components are compared although a coefficient is stored as a vec4, because
            // the script arrays supply vec3 values.
            for (int c = 0; c < 3; c++) {
                double value = 0.0;
                expected >> value;
                // Indexes x, y and z as consecutive floats starting at x. The tolerance is
                // absolute near zero and relative for larger values: 1e-6 at 0, and 6.9e-6 at 5.9.
                EXPECT_NEAR((&coefficients[i].x)[c], value, 1e-6 * (1.0 + std::fabs(value)))
                    << k << " " << i << " " << c;
            }
        }
    }
}

TEST_F(LightDecalModules, CoefficientArraysAreCheckedBeforeTheProbeChanges) {
    // The shared start of the cases: a probe p that already holds a, so the cases that read
    // coefficients back have known values to find.
    const std::string probe =
        std::string(COEFFICIENT_ARRAYS) +
        "LightProb p = new LightProb(vec4_one, vec3_one); p.setCoefficients(a);";
    // Setting wants exactly nine elements, so one fewer or one more is refused, as is a b of the
    // wrong length. An int element is refused but a dvec3 is converted to vec3. Reading resizes
    // the target to nine, whether it began with 0 or 12 elements. The values follow from the array
    // formula: a_8 is (0.3 * 8 + 0.1, -0.7 * 8, 1.5), or (2.5, -5.6, 1.5), and a_4 is (1.3, -2.8,
    // 1.5).
    const std::pair<std::string, std::string> cases[] = {
        {"a.remove(); p.setCoefficients(a); return 0;",
         "error: light_prob_set_coefficients(): bad array size\n"},
        {"a.append(vec3_one); p.setCoefficients(a); return 0;",
         "error: light_prob_set_coefficients(): bad array size\n"},
        {"b.append(vec3_one); p.setCoefficients(a, b, 0.5f); return 0;",
         "error: light_prob_set_coefficients(): bad array size\n"},
        {"b[3] = 7; p.setCoefficients(b); return 0;",
         "error: Variable::getVec3Safe(): can't convert int to vec3\n"},
        {"b[3] = dvec3(1.0); p.setCoefficients(b); int c[0]; p.getCoefficients(c);"
         "return typeinfo(c[3]);",
         "string: \"vec3: 1 1 1\""},
        {"int c[0]; p.getCoefficients(c); return string(c.size()) + typeinfo(c[8]);",
         "string: \"9vec3: 2.5 -5.6 1.5\""},
        {"int c[12]; p.getCoefficients(c); return string(c.size()) + typeinfo(c[4]);",
         "string: \"9vec3: 1.3 -2.8 1.5\""},
        {"p.setImageTexture(0); return 0;", "error: LightProb::setImageTexture(): image is NULL\n"},
        {"p.getImageTexture(0); return 0;", "error: LightProb::getImageTexture(): image is NULL\n"},
        {"DecalOmni d = new DecalOmni(1.0f, 0); d.create(0); return 0;",
         "error: Decal::create(): object is NULL\n"},
    };
    for (const auto &[body, expected] : cases) {
        std::string result = call(probe + body);
        EXPECT_EQ(result.substr(0, expected.size()), expected) << body;
    }
    // A refused call changes nothing: the probe still holds a.
    std::string id = call(probe + "int id = p.getID(); class_remove(p); return id;");
    ASSERT_EQ(id.rfind("int: ", 0), 0u) << id;
    std::unique_ptr<Node> kept(Node::getInstance(std::stoi(id.substr(5))));
    // The string sits in the last element, so the eight before it are valid and the error comes up
    // at the end of the array.
    EXPECT_EQ(call(std::string(COEFFICIENT_ARRAYS) +
                   "b[8] = \"eight\"; LightProb p = "
                   "class_cast(\"LightProb\", engine.world.getNode(" +
                   id.substr(5) + ")); p.setCoefficients(b); return 0;")
                  .rfind("error: Variable::getVec3Safe()", 0),
              0u);
    // 2.5 is a_8's x, 0.3 * 8 + 0.1, compared as a float because the script computed it in float
    // arithmetic.
    EXPECT_FLOAT_EQ(static_cast<LightProb *>(kept.get())->getCoefficients()[8].x, 2.5f);
}

// Script-made lights and decals go with the script's state and come back whole; handles of
// deleted ones read null.
TEST_F(LightDecalModules, ScriptMadeNodesSurviveAStateAndDeletedOnesReadNull) {
    // call() is not used here: the four globals have to stay alive between make, read and
    // readGone, and across the save and restore.
    Interpreter *interpreter = engine_script.getInterpreter();
    // make fills three globals with nodes the script constructs itself, while gone is a handle to
    // a node that C++ owns. read joins values from the three into one string, so a single
    // comparison covers them, and the values are ones set explicitly by make.
    const char *program = R"(
LightProb probe; LightOmni omni; DecalOrtho ortho; LightProj gone;
int make(int id) {
	probe = new LightProb(vec4(0.5f), vec3(2.0f)); probe.setMultiplier(3.0f);
	omni = new LightOmni(vec4_one, vec3(1.0f, 2.0f, 3.0f), "omni.png");
	ortho = new DecalOrtho(1.0f, 2.0f, 3.0f, 0); ortho.setOffset(0.25f);
	gone = class_cast("LightProj", engine.world.getNode(id));
	return 1;
}
string read() { return typeinfo(probe.getMultiplier()) + typeinfo(omni.getRadius()) +
	omni.getImageTextureName() + typeinfo(ortho.getOffset()); }
string readGone() { return gone.getFov(); }
)";
    ASSERT_EQ(interpreter->compile(program, "nodes.cpp"), 1) << log.errors;
    // A raw pointer, because the node must be deleted by hand midway through the test while the
    // script still holds its handle.
    auto *held = new LightProj(vec4(1.0f), 1.0f, 30.0f);
    Variable ret, id;
    id.setInt(held->getID());
    interpreter->runFunction(ret, "make", 1, "*", &id);
    ASSERT_EQ(ret.getInt(), 1) << log.errors;
    interpreter->runFunction(ret, "read");
    // The answer before saving is the reference for the one after restoring, so no formatted
    // numbers need to be written out here.
    std::string before = typeInfo(ret);
    Buffer first, second;
    ASSERT_EQ(engine_script.saveState(&first), 1);
    // Saving leaves the position at the end of what it wrote; without going back to the start, the
    // restore would have nothing to read.
    first.seekSet(0);
    ASSERT_EQ(engine_script.restoreState(&first), 1) << log.errors;
    interpreter->runFunction(ret, "read");
    EXPECT_EQ(typeInfo(ret), before);
    // Saving again after the restore must give the same bytes as the first save. This catches
    // state that read() does not report, and it requires saving to be deterministic.
    ASSERT_EQ(engine_script.saveState(&second), 1);
    EXPECT_EQ(second.getSize(), first.getSize());
    EXPECT_EQ(std::string((const char *)second.getData(), size_t(second.getSize())),
              std::string((const char *)first.getData(), size_t(first.getSize())));
    // Comes after both saves, so the handle in gone still refers to a live node while the state is
    // written and restored.
    delete held;
    // Empties the log so that the message looked for below can come from readGone alone.
    log.clear();
    interpreter->runFunction(ret, "readGone");
    EXPECT_NE(log.errors.find("object is NULL"), std::string::npos) << log.errors;
}

// The probe's image goes through a script Image both ways; the second probe answers as a twin
// fed the same image in C++.
TEST_F(LightDecalModules, ProbeImagesGoThroughScriptImages) {
    // p receives coefficients and writes its image into i, and q is fed from i. The answer is five
    // words separated by spaces: both ids, the width, the format name and whether the image is a
    // cube. Both probes are released so that they outlive the script.
    std::string ids = call(std::string(COEFFICIENT_ARRAYS) +
                           "LightProb p = new LightProb(vec4_one, vec3_one); p.setCoefficients(a);"
                           "Image i = new Image(); p.getImageTexture(i);"
                           "LightProb q = new LightProb(vec4_one, vec3_one); q.setImageTexture(i);"
                           "string s = string(p.getID()) + \" \" + q.getID() + \" \" + "
                           "i.getWidth() + \" \" + i.getFormatName() + \" \" + (i.getType() == "
                           "IMAGE_CUBE); class_remove(p); class_remove(q); return s;");
    ASSERT_EQ(ids.rfind("string: ", 0), 0u) << ids;
    // Nine characters are skipped: the eight of "string: " and the opening quote. The closing
    // quote does no harm, as reading the last integer stops in front of it.
    std::istringstream words(ids.substr(9));
    int p_id = 0, q_id = 0, width = 0, cube = 0;
    std::string format;
    words >> p_id >> q_id >> width >> format >> cube;
    // The two probes now belong to C++ and are deleted at the end of the test, including when an
    // assertion below returns early.
    std::unique_ptr<Node> p(Node::getInstance(p_id)), q(Node::getInstance(q_id));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(format, "RGBA16F");
    EXPECT_EQ(cube, 1);
    // Reads p's image again, this time directly in C++, and feeds it to a probe that no script has
    // touched.
    Image image;
    static_cast<LightProb *>(p.get())->getImageTexture(image);
    LightProb twin;
    ASSERT_EQ(twin.setImageTexture(image), 1);
    for (int i = 0; i < 9; i++) {
        // q is compared with the twin and not with the array a, so the test does not depend on how
        // closely an image reproduces the original coefficients. Both run the same conversion on
        // the same image, which is why exact equality is asked for.
        const vec4 &got = static_cast<LightProb *>(q.get())->getCoefficients()[i];
        const vec4 &expected = twin.getCoefficients()[i];
        EXPECT_EQ(got.x, expected.x) << i;
        EXPECT_EQ(got.y, expected.y) << i;
        EXPECT_EQ(got.z, expected.z) << i;
    }
}

// A decal's material comes from the library, an inherited one is the decal's: neither is the
// script's to append.
TEST_F(LightDecalModules, DecalMaterialsStayTheEngines) {
    // Loads the library and makes a decal with a material from it. This text starts each case, so
    // a case gets a new decal whose material is not yet inherited.
    const std::string decal = "engine.materials.load(\"bindings/materials_base.mat\");"
                              "DecalOmni d = new DecalOmni(1.0f, \"script_base\");";
    // The digit in the expected text is the inherited flag. getMaterial leaves it at 0, giving
    // "script_base0"; getMaterialInherit turns it to 1 and returns a material whose parent is the
    // library's, giving "1script_base". class_append, which would make the script the owner, must
    // be refused for both materials.
    const std::pair<std::string, std::string> cases[] = {
        {"Material m = d.getMaterial(); return m.getName() + d.isMaterialInherited();",
         "string: \"script_base0\""},
        {"Material m = d.getMaterialInherit(); Material parent = m.getParent();"
         "return string(d.isMaterialInherited()) + parent.getName();",
         "string: \"1script_base\""},
        {"Material m = d.getMaterial(); class_append(m); return 0;",
         "error: Variable::appendExternClass(): object is owned by the engine\n"},
        {"Material m = d.getMaterialInherit(); class_append(m); return 0;",
         "error: Variable::appendExternClass(): object is owned by the engine\n"},
    };
    for (const auto &[body, expected] : cases)
        EXPECT_EQ(call(decal + body), expected) << body;
    // Undoes the load that the scripts made, so the library does not stay in the engine after the
    // test.
    engine.materials.clear("bindings/materials_base.mat");
}

// A decal that a script projects onto an object holds the pieces a twin made in C++ holds:
// the same surface (the one of two inside the volume), vertices and projected coordinates.
TEST_F(LightDecalModules, ScriptDecalsProjectOntoAnObjectAsTheirTwin) {
    auto mesh = std::make_unique<ObjectMeshDynamic>();
    mesh->addTriangles(0);
    for (int s = 0; s < 2; s++) {
        // The near triangle spans x from -1 to 1 and the far one from 3 to 5, with the same y and
        // z. Distance along x is thus what separates them for the decal.
        float x = 4.0f * float(s);
        for (const vec3 &corner : {vec3(x - 1.0f, -1.0f, -1.0f), vec3(x + 1.0f, -1.0f, -1.0f),
                                   vec3(x, 1.0f, -1.0f)})
            mesh->addVertex(corner);
        // Indices count from the start of the whole mesh: 0, 1, 2 for the first triangle and 3, 4,
        // 5 for the second.
        for (int i = 0; i < 3; i++)
            mesh->addIndex(3 * s + i);
        mesh->addSurface(s == 0 ? "near" : "far");
    }
    // Normals and bounds are derived from the geometry, so both updates wait until the two
    // triangles are in place.
    mesh->updateNormals();
    mesh->updateBounds();
    // The mesh is passed by id and stays owned by C++. class_remove lets the decal outlive the
    // script, and its id can still be read afterwards.
    std::string made = call("engine.materials.load(\"bindings/materials_base.mat\");"
                            "DecalOrtho d = new DecalOrtho(4.0f, 3.0f, 2.0f, \"script_base\");"
                            "Object o = class_cast(\"Object\", engine.world.getNode(" +
                            std::to_string(mesh->getID()) +
                            ")); d.create(o); class_remove(d); return d.getID();");
    ASSERT_EQ(made.rfind("int: ", 0), 0u) << made;
    std::unique_ptr<DecalOrtho> decal(node<DecalOrtho>(made));
    ASSERT_NE(decal, nullptr);
    // Takes the same arguments as the script's decal, since a difference in size or material would
    // make the comparison below meaningless.
    DecalOrtho twin(4.0f, 3.0f, 2.0f, "script_base");
    twin.create(mesh.get());
    // Checked on the C++ twin first, so that a change in the projection itself is told apart from
    // a difference in the script binding.
    ASSERT_EQ(twin.getNumObjectDecals(), 1) << "the far surface lies outside the volume";
    // Must stop the test on a mismatch, because the loop uses the twin's count to index the script
    // decal's pieces.
    ASSERT_EQ(decal->getNumObjectDecals(), twin.getNumObjectDecals());
    for (int i = 0; i < twin.getNumObjectDecals(); i++) {
        const ObjectDecalPiece &ours = *decal->getObjectDecal(i);
        const ObjectDecalPiece &theirs = *twin.getObjectDecal(i);
        EXPECT_EQ(ours.getObject(), mesh.get());
        EXPECT_EQ(ours.getSurface(), 0);
        EXPECT_EQ(theirs.getSurface(), 0);
        // Guards the vertex loop in the same way: one count bounds the reads from both arrays.
        ASSERT_EQ(ours.getNumVertex(), theirs.getNumVertex());
        for (int v = 0; v < ours.getNumVertex(); v++) {
            // Exact equality is intended: both decals run the same projection with the same
            // inputs, so there is no rounding difference to allow for.
            EXPECT_EQ(ours.getVertex()[v].position, theirs.getVertex()[v].position) << v;
            EXPECT_EQ(ours.getVertex()[v].texcoord, theirs.getVertex()[v].texcoord) << v;
        }
    }
    // The pieces of both decals go before the materials are cleared. Left to the end of the scope,
    // they would still exist when the library is dropped.
    decal.reset();
    twin.clear();
    engine.materials.clear("bindings/materials_base.mat");
}

} // namespace
