#include "corelib/CPUShader.h"

#include "corelib/CPUExt.h"

#include <atomic>
#include <functional>
#include <iterator>

// The argument setters do nothing unless a binding stores that many arguments.
void CPUShaderBase::setArg0(const void *, int) {}
void CPUShaderBase::setArg1(const void *, int) {}
void CPUShaderBase::setArg2(const void *, int) {}
void CPUShaderBase::setArg3(const void *, int) {}
void CPUShaderBase::setArg4(const void *, int) {}
void CPUShaderBase::setArg5(const void *, int) {}
void CPUShaderBase::setArg6(const void *, int) {}
void CPUShaderBase::setArg7(const void *, int) {}

void CPUShaderBase::setArg(int num, const void *data, int size) {
    static void (CPUShaderBase::*const setters[])(const void *, int) = {
        &CPUShaderBase::setArg0, &CPUShaderBase::setArg1, &CPUShaderBase::setArg2,
        &CPUShaderBase::setArg3, &CPUShaderBase::setArg4, &CPUShaderBase::setArg5,
        &CPUShaderBase::setArg6, &CPUShaderBase::setArg7};
    if (num >= 0 && num < int(std::size(setters)))
        std::invoke(setters[num], this, data, size);
}

void CPUShaderBase::runSync(int num, int reserved) {
    setBusy(num);
    CPUExt::runSync(this, busy.size(), reserved);
}

void CPUShaderBase::runAsync(int num) {
    setBusy(num);
    CPUExt::runAsync(this, busy.size());
}

// The flags are set before the parts are queued, and the queue's lock publishes them to the
// workers.
void CPUShaderBase::setBusy(int num) {
    busy.resize(num > 0 ? num : 0);
    for (int &flag : busy)
        flag = 1;
}

// A part's results are written before its flag is cleared, so whoever sees the flag clear
// sees them too.
int CPUShaderBase::isRunning() {
    for (int &flag : busy) {
        if (std::atomic_ref<int>(flag).load(std::memory_order_acquire))
            return 1;
    }
    return 0;
}

void CPUShaderBase::clearPart(int part) {
    std::atomic_ref<int>(busy[part]).store(0, std::memory_order_release);
}
