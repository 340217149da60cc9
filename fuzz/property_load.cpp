// Fuzz target of properties. The first byte chooses the reader: a library file whose property
// elements load in order (each may name a sample property or an earlier one as its parent),
// the inline element of a node read into an instance, or the saved state of an instance. Every
// property read is written back and read again, and its entries are read through the getters
// that walk the chain and test the conditions. A state that restores must restore again from
// what it saves.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/PropertySample.h"
#include "world/Property.h"

#include <string>
#include <vector>

namespace {

// Reads every entry through the getters, from one index before the list to one past it.
void readAll(Property *property) {
    property->getName();
    property->getDefiningProperty();
    property->getIntersection();
    property->getCollision();
    for (int num = -1; num <= property->getNumStates(); num++) {
        property->getStateName(num);
        property->isStateHidden(num);
        property->getState(num);
        property->getStateSwitchItem(num, property->getStateSwitchNumItems(num) - 1);
    }
    for (int num = -1; num <= property->getNumParameters(); num++) {
        property->getParameterName(num);
        property->isParameterHidden(num);
        property->getParameterInt(num);
        property->getParameterFloatMaxValue(num);
        property->getParameterDouble(num);
        property->getParameterString(num);
        property->getParameterVec4(num);
        property->getParameterSwitchItem(num, property->getParameterSwitchNumItems(num) - 1);
    }
    property->find_parameter_cached("friction", Property::SLOT_FRICTION);
    property->find_state_cached("lit", Property::SLOT_FRICTION);
}

void fuzzLibrary(PropertySample &library, const std::string &text) {
    Xml xml;
    if (!xml.parse(text.c_str())) {
        return;
    }
    size_t sample = library.properties().size();
    library.load(xml);
    for (size_t i = sample; i < library.properties().size(); i++) {
        Property *property = library.properties()[i];
        Xml saved("property");
        FUZZ_CHECK(property->save(&saved));
        Property again;
        again.load(&saved, &library);
        Property *instance = property->inherit();
        readAll(instance);
        delete instance;
    }
}

void fuzzWorld(PropertySample &library, const std::string &text) {
    Xml xml;
    if (!xml.parse(text.c_str())) {
        return;
    }
    Property *instance = library.findProperty("wall")->inherit();
    FUZZ_CHECK(instance->loadWorld(&xml));
    readAll(instance);
    Xml saved("property");
    FUZZ_CHECK(instance->saveWorld(&saved));
    Property *again = library.findProperty("wall")->inherit();
    FUZZ_CHECK(again->loadWorld(&saved));
    delete again;
    delete instance;
}

// Restores the bytes onto a fresh instance of "wall"; on success gives what it saves back.
bool restoreAndSave(PropertySample &library, const uint8_t *data, size_t size, std::string &saved) {
    Buffer input;
    input.write(data, 1, size);
    input.seekSet(0);
    Property *instance = library.findProperty("wall")->inherit();
    bool restored = instance->restoreState(input);
    if (restored) {
        readAll(instance);
        Buffer output;
        FUZZ_CHECK(instance->saveState(output));
        saved.assign(reinterpret_cast<const char *>(output.getData()), size_t(output.getSize()));
    }
    delete instance;
    return restored;
}

// A saved state restores, and saves back unchanged once it has been through one instance
// (the first pass may drop options beyond the two that states carry).
void fuzzState(PropertySample &library, const uint8_t *data, size_t size) {
    std::string first, second, third;
    if (!restoreAndSave(library, data, size, first)) {
        return;
    }
    auto bytes = [](const std::string &text) {
        return reinterpret_cast<const uint8_t *>(text.data());
    };
    FUZZ_CHECK(restoreAndSave(library, bytes(first), first.size(), second));
    FUZZ_CHECK(restoreAndSave(library, bytes(second), second.size(), third));
    FUZZ_CHECK(second == third);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int reader = input.byte() % 3;
    PropertySample library;
    if (reader == 0) {
        fuzzLibrary(library, input.rest());
    } else if (reader == 1) {
        fuzzWorld(library, input.rest());
    } else {
        fuzzState(library, input.remaining(), input.left());
    }
    return 0;
}
