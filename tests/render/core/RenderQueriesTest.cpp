// The render object's occlusion queries and its shared dynamic mesh: what they are made from,
// how queries are reused and retired, and when both are deleted.

#include "render/core/NULLMeshDynamic.h"
#include "render/core/NULLQuery.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The start of a frame makes it when there is none, so objects find it there.
TEST_F(RenderQueriesTest, TheDynamicMeshIsMadeOnceWithPositionVertices) {
    TestRender &r = makeRender();
    EXPECT_EQ(manager.meshes, 0);
    r.beginFrame();
    EXPECT_EQ(manager.meshes, 1);
    MeshDynamic *mesh = r.getDynamicMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(r.getDynamicMesh(), mesh);
    r.beginFrame();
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

struct QueryLossCase {
    const char *path;
    Events events; // what happens to the query and the mesh on that path
};

// Reload and the destructor delete the queries and the mesh, device loss releases their GPU
// objects first, and restart keeps them; afterwards the key has nothing pending, and the next
// requests make new ones.
TEST_F(RenderQueriesTest, QueriesAndTheDynamicMeshGoWithReloadDeviceLossAndTheRender) {
    const QueryLossCase cases[] = {
        {"reload", {"query 1 deleted", "mesh deleted"}},
        {"device lost", {"query 1 destroyed", "query 1 deleted", "mesh destroyed", "mesh deleted"}},
        {"destructor", {"query 1 deleted", "mesh deleted"}},
        {"restart", {}},
    };
    int key = 0;
    for (const QueryLossCase &c : cases) {
        SCOPED_TRACE(c.path);
        TestRender &r = makeRender();
        manager.meshes = 0;
        manager.queries = 0;
        r.getDynamicMesh();
        r.getQuery(&key);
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
        if (render == nullptr)
            continue;
        EXPECT_EQ(r.hasQueryResult(&key), c.events.empty() ? 1 : 0);
        ASSERT_NE(r.getDynamicMesh(), nullptr);
        ASSERT_NE(r.getQuery(&key), nullptr);
        EXPECT_EQ(manager.meshes, c.events.empty() ? 1 : 2);
        // Nothing was free: the query kept by restart is still pending.
        EXPECT_EQ(manager.queries, 2);
    }
}

TEST_F(RenderQueriesTest, WithoutARenderManagerThereIsNoMeshNorQuery) {
    TestRender &r = makeRender();
    engine_globals.render_manager = nullptr;
    int key = 0;
    EXPECT_EQ(r.getDynamicMesh(), nullptr);
    EXPECT_EQ(r.getQuery(&key), nullptr);
    EXPECT_EQ(r.hasQueryResult(&key), 0);
    EXPECT_EQ(r.getQueryResult(&key), 1);
    engine_globals.render_manager = &manager;
    EXPECT_NE(r.getDynamicMesh(), nullptr);
    EXPECT_NE(r.getQuery(&key), nullptr);
}

// The null back end's queries always have their result: six pending give up two at once,
// then one per call.
TEST_F(RenderQueriesTest, SixPendingNullQueriesLeaveFour) {
    NULLRenderManager null_manager;
    engine_globals.render_manager = &null_manager;
    TestRender &r = makeRender();
    int key = 0;
    EXPECT_EQ(r.getQueryResult(&key), 1);
    EXPECT_EQ(r.hasQueryResult(&key), 0);
    for (int i = 0; i < 6; i++)
        ASSERT_NE(r.getQuery(&key), nullptr);
    EXPECT_EQ(r.hasQueryResult(&key), 1);
    EXPECT_EQ(r.getQueryResult(&key), 1);
    int remaining = 0;
    while (r.hasQueryResult(&key)) {
        EXPECT_EQ(r.getQueryResult(&key), 1);
        remaining++;
    }
    EXPECT_EQ(remaining, 4);
    destroyRender();
}

struct QueryResultCase {
    std::vector<int> available; // of the pending queries, oldest first
    std::vector<int> results;
    int result;    // what getQueryResult answers
    int remaining; // pending afterwards
};

// getQueryResult takes the oldest query, then more while over four are pending and the next
// has its result, and answers with the last one taken.
TEST_F(RenderQueriesTest, ResultsAreTakenOldestFirstDownToFourPending) {
    const QueryResultCase cases[] = {
        {{1, 1, 1, 1, 1, 1}, {1, 0, 1, 1, 1, 1}, 0, 4},
        {{1, 1, 1, 1, 1, 1}, {0, 1, 0, 0, 0, 0}, 1, 4},
        {{1, 1, 1, 1, 1, 1, 1}, {1, 1, 5, 0, 0, 0, 0}, 1, 4},
        {{1, 0, 1, 1, 1, 1}, {7, 0, 0, 0, 0, 0}, 1, 5},
        {{0, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1}, 1, 4},
        {{1, 1, 1}, {0, 1, 1}, 0, 2},
        {{0}, {1}, 1, 0},
    };
    int key = 0;
    for (const QueryResultCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.available) + " " + testing::PrintToString(c.results));
        TestRender &r = makeRender();
        std::vector<QueryTestQuery *> issued;
        for (size_t i = 0; i < c.available.size(); i++) {
            issued.push_back(static_cast<QueryTestQuery *>(r.getQuery(&key)));
            issued.back()->available = c.available[i];
            issued.back()->result = c.results[i];
        }
        EXPECT_EQ(r.hasQueryResult(&key), c.available[0]);
        EXPECT_EQ(r.getQueryResult(&key), c.result);
        int remaining = 0;
        for (QueryTestQuery *query : issued) {
            query->available = 1;
            query->reads = 0;
        }
        while (r.hasQueryResult(&key)) {
            r.getQueryResult(&key);
            remaining++;
        }
        EXPECT_EQ(remaining, c.remaining);
    }
}

// A taken query is the next one issued, for any key; a result it still holds is read first.
TEST_F(RenderQueriesTest, TakenQueriesAreIssuedAgain) {
    TestRender &r = makeRender();
    int first_key = 0, second_key = 0;
    auto *first = static_cast<QueryTestQuery *>(r.getQuery(&first_key));
    auto *second = static_cast<QueryTestQuery *>(r.getQuery(&first_key));
    r.getQueryResult(&first_key);
    r.getQueryResult(&first_key);
    EXPECT_EQ(r.hasQueryResult(&first_key), 0);
    first->reads = second->reads = 0;
    EXPECT_EQ(r.getQuery(&second_key), second);
    EXPECT_EQ(second->reads, 1);
    first->available = 0;
    EXPECT_EQ(r.getQuery(&second_key), first);
    EXPECT_EQ(first->reads, 0);
    EXPECT_EQ(manager.queries, 2);
    EXPECT_EQ(r.hasQueryResult(&first_key), 0);
    EXPECT_EQ(r.hasQueryResult(&second_key), 1);
}

struct QueryRetireCase {
    int frames; // from the last query of the key to the end of the frame
    int pending;
};

// A key that issued no query for more than 64 frames gives its pending queries back.
TEST_F(RenderQueriesTest, IdleKeysAreRetiredAfter64Frames) {
    for (QueryRetireCase c : {QueryRetireCase{0, 1}, {64, 1}, {65, 0}, {1000, 0}}) {
        SCOPED_TRACE(c.frames);
        TestRender &r = makeRender();
        manager.queries = 0;
        int key = 0;
        Query *query = r.getQuery(&key);
        engine_globals.frame += c.frames;
        r.endFrame();
        EXPECT_EQ(r.hasQueryResult(&key), c.pending);
        int other = 0;
        EXPECT_EQ(r.getQuery(&other) == query, c.pending == 0);
        engine_globals.frame = 100;
    }
}

} // namespace
