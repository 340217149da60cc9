// Fuzz target of material libraries. The first byte chooses the reader. Even: the rest holds up
// to two library files separated by zero bytes, written to a folder of the input's own and
// loaded in order, so that the second may name parents from the first; each editable library
// is saved and read again into a second manager, which must find the same materials in the
// same order with the same parents; then the first manager inherits, moves, removes and clears
// as the following bytes choose. Odd: the rest is a saved state of world libraries, restored
// into a manager.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "render/core/Material.h"
#include "world/MaterialManager.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every material of every library, with its parent's name.
std::vector<std::string> fuzzLibraryContents(const MaterialManager &manager, int editable_only) {
    std::vector<std::string> contents;
    for (int library = 0; library < manager.getNumLibraries(); library++) {
        if (editable_only && !manager.isLibraryEditable(library))
            continue;
        for (int num = 0; num < manager.getNumMaterials(library); num++) {
            const Material *material = manager.getMaterial(library, num);
            FUZZ_CHECK(manager.findMaterial(material->getName()) == material);
            FUZZ_CHECK(manager.findMaterialLibrary(material->getName()) == library);
            const Material *parent = material->getParent();
            contents.push_back(std::string(material->getName()) + "<" +
                               (parent != nullptr ? parent->getName() : ""));
        }
    }
    return contents;
}

// The name of some library material, or one that is not defined.
std::string fuzzSomeMaterial(const MaterialManager &manager, FuzzInput &input) {
    int library = input.byte() % (manager.getNumLibraries() + 1);
    if (library == manager.getNumLibraries())
        return "undefined";
    int num = input.byte();
    return num < manager.getNumMaterials(library) ? manager.getMaterialName(library, num)
                                                  : "undefined";
}

void fuzzLibraryEdits(MaterialManager &manager, FuzzInput &input,
                      const std::vector<std::string> &names) {
    for (int step = 0; step < 8 && input.left() > 0; step++) {
        std::string name = fuzzSomeMaterial(manager, input);
        int choice = input.byte();
        const char *library = names[(choice >> 3) & 1].c_str();
        std::string new_name = "new" + std::to_string(step);
        switch (choice % 4) {
        case 0: manager.inheritMaterial(name.c_str(), library, new_name.c_str()); break;
        case 1: manager.moveMaterial(name.c_str(), library, name.c_str()); break;
        case 2: manager.removeMaterial(name.c_str()); break;
        default: manager.clear(library); break;
        }
        fuzzLibraryContents(manager, 0);
    }
}

void fuzzLibraries(FuzzInput &input, const std::vector<std::string> &names) {
    for (const std::string &name : names)
        std::ofstream(name, std::ios::binary) << (input.left() > 0 ? input.text('\0') : "");
    MaterialManager manager;
    for (const std::string &name : names)
        manager.load(name.c_str());
    std::vector<std::string> loaded = fuzzLibraryContents(manager, 1);
    for (int library = 0; library < manager.getNumLibraries(); library++) {
        if (manager.isLibraryEditable(library))
            FUZZ_CHECK(manager.save(manager.getLibraryName(library)));
    }
    // A library that was not editable was not saved: the second manager reads it as it was.
    MaterialManager again;
    for (int library = 0; library < manager.getNumLibraries(); library++)
        FUZZ_CHECK(again.load(manager.getLibraryName(library)));
    FUZZ_CHECK(fuzzLibraryContents(again, 1) == loaded);
    fuzzLibraryEdits(manager, input, names);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    if (input.byte() & 1) {
        Buffer state;
        state.write(input.remaining(), 1, input.left());
        state.seekSet(0);
        MaterialManager manager;
        manager.restoreState(state);
        FUZZ_CHECK(manager.getNumWorldLibraries() >= 0);
        return 0;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "velorin-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
    fuzzLibraries(input, {folder + "/lib0.mat", folder + "/lib1.mat"});
    std::filesystem::remove_all(folder);
    return 0;
}
