// Object surfaces and decal pieces over the material manager's libraries: removing a material,
// clearing a library or the world's libraries leaves no surface, piece or decal naming a
// deleted material, and private copies of deleted materials go with them.

#include "objects/DecalOrtho.h"
#include "objects/ObjectDecalPiece.h"
#include "tests/objects/ObjectFixture.h"
#include "world/MaterialManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// A world whose materials are the manager's.
class LibraryWorld : public NodeWorld {
public:
    LibraryWorld() { NodeWorld::set(this); }
    ~LibraryWorld() override { NodeWorld::set(nullptr); }

    Property *findProperty(const char *) override { return nullptr; }
    Material *findMaterial(const char *name) override { return materials.findMaterial(name); }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &nodes) override {
        nodes.clear();
        return 0;
    }
    int isPhysicsFlushing() const override { return 0; }

    MaterialManager materials;
};

struct LibraryEditCase {
    const char *what;
    std::function<int(MaterialManager &)> edit;
    int result;
    // What each surface shows ("" for none; a private copy shows its parent's name), then
    // what the decal pieces of surface 0 show.
    std::vector<std::string> surfaces;
    std::vector<std::string> pieces;
    // What a decal node drawing with "moss" shows.
    std::string decal;
};

std::string shown(const Material *material) {
    return material != nullptr ? material->getName() : "";
}

class ObjectMaterialLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velorin-objectlibraries-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
        write("base", "<material name=\"stone\"/>");
        write("lib", "<material name=\"brick\" parent=\"stone\"/>"
                     "<material name=\"moss\" parent=\"brick\"/>");
        write("lib2", "<material name=\"wet\" parent=\"moss\"/>");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void write(const std::string &name, const std::string &materials) {
        std::ofstream(folder + name) << "<materials version=\"1.10\">" << materials
                                     << "</materials>";
    }

    std::string folder;
    LogRecorder log;
    // The pieces age by it when they are brought up to date.
    GameClock clock;
};

TEST_F(ObjectMaterialLibraryTest, DeletedMaterialsLeaveNoSurfaceOrPiece) {
    using M = MaterialManager;
    std::string lib = folder + "lib";
    std::string lib2 = folder + "lib2";
    const std::vector<LibraryEditCase> cases = {
        {"remove a leaf", [&](M &m) { return m.removeMaterial("wet"); }, 1,
         {"stone", "brick", "moss", "", "moss"}, {"moss", "brick"}, "moss"},
        {"remove with library children", [&](M &m) { return m.removeMaterial("brick"); }, 1,
         {"stone", "", "", "", ""}, {"", ""}, ""},
        {"clear a later library", [&](M &m) { return m.clear(lib2.c_str()); }, 1,
         {"stone", "brick", "moss", "", "moss"}, {"moss", "brick"}, "moss"},
        {"clear a needed library", [&](M &m) { return m.clear(lib.c_str()); }, 0,
         {"stone", "brick", "moss", "wet", "moss"}, {"moss", "brick"}, "moss"},
        {"clear the world libraries",
         [&](M &m) {
             m.clearWorldLibraries();
             return m.getNumLibraries() == 1;
         },
         1, {"stone", "", "", "", ""}, {"", ""}, ""},
    };
    for (const LibraryEditCase &c : cases) {
        SCOPED_TRACE(c.what);
        LibraryWorld world;
        ASSERT_EQ(world.materials.load((folder + "base").c_str()), 1);
        ASSERT_EQ(world.materials.addWorldLibrary(lib.c_str()), 1);
        ASSERT_EQ(world.materials.addWorldLibrary(lib2.c_str()), 1);
        SurfaceObject object({"a", "b", "c", "d", "e"});
        const char *names[] = {"stone", "brick", "moss", "wet", "moss"};
        for (int i = 0; i < 5; i++)
            object.setMaterial(names[i], i);
        // Private copies: of a library material deep in the chain, and of one in the last
        // library.
        object.getMaterialInherit(2);
        object.getMaterialInherit(3);
        for (const char *name : {"moss", "brick"}) {
            auto *piece = new ObjectDecalPiece(&object, 0);
            piece->setMaterial(world.materials.findMaterial(name));
            object.addObjectDecal(piece, 0);
        }

        DecalOrtho decal;
        decal.setMaterial("moss");
        ASSERT_EQ(shown(decal.getMaterial()), "moss");

        EXPECT_EQ(c.edit(world.materials), c.result);
        EXPECT_EQ(shown(decal.getMaterial()), c.decal);
        std::vector<std::string> surfaces;
        for (int i = 0; i < object.getNumSurfaces(); i++)
            surfaces.push_back(shown(object.getMaterial(i)));
        EXPECT_EQ(surfaces, c.surfaces);
        std::vector<std::string> pieces;
        for (int i = 0; i < object.getNumObjectDecals(0); i++)
            pieces.push_back(shown(object.getObjectDecal(i, 0)->getMaterial()));
        EXPECT_EQ(pieces, c.pieces);
    }
}

} // namespace
