// A terrain back end for the drawing tests: it keeps a copy of every vertex buffer, serves the
// stitched table, and records every draw call with the indices it was given.
#pragma once

#include "render/resources/Terrain.h"
#include "render/resources/TerrainMaterialBase.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Terrain decides what to draw and calls these overrides in place of a graphics back end. For
// patches and coarse quads the begin call hands out scratch memory, and the end call gets the
// pointer one past the last index written there. Tests clear draws and calls themselves, as
// nothing here does.
class DrawingTerrain : public Terrain {
public:
    struct Draw {
        std::string kind; // "patch", "surface" or "coarse"
        int buffer;       // vertex buffer id
        int base;         // added to every index
        std::vector<unsigned int> indices;
        std::string code; // five digits, surface draws only
    };

    using Terrain::Terrain;
    ~DrawingTerrain() override {
        // This has to run before the destructor ends: after that, virtual calls reach Terrain's
        // own versions and the members below are gone. The three arrays are owned here, and
        // deleting them does nothing if no table was built.
        clear();
        delete[] table;
        delete[] offsets;
        delete[] counts;
    }

    // The size is in bytes and the data is copied. Ids start at 1 and are not reused, so "create
    // 2" after "release 1" means a new buffer.
    int create_vertex_buffer(const void *data, int size, int coarse) override {
        const unsigned char *bytes = static_cast<const unsigned char *>(data);
        buffers[next_id] = {std::vector<unsigned char>(bytes, bytes + size), coarse};
        calls.push_back("create " + std::to_string(next_id));
        return next_id++;
    }
    void release_vertex_buffer(int id) override {
        buffers.erase(id);
        calls.push_back("release " + std::to_string(id));
    }
    unsigned short *render_patch_begin() override {
        // Room for 114 patches at full detail: 16 * 16 cells of 6 indices are 1536 each, 175104 in
        // all.
        patch_scratch.assign(175104, 0);
        return patch_scratch.data();
    }
    void bind_vertex_buffer(int id) override {
        bound = id;
        calls.push_back("bind " + std::to_string(id));
    }
    void render_patch_end(int base, const unsigned short *end) override {
        // Copied out, because the next begin call overwrites the scratch. An empty batch leaves no
        // draw.
        std::vector<unsigned int> indices((const unsigned short *)patch_scratch.data(), end);
        if (indices.empty())
            return;
        add(Draw{"patch", bound, base, indices, ""});
    }
    const unsigned short *get_patch_indices() override { return no_table ? nullptr : table; }
    int get_patch_offset(int code) override { return offsets[code]; }
    int get_patch_num_indices(int code) override { return counts[code]; }
    void render_surface_begin() override {
        // Built once and kept. Until then offsets and counts are null, so the getters above must
        // not be called before it.
        if (table == nullptr)
            table = create_patch_indices(total, offsets, counts);
    }
    void render_surface(int id, const char *code) override {
        int c = get_patch_code(code);
        std::vector<unsigned int> indices(table + offsets[c], table + offsets[c] + counts[c]);
        std::string digits;
        // Levels become readable digits: 0, 4, 4, 4, 4 is recorded as "04444".
        for (int i = 0; i < 5; i++)
            digits += char('0' + code[i]);
        add(Draw{"surface", id, 0, indices, digits});
    }
    unsigned int *render_coarse_begin(int) override {
        // Six indices, two triangles, for each surface: 24 for a 2 x 2 terrain.
        coarse_scratch.assign(size_t(6) * getSurfacesX() * getSurfacesY(), 0);
        return coarse_scratch.data();
    }
    void render_coarse_end(int id, const unsigned int *end) override {
        std::vector<unsigned int> indices((const unsigned int *)coarse_scratch.data(), end);
        if (!indices.empty())
            add(Draw{"coarse", id, 0, indices, ""});
    }

    // The vertex buffer of that id as 16-bit values.
    std::vector<unsigned short> buffer(int id) const {
        // Throws for an id that was never made or has been released.
        const std::vector<unsigned char> &bytes = buffers.at(id).first;
        std::vector<unsigned short> values(bytes.size() / 2);
        std::memcpy(values.data(), bytes.data(), bytes.size());
        return values;
    }

    std::vector<Draw> draws;
    std::vector<std::string> calls;
    std::map<int, std::pair<std::vector<unsigned char>, int>> buffers;
    bool no_table = false;
    unsigned short *table = nullptr;
    int *offsets = nullptr;
    int *counts = nullptr;
    int total = 0;

private:
    void add(Draw draw) {
        // Tests compare these inherited counters with the recorded draws.
        num_triangles += int(draw.indices.size() / 3);
        num_dips++;
        calls.push_back("draw " + draw.kind + " " + std::to_string(draw.buffer));
        draws.push_back(std::move(draw));
    }

    int next_id = 1;
    int bound = -1;
    std::vector<unsigned short> patch_scratch;
    std::vector<unsigned int> coarse_scratch;
};

// Records the material calls of a pass as text.
class RecordingTerrainMaterial : public TerrainMaterialBase {
public:
    int bindPatchMaterial(int x, int y) override {
        calls.push_back("patch " + std::to_string(x) + " " + std::to_string(y));
        // Gives 0 for the one surface that refuse names: 1 is (1, 0) and 1000 is (0, 1). The
        // default of -1 matches none.
        return refuse != x + y * 1000;
    }
    int bindSurfaceMaterial(int x, int y) override {
        calls.push_back("surface " + std::to_string(x) + " " + std::to_string(y));
        return refuse != x + y * 1000;
    }
    void setSurfacePosition(float x, float y) override {
        calls.push_back("position " + std::to_string(int(x)) + " " + std::to_string(int(y)));
    }
    void setLodDistance(float distance) override { lod_distance = distance; }
    void setParameters(const vec4 &p) override { parameters.push_back(p); }

    int refuse = -1; // x + y * 1000 of a surface whose binding fails
    std::vector<std::string> calls;
    std::vector<vec4> parameters;
    float lod_distance = -1.0f;
};
