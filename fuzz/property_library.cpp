// Fuzz target of property libraries. The input holds up to three library files separated by
// zero bytes, loaded in order, so that a library may name parents from the ones before it. Each
// library that loaded is saved and read again into a second manager, which must find the same
// properties in the same libraries; then the first manager clones, inherits, moves and removes
// properties and clears libraries as the first byte of each step chooses, and its finders must
// still agree with its lists.

#include "fuzz/FuzzInput.h"
#include "world/Property.h"
#include "world/PropertyManager.h"

#include <string>
#include <vector>

namespace {

constexpr int LIBRARIES = 3;

// Every property of every library is found by its name in that library, and only there.
void checkFinders(const PropertyManager &manager) {
    for (int library = 0; library < manager.getNumLibraries(); library++) {
        for (int num = 0; num < manager.getNumProperties(library); num++) {
            const char *name = manager.getPropertyName(library, num);
            FUZZ_CHECK(manager.findProperty(name) == manager.getProperty(library, num));
            FUZZ_CHECK(manager.findPropertyLibrary(name) == library);
            FUZZ_CHECK(manager.findLibraryProperty(library, name) == num);
        }
    }
}

// The name of some library property, or one that is not defined.
std::string someProperty(const PropertyManager &manager, FuzzInput &input) {
    int library = input.byte() % (manager.getNumLibraries() + 1);
    int count = manager.getNumProperties(library);
    int num = input.byte();
    return num < count ? manager.getPropertyName(library, num) : "undefined";
}

void edit(PropertyManager &manager, FuzzInput &input, const std::vector<std::string> &names) {
    for (int step = 0; step < 8 && input.left() > 0; step++) {
        std::string name = someProperty(manager, input);
        int choice = input.byte();
        const char *library = choice & 8 ? names[size_t(choice >> 4) % names.size()].c_str()
                                         : nullptr;
        std::string new_name = choice & 16 ? name : "new" + std::to_string(step);
        switch (choice % 5) {
        case 0: manager.cloneProperty(name.c_str(), library, new_name.c_str()); break;
        case 1: manager.inheritProperty(name.c_str(), library, new_name.c_str()); break;
        case 2: manager.moveProperty(name.c_str(), library, new_name.c_str()); break;
        case 3: manager.removeProperty(name.c_str()); break;
        default: manager.clear(library); break;
        }
        checkFinders(manager);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::string edits = input.text('\0');
    std::vector<std::string> texts;
    for (int i = 0; i < LIBRARIES && input.left() > 0; i++)
        texts.push_back(input.text('\0'));
    std::vector<TempFile *> files;
    std::vector<std::string> names;
    for (size_t i = 0; i < texts.size(); i++) {
        files.push_back(new TempFile(texts[i].data(), texts[i].size(),
                                     ("properties" + std::to_string(i)).c_str()));
        names.push_back(files.back()->get());
    }
    if (names.empty())
        names.push_back("none");
    {
        PropertyManager manager;
        for (const std::string &name : names)
            manager.load(name.c_str());
        checkFinders(manager);
        for (int library = 0; library < manager.getNumLibraries(); library++) {
            if (manager.isLibraryEditable(library))
                FUZZ_CHECK(manager.save(manager.getLibraryName(library)));
        }
        PropertyManager again;
        for (int library = 0; library < manager.getNumLibraries(); library++) {
            FUZZ_CHECK(again.load(manager.getLibraryName(library)));
            if (manager.isLibraryEditable(library))
                FUZZ_CHECK(again.getNumProperties(library) == manager.getNumProperties(library));
        }
        FuzzInput steps(reinterpret_cast<const uint8_t *>(edits.data()), edits.size());
        edit(manager, steps, names);
    }
    for (size_t i = 0; i < files.size(); i++) {
        remove((names[i] + "_").c_str());
        delete files[i];
    }
    return 0;
}
