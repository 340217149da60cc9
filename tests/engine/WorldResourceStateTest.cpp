// A world's restore does not read again what the world already draws: the mesh of a node that
// the state brings back stays loaded through the restore (its file is gone by then, and the
// restored node still has it), and the restore holds no reference of its own afterwards.

#include "objects/ObjectMesh.h"
#include "render/core/RenderCacheTable.h"
#include "render/core/RenderManagedMesh.h"
#include "render/resources/Mesh.h"
#include "tests/engine/ScriptWorldState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const char *const MESH_SCRIPT = "int init() { return 1; }\n";

class WorldResourceState : public ScriptWorldState {
protected:
    WorldResourceState() : ScriptWorldState("resources", MESH_SCRIPT, nullptr) {}

    void SetUp() override {
        world_text = "<world version=\"1.17\"><editor><node type=\"ObjectMesh\" id=\"7\" "
                     "name=\"box\"><mesh>" + folder + "box.mesh</mesh></node></editor></world>\n";
        world = world_text.c_str();
        ScriptWorldState::SetUp();
        std::filesystem::copy_file(std::string(VELORIN_SOURCE_DIR) + "/data/core_render/box.mesh",
                                   folder + "box.mesh");
    }

    static ObjectMesh *box() { return dynamic_cast<ObjectMesh *>(Node::getNode(7)); }
    int references(int id) {
        RenderManagedMesh *entry = render_manager.getTable<RenderManagedMesh>().entry(id);
        return entry != nullptr ? entry->getReferences() : -1;
    }

    std::string world_text;
};

} // namespace

TEST_F(WorldResourceState, ARestoredNodeKeepsTheMeshItsWorldHeld) {
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_NE(box(), nullptr);
    Mesh *mesh = box()->getMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->getNumSurfaces(), 0);
    const int id = box()->getSurfaceResource(0);
    const int held = references(id);
    const std::string state = save();

    std::filesystem::remove(folder + "box.mesh");
    log.clear();
    ASSERT_EQ(restore(state), 1) << log.errors;
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->getSurfaceResource(0), id);
    ASSERT_NE(box()->getMesh(), nullptr);
    EXPECT_GT(box()->getMesh()->getNumSurfaces(), 0) << "read again from a file that is gone";
    EXPECT_EQ(references(id), held);
}
