// The skinned mesh's animation rows against a twin: a script's ObjectMeshSkinned and one made
// in C++ from the same three-bone file (tests/bindings/MeshFixtures.h), under the same world
// transform, take the same calls, the script's through its rows with their default arguments and
// the twin's through the members with every argument written out. After each step the two hold
// bit for bit the same pose: bone transforms in object and world space, the current layer's
// frame records, every buffer's records and which records are set, the layers' settings. Then
// setFrame at a table of times and frame ranges answers, from the script, what the member
// answers.

#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/MeshFixtures.h"

#include "math/Transform.h"
#include "objects/ObjectMeshSkinned.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char *SKINNED_FILE = "bindings/three.smesh";

// The world transform both objects stand under.
mat4 skinnedPlace() {
    return translate(vec3(3.0f, -1.0f, 0.5f)) * rotateZ(30.0f) * scale(vec3(1.5f));
}

// Every float of the pose as its bits, so that two poses compare exactly and a difference
// names its record.
std::string skinnedPose(const ObjectMeshSkinned &m) {
    std::string text;
    auto floats = [&text](const char *what, int a, int b, const float *values, int count) {
        char line[64];
        std::snprintf(line, sizeof(line), "\n%s %d %d:", what, a, b);
        text += line;
        for (int i = 0; i < count; i++) {
            std::snprintf(line, sizeof(line), " %a", double(values[i]));
            text += line;
        }
    };
    for (int bone = 0; bone < m.getNumBones(); bone++) {
        floats("bone", bone, 0, m.getBoneTransform(bone).mat, 16);
        floats("world", bone, 0, m.getWorldBoneTransform(bone).mat, 16);
        floats("frame", bone, m.isFrameBoneTransform(bone), m.getFrameBoneTransform(bone).mat, 16);
        for (int buffer = 0; buffer < m.getNumBuffers(); buffer++) {
            floats("buffer", buffer, bone * 10 + m.isBufferBoneTransform(buffer, bone),
                   m.getBufferBoneTransform(buffer, bone).mat, 16);
        }
    }
    const float layer[] = {float(m.getNumLayers()), float(m.getLayer()),     m.getWeight(),
                           m.getFrameTime(),        float(m.getFrameFrom()), float(m.getFrameTo()),
                           float(m.getNumBuffers())};
    floats("layer", 0, 0, layer, 7);
    return text;
}

// One step: what the script runs and the same calls on the twin.
struct SkinnedStep {
    const char *script;
    std::function<void(ObjectMeshSkinned &)> twin;
};

class SkinnedTwins : public BindingsFixture {
protected:
    void SetUp() override {
        BindingsFixture::SetUp();
        ASSERT_TRUE(writeThreeBoneMesh(SKINNED_FILE));
        twin = std::make_unique<ObjectMeshSkinned>(SKINNED_FILE);
        ASSERT_EQ(twin->getNumBones(), 3);
        twin->setWorldTransform(skinnedPlace());
    }
    void TearDown() override {
        script.reset();
        twin.reset();
        BindingsFixture::TearDown();
    }

    // Compiles the program with the script's object m (made by make()) and answers it.
    ObjectMeshSkinned *compile(const std::string &functions) {
        std::string program = std::string("ObjectMeshSkinned m;\nint make(mat4 place) {\n"
                                          "\tm = new ObjectMeshSkinned(\"") +
                              SKINNED_FILE +
                              "\");\n\tm.setWorldTransform(place);\n\treturn m.getID();\n}\n" +
                              functions;
        Interpreter *interpreter = script->getInterpreter();
        log.clear();
        EXPECT_EQ(interpreter->compile(program.c_str(), "skinned.cpp"), 1) << log.errors;
        Variable id;
        mat4 place = skinnedPlace();
        interpreter->runFunction(id, "make", 1, "mat4", &place);
        EXPECT_EQ(log.errors, "");
        return dynamic_cast<ObjectMeshSkinned *>(Node::getNode(id.getInt()));
    }

    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
    std::unique_ptr<ObjectMeshSkinned> twin;
};

// Layers blended with their weights, buffers filled from layers and the blend, combined (copy,
// lerp, mul with and without its factor, inverse), written back into layers and the blend, and
// bone records set in object space, world space, the frame and a buffer. Every step changes
// the pose (reading it blends the layers, as a frame does).
TEST_F(SkinnedTwins, BuffersAndLayersEqualTheMembersOnATwin) {
    using S = ObjectMeshSkinned;
    const mat4 bend = translate(vec3(0.0f, 0.5f, 0.25f)) * rotateX(40.0f);
    const mat4 turn = rotateY(-25.0f) * scale(vec3(0.8f));
    const SkinnedStep steps[] = {
        {"m.setNumLayers(2); m.setNumBuffers(4);",
         [](S &t) {
             t.setNumLayers(2);
             t.setNumBuffers(4);
         }},
        // Layers hold their frames until the next blend, which reading the pose makes.
        {"m.setLayer(0); m.setFrame(1.5f); m.setLayer(1); m.setFrame(2.25f, 1, 3);\n"
         "m.setWeight(0.3f); m.getBuffer(1, 0); m.getBuffer(2, 1);",
         [](S &t) {
             t.setLayer(0);
             t.setFrame(1.5f, -1, -1);
             t.setLayer(1);
             t.setFrame(2.25f, 1, 3);
             t.setWeight(0.3f);
             t.getBuffer(1, 0);
             t.getBuffer(2, 1);
         }},
        {"m.getBuffer(0);", [](S &t) { t.getBuffer(0, -1); }},
        {"m.lerpBuffer(3, 1, 2, 0.35f);", [](S &t) { t.lerpBuffer(3, 1, 2, 0.35f); }},
        {"m.mulBuffer(0, 1, 2);", [](S &t) { t.mulBuffer(0, 1, 2, 1.0f); }},
        {"m.mulBuffer(1, 3, 2, 0.5f);", [](S &t) { t.mulBuffer(1, 3, 2, 0.5f); }},
        {"m.inverseBuffer(2, 0);", [](S &t) { t.inverseBuffer(2, 0); }},
        {"m.copyBuffer(3, 2);", [](S &t) { t.copyBuffer(3, 2); }},
        {"m.setBuffer(1);", [](S &t) { t.setBuffer(1, -1); }},
        {"m.setBuffer(3, 0); m.setLayer(0);",
         [](S &t) {
             t.setBuffer(3, 0);
             t.setLayer(0);
         }},
        {"m.setBufferBoneTransform(2, 1, bend); m.setBuffer(2, 1);",
         [&](S &t) {
             t.setBufferBoneTransform(2, 1, bend);
             t.setBuffer(2, 1);
         }},
        {"m.clearBuffer(0); m.getFrame();",
         [](S &t) {
             t.clearBuffer(0);
             t.getFrame();
         }},
        {"m.setFrameBoneTransform(2, turn);", [&](S &t) { t.setFrameBoneTransform(2, turn); }},
        {"m.setBoneTransform(1, bend);", [&](S &t) { t.setBoneTransform(1, bend); }},
        {"m.setBoneChildsTransform(0, turn);", [&](S &t) { t.setBoneChildsTransform(0, turn); }},
        {"m.setWorldBoneTransform(2, bend);", [&](S &t) { t.setWorldBoneTransform(2, bend); }},
        {"m.setWorldBoneChildsTransform(1, turn);",
         [&](S &t) { t.setWorldBoneChildsTransform(1, turn); }},
        {"m.clearFrame(); m.removeBuffer(1); m.removeLayer(0);",
         [](S &t) {
             t.clearFrame();
             t.removeBuffer(1);
             t.removeLayer(0);
         }},
        {"m.setFrame(0.75f, 2); m.getBuffer(0);",
         [](S &t) {
             t.setFrame(0.75f, 2, -1);
             t.getBuffer(0, -1);
         }},
    };
    std::string functions =
        "mat4 bend; mat4 turn;\n"
        "int matrices(mat4 b, mat4 t) { bend = b; turn = t; return 1; }\n"
        "mat4 read() {\n"
        "\treturn m.getWorldBoneTransform(2) * m.getBufferBoneTransform(0, 1);\n"
        "}\n";
    for (size_t i = 0; i < std::size(steps); i++)
        functions += "int step" + std::to_string(i) + "() { " + steps[i].script + " return 1; }\n";
    ObjectMeshSkinned *m = compile(functions);
    ASSERT_NE(m, nullptr);
    Variable ret;
    script->getInterpreter()->runFunction(ret, "matrices", 2, "mat4,mat4", &bend, &turn);
    ASSERT_EQ(skinnedPose(*m), skinnedPose(*twin));
    std::string previous = skinnedPose(*twin);
    for (size_t i = 0; i < std::size(steps); i++) {
        log.clear();
        script->getInterpreter()->runFunction(ret, ("step" + std::to_string(i)).c_str());
        ASSERT_EQ(log.errors, "") << steps[i].script;
        steps[i].twin(*twin);
        const std::string pose = skinnedPose(*twin);
        EXPECT_EQ(skinnedPose(*m), pose) << steps[i].script;
        EXPECT_NE(pose, previous) << steps[i].script << " changes nothing";
        previous = pose;
    }
    // The script reads what the members hold.
    Variable read, expected;
    script->getInterpreter()->runFunction(read, "read");
    expected.setMat4(twin->getWorldBoneTransform(2) * twin->getBufferBoneTransform(0, 1));
    EXPECT_EQ(typeInfo(read), typeInfo(expected));
}

// setFrame with the time alone, with a first frame, and with a range, at times inside and past
// the range, negative (a blend from the pose held towards the first frame) and large: the
// script's result and pose are the member's.
TEST_F(SkinnedTwins, SetFrameAnswersAsTheMemberAtATableOfTimes) {
    ObjectMeshSkinned *m = compile("float frame1(float t) { return m.setFrame(t); }\n"
                                   "float frame2(float t, int f) { return m.setFrame(t, f); }\n"
                                   "float frame3(float t, int f, int to) {\n"
                                   "\treturn m.setFrame(t, f, to);\n}\n");
    ASSERT_NE(m, nullptr);
    const float times[] = {0.0f,  0.25f, 1.0f,      1.5f,    2.75f,     3.0f,
                           3.5f,  7.25f, -0.5f,     -2.0f,   1000.625f, 16777216.0f,
                           0.99f, 5.0f,  123456.5f, 1.0e-7f, -1.0e-7f,  2.5f};
    struct Range {
        int from;
        int to;
        int args;
    };
    const Range ranges[] = {{-1, -1, 1}, {2, -1, 2}, {0, -1, 2}, {1, 3, 3}, {0, 1, 3},
                            {3, 1, 3},   {5, 9, 3},  {-4, 2, 3}, {2, 2, 3}, {1, 4, 3}};
    Interpreter *interpreter = script->getInterpreter();
    int changed = 0;
    for (const Range &range : ranges) {
        for (float time : times) {
            Variable ret;
            log.clear();
            if (range.args == 1)
                interpreter->runFunction(ret, "frame1", 1, "float", &time);
            else if (range.args == 2)
                interpreter->runFunction(ret, "frame2", 2, "float,int", &time, &range.from);
            else
                interpreter->runFunction(ret, "frame3", 3, "float,int,int", &time, &range.from,
                                         &range.to);
            ASSERT_EQ(log.errors, "");
            const std::string before = skinnedPose(*twin);
            float expected = twin->setFrame(time, range.from, range.to);
            changed += skinnedPose(*twin) != before;
            const std::string at = std::to_string(time) + " " + std::to_string(range.from) + " " +
                                   std::to_string(range.to);
            ASSERT_EQ(ret.getType(), Variable::FLOAT) << at;
            const float answered = ret.getFloat();
            EXPECT_EQ(std::memcmp(&expected, &answered, sizeof(float)), 0)
                << at << ": " << expected << " " << answered;
            EXPECT_EQ(skinnedPose(*m), skinnedPose(*twin)) << at;
        }
    }
    EXPECT_GT(changed, 100);
}

} // namespace
