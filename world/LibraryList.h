/* LibraryList: the loaded libraries of a manager of named items (properties, materials) and
 * the name map over all their items.
 *
 * Libraries are kept in load order and own their items; an item's parent lives in its own
 * library or an earlier one. Names are unique across all libraries (byte-wise). The library
 * children of an item are its children that the name map holds: private copies and variants
 * that only borrow a library item's name are not among them.
 *
 * Rules of use: main thread only, like the managers. Library numbers given to operator[] and
 * the editing calls are valid; the finders answer -1 or null for anything they do not hold.
 * An item is taken out of the list and the map before it is deleted, and a library's items
 * are gone before the library is removed.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "world/LibraryFile.h"

template <class Item>
class LibraryList {
public:
    struct Library {
        String name;
        int editable = 1;
        Vector<Item *> items;
    };

    LibraryList() = default;
    // Items and libraries go last first, so that children go before their parents.
    ~LibraryList() {
        for (int i = libraries.size() - 1; i >= 0; i--) {
            Vector<Item *> &items = libraries[i]->items;
            for (int j = items.size() - 1; j >= 0; j--)
                delete items[j];
            delete libraries[i];
        }
    }
    LibraryList(const LibraryList &) = delete;
    LibraryList &operator=(const LibraryList &) = delete;

    int size() const { return libraries.size(); }
    Library *operator[](int library) const { return libraries[library]; }
    int isIndex(int library) const { return library >= 0 && library < libraries.size(); }

    // 1 when a loaded library's name and the given one name the same library.
    int matches(const char *name) const {
        for (const Library *library : libraries) {
            if (name != nullptr && LibraryFile::namesMatch(library->name.get(), name))
                return 1;
        }
        return 0;
    }
    // The library of exactly this name, or -1.
    int find(const char *name) const {
        for (int i = 0; name != nullptr && i < libraries.size(); i++) {
            if (libraries[i]->name == name)
                return i;
        }
        return -1;
    }
    Library *append(const char *name, int editable) {
        Library *library = new Library();
        library->name = name;
        library->editable = editable;
        libraries.append(library);
        return library;
    }
    void removeLibrary(int library) {
        delete libraries[library];
        libraries.remove(library, 1);
    }

    Item *findItem(const char *name) const {
        if (name == nullptr)
            return nullptr;
        // A key on the stack: a lookup allocates nothing for names of up to 255 bytes.
        auto *entry = names.find(StringStack<256>(name));
        return entry != nullptr ? entry->data : nullptr;
    }
    // The first library listing the item, or -1.
    int findItemLibrary(const Item *item) const {
        for (int i = 0; item != nullptr && i < libraries.size(); i++) {
            if (findItemIndex(i, item) != -1)
                return i;
        }
        return -1;
    }
    int findItemIndex(int library, const Item *item) const {
        if (item == nullptr || !isIndex(library))
            return -1;
        const Vector<Item *> &items = libraries[library]->items;
        for (int i = 0; i < items.size(); i++) {
            if (items[i] == item)
                return i;
        }
        return -1;
    }

    void add(int library, Item *item) {
        libraries[library]->items.append(item);
        names.append(StringStack<256>(item->getName()))->data = item;
    }
    // add() for an item whose name no item holds yet, with one walk of the name map; 0, and
    // nothing changed, when the name is taken.
    int addUnique(int library, Item *item) {
        auto *entry = names.append(StringStack<256>(item->getName()));
        if (entry->data != nullptr)
            return 0;
        entry->data = item;
        libraries[library]->items.append(item);
        return 1;
    }
    // Out of its library's list and the name map; the item itself stays.
    void take(Item *item) {
        int library = findItemLibrary(item);
        if (library != -1)
            libraries[library]->items.remove(findItemIndex(library, item), 1);
        if (findItem(item->getName()) == item)
            names.release(names.remove(StringStack<256>(item->getName())));
    }
    void rename(Item *item, const char *name) {
        names.release(names.remove(StringStack<256>(item->getName())));
        item->setName(name);
        names.append(StringStack<256>(name))->data = item;
    }

    Vector<Item *> childs(const Item *item) const {
        Vector<Item *> result;
        for (int i = 0; i < item->getNumChilds(); i++) {
            Item *child = item->getChild(i);
            if (findItem(child->getName()) == child)
                result.append(child);
        }
        return result;
    }
    // 1 when an item of another library has its parent in this one.
    int isNeededElsewhere(int library) const {
        for (const Item *item : libraries[library]->items) {
            for (const Item *child : childs(item)) {
                if (findItemLibrary(child) != library)
                    return 1;
            }
        }
        return 0;
    }
    // An item goes to the front of the target library when a child of it lives there, so that
    // the file defines it before the child names it; otherwise it goes last.
    void moveTo(Item *item, int current, int target) {
        libraries[current]->items.remove(findItemIndex(current, item), 1);
        Vector<Item *> &to = libraries[target]->items;
        to.append(item);
        for (const Item *child : childs(item)) {
            if (findItemIndex(target, child) != -1) {
                for (int i = to.size() - 1; i > 0; i--)
                    to[i] = to[i - 1];
                to[0] = item;
                break;
            }
        }
    }

private:
    Vector<Library *> libraries;
    // Its nodes come from slabs of its own, not a heap block per name.
    Map<String, Item *, true> names;
};
