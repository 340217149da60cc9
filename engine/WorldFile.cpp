// The world's files: loading, merging and saving world files, and node files with their cache.

#include "engine/World.h"

#include "corelib/Dir.h"
#include "corelib/File.h"
#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "corelib/Xml.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "engine/EngineInterpreter.h"
#include "engine/Game.h"
#include "pathfind/PathFind.h"
#include "physics/Physics.h"
#include "engine/seams/RenderSeams.h"
#include "sound/Sound.h"
#include "editor/Editor.h"
#include "render/core/Render.h"
#include "world/MaterialManager.h"
#include "world/PropertyManager.h"
#include "world/WorldSpatial.h"

#include <cmath>
#include <cstring>

namespace {

// The sections of a world file in the order the writer adds them.
enum WorldSectionId { MATERIALS, PROPERTIES, SOUND, RENDER, PHYSICS, GAME, EDITOR, NUM_SECTIONS };

const char *const WORLD_SECTIONS[NUM_SECTIONS] = {"materials", "properties", "sound", "render",
                                                  "physics",   "game",       "editor"};

const char *const FILE_VERSION = "1.17";

int worldSection(const char *name) {
    for (int i = 0; i < NUM_SECTIONS; i++) {
        if (strcmp(WORLD_SECTIONS[i], name) == 0)
            return i;
    }
    return -1;
}

// Reads a world or node file and checks its root and its version, which may be any text but an
// empty one. kind names the file in the message of a bad root ("world", "node").
int readDocument(Xml &xml, const char *path, const char *root, const char *caller,
                 const char *kind) {
    if (!xml.load(path)) {
        Log::error("%s(): can't open \"%s\" file\n", caller, path);
        return 0;
    }
    if (xml.getName() != root || !xml.isArg("version") || xml.getArg("version").empty()) {
        Log::error("%s(): bad %s file \"%s\"\n", caller, kind, path);
        return 0;
    }
    return 1;
}

int elapsedMilliseconds(const Timer &timer) {
    return int(timer.end() * 1000 / 1000000);
}

float gameIFps() {
    return engine_globals.game ? engine_globals.game->getIFps() : 0.0f;
}

// The disk path of a file the file system can open for reading, or an empty one.
String diskPath(const char *name) {
    File file;
    return file.open(name, "rb") ? String(file.getName()) : String();
}

// A section with nothing to write (its owner is missing) leaves the document.
void dropSection(Xml *xml) {
    if (xml->getParent())
        delete xml->getParent()->removeChild(xml);
}

void deleteTree(Node *root) {
    Vector<Node *> nodes;
    root->getHierarchy(nodes);
    for (Node *node : nodes)
        delete node;
}

} // namespace

/******************************************************************************\
*
* World files
*
\******************************************************************************/

int World::loadWorld(const char *world_name, const char *cache) {
    // The name may be this world's own (a reload), which clear empties.
    String world = world_name;
    clear();
    name = world;
    expression = new EngineExpression();
    interpreter = new EngineInterpreter();
    StringStack<256> script = String::format("%s.cpp", world.get());
    StringStack<256> cache_name;
    if (cache) {
        const char *cache_path = engine_globals.engine ? engine_globals.engine->getCachePath() : "";
        cache_name = String::format("%s%s.cache", cache_path, cache);
    }
    if (!interpreter->load(script.get(), cache ? cache_name.get() : nullptr)) {
        clear();
        return 0;
    }
    Timer timer;
    timer.begin();
    StringStack<256> file = String::format("%s.world", world.get());
    Xml xml;
    if (!readDocument(xml, file.get(), "world", "World::loadWorld", "world")) {
        clear();
        return 0;
    }
    loaded = 1;
    editable = 1;
    if (!load_sections(xml, file.get())) {
        clear();
        return 0;
    }
    if (xml.isArg("editable"))
        editable = xml.getBoolArg("editable");
    Log::message("Loading \"%s\" %dms\n", file.get(), elapsedMilliseconds(timer));
    xml.printUnusedData(file.get());
    return run_init(script.get());
}

int World::load_sections(Xml &xml, const char *file) {
    for (int i = 0; i < xml.getNumChilds(); i++) {
        Xml *child = xml.getChild(i);
        const char *section = child->getName().get();
        if (strcmp(section, "distance") == 0) {
            float value = child->getFloatData();
            if (std::isfinite(value))
                distance = value;
            else
                Log::error("World::loadWorld(): bad distance \"%s\"\n", child->getData().get());
            continue;
        }
        int id = worldSection(section);
        if (id < 0) {
            Log::error("World::loadWorld(): unknown node \"%s\"\n", section);
            continue;
        }
        if (!load_section(id, child)) {
            Log::error("World::loadWorld(): can't load %s from \"%s\" file\n", section, file);
            return 0;
        }
    }
    return 1;
}

int World::load_section(int id, Xml *xml) {
    EngineGlobals &g = engine_globals;
    switch (id) {
    case MATERIALS:
        return g.material_manager == nullptr || g.material_manager->loadWorld(xml);
    case PROPERTIES:
        return g.property_manager == nullptr || g.property_manager->loadWorld(xml);
    case SOUND:
        return g.sound == nullptr || g.sound->loadSettingsXml(xml);
    case RENDER:
        return g.render == nullptr || g.render->loadWorld(xml);
    case PHYSICS:
        return g.physics == nullptr || g.physics->loadNode(xml);
    case GAME:
        return g.game == nullptr || g.game->load(xml);
    default:
        return g.editor == nullptr || g.editor->loadWorld(xml);
    }
}

// The renderer's frame brackets the script's first calls; the nodes then take their first step.
int World::run_init(const char *script) {
    Render *render = engine_globals.render;
    if (render)
        render->beginFrame();
    updateSpatial();
    int ret = interpreter->runFunction("init", 1) != 0;
    if (!ret) {
        Log::error("World::loadWorld(): world init function return 0 in \"%s\" file\n", script);
    } else {
        updateSpatial();
        ret = run_update();
        if (!ret)
            Log::error("World::loadWorld(): world update function return 0 in \"%s\" file\n",
                       name.get());
    }
    if (render)
        render->endFrame();
    if (!ret) {
        clear();
        return 0;
    }
    Node::updateNodes(gameIFps());
    Node::flushNodes(gameIFps());
    return 1;
}

int World::addWorld(const char *path) {
    if (!loaded) {
        Log::warning("World::addWorld(): world is not loaded\n");
        return 0;
    }
    Timer timer;
    timer.begin();
    Xml xml;
    Editor *editor = engine_globals.editor;
    int first = editor ? editor->getNumNodes() : 0;
    if (!readDocument(xml, path, "world", "World::addWorld", "world") || !add_sections(xml, path)) {
        clear();
        return 0;
    }
    Log::message("Loading \"%s\" %dms\n", path, elapsedMilliseconds(timer));
    for (int i = first; editor && i < editor->getNumNodes(); i++)
        editor->getNode(i)->update(gameIFps());
    return 1;
}

// Only the materials, the properties and the editor's nodes of the other file join the world.
int World::add_sections(Xml &xml, const char *path) {
    for (int i = 0; i < xml.getNumChilds(); i++) {
        Xml *child = xml.getChild(i);
        int id = worldSection(child->getName().get());
        if (id != MATERIALS && id != PROPERTIES && id != EDITOR)
            continue;
        if (!load_section(id, child)) {
            Log::error("World::addWorld(): can't load %s from \"%s\" file\n", WORLD_SECTIONS[id],
                       path);
            return 0;
        }
        child->printUnusedData(path);
    }
    return 1;
}

int World::saveWorld() {
    if (!loaded) {
        Log::warning("World::saveWorld(): world is not loaded\n");
        return 0;
    }
    if (!editable) {
        Log::warning("World::saveWorld(): world is non-editable\n");
        return 0;
    }
    Editor *editor = engine_globals.editor;
    if (editor && editor->isLoaded() &&
        editor->getInterpreter()->runFunction("world_save", 1) == 0) {
        Log::error("World::saveWorld(): editor world save function return 0\n");
        return 0;
    }
    if (interpreter->runFunction("world_save", 1) == 0) {
        Log::error("World::saveWorld(): world save function return 0\n");
        return 0;
    }
    StringStack<256> file = String::format("%s.world", name.get());
    Log::message("Saving \"%s\"\n", file.get());
    Xml xml("world");
    xml.setArg("version", FILE_VERSION);
    if (distance != 1e9f)
        xml.addChild("distance")->setFloatData(distance);
    for (int id = 0; id < NUM_SECTIONS; id++) {
        if (!save_section(id, xml.addChild(WORLD_SECTIONS[id]))) {
            Log::error("World::saveWorld(): can't save %s\n", WORLD_SECTIONS[id]);
            return 0;
        }
    }
    if (!write_file(xml, file.get())) {
        Log::error("World::saveWorld(): can't save \"%s\" file\n", file.get());
        return 0;
    }
    return 1;
}

// Each owner removes the element when it has nothing to write; a missing owner writes nothing.
int World::save_section(int id, Xml *xml) {
    EngineGlobals &g = engine_globals;
    int ret = 1;
    switch (id) {
    case MATERIALS:
        ret = g.material_manager ? g.material_manager->saveWorld(xml) : -1;
        break;
    case PROPERTIES:
        ret = g.property_manager ? g.property_manager->saveWorld(xml) : -1;
        break;
    case SOUND:
        ret = g.sound ? g.sound->saveSettingsXml(xml) : -1;
        break;
    case RENDER:
        ret = g.render ? g.render->saveWorld(xml) : -1;
        break;
    case PHYSICS:
        ret = g.physics ? g.physics->saveNode(xml) : -1;
        break;
    case GAME:
        ret = g.game ? g.game->save(xml) : -1;
        break;
    default:
        ret = g.editor ? g.editor->saveWorld(xml) : -1;
        break;
    }
    if (ret == -1)
        dropSection(xml);
    return ret != 0;
}

/* The new document is written to a temporary file first. Only when it is complete does the old
 * file become the backup (its name with "_" appended) and the new one take its name, so a write
 * that fails leaves the old file where it was.
 */
int World::write_file(const Xml &xml, const char *file) {
    StringStack<256> temporary = String::format("%s.tmp", file);
    if (!xml.save(temporary.get()))
        return 0;
    String written = diskPath(temporary.get());
    if (written.empty())
        return 0;
    String target = diskPath(file);
    int backed_up = 0;
    if (!target.empty()) {
        StringStack<256> backup = target + "_";
        backed_up = Dir::rename(target.get(), backup.get());
    } else {
        // The new file goes where the temporary one is.
        target.copy(written, written.size() - 4);
    }
    if (Dir::rename(written.get(), target.get()))
        return 1;
    Dir::remove(written.get());
    if (backed_up)
        Dir::rename((target + "_").get(), target.get());
    return 0;
}

void World::setName(const char *world_name) {
    if (!loaded) {
        Log::warning("World::setName(): world is not loaded\n");
        return;
    }
    if (!editable) {
        Log::warning("World::setName(): world is non-editable\n");
        return;
    }
    name = world_name;
}

/******************************************************************************\
*
* Node files
*
\******************************************************************************/

int World::loadNodes(const char *path, Vector<Node *> &nodes) {
    Xml xml;
    if (!readDocument(xml, path, "nodes", "World::loadNodes", "node"))
        return 0;
    if (!Editor::loadNodes(&xml, nodes)) {
        Log::error("World::loadNodes(): can't load nodes\n");
        return 0;
    }
    xml.printUnusedData(path);
    return 1;
}

int World::saveNodes(const char *path, const Vector<Node *> &nodes) {
    Xml xml("nodes");
    xml.setArg("version", FILE_VERSION);
    Editor::clearBuffers();
    if (!Editor::saveNodes(&xml, nodes)) {
        Log::error("World::saveNodes(): can't save nodes\n");
        return 0;
    }
    if (!xml.save(path)) {
        Log::error("World::saveNodes(): can't save \"%s\" file\n", path);
        return 0;
    }
    return 1;
}

Node *World::loadNode(const char *path) {
    Map<String, CachedNode>::Node *cached = node_files.find(String(path));
    if (cached == nullptr && (cached = cache_node_file(path)) == nullptr)
        return nullptr;
    Editor::clearBuffers();
    return clone_cached(cached->data);
}

// The file's tree read into the cache, disabled; null after a logged error.
Map<String, World::CachedNode>::Node *World::cache_node_file(const char *path) {
    Xml xml;
    if (!readDocument(xml, path, "nodes", "World::loadNode", "node"))
        return nullptr;
    Node *root = read_node_file(xml);
    if (root == nullptr) {
        if (!xml.isChild("node"))
            Log::error("World::loadNode(): can't load node from \"%s\" file\n", path);
        return nullptr;
    }
    xml.printUnusedData(path);
    // A reference in the file may have read the file again inside this reading (its own
    // reference to the file refused) and cached that tree first. The cache keeps one tree per
    // file, so this one goes, and every load of the file gives the same tree.
    if (Map<String, CachedNode>::Node *cached = node_files.find(String(path))) {
        deleteTree(root);
        return cached;
    }
    Map<String, CachedNode>::Node *entry = node_files.append(String(path));
    entry->data.root = root;
    entry->data.enabled = root->isEnabled();
    root->setEnabled(0);
    return entry;
}

// The libraries the tree needs, then the first "node" element: its tree, or null after a logged
// error (a file without a "node" element is reported by the caller).
Node *World::read_node_file(Xml &xml) {
    EngineGlobals &g = engine_globals;
    for (int i = 0; i < xml.getNumChilds(); i++) {
        Xml *child = xml.getChild(i);
        const String &section = child->getName();
        if (section == "materials" && g.material_manager && !g.material_manager->loadNode(child)) {
            Log::error("World::loadNode(): can't load materials\n");
            return nullptr;
        }
        if (section == "properties" && g.property_manager && !g.property_manager->loadNode(child)) {
            Log::error("World::loadNode(): can't load properties\n");
            return nullptr;
        }
        if (section == "node") {
            Node *root = Editor::loadNode(child);
            if (root == nullptr)
                Log::error("World::loadNode(): can't load node\n");
            return root;
        }
    }
    return nullptr;
}

Node *World::clone_cached(const CachedNode &cached) {
    Node *clone = cached.root->clone();
    if (clone == nullptr) {
        Log::error("World::loadNode(): can't clone \"%s\" node\n", cached.root->getTypeName());
        return nullptr;
    }
    clone->setEnabled(cached.enabled);
    return clone;
}

int World::saveNode(const char *path, Node *node) {
    if (node == nullptr)
        return 0;
    clearNode(path);
    EngineGlobals &g = engine_globals;
    Xml xml("nodes");
    xml.setArg("version", FILE_VERSION);
    Xml *materials = xml.addChild("materials");
    if (!g.material_manager) {
        dropSection(materials);
    } else if (!g.material_manager->saveNode(materials, node)) {
        Log::error("World::saveNode(): can't save materials\n");
        return 0;
    }
    Xml *properties = xml.addChild("properties");
    if (!g.property_manager) {
        dropSection(properties);
    } else if (!g.property_manager->saveNode(properties, node)) {
        Log::error("World::saveNode(): can't save properties\n");
        return 0;
    }
    if (!Editor::saveNode(xml.addChild("node"), node)) {
        Log::error("World::saveNode(): can't save node\n");
        return 0;
    }
    if (!xml.save(path)) {
        Log::error("World::saveNode(): can't save \"%s\" file\n", path);
        return 0;
    }
    return 1;
}

int World::clearNode(const char *path) {
    Map<String, CachedNode>::Node *entry = node_files.remove(String(path));
    if (entry == nullptr)
        return 0;
    deleteTree(entry->data.root);
    delete entry;
    return 1;
}

void World::clear_nodes() {
    for (auto &entry : node_files)
        deleteTree(entry.data.root);
    node_files.clear();
}
