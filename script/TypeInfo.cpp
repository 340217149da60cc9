// The process-wide counter of type ids and the readable names of native types.

#include "script/TypeInfo.h"

#include "corelib/String.h"

#include <cstdlib>
#include <cxxabi.h>

int TypeInfo::next_id() {
    static int counter = 0;
    return counter++;
}

// The names live as long as the process: they are made once per type and never freed.
const char *TypeInfo::make_name(const std::type_info &pointer, const char *keyword, bool is_const,
                                bool is_pointer) {
    int status = 0;
    char *readable = abi::__cxa_demangle(pointer.name(), nullptr, nullptr, &status);
    String name(keyword);
    name += " ";
    name += status == 0 ? readable : pointer.name();
    std::free(readable);
    if (name.size() > 0 && name[name.size() - 1] == '*') {
        name.removeLast();
    }
    if (is_const) {
        name += " const";
    }
    if (is_pointer) {
        name += " *";
    }
    char *text = new char[name.size() + 1];
    memcpy(text, name.get(), name.size() + 1);
    return text;
}
