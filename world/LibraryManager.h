/* LibraryManager: the world libraries that the property and material managers keep alike.
 *
 * Some of a manager's libraries belong to the loaded world: the world file's section names
 * them, the world saves them with itself, clears them with itself and keeps their names in its
 * saved state. A node file's section names libraries that are loaded but stay out of the
 * world. A library that is loaded already when the world names it stays the engine's.
 *
 * The messages carry the manager's class name; a new world library file is an empty library
 * with the manager's root element and version.
 *
 * Rules of use: main thread only, like the managers.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"

class Stream;
class Xml;

class LibraryManager {
public:
    virtual ~LibraryManager() = default;
    LibraryManager(const LibraryManager &) = delete;
    LibraryManager &operator=(const LibraryManager &) = delete;

    virtual int load(const char *name) = 0;
    virtual int save(const char *name) const = 0;
    virtual int clear(const char *name) = 0;
    virtual int isLibrary(const char *name) const = 0;

    int getNumWorldLibraries() const;
    const char *getWorldLibraryName(int num) const;
    int addWorldLibrary(const char *name);
    int removeWorldLibrary(const char *name);

    // The section of a world file and of a node file. saveWorld deletes the element when it is
    // left empty and has a parent.
    int loadWorld(const Xml *xml);
    int saveWorld(Xml *xml) const;
    int loadNode(const Xml *xml);

    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

protected:
    LibraryManager(const char *manager, const char *root, const char *version)
        : manager(manager), root(root), version(version) {}

    // An empty library file: the root element of the current version.
    void make_root(Xml &xml) const;
    // Clears every world library, last first; one that refuses stays loaded, but no longer
    // belongs to the world.
    void clear_world_libraries();

private:
    const char *manager;
    const char *root;
    const char *version;
    Vector<String> world_libraries;
};
