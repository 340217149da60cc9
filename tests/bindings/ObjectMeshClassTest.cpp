// The object types as scripts see them: their extern_info blocks against a golden file, and for
// the mesh, cluster, clutter, skinned, dynamic mesh and terrain classes vertex edits on a mesh file shared through
// the cache or held apart, and terrain heights read back against numpy's slices of the image
// that wrote them.

#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/MeshFixtures.h"
#include "tests/bindings/ModuleBlock.h"

#include "image/Image.h"
#include "objects/ObjectMesh.h"
#include "render/resources/Mesh.h"
#include "script/ExternClass.h"
#include "script/VariableToType.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each class with the number of its own rows and of its constructors.
struct OwnRows {
    const char *name;
    int rows;
    int constructors;
};
const OwnRows OWN_ROWS[] = {
    {"ObjectDummy", 1, 1},        {"ObjectMesh", 16, 1},         {"ObjectMeshCluster", 12, 1},
    {"ObjectMeshClutter", 48, 1}, {"ObjectMeshSkinned", 83, 1},  {"ObjectMeshDynamic", 43, 1},
    {"ObjectTerrain", 91, 2},     {"ObjectGrass", 54, 1},        {"ObjectParticles", 136, 1},
    {"ObjectBillboard", 14, 1},   {"ObjectBillboards", 18, 1},   {"ObjectVolumeBox", 3, 1},
    {"ObjectVolumeSphere", 3, 1}, {"ObjectVolumeProj", 13, 1},   {"ObjectVolumeOmni", 8, 1},
    {"ObjectGui", 20, 1},         {"ObjectGuiMesh", 10, 1},      {"ObjectWater", 15, 1},
    {"ObjectWaterMesh", 17, 2},   {"ObjectSky", 25, 1},
};

template <class T>
Variable variable(const T &native) {
    Variable value;
    TypeToVariable<T>::set(value, native);
    return value;
}

// One set/get pair of ObjectMesh's vertex and index rows: the script's value, and the engine
// member's access to the same vertex of a surface.
struct VertexPair {
    const char *name;
    std::string script_value;
    Variable expected;
    std::function<Variable(ObjectMesh &, int, int)> get;
    std::function<void(ObjectMesh &, int, int)> set_other;
    Variable other;
};

template <class T, class Argument>
VertexPair vertexPair(const char *name, T (ObjectMesh::*get)(int, int),
                      void (ObjectMesh::*set)(int, Argument, int), const char *script_value,
                      T value, T other) {
    return {
        name,
        script_value,
        variable(value),
        [get](ObjectMesh &mesh, int num, int surface) {
            return variable((mesh.*get)(num, surface));
        },
        [set, other](ObjectMesh &mesh, int num, int surface) { (mesh.*set)(num, other, surface); },
        variable(other)};
}

// numpy's slices of a 16-bit PGM file, one line of samples per region "x,y,width,height".
constexpr const char *PGM_SLICES = R"(
import sys
import numpy as np
data = open(sys.argv[1], 'rb').read()
magic, width, height, maximum = data.split(maxsplit=4)[:4]
width, height = int(width), int(height)
samples = np.frombuffer(data[-width * height * 2:], dtype='>u2').reshape(height, width)
for region in sys.argv[2:]:
    x, y, w, h = map(int, region.split(','))
    print(' '.join(map(str, samples[y:y + h, x:x + w].ravel())))
)";

class ObjectMeshClass : public BindingsFixture {
protected:
    void TearDown() override {
        script.reset();
        BindingsFixture::TearDown();
    }

    Interpreter *interpreter() { return script->getInterpreter(); }
    // What a script function returns as extern_info types it, or the errors it reported.
    std::string called(const char *function) {
        log.clear();
        Variable value;
        interpreter()->runFunction(value, function);
        return log.errors.empty() ? typeInfo(value) : "error: " + log.errors;
    }
    // The engine object that a script function returns, or null after an error.
    template <class T>
    T *returned(const char *function) {
        log.clear();
        Variable value;
        interpreter()->runFunction(value, function);
        EXPECT_EQ(log.errors, "") << function;
        if (value.getType() != Variable::EXTERN_CLASS)
            return nullptr;
        return static_cast<T *>(interpreter()
                                    ->getExternClass(value.getClassId())
                                    ->get_object(value.getObjectId(), value.getSerial()));
    }

    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
};

// The twenty types' blocks, and the module's totals with Object's 85 rows: 715 rows and 22
// constructors.
TEST_F(ObjectMeshClass, TypeClassBlocksAreGolden) {
    std::vector<std::string> lines = infoLines(script->getInterpreter());
    std::vector<std::string> blocks;
    int rows_in_all = classRows(lines, "Object"), constructors_in_all = 0;
    for (const auto &[name, rows, constructors] : OWN_ROWS) {
        rows_in_all += classRows(lines, name);
        constructors_in_all += classRows(lines, name, true);
        std::vector<std::string> block = classBlock(lines, name);
        ASSERT_FALSE(block.empty()) << name;
        EXPECT_EQ(block[0], std::string("class ") + name + " : Object {");
        EXPECT_EQ(classRows(block, name), rows) << name;
        EXPECT_EQ(classRows(block, name, true), constructors) << name;
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    EXPECT_EQ(rows_in_all, 715);
    EXPECT_EQ(constructors_in_all, 22);
    expectGolden(blocks, "object_type_classes.golden");
}

// A vertex set through one ObjectMesh reaches a second object of the same file, and the engine
// members of both, but not an object that holds the file as its own (unique 1); a value the
// engine member sets comes back through the script's rows the same way. On both surfaces.
TEST_F(ObjectMeshClass, VertexEditsReachEveryObjectSharingTheMesh) {
    ASSERT_TRUE(writeTwoSurfaceMesh("bindings/two.mesh"));
    const VertexPair pairs[] = {
        vertexPair("Vertex", &ObjectMesh::getVertex, &ObjectMesh::setVertex,
                   "vec3(0.25f, -3.5f, 7.0f)", vec3(0.25f, -3.5f, 7.0f), vec3(-2.0f, 0.5f, 1.0f)),
        vertexPair("Normal", &ObjectMesh::getNormal, &ObjectMesh::setNormal,
                   "vec3(0.0f, 1.0f, 0.0f)", vec3(0.0f, 1.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f)),
        vertexPair("Tangent", &ObjectMesh::getTangent, &ObjectMesh::setTangent,
                   "vec4(0.0f, 0.0f, 1.0f, -1.0f)", vec4(0.0f, 0.0f, 1.0f, -1.0f),
                   vec4(0.0f, 1.0f, 0.0f, 1.0f)),
        vertexPair("TexCoord", &ObjectMesh::getTexCoord, &ObjectMesh::setTexCoord,
                   "vec4(0.125f, 0.5f, 2.0f, 3.0f)", vec4(0.125f, 0.5f, 2.0f, 3.0f),
                   vec4(-1.0f, 4.0f, 0.0f, 0.75f)),
        vertexPair("Index", &ObjectMesh::getIndex, &ObjectMesh::setIndex, "1", 1, 2),
    };
    for (int surface = 0; surface < 2; surface++) {
        for (const VertexPair &pair : pairs) {
            const std::string where = std::string(pair.name) + " " + std::to_string(surface);
            const int num = surface == 0 ? 3 : 2; // the surface's last vertex
            const std::string at = "(" + std::to_string(num) + ", ";
            const std::string on = std::to_string(surface) + ");";
            const std::string get = std::string(".get") + pair.name + at + on;
            const std::string program =
                std::string("ObjectMesh a = new ObjectMesh(\"bindings/two.mesh\");\n"
                            "ObjectMesh b = new ObjectMesh(\"bindings/two.mesh\");\n"
                            "ObjectMesh u = new ObjectMesh(\"bindings/two.mesh\", 1);\n"
                            "int first() { return a; }\nint second() { return b; }\n"
                            "int own() { return u; }\n") +
                "int edit() { a.set" + pair.name + at + pair.script_value + ", " + on +
                " return b" + get +
                " }\n"
                "int readA() { return a" +
                get + " }\nint readU() { return u" + get + " }\n";
            log.clear();
            ASSERT_EQ(interpreter()->compile(program.c_str(), "shared.cpp"), 1) << log.errors;
            ObjectMesh *a = returned<ObjectMesh>("first");
            ObjectMesh *b = returned<ObjectMesh>("second");
            ObjectMesh *own = returned<ObjectMesh>("own");
            ASSERT_TRUE(a && b && own) << where;
            ASSERT_EQ(a->getNumVertex(surface), num + 1) << where;
            // The pair's values as extern_info types them ("vec3: 1 2 3").
            const std::string kept = typeInfo(pair.get(*own, num, surface));
            const std::string expected = typeInfo(pair.expected);
            ASSERT_NE(kept, expected) << where;

            EXPECT_EQ(called("edit"), expected) << where;
            EXPECT_EQ(typeInfo(pair.get(*a, num, surface)), expected) << where;
            EXPECT_EQ(typeInfo(pair.get(*b, num, surface)), expected) << where;
            EXPECT_EQ(called("readU"), kept) << where;
            pair.set_other(*b, num, surface);
            EXPECT_EQ(called("readA"), typeInfo(pair.other)) << where;
            EXPECT_EQ(typeInfo(pair.get(*own, num, surface)), kept) << where;
        }
    }
}

// Heights set on a 257 x 257 terrain from an ImageMagick plasma come back from getHeights over
// each region as numpy's slice of the image file. A sample may read one below what was written:
// getHeights truncates the height scaled back to 16 bits, and the float scaling on the way in
// can land just under the written value. The image came from
// "convert -seed 144 -size 257x257 plasma:fractal -colorspace Gray -depth 16 heights.pgm".
TEST_F(ObjectMeshClass, TerrainHeightsComeBackAsTheSlicesOfTheirImage) {
    const char *const regions[] = {"0,0,257,257", "100,37,20,9", "240,250,17,7", "0,256,257,1",
                                   "256,0,1,257"};
    std::vector<std::string> args = {"/usr/bin/python3", "-c", PGM_SLICES,
                                     folder + "bindings/heights.pgm"};
    args.insert(args.end(), std::begin(regions), std::end(regions));
    ProcessResult numpy = runProgram(args, {.errors_too = true});
    ASSERT_EQ(numpy.status, 0) << numpy.output;
    std::istringstream slices(numpy.output);
    for (const std::string region : regions) {
        std::string program = "Image heights = new Image(\"bindings/heights.pgm\");\n"
                              "ObjectTerrain t = new ObjectTerrain();\nImage out = new Image();\n"
                              "int slice() { t.create(257, 257, 2.0f, 300.0f); "
                              "t.setHeights(0, 0, heights);\n"
                              "t.getHeights(" +
                              region + ", out); return out; }\n";
        log.clear();
        ASSERT_EQ(interpreter()->compile(program.c_str(), "heights.cpp"), 1) << log.errors;
        Image *out = returned<Image>("slice");
        ASSERT_NE(out, nullptr) << region;
        ASSERT_EQ(out->getFormat(), Image::IMAGE_FORMAT_R16) << region;
        std::string line;
        ASSERT_TRUE(std::getline(slices, line)) << region;
        std::istringstream expected(line);
        int count = out->getWidth() * out->getHeight();
        int mismatches = 0;
        for (int i = 0; i < count; i++) {
            unsigned short sample;
            std::memcpy(&sample, out->getPixels() + 2 * i, sizeof(sample));
            int wanted = -1;
            expected >> wanted;
            mismatches += sample != wanted && sample != wanted - 1;
        }
        EXPECT_EQ(mismatches, 0) << region;
        int extra;
        EXPECT_FALSE(expected >> extra) << region << ": fewer samples than numpy's slice";
    }
}

} // namespace
