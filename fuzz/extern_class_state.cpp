// Fuzz target of the saved sections of an application's script class: the constructed objects
// (made again through the application's restore) and the object records. The first byte picks
// the reader; the rest is the section. A section that restores saves again, restores into a
// fresh registry and saves to the same bytes; a failure leaves no object behind.

#include "corelib/Buffer.h"
#include "engine/EngineInterpreter.h"
#include "fuzz/FuzzInput.h"
#include "script/ExternBinding.h"
#include "script/Interpreter.h"
#include "tests/api/client/ClientExternClass.h"


#include <string>

namespace {

int extern_class_alive = 0;

struct FuzzCounter {
    int value;
};

// An application class whose script-made objects save their value.
class FuzzCounterClass : public ClientExternClass {
public:
    FuzzCounterClass()
        : ClientExternClass({0x7F200000, "FuzzCounter"}, {0x7F200001, "const FuzzCounter"}) {}
    int isConstructedSaveRestore() override { return 1; }
    void saveConstructed(Velorin::Ptr<Velorin::Stream> stream, void *object) override {
        stream->writeInt(static_cast<FuzzCounter *>(object)->value);
    }
    void *restoreConstructed(Velorin::Ptr<Velorin::Stream> stream) override {
        extern_class_alive++;
        return new FuzzCounter{stream->readInt()};
    }
    void runDestructor(void *object) override {
        extern_class_alive--;
        delete static_cast<FuzzCounter *>(object);
    }
};

// The registry that the engine's list keeps for the class, registered once.
ExternClassBase *externClassRegistry() {
    static FuzzCounterClass *klass = [] {
        auto *made = new FuzzCounterClass();
        Velorin::Interpreter::addExternClass("FuzzCounter", made);
        return made;
    }();
    (void)klass;
    return EngineInterpreter::getExternClass("FuzzCounter");
}

// Restores the section into a fresh clone in its own interpreter and saves it again; false when
// the section is refused.
bool externClassRound(int reader, const std::string &section, std::string &saved) {
    Interpreter interpreter;
    ExternClassBase *registry = externClassRegistry()->clone();
    interpreter.addExternClass("FuzzCounter", registry);
    Buffer input;
    input.write(section.data(), 1, section.size());
    input.seekSet(0);
    Buffer output;
    interpreter.enter();
    bool done = true;
    try {
        if (reader == 0) {
            registry->restore_constructed_objects(&input, &interpreter);
            registry->save_constructed_objects(&output, &interpreter);
        } else {
            registry->restore_objects(&input, &interpreter);
            registry->save_objects(&output, &interpreter);
        }
    } catch (const char *) {
        done = false;
    }
    interpreter.leave();
    saved.assign(reinterpret_cast<const char *>(output.getData()), size_t(output.getSize()));
    return done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int reader = input.byte() % 2;
    std::string section = input.rest();
    std::string first, second;
    if (externClassRound(reader, section, first)) {
        FUZZ_CHECK(externClassRound(reader, first, second));
        FUZZ_CHECK(first == second);
    }
    FUZZ_CHECK(extern_class_alive == 0);
    return 0;
}
