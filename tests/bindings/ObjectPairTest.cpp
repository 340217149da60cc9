// The plain set/get pairs of the cluster, clutter, skinned and terrain classes against the
// engine members of the same object, both ways: a value a script sets reads back in C++ as the
// member keeps it (clamped where the member clamps), and a value C++ sets reads back from the
// script. The skinned pairs use bindings/two_bones.smesh, two one-triangle surfaces on a root
// bone and its child with two frames. Then the terrain's sample and position queries and its
// detailed intersection from a script against the members, over a terrain whose heights an
// ImageMagick plasma wrote.

#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/MeshFixtures.h"
#include "tests/bindings/ScriptValues.h"

#include "bindings/object/ObjectWrappers.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "objects/ObjectBillboard.h"
#include "objects/ObjectBillboards.h"
#include "objects/ObjectGrass.h"
#include "objects/ObjectGui.h"
#include "objects/ObjectGuiMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshClutter.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectParticles.h"
#include "objects/ObjectSky.h"
#include "objects/ObjectTerrain.h"
#include "objects/ObjectVolumeBox.h"
#include "objects/ObjectVolumeOmni.h"
#include "objects/ObjectVolumeProj.h"
#include "objects/ObjectVolumeSphere.h"
#include "objects/ObjectWater.h"
#include "objects/ObjectWaterMesh.h"
#include "render/resources/Terrain.h"
#include "script/ExternClass.h"
#include "script/VariableToType.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One pair: the script declaration of n, the script's set and get calls, the member read as
// extern_info types it, the member's set of another value and of the script's own value.
struct ObjectPairCase {
    // Script text that declares n and ends with a semicolon, since expectPairs appends "n." and
    // the set call straight after it. It must begin with the class name followed by one space,
    // because the part before the first space is reused as the type of the handle that reads the
    // object back. More statements may follow the declaration, such as n.create(...) for the
    // terrain.
    std::string make;
    // The call without the leading "n." and without the closing semicolon, both of which
    // expectPairs adds. The get text below follows the same form.
    std::string set;
    std::string get;
    // The closures take a plain Node because expectPairs finds the object by its ID and knows
    // nothing of its class. Each closure casts to the class that its row was built for, so rows of
    // different classes can share one vector.
    std::function<std::string(Node *)> native_get;
    // Sets the other value. It has to leave the member in a state different from the one the
    // script's value left, after any clamping, or the inequality check in expectPairs fails.
    std::function<void(Node *)> native_set;
    // Gives the member the same value that the script's set text spells out, so that what the
    // script's call kept can be compared with what the member keeps by itself.
    std::function<void(Node *)> native_script_set;
};

// The member reading of a pair, with its leading arguments (an element number).
template <class O, class G, class... Lead>
std::function<std::string(Node *)> objectPairReader(G get, Lead... lead) {
    // The leading arguments are captured by copy, since the closure runs long after this call has
    // returned. With an empty pack it calls get(), with one element number it calls get(num). The
    // dynamic_cast goes from Node to O whatever concrete class was created, which lets the water
    // rows name their shared base as O.
    return [get, lead...](Node *node) {
        using R = std::remove_cvref_t<decltype((dynamic_cast<O *>(node)->*get)(lead...))>;
        // Some getters return a const reference, as the grass ones return const vec4 &. R is that
        // type with the reference and const stripped, so valueInfo is picked by the plain value
        // type and a getter by reference is printed like a getter by value.
        return valueInfo<R>((dynamic_cast<O *>(node)->*get)(lead...));
    };
}

// setName(value) and getName() (isName() for a flag).
template <class O, class V, class S, class G>
ObjectPairCase valuePair(const char *make, const char *name, V value, V other, S set, G get,
                         const char *getter = "get") {
    // With the name "Controlled", the value 5 and the getter prefix "is", the texts become
    // setControlled( with the literal of 5, and isControlled(). Both value and other deduce the
    // one type V, so they must be written with the same type: a named constant beside a plain 0 is
    // wrapped in int(...), and an unsigned seed needs the u suffix on both numbers. The closures
    // copy the values, so nothing refers back to the caller's arguments.
    return {make,
            std::string("set") + name + "(" + scriptLiteral(value) + ")",
            std::string(getter) + name + "()",
            objectPairReader<O>(get),
            [set, other](Node *node) { (dynamic_cast<O *>(node)->*set)(other); },
            [set, value](Node *node) { (dynamic_cast<O *>(node)->*set)(value); }};
}

// setName(num, value) and getName(num): an element's value.
template <class O, class V, class S, class G>
ObjectPairCase indexPair(const char *make, const char *name, int num, V value, V other, S set,
                         G get, const char *getter = "get") {
    // The same number goes into the script's set and get texts and into the three closures, so
    // both sides address one element. For "ForceRadius" with num 1 the script calls
    // setForceRadius(1, ...) and getForceRadius(1), and the member gets 1 as its first argument.
    // The snippet in make must have created that element beforehand.
    const std::string at = std::to_string(num);
    return {make,
            std::string("set") + name + "(" + at + ", " + scriptLiteral(value) + ")",
            std::string(getter) + name + "(" + at + ")",
            objectPairReader<O>(get, num),
            [set, num, other](Node *node) { (dynamic_cast<O *>(node)->*set)(num, other); },
            [set, num, value](Node *node) { (dynamic_cast<O *>(node)->*set)(num, value); }};
}

// A setter of two values (setName(a, b): a mean and a spread, a width and a height) read by one
// getter of its own name.
template <class O, class V, class S, class G>
ObjectPairCase twoValuePair(const char *make, const char *setter, V a, V b, V other_a, V other_b,
                            S set, const char *getter, G get) {
    // The setter and getter names are used whole, with no "set" or "get" put in front, because the
    // getter's name need not follow from the setter's: setSize is read by getWidth. One case looks
    // at one of the two values, so a setter with two getters needs two cases, one for each half.
    return {
        make,
        std::string(setter) + "(" + scriptLiteral(a) + ", " + scriptLiteral(b) + ")",
        std::string(getter) + "()",
        objectPairReader<O>(get),
        [set, other_a, other_b](Node *node) { (dynamic_cast<O *>(node)->*set)(other_a, other_b); },
        [set, a, b](Node *node) { (dynamic_cast<O *>(node)->*set)(a, b); }};
}

// setName(mean, spread) read by getNameMean() and getNameSpread().
template <class O, class V, class S, class G>
std::vector<ObjectPairCase> spreadPair(const char *make, const char *name, V mean, V spread,
                                       V other_mean, V other_spread, S set, G get_mean,
                                       G get_spread) {
    // For the name "MinScale" this yields setMinScale, getMinScaleMean and getMinScaleSpread. The
    // strings here and the temporaries built below may go away after the return, because
    // twoValuePair copies their characters into the strings of the case.
    const std::string setter = std::string("set") + name;
    const std::string getter = std::string("get") + name;
    // Both cases pass the same four numbers to the same setter and differ in the getter they read.
    // Each case later runs on an object of its own, so the spread is checked independently of the
    // mean.
    return {twoValuePair<O>(make, setter.c_str(), mean, spread, other_mean, other_spread, set,
                            (getter + "Mean").c_str(), get_mean),
            twoValuePair<O>(make, setter.c_str(), mean, spread, other_mean, other_spread, set,
                            (getter + "Spread").c_str(), get_spread)};
}

// Runs the cases and the terrain queries through one interpreter per test. A snippet's result
// comes back as text, either the type and value, such as "int: 12", or a string that begins with
// "error: ". The checks compare such text with what valueInfo prints for the member's result, so
// one string comparison covers type and value for ints, floats, vectors and matrices alike.
class ObjectPairs : public BindingsFixture {
protected:
    std::string call(const std::string &body) { return run(engine_script, body); }

    // Each pair, set from a script and read by the C++ member and back: the script's object
    // is handed to the engine, then read through a handle of its class. The member changes the
    // value, the script reads what it set, and the member given the script's value keeps what
    // the script's set kept (the same clamps).
    void expectPairs(const std::vector<ObjectPairCase> &cases) {
        // A failed ASSERT in this loop returns from expectPairs and drops the remaining cases, as
        // the later steps need the object. The EXPECT checks let the loop go on, so one run can
        // report several mismatching pairs.
        for (const ObjectPairCase &c : cases) {
            // The snippet returns the ID because that is the one thing that survives it: n itself
            // is local to the snippet. The ID has to be read before class_remove, while n is still
            // the script's object.
            std::string id =
                call(c.make + "n." + c.set + "; int id = n.getID(); class_remove(n); return id;");
            // Searching backwards from position 0 can match at the very start alone, so this is a
            // test for the prefix "int: ". It must come before the conversion below, since
            // std::stoi throws on the text of a script error, while here that text is printed with
            // the failing call.
            ASSERT_EQ(id.rfind("int: ", 0), 0u) << c.set << ": " << id;
            // Skipping the five characters of "int: " turns "int: 12" into 12. The unique_ptr
            // deletes the node at the end of each round, also when an ASSERT leaves early, so
            // every case starts on a newly made object and no row depends on what an earlier row
            // set.
            std::unique_ptr<Node> made(Node::getInstance(std::stoi(id.substr(5))));
            ASSERT_NE(made, nullptr) << c.set;
            // "ObjectSky n = new ObjectSky();" gives "ObjectSky". The script side thus uses the
            // concrete class even where the closures work on a base class.
            std::string type = c.make.substr(0, c.make.find(' '));
            // The reading snippet declares its own n, found again through the world by ID and cast
            // to its class. It reads the live object on every run, so the same text serves before
            // and after the member changes the value.
            std::string read = type + " n = class_cast(\"" + type + "\", engine.world.getNode(" +
                               id.substr(5) + ")); return n." + c.get + ";";
            // What the member holds after the script's set, which can differ from the literal when
            // the setter clamps. It is therefore kept as the reference for the later comparisons,
            // and the literal itself is not compared with it.
            const std::string from_script = c.native_get(made.get());
            EXPECT_EQ(call(read), from_script) << c.make << c.set;
            c.native_set(made.get());
            // Shows that the member's set really moved the value. Without it, two values that
            // clamp to the same result would let the next comparison pass even if the script read
            // a stale value.
            EXPECT_NE(c.native_get(made.get()), from_script) << c.make << c.set;
            // This is the direction from C++ to the script: the getter text has to report the
            // value that the closure has just set.
            EXPECT_EQ(call(read), c.native_get(made.get())) << c.make << c.get;
            c.native_script_set(made.get());
            // This ties the first step to the script's literal. Had the script's set passed on a
            // different number, from_script would hold that number's result, while the member
            // given the intended value ends elsewhere. The other value set in between makes sure
            // the member has to change back to reach it.
            EXPECT_EQ(c.native_get(made.get()), from_script) << c.make << c.set;
        }
    }

    EngineInterpreter engine_script;
};

// Takes the new elements by value, so the temporary vector that spreadPair returns can be handed
// over directly and the two vectors can never be the same object during the insert.
template <class T>
void appendPairs(std::vector<T> &to, std::vector<T> more) {
    to.insert(to.end(), more.begin(), more.end());
}

TEST_F(ObjectPairs, EveryPlainPairRoundTripsThroughItsMember) {
    // Each of these texts is complete up to its last semicolon, so that "n.set...;" can follow.
    // The terrain's text also calls create, which gives it its samples before a setter is tried.
    const char *cluster = "ObjectMeshCluster n = new ObjectMeshCluster(\"bindings/none\");";
    const char *clutter = "ObjectMeshClutter n = new ObjectMeshClutter(\"bindings/none\");";
    const char *skinned =
        "ObjectMeshSkinned n = new ObjectMeshSkinned(\"bindings/two_bones.smesh\");";
    const char *terrain = "ObjectTerrain n = new ObjectTerrain(); n.create(257, 257, 2.0f, 50.0f);";
    using Cluster = ObjectMeshCluster;
    using Clutter = ObjectMeshClutter;
    using Skinned = ObjectMeshSkinned;
    using Terrain = ObjectTerrain;
    // Many script values here lie outside the usual range, such as negative distances or 7 for a
    // switch, and the value set from C++ is an ordinary one. The pair then still differs if the
    // member clamps the first. getIntersection has more than one overload, so a cast has to name
    // the int form: the template cannot deduce the pointer's type from an overloaded name.
    std::vector<ObjectPairCase> cases = {
        valuePair<Cluster>(cluster, "VisibleDistance", -2.0f, 40.0f, &Cluster::setVisibleDistance,
                           &Cluster::getVisibleDistance),
        valuePair<Cluster>(cluster, "FadeDistance", -2.0f, 4.0f, &Cluster::setFadeDistance,
                           &Cluster::getFadeDistance),
        valuePair<Cluster>(cluster, "ShadowRadius", -2.0f, 6.0f, &Cluster::setShadowRadius,
                           &Cluster::getShadowRadius),
        valuePair<Clutter>(clutter, "SizeX", -3.0f, 12.0f, &Clutter::setSizeX, &Clutter::getSizeX),
        valuePair<Clutter>(clutter, "SizeY", -3.0f, 12.0f, &Clutter::setSizeY, &Clutter::getSizeY),
        valuePair<Clutter>(clutter, "Step", 0.0f, 1.5f, &Clutter::setStep, &Clutter::getStep),
        valuePair<Clutter>(clutter, "Density", -1.0f, 0.5f, &Clutter::setDensity,
                           &Clutter::getDensity),
        valuePair<Clutter>(clutter, "Threshold", 2.0f, 0.25f, &Clutter::setThreshold,
                           &Clutter::getThreshold),
        valuePair<Clutter>(clutter, "Angle", 200.0f, 0.5f, &Clutter::setAngle, &Clutter::getAngle),
        valuePair<Clutter>(clutter, "Orientation", 7, 0, &Clutter::setOrientation,
                           &Clutter::getOrientation),
        valuePair<Clutter>(clutter, "Intersection", 7, 0, &Clutter::setIntersection,
                           static_cast<int (Clutter::*)() const>(&Clutter::getIntersection)),
        valuePair<Clutter>(clutter, "VisibleDistance", -2.0f, 40.0f, &Clutter::setVisibleDistance,
                           &Clutter::getVisibleDistance),
        valuePair<Clutter>(clutter, "FadeDistance", -2.0f, 4.0f, &Clutter::setFadeDistance,
                           &Clutter::getFadeDistance),
        valuePair<Clutter>(clutter, "ShadowRadius", -2.0f, 6.0f, &Clutter::setShadowRadius,
                           &Clutter::getShadowRadius),
        valuePair<Clutter>(clutter, "SpawnRate", -4, 3, &Clutter::setSpawnRate,
                           &Clutter::getSpawnRate),
        valuePair<Clutter>(clutter, "Seed", -4, 99, &Clutter::setSeed, &Clutter::getSeed),
        valuePair<Clutter>(clutter, "MaskFlipX", 5, 0, &Clutter::setMaskFlipX,
                           &Clutter::getMaskFlipX),
        valuePair<Clutter>(clutter, "MaskFlipY", 5, 0, &Clutter::setMaskFlipY,
                           &Clutter::getMaskFlipY),
        valuePair<Skinned>(skinned, "Loop", 5, 0, &Skinned::setLoop, &Skinned::getLoop),
        valuePair<Skinned>(skinned, "Controlled", 5, 0, &Skinned::setControlled,
                           &Skinned::isControlled, "is"),
        valuePair<Skinned>(skinned, "Time", -2.5f, 1.25f, &Skinned::setTime, &Skinned::getTime),
        valuePair<Skinned>(skinned, "Speed", -2.0f, 0.5f, &Skinned::setSpeed, &Skinned::getSpeed),
        valuePair<Skinned>(skinned, "NumLayers", 3, 2, &Skinned::setNumLayers,
                           &Skinned::getNumLayers),
        valuePair<Terrain>(terrain, "LodDistance", -5.0f, 80.0f, &Terrain::setLodDistance,
                           &Terrain::getLodDistance),
        valuePair<Terrain>(terrain, "FlatnessThreshold", -5, 3, &Terrain::setFlatnessThreshold,
                           &Terrain::getFlatnessThreshold),
        valuePair<Terrain>(terrain, "VisibleDistance", -5.0f, 300.0f, &Terrain::setVisibleDistance,
                           &Terrain::getVisibleDistance),
        valuePair<Terrain>(terrain, "ShadowDistance", -5.0f, 200.0f, &Terrain::setShadowDistance,
                           &Terrain::getShadowDistance),
        valuePair<Terrain>(terrain, "ShadowRadius", -5.0f, 4.5f, &Terrain::setShadowRadius,
                           &Terrain::getShadowRadius),
    };
    // The three settings have setters of one signature and getters of another, which lets a
    // conditional pick each member pointer by name. The comparisons go through std::string because
    // == on two const char pointers would compare addresses.
    for (const char *name : {"MinScale", "MaxScale", "Offset"}) {
        auto set = std::string(name) == "MinScale"   ? &Clutter::setMinScale
                   : std::string(name) == "MaxScale" ? &Clutter::setMaxScale
                                                     : &Clutter::setOffset;
        auto mean = std::string(name) == "MinScale"   ? &Clutter::getMinScaleMean
                    : std::string(name) == "MaxScale" ? &Clutter::getMaxScaleMean
                                                      : &Clutter::getOffsetMean;
        auto spread = std::string(name) == "MinScale"   ? &Clutter::getMinScaleSpread
                      : std::string(name) == "MaxScale" ? &Clutter::getMaxScaleSpread
                                                        : &Clutter::getOffsetSpread;
        // The script sets mean -1 and spread -2, C++ then sets 0.5 and 0.25. Each name adds two
        // cases, one reading the mean and one the spread.
        appendPairs(cases, spreadPair<Clutter>(clutter, name, -1.0f, -2.0f, 0.5f, 0.25f, set, mean,
                                               spread));
    }
    // Until this call the rows are just texts and closures: no object of these classes has been
    // created yet.
    expectPairs(cases);
}

// The pairs of the grass, particle, billboard, volume, GUI, water and sky classes, over a particle
// system of three forces and two deflectors, a set of five billboards and the four waves of both
// water classes; element rows address an element past the first.
TEST_F(ObjectPairs, EverySceneryPairRoundTripsThroughItsMember) {
    // The mesh has to be on disk before expectPairs runs the ObjectGuiMesh snippet, which loads it
    // by this path.
    ASSERT_TRUE(writeTwoSurfaceMesh("bindings/two.mesh"));
    const char *grass = "ObjectGrass n = new ObjectGrass();";
    // Three forces have the numbers 0 to 2 and two deflectors 0 and 1, so the rows below that use
    // force 2 and deflector 1 address the last of each. Creating fewer here would put those rows
    // out of range.
    const char *particles = "ObjectParticles n = new ObjectParticles();\n"
                            "for(int i = 0; i < 3; i++) n.addForce();\n"
                            "n.addDeflector(); n.addDeflector();";
    const char *billboard = "ObjectBillboard n = new ObjectBillboard(1.0f, 2.0f);";
    // Five billboards are numbered 0 to 4, and the TexCoord row uses 4, the last one. Raise the
    // count before adding a row with a higher number.
    const char *billboards = "ObjectBillboards n = new ObjectBillboards();\n"
                             "for(int i = 0; i < 5; i++) n.addBillboard(1.0f, 1.0f);";
    const char *box = "ObjectVolumeBox n = new ObjectVolumeBox(vec3(1.0f));";
    const char *sphere = "ObjectVolumeSphere n = new ObjectVolumeSphere(vec3(1.0f));";
    const char *proj = "ObjectVolumeProj n = new ObjectVolumeProj(1.0f, 2.0f, 30.0f);";
    const char *omni = "ObjectVolumeOmni n = new ObjectVolumeOmni(1.0f, 2.0f, 3.0f);";
    // The GUI objects' skin is the engine's own.
    const std::string gui_text =
        std::string("ObjectGui n = new ObjectGui(2.0f, 1.0f, \"") + GUI_SKIN + "\");";
    const std::string gui_mesh_text =
        std::string("ObjectGuiMesh n = new ObjectGuiMesh(\"bindings/two.mesh\", \"") + GUI_SKIN +
        "\");";
    // These pointers look into the two strings above, which must stay alive and unchanged until
    // the rows below are built. Each row copies the text into its own string, so nothing depends
    // on them after that.
    const char *gui = gui_text.c_str();
    const char *gui_mesh = gui_mesh_text.c_str();
    const char *water = "ObjectWater n = new ObjectWater();";
    const char *water_mesh = "ObjectWaterMesh n = new ObjectWaterMesh();";
    const char *sky = "ObjectSky n = new ObjectSky();";
    using G = ObjectGrass;
    using P = ObjectParticles;
    using B = ObjectBillboard;
    using S = ObjectBillboards;
    using Gui = ObjectGui;
    using GM = ObjectGuiMesh;
    using K = ObjectSky;
    // The four components differ within each vector, and the two vectors differ in every
    // component, so a component that is dropped or swapped on the way changes the printed value.
    const vec4 heights(0.5f, 1.0f, 1.5f, 2.0f), others(0.25f, 0.5f, 0.75f, 3.0f);
    // One matrix is a pure translation and the other a pure rotation, so the two differ both in
    // the translation part and in the rotation part.
    const mat4 place = translate(vec3(1.0f, -2.0f, 3.5f)), other_place = rotateZ(30.0f);
    // For a new row, choose a script value that a newly made object does not already hold. If they
    // were equal, a script call that did nothing would pass: from_script would be the initial
    // value, and the member set to that same value at the end would match it. The second value
    // just has to differ from the first, so a switch can go from 0 to 1 or from 1 to 0. The casts
    // on setIntersection, getIntersection, setCollision and getCollision pick the int form among
    // overloads.
    std::vector<ObjectPairCase> cases = {
        valuePair<G>(grass, "SpacerMask", 6, 1, &G::setSpacerMask, &G::getSpacerMask),
        valuePair<G>(grass, "Thinning", 0, 1, &G::setThinning, &G::getThinning),
        valuePair<G>(grass, "Variation", 1, 0, &G::setVariation, &G::getVariation),
        valuePair<G>(grass, "Orientation", 1, 0, &G::setOrientation, &G::getOrientation),
        valuePair<G>(grass, "Intersection", 1, 0,
                     static_cast<void (G::*)(int)>(&G::setIntersection),
                     static_cast<int (G::*)() const>(&G::getIntersection)),
        valuePair<G>(grass, "NumTextures", 3, 2, &G::setNumTextures, &G::getNumTextures),
        valuePair<G>(grass, "ShadowRadius", -2.0f, 3.0f, &G::setShadowRadius, &G::getShadowRadius),
        valuePair<G>(grass, "SpawnRate", 7, 2, &G::setSpawnRate, &G::getSpawnRate),
        valuePair<G>(grass, "Seed", -5, 12, &G::setSeed, &G::getSeed),
        valuePair<G>(grass, "SizeX", -3.0f, 20.0f, &G::setSizeX, &G::getSizeX),
        valuePair<G>(grass, "SizeY", 15.0f, 20.0f, &G::setSizeY, &G::getSizeY),
        valuePair<G>(grass, "Step", 3.0f, 1.5f, &G::setStep, &G::getStep),
        valuePair<G>(grass, "Subdivision", 3, 2, &G::setSubdivision, &G::getSubdivision),
        valuePair<G>(grass, "Density", 4.0f, 0.5f, &G::setDensity, &G::getDensity),
        valuePair<G>(grass, "Threshold", 0.75f, 0.25f, &G::setThreshold, &G::getThreshold),
        valuePair<G>(grass, "Angle", 0.75f, 0.25f, &G::setAngle, &G::getAngle),
        valuePair<G>(grass, "Probability", heights, others, &G::setProbability, &G::getProbability),
        valuePair<G>(grass, "MaskFlipX", 1, 0, &G::setMaskFlipX, &G::getMaskFlipX),
        valuePair<G>(grass, "MaskFlipY", 1, 0, &G::setMaskFlipY, &G::getMaskFlipY),
        valuePair<P>(particles, "Seed", 0xfffffff0u, 7u, &P::setSeed, &P::getSeed),
        valuePair<P>(particles, "ParticlesType", int(OBJECT_PARTICLES_TYPE_LENGTH), 0,
                     &P::setParticlesType, &P::getParticlesType),
        valuePair<P>(particles, "Warming", 1, 0, &P::setWarming, &P::getWarming),
        valuePair<P>(particles, "DepthSort", 1, 0, &P::setDepthSort, &P::getDepthSort),
        valuePair<P>(particles, "VariationX", 1, 0, &P::setVariationX, &P::getVariationX),
        valuePair<P>(particles, "VariationY", 1, 0, &P::setVariationY, &P::getVariationY),
        valuePair<P>(particles, "TextureAtlas", 1, 0, &P::setTextureAtlas, &P::getTextureAtlas),
        valuePair<P>(particles, "Intersection", 1, 0,
                     static_cast<void (P::*)(int)>(&P::setIntersection),
                     static_cast<int (P::*)() const>(&P::getIntersection)),
        valuePair<P>(particles, "Collision", 1, 0, static_cast<void (P::*)(int)>(&P::setCollision),
                     static_cast<int (P::*)() const>(&P::getCollision)),
        valuePair<P>(particles, "Culling", 1, 0, &P::setCulling, &P::getCulling),
        valuePair<P>(particles, "SpawnRate", -4.0f, 30.0f, &P::setSpawnRate, &P::getSpawnRate),
        valuePair<P>(particles, "SpawnScale", 0.5f, 2.0f, &P::setSpawnScale, &P::getSpawnScale),
        valuePair<P>(particles, "SpawnThreshold", 0.25f, 2.0f, &P::setSpawnThreshold,
                     &P::getSpawnThreshold),
        valuePair<P>(particles, "PhysicalMask", 0x30, 1, &P::setPhysicalMask, &P::getPhysicalMask),
        valuePair<P>(particles, "PhysicalMass", 2.5f, 0.5f, &P::setPhysicalMass,
                     &P::getPhysicalMass),
        valuePair<P>(particles, "LengthStretch", 3.0f, 0.5f, &P::setLengthStretch,
                     &P::getLengthStretch),
        valuePair<P>(particles, "LinearDamping", 0.25f, 0.5f, &P::setLinearDamping,
                     &P::getLinearDamping),
        valuePair<P>(particles, "AngularDamping", 0.75f, 0.5f, &P::setAngularDamping,
                     &P::getAngularDamping),
        valuePair<P>(particles, "GrowthDamping", 0.125f, 0.5f, &P::setGrowthDamping,
                     &P::getGrowthDamping),
        valuePair<P>(particles, "Restitution", 0.75f, 0.25f, &P::setRestitution,
                     &P::getRestitution),
        valuePair<P>(particles, "Roughness", 0.75f, 0.25f, &P::setRoughness, &P::getRoughness),
        valuePair<P>(particles, "EmitterType", int(OBJECT_PARTICLES_EMITTER_BOX), 0,
                     &P::setEmitterType, &P::getEmitterType),
        valuePair<P>(particles, "EmitterEnabled", 0, 1, &P::setEmitterEnabled, &P::isEmitterEnabled,
                     "is"),
        valuePair<P>(particles, "EmitterBased", 1, 0, &P::setEmitterBased, &P::isEmitterBased,
                     "is"),
        valuePair<P>(particles, "EmitterShift", 1, 0, &P::setEmitterShift, &P::isEmitterShift,
                     "is"),
        valuePair<P>(particles, "EmitterContinuous", 1, 0, &P::setEmitterContinuous,
                     &P::isEmitterContinuous, "is"),
        valuePair<P>(particles, "EmitterSequence", 3, 1, &P::setEmitterSequence,
                     &P::getEmitterSequence),
        valuePair<P>(particles, "EmitterLimit", 40, 5, &P::setEmitterLimit, &P::getEmitterLimit),
        valuePair<P>(particles, "EmitterSync", 1, 0, &P::setEmitterSync, &P::getEmitterSync),
        valuePair<P>(particles, "EmitterSize", vec3(1.0f, 2.0f, 3.0f), vec3(0.5f),
                     &P::setEmitterSize, &P::getEmitterSize),
        valuePair<P>(particles, "EmitterDirection", vec3(0.0f, 1.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f),
                     &P::setEmitterDirection, &P::getEmitterDirection),
        valuePair<P>(particles, "EmitterSpread", vec3(0.25f, 0.5f, 0.75f), vec3(1.0f),
                     &P::setEmitterSpread, &P::getEmitterSpread),
        valuePair<P>(particles, "EmitterVelocity", vec3(-1.0f, 2.0f, 0.5f), vec3(0.0f, 0.0f, 3.0f),
                     &P::setEmitterVelocity, &P::getEmitterVelocity),
        valuePair<P>(particles, "Gravity", vec3(0.0f, 0.0f, -4.5f), vec3(1.0f, 0.0f, 0.0f),
                     &P::setGravity, &P::getGravity),
        indexPair<P>(particles, "ForceAttached", 2, 1, 0, &P::setForceAttached, &P::isForceAttached,
                     "is"),
        indexPair<P>(particles, "ForceTransform", 2, place, other_place, &P::setForceTransform,
                     &P::getForceTransform),
        indexPair<P>(particles, "ForceRadius", 1, 2.5f, 0.5f, &P::setForceRadius,
                     &P::getForceRadius),
        indexPair<P>(particles, "ForceAttenuation", 2, 1.5f, 0.5f, &P::setForceAttenuation,
                     &P::getForceAttenuation),
        indexPair<P>(particles, "ForceAttractor", 2, -3.0f, 1.5f, &P::setForceAttractor,
                     &P::getForceAttractor),
        indexPair<P>(particles, "ForceRotator", 1, 4.0f, -1.0f, &P::setForceRotator,
                     &P::getForceRotator),
        indexPair<P>(particles, "DeflectorType", 1, int(OBJECT_PARTICLES_DEFLECTOR_CLIPPER),
                     int(OBJECT_PARTICLES_DEFLECTOR_REFLECTOR), &P::setDeflectorType,
                     &P::getDeflectorType),
        indexPair<P>(particles, "DeflectorAttached", 1, 1, 0, &P::setDeflectorAttached,
                     &P::isDeflectorAttached, "is"),
        indexPair<P>(particles, "DeflectorTransform", 1, place, other_place,
                     &P::setDeflectorTransform, &P::getDeflectorTransform),
        indexPair<P>(particles, "DeflectorSize", 1, vec3(2.0f, 3.0f, 0.5f), vec3(1.0f),
                     &P::setDeflectorSize, &P::getDeflectorSize),
        indexPair<P>(particles, "DeflectorRestitution", 1, 0.75f, 0.25f,
                     &P::setDeflectorRestitution, &P::getDeflectorRestitution),
        indexPair<P>(particles, "DeflectorRoughness", 1, 0.75f, 0.25f, &P::setDeflectorRoughness,
                     &P::getDeflectorRoughness),
        twoValuePair<B>(billboard, "setSize", 3.0f, 4.0f, 0.5f, 0.25f, &B::setSize, "getWidth",
                        &B::getWidth),
        twoValuePair<B>(billboard, "setSize", 3.0f, 4.0f, 0.5f, 0.25f, &B::setSize, "getHeight",
                        &B::getHeight),
        valuePair<B>(billboard, "Offset", vec3(0.5f, -1.0f, 2.0f), vec3(0.0f, 0.0f, 1.0f),
                     &B::setOffset, &B::getOffset),
        valuePair<B>(billboard, "AxisX", 1, 0, &B::setAxisX, &B::getAxisX),
        valuePair<B>(billboard, "AxisZ", 1, 0, &B::setAxisZ, &B::getAxisZ),
        valuePair<B>(billboard, "Screen", 1, 0, &B::setScreen, &B::getScreen),
        valuePair<B>(billboard, "TexCoord", heights, others, &B::setTexCoord, &B::getTexCoord),
        valuePair<S>(billboards, "DepthSort", 1, 0, &S::setDepthSort, &S::getDepthSort),
        indexPair<S>(billboards, "Position", 3, vec3(1.0f, 2.0f, 3.0f), vec3(-4.0f),
                     &S::setPosition, &S::getPosition),
        indexPair<S>(billboards, "TexCoord", 4, heights, others, &S::setTexCoord, &S::getTexCoord),
        indexPair<S>(billboards, "Width", 2, 3.5f, 0.5f, &S::setWidth, &S::getWidth),
        indexPair<S>(billboards, "Height", 1, 2.5f, 0.5f, &S::setHeight, &S::getHeight),
        indexPair<S>(billboards, "Angle", 3, 45.0f, -30.0f, &S::setAngle, &S::getAngle),
        valuePair<ObjectVolumeBox>(box, "Size", vec3(2.0f, 3.0f, 4.0f), vec3(0.5f),
                                   &ObjectVolumeBox::setSize, &ObjectVolumeBox::getSize),
        valuePair<ObjectVolumeSphere>(sphere, "Radius", vec3(2.0f, 3.0f, 4.0f), vec3(0.5f),
                                      &ObjectVolumeSphere::setRadius,
                                      &ObjectVolumeSphere::getRadius),
        twoValuePair<ObjectVolumeOmni>(omni, "setSize", 3.0f, 4.0f, 0.5f, 0.25f,
                                       &ObjectVolumeOmni::setSize, "getWidth",
                                       &ObjectVolumeOmni::getWidth),
        twoValuePair<ObjectVolumeOmni>(omni, "setSize", 3.0f, 4.0f, 0.5f, 0.25f,
                                       &ObjectVolumeOmni::setSize, "getHeight",
                                       &ObjectVolumeOmni::getHeight),
        valuePair<ObjectVolumeOmni>(omni, "Radius", 5.0f, 1.5f, &ObjectVolumeOmni::setRadius,
                                    &ObjectVolumeOmni::getRadius),
        valuePair<ObjectVolumeOmni>(omni, "Attenuation", 0.5f, 2.0f,
                                    &ObjectVolumeOmni::setAttenuation,
                                    &ObjectVolumeOmni::getAttenuation),
        valuePair<Gui>(gui, "Billboard", 1, 0, &Gui::setBillboard, &Gui::isBillboard, "is"),
        valuePair<Gui>(gui, "Background", 0, 1, &Gui::setBackground, &Gui::getBackground),
        valuePair<Gui>(gui, "DepthTest", 0, 1, &Gui::setDepthTest, &Gui::getDepthTest),
        valuePair<Gui>(gui, "MouseShow", 0, 1, &Gui::setMouseShow, &Gui::getMouseShow),
        valuePair<Gui>(gui, "ControlDistance", 4.5f, 2.0f, &Gui::setControlDistance,
                       &Gui::getControlDistance),
        valuePair<Gui>(gui, "PolygonOffset", 3.0f, 0.5f, &Gui::setPolygonOffset,
                       &Gui::getPolygonOffset),
        twoValuePair<Gui>(gui, "setPhysicalSize", 3.0f, 1.5f, 0.5f, 0.25f, &Gui::setPhysicalSize,
                          "getPhysicalWidth", &Gui::getPhysicalWidth),
        twoValuePair<Gui>(gui, "setPhysicalSize", 3.0f, 1.5f, 0.5f, 0.25f, &Gui::setPhysicalSize,
                          "getPhysicalHeight", &Gui::getPhysicalHeight),
        twoValuePair<Gui>(gui, "setScreenSize", 640, 480, 320, 200, &Gui::setScreenSize,
                          "getScreenWidth", &Gui::getScreenWidth),
        twoValuePair<Gui>(gui, "setScreenSize", 640, 480, 320, 200, &Gui::setScreenSize,
                          "getScreenHeight", &Gui::getScreenHeight),
        valuePair<GM>(gui_mesh, "MouseShow", 0, 1, &GM::setMouseShow, &GM::getMouseShow),
        valuePair<GM>(gui_mesh, "ControlDistance", 4.5f, 2.0f, &GM::setControlDistance,
                      &GM::getControlDistance),
        twoValuePair<GM>(gui_mesh, "setScreenSize", 640, 480, 320, 200, &GM::setScreenSize,
                         "getScreenWidth", &GM::getScreenWidth),
        twoValuePair<GM>(gui_mesh, "setScreenSize", 640, 480, 320, 200, &GM::setScreenSize,
                         "getScreenHeight", &GM::getScreenHeight),
        valuePair<K>(sky, "Spherical", 0, 1, &K::setSpherical, &K::isSpherical, "is"),
        valuePair<K>(sky, "Simulation", 1, 0, &K::setSimulation, &K::getSimulation),
        valuePair<K>(sky, "Size", vec3(100.0f, 200.0f, 50.0f), vec3(10.0f), &K::setSize,
                     &K::getSize),
        valuePair<K>(sky, "MinSlices", 3, 2, &K::setMinSlices, &K::getMinSlices),
        valuePair<K>(sky, "MaxSlices", 12, 6, &K::setMaxSlices, &K::getMaxSlices),
        valuePair<K>(sky, "Distribute", 3.5f, 2.5f, &K::setDistribute, &K::getDistribute),
        valuePair<K>(sky, "Humidity", 0.75f, 0.25f, &K::setHumidity, &K::getHumidity),
        valuePair<K>(sky, "Transition", 0.75f, 0.25f, &K::setTransition, &K::getTransition),
        valuePair<K>(sky, "Extinction", 0.75f, 0.25f, &K::setExtinction, &K::getExtinction),
        valuePair<K>(sky, "DensityVelocity", vec3(1.0f, -2.0f, 0.0f), vec3(0.5f),
                     &K::setDensityVelocity, &K::getDensityVelocity),
        valuePair<K>(sky, "DensityLayer", 1, 0, &K::setDensityLayer, &K::getDensityLayer),
    };
    using V = ObjectVolumeProj;
    using VolumeSet = void (V::*)(float);
    using VolumeGet = float (V::*)() const;
    // The setters share one signature and so do the getters, so the pointers fit one table type.
    // Each row carries its own two values, which lets Step use 0.75 and 0.25 while the others use
    // 37.5 and 12.5.
    const std::tuple<const char *, VolumeSet, VolumeGet, float, float> volume[] = {
        {"Size", &V::setSize, &V::getSize, 37.5f, 12.5f},
        {"Radius", &V::setRadius, &V::getRadius, 37.5f, 12.5f},
        {"Fov", &V::setFov, &V::getFov, 37.5f, 12.5f},
        {"Step", &V::setStep, &V::getStep, 0.75f, 0.25f},
        {"Velocity", &V::setVelocity, &V::getVelocity, 37.5f, 12.5f},
        {"Rotation", &V::setRotation, &V::getRotation, 37.5f, 12.5f},
    };
    // The table lists the member pointers before the values, while valuePair takes the values
    // first. The bindings follow the table's order by position, and since value and other are both
    // float, swapping those two names would still compile.
    for (const auto &[name, set, get, value, other] : volume)
        cases.push_back(valuePair<V>(proj, name, value, other, set, get));
    // The members belong to the base class, but the script rows exist for each of the two classes.
    // Running the same list over both snippets checks each class's script calls against the one
    // shared implementation.
    for (const char *make : {water, water_mesh}) {
        using Base = ObjectWaterBase;
        // A braced list under auto becomes a std::initializer_list, which needs elements of a
        // single type; both helpers return ObjectPairCase. The rows use wave numbers 2, 3, 1, 0
        // and 2, so between them all four waves are addressed.
        auto pairs = {
            valuePair<Base>(make, "SpacerMask", 5, 1, &Base::setSpacerMask, &Base::getSpacerMask),
            indexPair<Base>(make, "Wave", 2, vec4(1.0f, 0.5f, 0.25f, 0.125f),
                            vec4(0.0f, 1.0f, 2.0f, 0.5f), &Base::setWave, &Base::getWave),
            indexPair<Base>(make, "WaveAngle", 3, 40.0f, -10.0f, &Base::setWaveAngle,
                            &Base::getWaveAngle),
            indexPair<Base>(make, "WaveSpeed", 1, 2.5f, 0.5f, &Base::setWaveSpeed,
                            &Base::getWaveSpeed),
            indexPair<Base>(make, "WaveLength", 0, 6.0f, 3.0f, &Base::setWaveLength,
                            &Base::getWaveLength),
            indexPair<Base>(make, "WaveHeight", 2, 0.75f, 0.25f, &Base::setWaveHeight,
                            &Base::getWaveHeight),
        };
        // The elements of an initializer list are const, so the rows are copied into cases, and
        // the list can end with this round of the loop.
        cases.insert(cases.end(), pairs.begin(), pairs.end());
    }
    using GrassSpread = void (G::*)(const vec4 &, const vec4 &);
    using GrassRead = const vec4 &(G::*)() const;
    // The getters return a const reference and the setters take one. The closures built from these
    // rows store their own vec4 copies, so no reference outlives the table. Mean and spread
    // getters need the same type, as spreadPair deduces it once for both.
    const std::tuple<const char *, GrassSpread, GrassRead, GrassRead> grass_spreads[] = {
        {"MinHeight", &G::setMinHeight, &G::getMinHeightMean, &G::getMinHeightSpread},
        {"MaxHeight", &G::setMaxHeight, &G::getMaxHeightMean, &G::getMaxHeightSpread},
        {"Aspect", &G::setAspect, &G::getAspectMean, &G::getAspectSpread},
        {"Offset", &G::setOffset, &G::getOffsetMean, &G::getOffsetSpread},
    };
    // C++ sets the script's two vectors the other way round: the script gives the mean as heights
    // and the spread as others, then the member gets others and heights. Both halves therefore
    // change at each step, and a script call that mixed up mean and spread would leave from_script
    // different from the member's final value.
    for (const auto &[name, set, mean, spread] : grass_spreads)
        appendPairs(
            cases, spreadPair<G>(grass, name, heights, others, others, heights, set, mean, spread));
    using ParticleSpread = void (P::*)(float, float);
    using ParticleRead = float (P::*)() const;
    const std::tuple<const char *, ParticleSpread, ParticleRead, ParticleRead> spreads[] = {
        {"Delay", &P::setDelay, &P::getDelayMean, &P::getDelaySpread},
        {"Period", &P::setPeriod, &P::getPeriodMean, &P::getPeriodSpread},
        {"Duration", &P::setDuration, &P::getDurationMean, &P::getDurationSpread},
        {"Life", &P::setLife, &P::getLifeMean, &P::getLifeSpread},
        {"Velocity", &P::setVelocity, &P::getVelocityMean, &P::getVelocitySpread},
        {"Angle", &P::setAngle, &P::getAngleMean, &P::getAngleSpread},
        {"Rotation", &P::setRotation, &P::getRotationMean, &P::getRotationSpread},
        {"Radius", &P::setRadius, &P::getRadiusMean, &P::getRadiusSpread},
        {"Growth", &P::setGrowth, &P::getGrowthMean, &P::getGrowthSpread},
    };
    // All four numbers differ, 2.5 and 0.75 from the script and 0.5 and 0.25 from C++, so a getter
    // that returned the spread in place of the mean, or a value left over from the step before,
    // gives a different text.
    for (const auto &[name, set, mean, spread] : spreads)
        appendPairs(cases,
                    spreadPair<P>(particles, name, 2.5f, 0.75f, 0.5f, 0.25f, set, mean, spread));
    expectPairs(cases);
}

// Both forms of the queries, at samples inside and on the edges and at positions between samples
// and outside, answer from a script what the members answer; a sample beyond the edges is the
// script's error, as it is for setHeight and setHole. The detailed
// intersection fills the point, normal, texture coordinates and triangle of the member's hit and
// empties the array on a miss, holes counted or not.
TEST_F(ObjectPairs, TerrainQueriesAnswerAsTheirMembers) {
    // The terrain is created in C++ here, so the script has no variable for it. A fixed ID lets
    // every snippet find the same object through the world.
    constexpr int TERRAIN_ID = 6144;
    // The terrain belongs to this pointer for the whole test. The scripts reach it through a
    // handle made by class_cast and do not create or remove it.
    auto terrain = std::make_unique<ObjectTerrain>();
    ASSERT_EQ(terrain->create(257, 257, 2.0f, 50.0f), 1);
    Image heights;
    ASSERT_EQ(heights.load("bindings/heights.pgm"), 1);
    ASSERT_EQ(terrain->setHeights(0, 0, heights), 1);
    // Samples 100 to 103 of row 60 become holes. The samples, positions and rays below are chosen
    // around this strip, so moving it means moving them as well.
    for (int i = 0; i < 4; i++)
        terrain->setHole(100 + i, 60, 1);
    // Comes after the last change to heights and holes, so that the queries and the intersection
    // all look at the terrain in its finished state.
    terrain->getTerrain()->update();
    ASSERT_EQ(terrain->setID(TERRAIN_ID), 1);
    // Passed to each run below, so that every snippet starts with t bound to this terrain. The
    // text ends in a newline, which lets further declarations be added after it, as the
    // intersection does with its array.
    const std::string globals = "ObjectTerrain t = class_cast(\"ObjectTerrain\", "
                                "engine.world.getNode(" +
                                std::to_string(TERRAIN_ID) + "));\n";
    // The three queries at x, y, which a script writes as at.
    auto expectQueries = [&](auto x, auto y, const std::string &at) {
        // Runs one query by name and returns its result as text. The arguments are generic in the
        // enclosing lambda: with int x and y the member calls resolve to the form by sample, with
        // float to the form by position, and the text in at has to be written so that the script
        // chooses the same form.
        auto query = [&](const char *name) {
            return run(engine_script, std::string("return t.") + name + at + ";", globals);
        };
        EXPECT_EQ(query("getHeight"), valueInfo(terrain->getHeight(x, y))) << at;
        EXPECT_EQ(query("getHole"), valueInfo(terrain->getHole(x, y))) << at;
        EXPECT_EQ(query("getNormal"), valueInfo(terrain->getNormal(x, y))) << at;
    };
    // With 257 samples a side the numbers run from 0 to 256, so the first two are opposite
    // corners. Sample 101 of row 60 is inside the strip of holes, and 104 is the first one past
    // its end.
    const int samples[][2] = {{0, 0}, {256, 256}, {17, 200}, {101, 60}, {104, 60}};
    for (const auto &[x, y] : samples)
        expectQueries(x, y, "(" + std::to_string(x) + ", " + std::to_string(y) + ")");
    // at is the argument list as the script writes it, and error the part of the message that
    // names the bad coordinate.
    struct Outside {
        const char *at;
        const char *error;
    };
    // Each entry has one bad coordinate and one good one, so the message can name just that one.
    // 257 is the first number past the last sample and -1 the last one before the first, which
    // pins the limits at both ends.
    const Outside outside[] = {{"(-3, 5)", "bad sample x -3"},
                               {"(257, 5)", "bad sample x 257"},
                               {"(5, 300)", "bad sample y 300"},
                               {"(5, -1)", "bad sample y -1"}};
    for (const auto &[at, error] : outside) {
        // These calls are made from the script alone, since the error is the script's own and the
        // members are not asked for such samples. All three queries must give the same message
        // after their own name, for example "error: ObjectTerrain::getHole(): bad sample y 300"
        // and a newline, which is part of the logged text.
        for (const char *name : {"getHeight", "getHole", "getNormal"}) {
            EXPECT_EQ(run(engine_script, std::string("return t.") + name + at + ";", globals),
                      std::string("error: ObjectTerrain::") + name + "(): " + error + "\n")
                << name << at;
        }
    }
    // At 2 units between samples the terrain spans 0 to 512 on each axis. 511.9 is just inside the
    // far corner, while -7.5 and 600 lie outside; unlike a bad sample number, such a position is
    // not an error, and the script must repeat the member's answer. The position 203, 120.75
    // corresponds to 101.5, 60.375 in samples, which is in the strip of holes.
    const float positions[][2] = {{0.0f, 0.0f},     {33.25f, 401.5f}, {203.0f, 120.75f},
                                  {511.9f, 511.9f}, {-7.5f, 20.0f},   {30.0f, 600.0f}};
    // std::to_string writes six decimals, so 33.25 becomes 33.250000f. That is precise enough for
    // these values: 511.9f is written as 511.899994f, which reads back as the same float, so
    // script and member get identical input. The f suffix selects the form by position.
    for (const auto &[x, y] : positions)
        expectQueries(x, y, "(" + std::to_string(x) + "f, " + std::to_string(y) + "f)");
    struct Ray {
        vec3 p0;
        vec3 p1;
        int holes;
    };
    // The first two rays, one vertical and one slanted, run down through the surface. The next two
    // are the same ray over the strip of holes and differ just in the holes argument. The fifth is
    // beside the terrain at x -50, and the sixth stops at z 120, before it reaches the ground.
    const Ray rays[] = {
        {vec3(33.25f, 401.5f, 200.0f), vec3(33.25f, 401.5f, -10.0f), 0},
        {vec3(10.0f, 10.0f, 100.0f), vec3(300.0f, 250.0f, -20.0f), 0},
        {vec3(203.0f, 121.0f, 200.0f), vec3(203.0f, 121.0f, -10.0f), 0},
        {vec3(203.0f, 121.0f, 200.0f), vec3(203.0f, 121.0f, -10.0f), 1},
        {vec3(-50.0f, 20.0f, 200.0f), vec3(-50.0f, 20.0f, -10.0f), 0},
        {vec3(20.0f, 20.0f, 200.0f), vec3(20.0f, 20.0f, 120.0f), 0},
    };
    int hits = 0;
    for (const Ray &ray : rays) {
        // Filled by the member on a hit. After a miss its fields are not read, as the expected
        // text then holds no values.
        ObjectHit hit;
        int found = terrain->getIntersection(ray.p0, ray.p1, hit.point, hit.normal, hit.texcoord,
                                             hit.triangle, 0, ray.holes);
        hits += found;
        // The text begins with the result and the size of the array written side by side: "14" for
        // a hit with four entries, "00" for a miss with an empty array. The values of a hit follow
        // in the order point, normal, texture coordinates, triangle, which is the order the script
        // has to find them in the array.
        std::string expected = "string: \"" + std::to_string(found) + (found ? "4" : "0");
        if (found)
            expected += valueInfo(hit.point) + valueInfo(hit.normal) + valueInfo(hit.texcoord) +
                        valueInfo(hit.triangle);
        // The member's four output arguments become the one array in the script's call. Since
        // scriptLiteral writes the end points and holes is passed on as it is, both sides trace
        // the same ray.
        const std::string call = "getIntersection(" + scriptLiteral(ray.p0) + ", " +
                                 scriptLiteral(ray.p1) + ", 0, " + std::to_string(ray.holes) +
                                 ", list)";
        // The array gets one entry before the call, so a miss has to empty it: if the entry
        // stayed, the text would begin with "01" where "00" is expected. On a hit the same entry
        // shows that the old contents are replaced and not added to, which would give a size of 5.
        std::string body =
            "list.append(1); int found = t." + call +
            ";\nstring r = string(found) + list.size();\n"
            "for(int i = 0; i < list.size(); i++) r += typeinfo(list[i]);\nreturn r;";
        // The array is declared along with t, outside the snippet's body. The closing quote is
        // added here because the result is a string and is printed between quotes; the opening
        // part was put in front when the expected text was started.
        EXPECT_EQ(run(engine_script, body, globals + "int list[0];\n"), expected + "\"") << call;
    }
    // Keeps the loop from passing on misses alone, since comparing script with member would also
    // succeed if neither found anything. The three hits are the first two rays and one of the two
    // over the holes, so the count also shows that the holes argument changes the outcome. Adding
    // a ray may change this number.
    EXPECT_EQ(hits, 3);
}

} // namespace
