// Shared helpers of the grass tests: a field whose back-end slots record every call and keep a
// copy of every uploaded vertex buffer, and worlds that answer with fixed masks and surfaces.
#pragma once

#include "render/resources/Grass.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

class RecordingGrass : public Grass {
public:
    using Bytes = std::vector<unsigned char>;

    int create_geometry(const Vertex *vertices, int num) override {
        int id = next_id++;
        const auto *bytes = reinterpret_cast<const unsigned char *>(vertices);
        geometry[id] = Bytes(bytes, bytes + sizeof(Vertex) * size_t(num));
        calls.push_back("create " + std::to_string(id));
        return id;
    }
    void release_geometry(int id) override {
        geometry.erase(id);
        calls.push_back("release " + std::to_string(id));
    }
    void render_begin() override { calls.push_back("begin"); }
    void render_end() override { calls.push_back("end"); }
    int render(const Cell &cell, const vec3 &camera) override {
        calls.push_back("render " + std::to_string(cell.key));
        int num = std::min(get_num_vertices(cell, camera), MAX_DRAWN_VERTICES);
        return num / 2;
    }

    // The generated cells around the camera, spawn-rate cells per frame as update allows.
    void grow(const vec3 &camera, int frames = 1) {
        for (int i = 0; i < frames; i++) {
            update();
            update_cells(camera);
        }
    }
    const Cell *cell(int key) const {
        auto *node = getCells().find(key);
        return node ? &node->data : nullptr;
    }
    std::vector<int> keys() const {
        std::vector<int> result;
        for (auto it = getCells().begin(); it != getCells().end(); ++it)
            result.push_back(it->key);
        return result;
    }
    // The vertices a cell uploaded (empty for a cell without blades).
    std::vector<Vertex> vertices(int key) const {
        const Cell *c = cell(key);
        if (!c || c->geometry_id == -1)
            return {};
        const Bytes &bytes = geometry.at(c->geometry_id);
        std::vector<Vertex> v(bytes.size() / sizeof(Vertex));
        std::memcpy(v.data(), bytes.data(), bytes.size());
        return v;
    }
    Bytes bytes(int key) const {
        const Cell *c = cell(key);
        return c && c->geometry_id != -1 ? geometry.at(c->geometry_id) : Bytes();
    }
    int getFrame() const { return frame; }

    std::map<int, Bytes> geometry;
    std::vector<std::string> calls;
    int next_id = 0;
};

// A world of four channels whose point mask, rectangle mask and surface are functions a test
// sets; by default everything is 1 and the ground is the plane z = 0 facing up.
class FunctionWorld : public GrassWorldBase {
public:
    int getNumChannels() override { return channels; }
    vec4 &getMask(vec4 &result, const vec2 &min, const vec2 &max) override {
        rectangles.push_back({min, max});
        result = rectangle_mask;
        return result;
    }
    float getMask(const vec2 &point, int channel) override { return mask(point, channel); }
    void beginIntersection() override { events.push_back("begin"); }
    void endIntersection() override { events.push_back("end"); }
    int getIntersection(const vec2 &point, Intersection &result) override {
        return surface(point, result);
    }

    int channels = 4;
    vec4 rectangle_mask = vec4(1.0f);
    std::function<float(const vec2 &, int)> mask = [](const vec2 &, int) { return 1.0f; };
    std::function<int(const vec2 &, Intersection &)> surface = [](const vec2 &p,
                                                                  Intersection &hit) {
        hit.point = vec3(p.x, p.y, 0.0f);
        hit.normal = vec3(0.0f, 0.0f, 1.0f);
        return 1;
    };
    std::vector<std::pair<vec2, vec2>> rectangles;
    std::vector<std::string> events;
};

class RecordingGrassMaterial : public GrassMaterialBase {
public:
    void setPosition(const vec3 &center) override { positions.push_back(center); }
    std::vector<vec3> positions;
};

// The blade of each group of four vertices: its first vertex.
inline std::vector<Grass::Vertex> blades(const std::vector<Grass::Vertex> &vertices) {
    std::vector<Grass::Vertex> result;
    for (size_t i = 0; i < vertices.size(); i += 4)
        result.push_back(vertices[i]);
    return result;
}
