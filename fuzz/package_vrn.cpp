// Fuzz target: vrn packages, opened with and without a password and read entry by entry.

#include "corelib/PackageVrn.h"
#include "fuzz/PackageRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzzPackage<PackageVrn>(data, size, "vrn");
}
