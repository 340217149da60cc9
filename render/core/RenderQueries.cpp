// The render object's occlusion queries and the shared dynamic mesh that objects draw their
// bounding boxes with while a query runs.

#include "render/core/Render.h"

#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/resources/MeshDynamic.h"
#include "render/resources/Query.h"

namespace {

// A bounding box vertex: one position of four floats.
constexpr MeshDynamicAttribute QUERY_MESH_FORMAT[] = {{0, MeshDynamic::TYPE_FLOAT, 4}};

// A key that issued no query for longer than this gives its pending queries back.
constexpr int QUERY_RETIRE_FRAMES = 64;

// More pending queries than this per key make getQueryResult catch up.
constexpr int QUERY_MAX_PENDING = 4;

// The shared mesh is streamed: every object that draws with it rewrites it.
constexpr int QUERY_MESH_MODE = 1;

} // namespace

MeshDynamic *Render::getDynamicMesh() {
    if (dynamic_mesh == nullptr && engine_globals.render_manager) {
        dynamic_mesh = engine_globals.render_manager->createMeshDynamic(QUERY_MESH_MODE);
        if (dynamic_mesh)
            dynamic_mesh->setVertexFormat(QUERY_MESH_FORMAT, 1);
    }
    return dynamic_mesh;
}

void Render::destroy_queries(int release) {
    queries.clear();
    for (Query *query : all_queries) {
        if (release)
            query->destroy();
        delete query;
    }
    all_queries.clear();
    free_queries.clear();
    if (dynamic_mesh && release)
        dynamic_mesh->destroy();
    delete dynamic_mesh;
    dynamic_mesh = nullptr;
}

// The last free query, its unread result thrown away, else a new one (null when none can be
// made).
Query *Render::make_query() {
    if (free_queries.size()) {
        Query *query = *free_queries.last();
        free_queries.remove(free_queries.size() - 1, 1);
        if (query->isAvailable())
            query->getResult();
        return query;
    }
    RenderManager *manager = engine_globals.render_manager;
    Query *query = manager ? manager->createQuery() : nullptr;
    if (query)
        all_queries.append(query);
    return query;
}

Query *Render::getQuery(const void *key) {
    Query *query = make_query();
    if (query == nullptr)
        return nullptr;
    PendingQueries &pending = queries.append(key)->data;
    pending.queries.append(query);
    pending.frame = engine_globals.frame;
    return query;
}

int Render::hasQueryResult(const void *key) {
    auto *node = queries.find(key);
    if (node == nullptr || node->data.queries.size() == 0)
        return 0;
    return node->data.queries[0]->isAvailable();
}

/* Results come in issue order. Taking one per call would let a key that is queried every
 * frame fall further behind while the GPU runs ahead, so once more than four are waiting the
 * ones already answered are taken too, and the newest of them answers.
 */
int Render::getQueryResult(const void *key) {
    auto *node = queries.find(key);
    if (node == nullptr || node->data.queries.size() == 0)
        return 1;
    Vector<Query *> &pending = node->data.queries;
    Query *query = take_query(pending);
    while (pending.size() > QUERY_MAX_PENDING && pending[0]->isAvailable())
        query = take_query(pending);
    return query->getResult() != 0;
}

Query *Render::take_query(Vector<Query *> &pending) {
    Query *query = pending[0];
    pending.remove(0, 1);
    free_queries.append(query);
    return query;
}

// Frame numbers wrap: a key last queried before the wrap is retired once it is queried again.
void Render::retire_queries() {
    for (auto &node : queries) {
        PendingQueries &pending = node.data;
        if (engine_globals.frame - pending.frame > QUERY_RETIRE_FRAMES) {
            free_queries.append(pending.queries);
            pending.queries.clear();
        }
    }
}
