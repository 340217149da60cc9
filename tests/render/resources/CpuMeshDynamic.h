// A dynamic mesh with its data side only: the back-end slots do nothing, so tests and benchmarks
// can fill it and read its bytes (and upload them themselves) without a graphics API.
#pragma once

#include "render/resources/MeshDynamic.h"

class CpuMeshDynamic : public MeshDynamic {
public:
    using MeshDynamic::MeshDynamic;
    void destroy() override {}
    void bind() override {}
    void unbind() override {}
    void enable() override {}
    void disable() override {}
    void flush() override {}
    int renderSurface(int, int, int) override { return 0; }
    int renderSurface(int) override { return 0; }
    int renderInstancedSurface(int, int, int, int) override { return 0; }
    int renderInstancedSurface(int, int) override { return 0; }
};
