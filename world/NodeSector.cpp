#include "world/NodeSector.h"

#include "corelib/Factory.h"
#include "corelib/FileSystem.h"
#include "corelib/Log.h"
#include "render/core/Material.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManagedTexture.h"
#include "render/core/RenderManager.h"
#include "render/resources/StateStream.h"
#include "world/NodeReference.h"
#include "world/NodeSectorSource.h"
#include "world/ObjectBase.h"

#include <string>
#include <unordered_set>

namespace {

FactoryCreator<Node, NodeSector> sector_creator(Node::NODE_SECTOR);

const int sector_mesh_types[] = {Node::OBJECT_MESH, Node::OBJECT_MESH_CLUSTER,
                                 Node::OBJECT_MESH_CLUTTER};
const int sector_image_types[] = {Node::WORLD_CLUTTER, Node::OBJECT_GRASS,
                                  Node::OBJECT_MESH_CLUTTER};

// The names that a node of one of the types gives through its source interface.
auto sector_source_names(const int (&types)[3], const char *(NodeSectorSource::*getter)() const) {
    return [&types, getter](const Node *node, auto add) {
        bool listed = false;
        for (int type : types)
            listed = listed || node->getType() == type;
        if (const NodeSectorSource *source =
                listed ? dynamic_cast<const NodeSectorSource *>(node) : nullptr)
            add((source->*getter)());
    };
}

// The image textures of the materials on an object's surfaces, with the flags they load with;
// the other texture types are made by the renderer, not read from files.
auto sector_texture_names() {
    return [](const Node *node, auto add) {
        const ObjectBase *object = ObjectBase::cast(node);
        for (int surface = 0; object != nullptr && surface < object->getNumSurfaces(); surface++) {
            const Material *material = object->getMaterial(surface);
            for (int i = 0; material != nullptr && i < material->getNumTextures(); i++) {
                if (material->getTextureType(i) == Material::TEXTURE_IMAGE)
                    add(material->getImageTextureName(i), int(material->getTextureFlags(i)));
            }
        }
    };
}

// Rebuilds a list with one entry per distinct file name that the source nodes give; null and
// "" name no file.
template <class Entry, class Names, class Make>
void sector_update(std::vector<Entry> &list, const Vector<Node *> &nodes, Names names, Make make) {
    list.clear();
    std::unordered_set<std::string> listed;
    for (const Node *node : nodes) {
        names(node, [&](const char *name, auto... extra) {
            if (name != nullptr && name[0] != '\0' && listed.insert(name).second)
                list.push_back(make(name, extra...));
        });
    }
}

// Every name of the list that no other list names leaves the file system's preloaded data.
template <class Entry, class Others>
void sector_clear(const std::vector<Entry> &list, const Vector<NodeSector *> &sectors,
                  Others others) {
    std::unordered_set<std::string> kept;
    for (const NodeSector *sector : sectors) {
        if (sector == nullptr)
            continue;
        for (const Entry &entry : others(sector))
            kept.insert(entry.name.get());
    }
    FileSystem *filesystem = FileSystem::get();
    for (const Entry &entry : list) {
        if (filesystem != nullptr && !kept.contains(entry.name.get()))
            filesystem->removeFile(entry.name.get());
    }
}

// Forces every handle of a render list in: 1 when the manager reports each entry loaded.
template <class Entry, class Handle>
int sector_load(std::vector<Entry> &list, Handle Entry::*handle,
                int (RenderManager::*is_loaded)(int)) {
    RenderManager *manager = engine_globals.render_manager;
    int loaded = 1;
    for (Entry &entry : list) {
        (entry.*handle).getForce();
        loaded &= manager != nullptr && (manager->*is_loaded)((entry.*handle).getId());
    }
    return loaded;
}

// The entries of a saved list, read while the stream lasts: nothing is allocated from the
// count itself.
template <class Read>
void sector_read_names(StateReader &in, Read read) {
    int count = 0;
    in.count(count);
    for (int i = 0; i < count && in.ok; i++)
        read();
}

} // namespace

NodeSector::MeshEntry NodeSector::mesh_entry(const char *name) {
    RenderManager *manager = engine_globals.render_manager;
    return {name, manager != nullptr ? manager->loadMesh(name, 0) : RenderSharedPtr<Mesh>()};
}

NodeSector::TextureEntry NodeSector::texture_entry(const char *name, int flags) {
    RenderManager *manager = engine_globals.render_manager;
    return {name,
            manager != nullptr ? manager->loadTexture(name, flags) : RenderSharedPtr<Texture>(),
            flags};
}

NodeSector::ImageEntry NodeSector::image_entry(const char *name) {
    WorldManager *manager = engine_globals.world_manager;
    return {name, manager != nullptr ? manager->loadStreamImage(name) : WorldStreamPtr<Image>()};
}

// A file name is followed once: two references to one file add its nodes once, and nested
// references cannot bring a file back.
void NodeSector::get_sources(Vector<Node *> &nodes) {
    nodes.clear();
    getHierarchy(nodes);
    std::unordered_set<std::string> followed;
    for (int i = 0; i < nodes.size(); i++) {
        if (nodes[i]->getType() != NODE_REFERENCE)
            continue;
        const NodeReference *reference = static_cast<const NodeReference *>(nodes[i]);
        if (reference->getNode() != nullptr && followed.insert(reference->getNodeName()).second)
            reference->getNode()->getHierarchy(nodes);
    }
}

void NodeSector::updateMeshes() {
    Vector<Node *> nodes;
    get_sources(nodes);
    sector_update(meshes, nodes,
                  sector_source_names(sector_mesh_types, &NodeSectorSource::getMeshName),
                  mesh_entry);
}

void NodeSector::updateTextures() {
    Vector<Node *> nodes;
    get_sources(nodes);
    sector_update(textures, nodes, sector_texture_names(), texture_entry);
}

void NodeSector::updateImages() {
    Vector<Node *> nodes;
    get_sources(nodes);
    sector_update(images, nodes,
                  sector_source_names(sector_image_types, &NodeSectorSource::getMaskImageName),
                  image_entry);
}

int NodeSector::loadMeshes() {
    return sector_load(meshes, &MeshEntry::mesh, &RenderManager::isMeshLoaded);
}

int NodeSector::loadTextures() {
    return sector_load(textures, &TextureEntry::texture, &RenderManager::isTextureLoaded);
}

int NodeSector::loadImages() {
    int loaded = 1;
    for (ImageEntry &entry : images) {
        entry.image.get();
        loaded &= entry.image.getIndex() != -1 && entry.image.isLoaded();
    }
    return loaded;
}

void NodeSector::clearMeshes(const Vector<NodeSector *> &sectors) {
    sector_clear(
        meshes, sectors, [](const NodeSector *sector) -> auto & { return sector->meshes; });
}

void NodeSector::clearTextures(const Vector<NodeSector *> &sectors) {
    sector_clear(
        textures, sectors, [](const NodeSector *sector) -> auto & { return sector->textures; });
}

void NodeSector::clearImages(const Vector<NodeSector *> &sectors) {
    sector_clear(
        images, sectors, [](const NodeSector *sector) -> auto & { return sector->images; });
}

// The copies hold references of their own on the same cache entries.
Node *NodeSector::clone() const {
    NodeSector *node = new NodeSector();
    node->meshes = meshes;
    node->textures = textures;
    node->images = images;
    copy(node);
    return node;
}

int NodeSector::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(int(meshes.size()));
    for (const MeshEntry &entry : meshes)
        out.text(entry.name.get());
    out.i32(int(textures.size()));
    for (const TextureEntry &entry : textures) {
        out.text(entry.name.get());
        out.i32(entry.flags);
    }
    out.i32(int(images.size()));
    for (const ImageEntry &entry : images)
        out.text(entry.name.get());
    return out.ok && Node::saveState(stream);
}

int NodeSector::restoreState(Stream &stream) {
    return restore_lists(stream) && Node::restoreState(stream);
}

// The names are read whole before any handle is taken, so a damaged record changes nothing.
int NodeSector::restore_lists(Stream &stream) {
    StateReader in(stream);
    std::vector<String> mesh_names, image_names;
    std::vector<std::pair<String, int>> texture_names;
    sector_read_names(in, [&] {
        String name;
        in.text(name);
        mesh_names.push_back(name);
    });
    sector_read_names(in, [&] {
        std::pair<String, int> texture;
        in.text(texture.first);
        in.i32(texture.second);
        texture_names.push_back(texture);
    });
    sector_read_names(in, [&] {
        String name;
        in.text(name);
        image_names.push_back(name);
    });
    if (!in.ok) {
        Log::error("NodeSector::restoreState(): unexpected end of stream\n");
        return 0;
    }
    meshes.clear();
    for (const String &name : mesh_names)
        meshes.push_back(mesh_entry(name.get()));
    textures.clear();
    for (const auto &[name, flags] : texture_names)
        textures.push_back(texture_entry(name.get(), flags));
    images.clear();
    for (const String &name : image_names)
        images.push_back(image_entry(name.get()));
    return 1;
}
