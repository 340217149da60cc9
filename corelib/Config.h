/* Config: the engine's persistent settings, a store of named, typed items kept in one XML file.
 *
 * Each item is a bool, an int, a float or a string under a case-sensitive name. Setting an item
 * gives it the setter's type (the value of the other type stays behind, unused); a getter sees
 * only items of its own type and reports any other as missing. The store is ordered by name in
 * byte order, and the file lists the items in that order:
 *
 *   <?xml version="1.0" encoding="utf-8"?>
 *   <config version="1.00">
 *       <item name="..." type="bool|int|float|string">value</item>
 *   </config>
 *
 * Loading merges a file into the store (an item read replaces the one of the same name); any
 * non-empty version is accepted and bad items are skipped with an error. The destructor saves to
 * the path, so the file is rewritten at every orderly shutdown, except when the path names a file
 * that exists but could not be loaded: writing the store then would replace the user's settings
 * with defaults, so that file is left for the user to mend (an explicit save still writes it).
 *
 * Rules of use:
 * - Callers that want defaults test isExist() first; failed lookups log an error and answer 0,
 *   0.0 or an empty text.
 * - Saving goes through Xml::save, which replaces the file only once the new one is complete.
 * - Not thread-safe.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"

class Config {
public:
    struct Item {
        enum { BOOL = 0, INT, FLOAT, STRING };
        int type = BOOL;
        union {
            int i;
            float f;
        } value = {0};
        String string;
    };

    explicit Config(const char *name);
    ~Config();
    Config(const Config &) = delete;
    Config &operator=(const Config &) = delete;

    void setPath(const char *name);
    const char *getPath() const { return path.get(); }

    int load(const char *name);
    int save(const char *name);

    int isExist(const char *name) const;
    void remove(const char *name);

    void setBool(const char *name, int value);
    int getBool(const char *name) const;
    void setInt(const char *name, int value);
    int getInt(const char *name) const;
    void setFloat(const char *name, float value);
    float getFloat(const char *name) const;
    void setString(const char *name, const char *value);
    const char *getString(const char *name) const;

private:
    const Item *find(const char *name, int type, const char *op) const;
    Item &append(const char *name, int type);
    int isPath(const char *name) const;

    String path;
    Map<String, Item> items;
    // The file at the path exists but its last load failed: the destructor must not replace it.
    int unreadable = 0;
};
