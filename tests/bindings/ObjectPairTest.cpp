// The plain set/get pairs of the mesh, cluster, clutter, skinned and terrain classes against the
// engine members of the same object, both ways: a value a script sets reads back in C++ as the
// member keeps it (clamped where the member clamps), and a value C++ sets reads back from the
// script. The skinned pairs use bindings/two_bones.smesh, two one-triangle surfaces on a root
// bone and its child with two frames.

#include "tests/bindings/BindingsFixture.h"

#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshClutter.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectTerrain.h"
#include "script/ExternClass.h"
#include "script/VariableToType.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One pair: the script declaration of n, the script's set and get calls, the member read as
// extern_info types it, the member's set of another value and of the script's own value.
struct ObjectPairCase {
    std::string make;
    std::string set;
    std::string get;
    std::function<std::string(Node *)> native_get;
    std::function<void(Node *)> native_set;
    std::function<void(Node *)> native_script_set;
};

// The script's numbers ("-2.0f", "5", "-1.0f, -2.0f") as C++ values, in order.
std::vector<float> objectPairNumbers(const char *script_values) {
    std::vector<float> numbers;
    char *end = nullptr;
    for (float number = std::strtof(script_values, &end); end != script_values;
         number = std::strtof(script_values, &end)) {
        numbers.push_back(number);
        script_values = end + std::strspn(end, "f, ");
    }
    return numbers;
}

template <class G, class R>
std::function<std::string(Node *)> objectPairReader(R (G::*get)() const) {
    return [get](Node *node) {
        Variable value;
        TypeToVariable<std::remove_cvref_t<R>>::set(value, (dynamic_cast<G *>(node)->*get)());
        String info;
        value.getTypeInfo(info);
        return std::string(info.get());
    };
}

// setName(script value) and getName() (isName() for a flag).
template <class G, class R, class S, class A, class V>
ObjectPairCase objectPair(const char *make, const char *name, const char *script_value,
                          R (G::*get)() const, void (S::*set)(A), V native_value,
                          const char *getter = "get") {
    return {make, std::string("set") + name + "(" + script_value + ")",
            std::string(getter) + name + "()", objectPairReader(get),
            [set, native_value](Node *node) { (dynamic_cast<S *>(node)->*set)(native_value); },
            [set, script = objectPairNumbers(script_value)[0]](Node *node) {
                (dynamic_cast<S *>(node)->*set)(static_cast<std::remove_cvref_t<A>>(script));
            }};
}

// setName(mean, spread) read by getNameMean() or getNameSpread().
template <class G, class S>
ObjectPairCase objectSpreadPair(const char *make, const char *name, const char *script_values,
                                const char *part, float (G::*get)() const,
                                void (S::*set)(float, float), float mean, float spread) {
    return {make, std::string("set") + name + "(" + script_values + ")",
            std::string("get") + name + part + "()", objectPairReader(get),
            [set, mean, spread](Node *node) { (dynamic_cast<S *>(node)->*set)(mean, spread); },
            [set, script = objectPairNumbers(script_values)](Node *node) {
                (dynamic_cast<S *>(node)->*set)(script[0], script[1]);
            }};
}

class ObjectPairs : public BindingsFixture {
protected:
    std::string call(const std::string &body) { return run(engine_script, body); }

    EngineInterpreter engine_script;
};

TEST_F(ObjectPairs, EveryPlainPairRoundTripsThroughItsMember) {
    const char *cluster = "ObjectMeshCluster n = new ObjectMeshCluster(\"bindings/none\");";
    const char *clutter = "ObjectMeshClutter n = new ObjectMeshClutter(\"bindings/none\");";
    const char *skinned = "ObjectMeshSkinned n = new ObjectMeshSkinned(\"bindings/two_bones.smesh\");";
    const char *terrain = "ObjectTerrain n = new ObjectTerrain(); n.create(257, 257, 2.0f, 50.0f);";
    using Cluster = ObjectMeshCluster;
    using Clutter = ObjectMeshClutter;
    using Skinned = ObjectMeshSkinned;
    using Terrain = ObjectTerrain;
    const ObjectPairCase cases[] = {
        objectPair(cluster, "VisibleDistance", "-2.0f", &Cluster::getVisibleDistance,
                   &Cluster::setVisibleDistance, 40.0f),
        objectPair(cluster, "FadeDistance", "-2.0f", &Cluster::getFadeDistance,
                   &Cluster::setFadeDistance, 4.0f),
        objectPair(cluster, "ShadowRadius", "-2.0f", &Cluster::getShadowRadius,
                   &Cluster::setShadowRadius, 6.0f),
        objectPair(clutter, "SizeX", "-3.0f", &Clutter::getSizeX, &Clutter::setSizeX, 12.0f),
        objectPair(clutter, "SizeY", "-3.0f", &Clutter::getSizeY, &Clutter::setSizeY, 12.0f),
        objectPair(clutter, "Step", "0.0f", &Clutter::getStep, &Clutter::setStep, 1.5f),
        objectPair(clutter, "Density", "-1.0f", &Clutter::getDensity, &Clutter::setDensity, 0.5f),
        objectPair(clutter, "Threshold", "2.0f", &Clutter::getThreshold, &Clutter::setThreshold,
                   0.25f),
        objectPair(clutter, "Angle", "200.0f", &Clutter::getAngle, &Clutter::setAngle, 0.5f),
        objectSpreadPair(clutter, "MinScale", "-1.0f, -2.0f", "Mean", &Clutter::getMinScaleMean,
                         &Clutter::setMinScale, 0.5f, 0.25f),
        objectSpreadPair(clutter, "MinScale", "-1.0f, -2.0f", "Spread",
                         &Clutter::getMinScaleSpread, &Clutter::setMinScale, 0.5f, 0.25f),
        objectSpreadPair(clutter, "MaxScale", "-1.0f, -2.0f", "Mean", &Clutter::getMaxScaleMean,
                         &Clutter::setMaxScale, 2.0f, 0.5f),
        objectSpreadPair(clutter, "MaxScale", "-1.0f, -2.0f", "Spread",
                         &Clutter::getMaxScaleSpread, &Clutter::setMaxScale, 2.0f, 0.5f),
        objectSpreadPair(clutter, "Offset", "-1.0f, -2.0f", "Mean", &Clutter::getOffsetMean,
                         &Clutter::setOffset, 0.5f, 0.25f),
        objectSpreadPair(clutter, "Offset", "-1.0f, -2.0f", "Spread", &Clutter::getOffsetSpread,
                         &Clutter::setOffset, 0.5f, 0.25f),
        objectPair(clutter, "Orientation", "7", &Clutter::getOrientation,
                   &Clutter::setOrientation, 0),
        objectPair(clutter, "Intersection", "7", &Clutter::getIntersection,
                   &Clutter::setIntersection, 0),
        objectPair(clutter, "VisibleDistance", "-2.0f", &Clutter::getVisibleDistance,
                   &Clutter::setVisibleDistance, 40.0f),
        objectPair(clutter, "FadeDistance", "-2.0f", &Clutter::getFadeDistance,
                   &Clutter::setFadeDistance, 4.0f),
        objectPair(clutter, "ShadowRadius", "-2.0f", &Clutter::getShadowRadius,
                   &Clutter::setShadowRadius, 6.0f),
        objectPair(clutter, "SpawnRate", "-4", &Clutter::getSpawnRate, &Clutter::setSpawnRate, 3),
        objectPair(clutter, "Seed", "-4", &Clutter::getSeed, &Clutter::setSeed, 99),
        objectPair(clutter, "MaskFlipX", "5", &Clutter::getMaskFlipX, &Clutter::setMaskFlipX, 0),
        objectPair(clutter, "MaskFlipY", "5", &Clutter::getMaskFlipY, &Clutter::setMaskFlipY, 0),
        objectPair(skinned, "Loop", "5", &Skinned::getLoop, &Skinned::setLoop, 0),
        objectPair(skinned, "Controlled", "5", &Skinned::isControlled, &Skinned::setControlled, 0,
                   "is"),
        objectPair(skinned, "Time", "-2.5f", &Skinned::getTime, &Skinned::setTime, 1.25f),
        objectPair(skinned, "Speed", "-2.0f", &Skinned::getSpeed, &Skinned::setSpeed, 0.5f),
        objectPair(skinned, "NumLayers", "3", &Skinned::getNumLayers, &Skinned::setNumLayers, 2),
        objectPair(terrain, "LodDistance", "-5.0f", &Terrain::getLodDistance,
                   &Terrain::setLodDistance, 80.0f),
        objectPair(terrain, "FlatnessThreshold", "-5", &Terrain::getFlatnessThreshold,
                   &Terrain::setFlatnessThreshold, 3),
        objectPair(terrain, "VisibleDistance", "-5.0f", &Terrain::getVisibleDistance,
                   &Terrain::setVisibleDistance, 300.0f),
        objectPair(terrain, "ShadowDistance", "-5.0f", &Terrain::getShadowDistance,
                   &Terrain::setShadowDistance, 200.0f),
        objectPair(terrain, "ShadowRadius", "-5.0f", &Terrain::getShadowRadius,
                   &Terrain::setShadowRadius, 4.5f),
    };
    for (const ObjectPairCase &c : cases) {
        // The script's object handed to the engine, then read through a handle of its class.
        std::string id =
            call(c.make + "n." + c.set + "; int id = n.getID(); class_remove(n); return id;");
        ASSERT_EQ(id.rfind("int: ", 0), 0u) << c.set << ": " << id;
        std::unique_ptr<Node> made(Node::getInstance(std::stoi(id.substr(5))));
        ASSERT_NE(made, nullptr) << c.set;
        std::string type = c.make.substr(0, c.make.find(' '));
        std::string read = type + " n = class_cast(\"" + type + "\", engine.world.getNode(" +
                           id.substr(5) + ")); return n." + c.get + ";";
        const std::string from_script = c.native_get(made.get());
        EXPECT_EQ(call(read), from_script) << c.make << c.set;
        c.native_set(made.get());
        EXPECT_NE(c.native_get(made.get()), from_script) << c.make << c.set;
        EXPECT_EQ(call(read), c.native_get(made.get())) << c.make << c.get;
        // The member given the script's value keeps what the script's set kept.
        c.native_script_set(made.get());
        EXPECT_EQ(c.native_get(made.get()), from_script) << c.make << c.set;
    }
}

} // namespace
