/* Win32Library: one Windows library that a loader binds by file name through the Win32 bridge,
 * with the loaders' messages: the error "<owner>(): can't load \"<name>\" library\n" when it
 * can't be loaded and the warning "<owner>(): can't find \"<function>\" function in \"<name>\"
 * library\n" for a missing function, where the owner is the loader's qualified name
 * ("D3D11Wrapper::init").
 *
 * The file name is writable, so that a test can make the loader meet a library that is missing
 * or lacks a function; null puts back the name the library was made with.
 *
 * Rules of use:
 * - Main thread only, like the bridge.
 * - free only unloads what load loaded; the module is null before load and after free.
 */

#pragma once

#include "platform/Win32Bridge.h"

class Win32Library {
public:
    enum {
        NAME_SIZE = 256,
    };

    Win32Library(const char *owner, const char *default_name);

    // Names longer than NAME_SIZE - 1 bytes are cut.
    void setName(const char *name);
    const char *getName() const;
    Win32Bridge::Module getModule() const;

    // 1 when loaded; 0 after the error message.
    int load();
    void free();

    // The function's address, null after the warning.
    void *find(const char *function) const;
    template <class Function>
    void resolve(Function &entry, const char *function) const {
        entry = reinterpret_cast<Function>(find(function));
    }

private:
    const char *owner;
    const char *default_name;
    char name[NAME_SIZE] = {};
    Win32Bridge::Module module = nullptr;
};
