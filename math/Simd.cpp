// Selection of the current processor. The generic instance is constant-initialised, so the
// kernels can be called from any static initialiser before Simd::init has run.
#include "math/Simd.h"

#include "corelib/Log.h"
#include "corelib/SystemInfo.h"

namespace {

constinit SimdGeneric generic_processor;

void reportProcessor() {
    Log::message("Set %s simd processor\n", Simd::getProcessor()->getName());
}

} // namespace

constinit SimdGeneric *Simd::processor = &generic_processor;

// Every selection starts from here, so a heap processor is deleted before its successor exists.
void Simd::shutdown() {
    if (processor != &generic_processor)
        delete processor;
    processor = &generic_processor;
}

void Simd::init() {
    if (System::hasSSE2())
        setSSE2();
    else if (System::hasSSE())
        setSSE();
    else
        setGeneric();
}

void Simd::setGeneric() {
    shutdown();
    reportProcessor();
}

void Simd::setSSE() {
    shutdown();
    processor = new SimdSSE();
    reportProcessor();
}

void Simd::setSSE2() {
    shutdown();
    processor = new SimdSSE2();
    reportProcessor();
}

void Simd::setAltiVec() {
    shutdown();
    Log::error("Simd::setAltiVec(): this binary is built without AltiVec support\n");
    reportProcessor();
}

void Simd::setNeon() {
    shutdown();
    Log::error("Simd::setNeon(): this binary is built without Neon support\n");
    reportProcessor();
}
