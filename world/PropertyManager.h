/* PropertyManager: the property libraries that are loaded, and the one place that finds a library
 * property by name for nodes, object surfaces, bodies and scripts.
 *
 * A library is an XML file with the root "properties" (a non-empty "version"; "editable",
 * default 1) whose "property" children are library properties in file order. Libraries are kept
 * in load order and a property may only name a parent that is already loaded, so a property
 * lives in its parent's library or in a later one; every edit keeps that order. Names are unique
 * across all libraries. Some libraries belong to the loaded world (the world libraries): the
 * world file names them, the world saves them with itself and clears them with itself.
 *
 * Rules of use:
 * - One manager exists from start-up to shutdown (engine_globals.property_manager). Main thread
 *   only; threads that read properties reach them through the instances nodes and surfaces
 *   hold, never through the manager.
 * - Libraries come in through load (by the world, node files, world libraries and scripts) and
 *   leave only through clear. isLibrary matches a name's end at a '/' boundary ("walls" is
 *   "data/walls", never "stonewalls"); findLibrary, save and clear compare names exactly.
 * - Every edit (clone, inherit, move, remove, clear) checks everything before it changes
 *   anything: a refused edit leaves libraries, names and nodes as they were. Removing a
 *   property or a library first takes it away from every node and object surface that uses it.
 * - A saved library is written whole beside the old file, which then becomes the backup with
 *   "_" appended; a failed write leaves the old file in place.
 * - Library and property indices outside their lists read as 0, null or -1.
 */

#pragma once

#include "corelib/Vector.h"
#include "world/LibraryList.h"
#include "world/LibraryManager.h"

class Node;
class Property;
class Stream;
class Xml;

class PropertyManager : public LibraryManager {
public:
    PropertyManager();
    ~PropertyManager() override;

    // Libraries.
    int load(const char *name) override;
    int save(const char *name) const override;
    int clear(const char *name) override;

    int getNumLibraries() const;
    const char *getLibraryName(int num) const;
    int isLibraryEditable(int num) const;
    int isLibrary(const char *name) const override;
    int findLibrary(const char *name) const;

    // Properties.
    int getNumProperties(int library) const;
    Property *getProperty(int library, int num) const;
    const char *getPropertyName(int library, int num) const;

    int isProperty(const char *name) const;
    Property *findProperty(const char *name) const;
    int findPropertyLibrary(const char *name) const;
    int findPropertyLibrary(const Property *property) const;
    int findLibraryProperty(int library, const char *name) const;
    int findLibraryProperty(int library, const Property *property) const;

    // Edits; a null library means the property's own one.
    int cloneProperty(const char *name, const char *library, const char *new_name);
    int inheritProperty(const char *name, const char *library, const char *new_name);
    int moveProperty(const char *name, const char *library, const char *new_name);
    int removeProperty(const char *name);

    // The "properties" element of a node file, deleted when it is left empty and has a parent;
    // the world's libraries are those of LibraryManager.
    int saveNode(Xml *xml, Node *node) const;
    void clearWorld() { clear_world_libraries(); }

private:
    void delete_property(Property *property);

    // The target of an edit: the named library, else the property's own one; -1 after the
    // "can't find new property library" message of the function.
    int target_library(const char *library, int own, const char *function) const;
    int move_blocked(const Property *property, int parent_library, int target) const;
    int can_remove(const Property *property) const;

    // Appends the libraries of the chains to the list, in ascending order, each once.
    void add_chain_libraries(const Vector<const Property *> &chains, Vector<int> &libraries) const;
    void add_node_libraries(const Node *node, Vector<int> &libraries) const;

    LibraryList<Property> libraries;
};
