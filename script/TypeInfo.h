/* TypeInfo: the identity of a native type in the script runtime.
 *
 * An id handed out from one process-wide counter the first time the type is asked for, and the
 * type's name (static text). A bound class C is identified by the TypeInfo of C *. Two TypeInfos
 * are equal when their ids are; they order by id; the name is never compared.
 *
 * Rules of use:
 * - Ids depend on the order of first use: never write them to a file or a saved state.
 */

#pragma once

struct TypeInfo {
    int id;
    const char *name;

    bool operator==(const TypeInfo &other) const { return id == other.id; }
    bool operator<(const TypeInfo &other) const { return id < other.id; }
    static int compare(const TypeInfo &a, const TypeInfo &b) { return a.id < b.id ? -1 : a.id > b.id; }
};
