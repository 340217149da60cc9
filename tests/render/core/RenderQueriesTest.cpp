// The render object's occlusion queries and its shared dynamic mesh: what they are made from,
// how queries are reused and retired, and when both are deleted.

#include "render/core/NULLMeshDynamic.h"
#include "render/core/NULLQuery.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A null dynamic mesh that notes its release and deletion.
class QueryTestMesh : public NULLMeshDynamic {
public:
    QueryTestMesh(Events *events, int mode) : NULLMeshDynamic(mode), events(events) {}
    ~QueryTestMesh() override { events->push_back("mesh deleted"); }
    void destroy() override { events->push_back("mesh destroyed"); }

private:
    Events *events;
};

// A null query whose availability and result a test sets; it notes its release and deletion
// and counts how often its result was read.
class QueryTestQuery : public NULLQuery {
public:
    QueryTestQuery(Events *events, int id) : events(events), id(id) {}
    ~QueryTestQuery() override { note("deleted"); }
    void destroy() override { note("destroyed"); }
    int isAvailable() override { return available; }
    int getResult() override {
        reads++;
        return result;
    }

    int available = 1;
    int result = 1;
    int reads = 0;

private:
    void note(const char *what) { events->push_back("query " + std::to_string(id) + " " + what); }

    Events *events;
    int id;
};

// The null back end's factory, with meshes and queries that report what happens to them.
class QueryTestManager : public NULLRenderManager {
public:
    explicit QueryTestManager(Events *events) : events(events) {}

    int meshes = 0;
    int queries = 0;
    int mesh_mode = -1;

protected:
    MeshDynamic *create_mesh_dynamic(int mode) override {
        meshes++;
        mesh_mode = mode;
        return new QueryTestMesh(events, mode);
    }
    Query *create_query() override { return new QueryTestQuery(events, ++queries); }

private:
    Events *events;
};

class RenderQueriesTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine_globals.render_manager = &manager;
    }

    QueryTestManager manager{&events};
};

TEST_F(RenderQueriesTest, TheDynamicMeshIsMadeOnceWithPositionVertices) {
    TestRender &r = makeRender();
    EXPECT_EQ(manager.meshes, 0);
    MeshDynamic *mesh = r.getDynamicMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(r.getDynamicMesh(), mesh);
    EXPECT_EQ(manager.meshes, 1);
    EXPECT_EQ(manager.mesh_mode, 1);
    EXPECT_EQ(mesh->getMode(), 1);
    ASSERT_EQ(mesh->getNumAttributes(), 1);
    const MeshDynamicAttribute &position = mesh->getAttributes()[0];
    EXPECT_EQ(position.offset, 0);
    EXPECT_EQ(position.type, MeshDynamic::TYPE_FLOAT);
    EXPECT_EQ(position.size, 4);
    EXPECT_EQ(mesh->getVertexSize(), 16);
}

struct MeshLossCase {
    const char *path;
    Events events; // what happens to the mesh on that path
};

// Reload and the destructor delete the mesh, device loss releases its buffers first, and
// restart keeps it; the next request after a deletion makes a new one.
TEST_F(RenderQueriesTest, TheDynamicMeshGoesWithReloadDeviceLossAndTheRender) {
    const MeshLossCase cases[] = {
        {"reload", {"mesh deleted"}},
        {"device lost", {"mesh destroyed", "mesh deleted"}},
        {"destructor", {"mesh deleted"}},
        {"restart", {}},
    };
    for (const MeshLossCase &c : cases) {
        SCOPED_TRACE(c.path);
        TestRender &r = makeRender();
        manager.meshes = 0;
        r.getDynamicMesh();
        events.clear();
        std::string path = c.path;
        if (path == "reload")
            r.reload();
        else if (path == "device lost")
            r.releaseResources();
        else if (path == "destructor")
            destroyRender();
        else
            console.run("render_restart");
        EXPECT_EQ(events, c.events);
        if (render) {
            ASSERT_NE(r.getDynamicMesh(), nullptr);
            EXPECT_EQ(manager.meshes, c.events.empty() ? 1 : 2);
        }
    }
}

TEST_F(RenderQueriesTest, WithoutARenderManagerThereIsNoDynamicMesh) {
    TestRender &r = makeRender();
    engine_globals.render_manager = nullptr;
    EXPECT_EQ(r.getDynamicMesh(), nullptr);
    engine_globals.render_manager = &manager;
    EXPECT_NE(r.getDynamicMesh(), nullptr);
}

} // namespace
