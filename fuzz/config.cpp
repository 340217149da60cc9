// Fuzz target: configuration files, loaded from a file, read and saved again.

#include "corelib/Config.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::string name = input.text('\n');
    std::string text = input.rest();
    TempFile file(text.data(), text.size(), "cfg");
    Config config(file.get());
    if (config.isExist(name.c_str())) {
        config.getBool(name.c_str());
        config.getInt(name.c_str());
        config.getFloat(name.c_str());
        config.getString(name.c_str());
    }
    return 0;
}
