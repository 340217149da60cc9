/*
 * Takes a reference on every cache entry in use at construction and drops those references at
 * destruction. Both ends run one template over the same five tables, each with its own id list, so
 * that an id goes back to the table it came from.
 */
#include "render/core/RenderResourceHold.h"

#include "platform/EngineGlobals.h"
#include "render/core/RenderCacheTable.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManagedTexture.h"
#include "render/core/RenderManager.h"

RenderResourceHold::RenderResourceHold() {
    hold<RenderManagedMesh>(meshes);
    hold<RenderManagedMeshSkinned>(skinned);
    hold<RenderManagedMeshDynamic>(dynamic);
    hold<RenderManagedTexture>(textures);
    hold<RenderStreamTexture>(streamed);
}

RenderResourceHold::~RenderResourceHold() {
    release<RenderManagedMesh>(meshes);
    release<RenderManagedMeshSkinned>(skinned);
    release<RenderManagedMeshDynamic>(dynamic);
    release<RenderManagedTexture>(textures);
    release<RenderStreamTexture>(streamed);
}

template <class Entry>
void RenderResourceHold::hold(std::vector<int> &ids) {
    RenderManager *manager = engine_globals.render_manager;
    if (manager == nullptr)
        return;
    RenderCacheTable<Entry> &table = manager->getTable<Entry>();
    for (int id = 0; id < table.getEntries().size(); id++) {
        Entry *entry = table.entry(id);
        // An id may have no entry, and an entry nobody refers to is passed over, since holding it
        // would keep an unused resource loaded. Only ids retained here are listed, so each drop
        // matches one retain.
        if (entry != nullptr && entry->getReferences() > 0) {
            entry->retain();
            ids.push_back(id);
        }
    }
}

// The manager may have gone with the world it served: nothing is left to release then.
template <class Entry>
void RenderResourceHold::release(const std::vector<int> &ids) {
    RenderManager *manager = engine_globals.render_manager;
    if (manager == nullptr)
        return;
    for (int id : ids)
        manager->getTable<Entry>().drop(id);
}
