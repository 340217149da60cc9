/* TypeInfo: the identity of a native type in the script runtime.
 *
 * An id handed out from one process-wide counter the first time the type is asked for, and the
 * type's name (static text). A bound class C is identified by the TypeInfo of C *. Two TypeInfos
 * are equal when their ids are; they order by id; the name is never compared.
 *
 * typeID<T>() and typeName<T>() give the id and the name of T; typeInfo<T>() both. Names read
 * "class Node *", "class Node const *" (pointer to a const object), "class Image" (a reference
 * names the referred type alone), "struct mat3", "class StringStack<256>". A type declared as a
 * struct names itself "struct" only when DeclaredAsStruct says so (below, for the math types);
 * every other type is a "class".
 *
 * Rules of use:
 * - Ids depend on the order of first use: never write them to a file or a saved state.
 * - Ask for ids on the thread that runs scripts: the statics are set without a lock of ours.
 */

#pragma once

#include <type_traits>
#include <typeinfo>

struct TypeInfo {
    int id;
    const char *name;

    bool operator==(const TypeInfo &other) const { return id == other.id; }
    bool operator<(const TypeInfo &other) const { return id < other.id; }
    static int compare(const TypeInfo &a, const TypeInfo &b) {
        return a.id < b.id ? -1 : a.id > b.id;
    }

    // The next id of the process-wide counter (0 first).
    static int next_id();
    // The lasting name text of a type from the run-time name of a pointer to it: keyword, the
    // readable type name, " const" for a const pointee and " *" for a pointer.
    static const char *make_name(const std::type_info &type, const char *keyword, bool is_const,
                                 bool is_pointer);
};

// Types declared with the struct keyword that name themselves so. Every specialization is
// declared here, before any name is made, so that all users see the same one.
template <class T>
struct DeclaredAsStruct : std::false_type {};

struct vec2;
struct vec3;
struct vec4;
struct dvec3;
struct dvec4;
struct ivec3;
struct ivec4;
struct mat2;
struct mat3;
struct mat4;
struct dmat4;
struct quat;
template <>
struct DeclaredAsStruct<vec2> : std::true_type {};
template <>
struct DeclaredAsStruct<vec3> : std::true_type {};
template <>
struct DeclaredAsStruct<vec4> : std::true_type {};
template <>
struct DeclaredAsStruct<dvec3> : std::true_type {};
template <>
struct DeclaredAsStruct<dvec4> : std::true_type {};
template <>
struct DeclaredAsStruct<ivec3> : std::true_type {};
template <>
struct DeclaredAsStruct<ivec4> : std::true_type {};
template <>
struct DeclaredAsStruct<mat2> : std::true_type {};
template <>
struct DeclaredAsStruct<mat3> : std::true_type {};
template <>
struct DeclaredAsStruct<mat4> : std::true_type {};
template <>
struct DeclaredAsStruct<dmat4> : std::true_type {};
template <>
struct DeclaredAsStruct<quat> : std::true_type {};

template <class T>
int typeID() {
    static const int id = TypeInfo::next_id();
    return id;
}

template <class T>
const char *typeName() {
    using Referred = std::remove_cvref_t<T>;
    constexpr bool is_pointer = std::is_pointer_v<Referred>;
    using Pointee = std::remove_pointer_t<Referred>;
    using Named = std::conditional_t<is_pointer, std::remove_cv_t<Pointee>, Referred>;
    // Named through a pointer to it, which a declared class need not complete.
    static const char *const name =
        TypeInfo::make_name(typeid(Named *), DeclaredAsStruct<Named>::value ? "struct" : "class",
                            is_pointer && std::is_const_v<Pointee>, is_pointer);
    return name;
}

template <class T>
const TypeInfo &typeInfo() {
    static const TypeInfo info{typeID<T>(), typeName<T>()};
    return info;
}
