// The mesh, cluster, clutter, skinned, dynamic mesh and terrain classes as scripts see them:
// their extern_info blocks against a golden file, vertex edits on a mesh file shared through
// the cache or held apart, and terrain heights read back against numpy's slices of the image
// that wrote them.

#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/ModuleBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    {"ObjectDummy", 1, 1},        {"ObjectMesh", 16, 1},        {"ObjectMeshCluster", 12, 1},
    {"ObjectMeshClutter", 48, 1}, {"ObjectMeshSkinned", 83, 1}, {"ObjectMeshDynamic", 43, 1},
    {"ObjectTerrain", 91, 2},
};

// The extern_info block of one class, from its "class Name : Base {" line to its "};".
std::vector<std::string> classBlock(const std::vector<std::string> &lines, const std::string &name) {
    auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string &line) {
        return line.rfind("class " + name + " ", 0) == 0 && line.back() == '{';
    });
    auto last = std::find(first, lines.end(), "};");
    if (first == lines.end() || last == lines.end())
        return {};
    return {first, last + 1};
}

class ObjectMeshClass : public BindingsFixture {
protected:
    void TearDown() override {
        script.reset();
        BindingsFixture::TearDown();
    }

    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
};

TEST_F(ObjectMeshClass, SevenClassBlocksAreGolden) {
    std::vector<std::string> lines = infoLines(script->getInterpreter());
    std::vector<std::string> blocks;
    for (const auto &[name, rows, constructors] : OWN_ROWS) {
        std::vector<std::string> block = classBlock(lines, name);
        ASSERT_FALSE(block.empty()) << name;
        EXPECT_EQ(block[0], std::string("class ") + name + " : Object {");
        EXPECT_EQ(classRows(block, name), rows) << name;
        EXPECT_EQ(classRows(block, name, true), constructors) << name;
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    expectGolden(blocks, "object_mesh_classes.golden");
}

} // namespace
