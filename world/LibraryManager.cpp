/*
 * Keeps the ordered list of library names that belong to the world, and carries it through the
 * world file and the state stream. The list holds names only: load, save and clear do the work on
 * the libraries themselves. Libraries named by a node file are loaded without joining the list, so
 * saveWorld does not write them on the node's behalf.
 */
#include "world/LibraryManager.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "corelib/Xml.h"
#include "world/LibraryFile.h"

int LibraryManager::getNumWorldLibraries() const {
    return world_libraries.size();
}

// Scripts pass the number: a wrong one is reported, never followed.
const char *LibraryManager::getWorldLibraryName(int num) const {
    if (num < 0 || num >= world_libraries.size()) {
        Log::error("%s::getWorldLibraryName(): bad world library number %d\n", manager, num);
        return nullptr;
    }
    // The text belongs to the list's own String, so the pointer is good only until the list
    // changes.
    return world_libraries[num].get();
}

void LibraryManager::make_root(Xml &xml) const {
    xml.setName(root);
    xml.setArg("version", version);
}

int LibraryManager::addWorldLibrary(const char *name) {
    if (name == nullptr)
        name = "";
    // The comparison here is of the whole name, unlike LibraryFile::namesMatch. A name already
    // listed counts as success and is not loaded again.
    if (world_libraries.find(String(name)) != world_libraries.end())
        return 1;
    File file;
    int exists = file.open(name, "rb");
    file.close();
    // A new library starts as a file holding just the root element, so that load below has a
    // document to read. If it can't be written, the list stays unchanged.
    if (!exists) {
        Xml xml;
        make_root(xml);
        if (!xml.save(name)) {
            Log::error("%s::addWorldLibrary(): can't save \"%s\" file\n", manager, name);
            return 0;
        }
    }
    world_libraries.append(String(name));
    return load(name);
}

// Takes the name off the list and nothing more: clear is not called, so the items loaded from the
// library are not released here, but saveWorld stops writing it.
int LibraryManager::removeWorldLibrary(const char *name) {
    String *it = world_libraries.find(String(name != nullptr ? name : ""));
    if (it == world_libraries.end()) {
        Log::error("%s::removeWorldLibrary(): can't find \"%s\" world library\n", manager,
                   name != nullptr ? name : "");
        return 0;
    }
    world_libraries.remove(static_cast<int>(it - world_libraries.begin()), 1);
    return 1;
}

void LibraryManager::clear_world_libraries() {
    // Goes last to first because a later library may hold children of an earlier one's items. The
    // names are dropped after the loop, since clear is handed their text.
    for (int i = world_libraries.size() - 1; i >= 0; i--)
        clear(world_libraries[i].get());
    world_libraries.clear();
}

int LibraryManager::loadWorld(const Xml *xml) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() != "library") {
            Log::error("%s::loadWorld(): unknown node \"%s\"\n", manager, child->getName().get());
            continue;
        }
        const char *name = child->getData().get();
        // A library that is already loaded is neither loaded twice nor added to the world's list.
        if (!isLibrary(name)) {
            world_libraries.append(String(name));
            load(name);
        }
    }
    return 1;
}

int LibraryManager::saveWorld(Xml *xml) const {
    for (const String &name : world_libraries) {
        LibraryFile::addSectionLibrary(xml, name.get());
        save(name.get());
    }
    // This can delete the section, so it comes last and the caller must not touch xml after the
    // call.
    LibraryFile::dropEmptySection(xml);
    return 1;
}

int LibraryManager::loadNode(const Xml *xml) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "library")
            load(child->getData().get());
        else
            Log::error("%s::loadNode(): unknown node \"%s\"\n", manager, child->getName().get());
    }
    return 1;
}

int LibraryManager::saveState(Stream &stream) const {
    int saved = stream.writeInt(world_libraries.size());
    // writeString stands left of && so that it still runs after an earlier failure; saved stays 0
    // once any write has failed.
    for (const String &name : world_libraries)
        saved = stream.writeString(name.get()) && saved;
    if (!saved)
        Log::error("%s::saveState(): can't save world libraries\n", manager);
    return saved;
}

// A count or name that the stream does not hold whole ends the restore with 0, so that the
// world does not read its next section from the wrong place; the libraries restored before it
// stay.
int LibraryManager::restoreState(Stream &stream) {
    int count = 0;
    // A count of 0 is a valid, empty list.
    if (!stream.readIntArray(&count, 1) || count < 0) {
        Log::error("%s::restoreState(): bad world libraries count\n", manager);
        return 0;
    }
    for (int i = 0; i < count; i++) {
        String name;
        try {
            name = stream.readString().get();
        } catch (const char *) {
            Log::error("%s::restoreState(): can't restore world library name\n", manager);
            return 0;
        }
        // Names are added behind those already listed, with no check for duplicates, so a caller
        // that wants exactly the saved list must start from an empty one.
        world_libraries.append(name);
        load(name.get());
    }
    return 1;
}
