// Fuzz target: console command lines, as typed, bound to keys or read back from the saved
// configuration. Each input line runs through the console with its chains, quoting, builtins
// and the registered variables; nothing may fault whatever the words.

#include "corelib/Config.h"
#include "engine/Console.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    TempFile saved("", 0, "cfg");
    Config config(saved.get());
    Console console(&config);
    while (input.left() > 0) {
        std::string line = input.text('\n');
        console.run(line.c_str());
        console.update();
    }
    for (int key = 0; key < 300; key += 37)
        console.run_binding(key);
    return 0;
}
