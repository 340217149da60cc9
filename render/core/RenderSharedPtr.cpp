/*
 * Resolves a handle's id to its entry in the render manager's cache table and passes retain and
 * drop on to that entry.
 */
#include "render/core/RenderSharedPtr.h"

#include "render/core/RenderCacheTable.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManagedTexture.h"
#include "render/core/RenderManager.h"

template <class Entry, class Type>
Entry *RenderCacheHandle<Entry, Type>::getEntry() const {
    RenderManager *manager = engine_globals.render_manager;
    // The id is tested before the table is reached, so an empty handle (-1) is never used as an
    // index.
    if (id < 0 || manager == nullptr)
        return nullptr;
    return manager->getTable<Entry>().entry(id);
}

template <class Entry, class Type>
void RenderCacheHandle<Entry, Type>::retain() {
    if (Entry *entry = getEntry())
        entry->retain();
}

template <class Entry, class Type>
void RenderCacheHandle<Entry, Type>::drop() {
    if (Entry *entry = getEntry())
        entry->drop();
}

// The header only declares getEntry, retain and drop, so a pair of entry and resource type missing
// from this list would compile but fail to link.
template class RenderCacheHandle<RenderManagedMesh, Mesh>;
template class RenderCacheHandle<RenderManagedMeshSkinned, MeshSkinned>;
template class RenderCacheHandle<RenderManagedMeshDynamic, MeshDynamic>;
template class RenderCacheHandle<RenderManagedTexture, Texture>;
template class RenderCacheHandle<RenderStreamTexture, Texture>;
