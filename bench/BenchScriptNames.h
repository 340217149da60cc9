/* The names an interpreter binds, read from its extern_info, and the same names registered in a
 * Lua 5.4 state, for the benchmarks that compare making an interpreter's bindings with Lua's:
 * a dotted name is a field of nested tables, a constant an integer field, a class a table of its
 * constructors and own rows whose metatable reaches its base's table through __index.
 *
 * Rules of use: read the names once, before timing; a class's base is registered before it.
 */

#pragma once

#include "corelib/String.h"
#include "script/Interpreter.h"

#include <lauxlib.h>
#include <lua.h>

#include <sstream>
#include <string>
#include <vector>

struct BoundClass {
    std::string name;
    std::string base;
    std::vector<std::string> rows;
};

struct BoundNames {
    std::vector<std::string> constants;
    std::vector<std::string> functions;
    std::vector<BoundClass> classes;

    size_t rows() const {
        size_t count = 0;
        for (const BoundClass &bound : classes)
            count += bound.rows.size();
        return count;
    }
};

// The name before the "(" or ";" that ends a declaration line of extern_info.
inline std::string declaredName(const std::string &line) {
    size_t end = line.find_first_of("(;");
    size_t start = line.rfind(' ', end);
    return line.substr(start == std::string::npos ? 0 : start + 1, end - start - 1);
}

// The names of the bindings, from an interpreter's extern_info: the variables and functions
// headings, then per class "class NAME : BASE {", a line per constructor and own row, and "};".
inline BoundNames readBoundNames(Interpreter *interpreter) {
    String text;
    interpreter->getExternInfo(text);
    BoundNames names;
    std::istringstream in(text.get());
    std::string heading;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.rfind("// ", 0) == 0) {
            heading = line.empty() ? heading : line;
        } else if (heading == "// variables") {
            names.constants.push_back(declaredName(line));
        } else if (heading == "// functions") {
            names.functions.push_back(declaredName(line));
        } else if (line.rfind("class ", 0) == 0) {
            std::istringstream words(line.substr(6));
            BoundClass bound;
            std::string colon;
            words >> bound.name >> colon;
            if (colon == ":")
                words >> bound.base;
            names.classes.push_back(bound);
        } else if (line[0] == '\t') {
            names.classes.back().rows.push_back(declaredName(line.substr(1)));
        }
    }
    return names;
}

// What all binds beyond before, which it begins with (an interpreter read before and after a
// module registered).
inline BoundNames boundNamesAfter(const BoundNames &all, const BoundNames &before) {
    BoundNames added;
    added.constants.assign(all.constants.begin() + long(before.constants.size()),
                           all.constants.end());
    added.functions.assign(all.functions.begin() + long(before.functions.size()),
                           all.functions.end());
    added.classes.assign(all.classes.begin() + long(before.classes.size()), all.classes.end());
    return added;
}

inline int luaBound(lua_State *) {
    return 0;
}

// Leaves the table of a dotted name's owner ("engine.world" of "engine.world.getNode") on the
// stack, made where missing, and returns the last part.
inline std::string luaOwnerTable(lua_State *lua, const std::string &name) {
    lua_pushglobaltable(lua);
    size_t from = 0;
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', from)) {
        std::string part = name.substr(from, dot - from);
        if (lua_getfield(lua, -1, part.c_str()) != LUA_TTABLE) {
            lua_pop(lua, 1);
            lua_newtable(lua);
            lua_pushvalue(lua, -1);
            lua_setfield(lua, -3, part.c_str());
        }
        lua_remove(lua, -2);
        from = dot + 1;
    }
    return name.substr(from);
}

inline void luaRegister(lua_State *lua, const BoundNames &names) {
    for (const std::string &name : names.constants) {
        lua_pushinteger(lua, 1);
        lua_setglobal(lua, name.c_str());
    }
    for (const std::string &name : names.functions) {
        std::string last = luaOwnerTable(lua, name);
        lua_pushcfunction(lua, luaBound);
        lua_setfield(lua, -2, last.c_str());
        lua_pop(lua, 1);
    }
    for (const BoundClass &bound : names.classes) {
        lua_createtable(lua, 0, int(bound.rows.size()));
        for (const std::string &row : bound.rows) {
            lua_pushcfunction(lua, luaBound);
            lua_setfield(lua, -2, row.c_str());
        }
        if (!bound.base.empty()) {
            lua_createtable(lua, 0, 1);
            lua_getglobal(lua, bound.base.c_str());
            lua_setfield(lua, -2, "__index");
            lua_setmetatable(lua, -2);
        }
        lua_setglobal(lua, bound.name.c_str());
    }
}
