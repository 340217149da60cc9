/* NULLMeshDynamic: the dynamic mesh of the null back end. The vertices and indices stay in the
 * base; nothing is uploaded, and every draw gives 0 triangles.
 */

#pragma once

#include "render/resources/MeshDynamic.h"

class NULLMeshDynamic : public MeshDynamic {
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
