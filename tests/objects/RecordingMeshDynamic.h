/* A dynamic mesh of the null back end that records its draws: the triangles of each whole-list
 * draw, and "draw BEGIN END" or "instanced BEGIN END xN" for the range forms.
 */

#pragma once

#include "render/core/NULLMeshDynamic.h"
#include "render/core/NULLRenderManager.h"

#include <string>
#include <vector>

class RecordingMeshDynamic : public NULLMeshDynamic {
public:
    explicit RecordingMeshDynamic(int mode) : NULLMeshDynamic(mode) {}
    int renderSurface(int) override {
        draws.push_back(getNumIndices() / 3);
        return getNumIndices() / 3;
    }
    int renderSurface(int begin, int end, int) override {
        calls.push_back("draw " + std::to_string(begin) + " " + std::to_string(end));
        return (end - begin) / 3;
    }
    int renderInstancedSurface(int begin, int end, int, int num) override {
        calls.push_back("instanced " + std::to_string(begin) + " " + std::to_string(end) + " x" +
                        std::to_string(num));
        return num * (end - begin) / 3;
    }

    std::vector<int> draws;
    std::vector<std::string> calls;
};

class RecordingMeshDynamicManager : public NULLRenderManager {
protected:
    MeshDynamic *create_mesh_dynamic(int mode) override { return new RecordingMeshDynamic(mode); }
};
