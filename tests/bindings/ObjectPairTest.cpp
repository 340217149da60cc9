// The plain set/get pairs of the cluster, clutter, skinned and terrain classes against the
// engine members of the same object, both ways: a value a script sets reads back in C++ as the
// member keeps it (clamped where the member clamps), and a value C++ sets reads back from the
// script. The skinned pairs use bindings/two_bones.smesh, two one-triangle surfaces on a root
// bone and its child with two frames. Then the terrain's sample and position queries and its
// detailed intersection from a script against the members, over a terrain whose heights an
// ImageMagick plasma wrote.

#include "tests/bindings/BindingsFixture.h"

#include "bindings/object/ObjectWrappers.h"
#include "image/Image.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshClutter.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectTerrain.h"
#include "render/resources/Terrain.h"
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

// A value as extern_info types it.
template <class T>
std::string objectPairInfo(const T &native) {
    Variable value;
    TypeToVariable<T>::set(value, native);
    String info;
    value.getTypeInfo(info);
    return info.get();
}

template <class G, class R>
std::function<std::string(Node *)> objectPairReader(R (G::*get)() const) {
    return [get](Node *node) {
        return objectPairInfo<std::remove_cvref_t<R>>((dynamic_cast<G *>(node)->*get)());
    };
}

// setName(script value) and getName() (isName() for a flag).
template <class G, class R, class S, class A, class V>
ObjectPairCase objectPair(const char *make, const char *name, const char *script_value,
                          R (G::*get)() const, void (S::*set)(A), V native_value,
                          const char *getter = "get") {
    return {make,
            std::string("set") + name + "(" + script_value + ")",
            std::string(getter) + name + "()",
            objectPairReader(get),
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
    return {make,
            std::string("set") + name + "(" + script_values + ")",
            std::string("get") + name + part + "()",
            objectPairReader(get),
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
    const char *skinned =
        "ObjectMeshSkinned n = new ObjectMeshSkinned(\"bindings/two_bones.smesh\");";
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
        objectSpreadPair(clutter, "MinScale", "-1.0f, -2.0f", "Spread", &Clutter::getMinScaleSpread,
                         &Clutter::setMinScale, 0.5f, 0.25f),
        objectSpreadPair(clutter, "MaxScale", "-1.0f, -2.0f", "Mean", &Clutter::getMaxScaleMean,
                         &Clutter::setMaxScale, 2.0f, 0.5f),
        objectSpreadPair(clutter, "MaxScale", "-1.0f, -2.0f", "Spread", &Clutter::getMaxScaleSpread,
                         &Clutter::setMaxScale, 2.0f, 0.5f),
        objectSpreadPair(clutter, "Offset", "-1.0f, -2.0f", "Mean", &Clutter::getOffsetMean,
                         &Clutter::setOffset, 0.5f, 0.25f),
        objectSpreadPair(clutter, "Offset", "-1.0f, -2.0f", "Spread", &Clutter::getOffsetSpread,
                         &Clutter::setOffset, 0.5f, 0.25f),
        objectPair(clutter, "Orientation", "7", &Clutter::getOrientation, &Clutter::setOrientation,
                   0),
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

// A vec3 as a script writes it.
std::string scriptVec3(const vec3 &v) {
    return "vec3(" + std::to_string(v.x) + "f, " + std::to_string(v.y) + "f, " +
           std::to_string(v.z) + "f)";
}

// Both forms of the queries, at samples inside and on the edges and at positions between samples
// and outside, answer from a script what the members answer; a sample beyond the edges is the
// script's error, as it is for setHeight and setHole. The detailed
// intersection fills the point, normal, texture coordinates and triangle of the member's hit and
// empties the array on a miss, holes counted or not.
TEST_F(ObjectPairs, TerrainQueriesAnswerAsTheirMembers) {
    constexpr int TERRAIN_ID = 6144;
    auto terrain = std::make_unique<ObjectTerrain>();
    ASSERT_EQ(terrain->create(257, 257, 2.0f, 50.0f), 1);
    Image heights;
    ASSERT_EQ(heights.load("bindings/heights.pgm"), 1);
    ASSERT_EQ(terrain->setHeights(0, 0, heights), 1);
    for (int i = 0; i < 4; i++)
        terrain->setHole(100 + i, 60, 1);
    terrain->getTerrain()->update();
    ASSERT_EQ(terrain->setID(TERRAIN_ID), 1);
    const std::string globals = "ObjectTerrain t = class_cast(\"ObjectTerrain\", "
                                "engine.world.getNode(" +
                                std::to_string(TERRAIN_ID) + "));\n";
    // The three queries at x, y, which a script writes as at.
    auto expectQueries = [&](auto x, auto y, const std::string &at) {
        auto query = [&](const char *name) {
            return run(engine_script, std::string("return t.") + name + at + ";", globals);
        };
        EXPECT_EQ(query("getHeight"), objectPairInfo(terrain->getHeight(x, y))) << at;
        EXPECT_EQ(query("getHole"), objectPairInfo(terrain->getHole(x, y))) << at;
        EXPECT_EQ(query("getNormal"), objectPairInfo(terrain->getNormal(x, y))) << at;
    };
    const int samples[][2] = {{0, 0}, {256, 256}, {17, 200}, {101, 60}, {104, 60}};
    for (const auto &[x, y] : samples)
        expectQueries(x, y, "(" + std::to_string(x) + ", " + std::to_string(y) + ")");
    struct Outside {
        const char *at;
        const char *error;
    };
    const Outside outside[] = {{"(-3, 5)", "bad sample x -3"},
                               {"(257, 5)", "bad sample x 257"},
                               {"(5, 300)", "bad sample y 300"},
                               {"(5, -1)", "bad sample y -1"}};
    for (const auto &[at, error] : outside) {
        for (const char *name : {"getHeight", "getHole", "getNormal"}) {
            EXPECT_EQ(run(engine_script, std::string("return t.") + name + at + ";", globals),
                      std::string("error: ObjectTerrain::") + name + "(): " + error + "\n")
                << name << at;
        }
    }
    const float positions[][2] = {{0.0f, 0.0f},     {33.25f, 401.5f}, {203.0f, 120.75f},
                                  {511.9f, 511.9f}, {-7.5f, 20.0f},   {30.0f, 600.0f}};
    for (const auto &[x, y] : positions)
        expectQueries(x, y, "(" + std::to_string(x) + "f, " + std::to_string(y) + "f)");
    struct Ray {
        vec3 p0;
        vec3 p1;
        int holes;
    };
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
        ObjectHit hit;
        int found = terrain->getIntersection(ray.p0, ray.p1, hit.point, hit.normal, hit.texcoord,
                                             hit.triangle, 0, ray.holes);
        hits += found;
        std::string expected = "string: \"" + std::to_string(found) + (found ? "4" : "0");
        if (found)
            expected += objectPairInfo(hit.point) + objectPairInfo(hit.normal) +
                        objectPairInfo(hit.texcoord) + objectPairInfo(hit.triangle);
        const std::string call = "getIntersection(" + scriptVec3(ray.p0) + ", " +
                                 scriptVec3(ray.p1) + ", 0, " + std::to_string(ray.holes) +
                                 ", list)";
        std::string body =
            "list.append(1); int found = t." + call +
            ";\nstring r = string(found) + list.size();\n"
            "for(int i = 0; i < list.size(); i++) r += typeinfo(list[i]);\nreturn r;";
        EXPECT_EQ(run(engine_script, body, globals + "int list[0];\n"), expected + "\"") << call;
    }
    EXPECT_EQ(hits, 3);
}

} // namespace
