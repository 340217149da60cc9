// A fixed-function layer that keeps every batch it is asked to draw and the state it was asked
// to set. Constructing one makes it the layer that Ffp::get returns until it goes.
#pragma once

#include "platform/Ffp.h"

#include <cstring>
#include <vector>

class RecordingFfp : public Ffp {
public:
    struct Batch {
        bool lines = false;
        std::vector<Vertex> vertices;
        std::vector<int> indices;
        int mode = -1; // the program enabled while it was drawn, -1 for none
        mat4 transform;  // the transform it was drawn with
    };

    std::vector<Batch> batches;
    int enabled = 0;
    int mode = -1;
    mat4 transform = identity();

    int isEnabled() const override { return enabled; }
    void enable(int value) override {
        enabled = 1;
        mode = value;
    }
    void disable() override {
        enabled = 0;
        mode = -1;
    }
    void setOrtho(int, int) override {}
    void setTransform(const mat4 &value) override { transform = value; }
    void getTransform(mat4 &value) const override { value = transform; }
    void renderLines(const Vertex *v, int num_vertices, const unsigned short *i,
                     int num_indices) override {
        record(true, v, num_vertices, i, num_indices);
    }
    void renderTriangles(const Vertex *v, int num_vertices, const unsigned short *i,
                         int num_indices) override {
        record(false, v, num_vertices, i, num_indices);
    }
    void renderScreen() override {}

    // The bytes of a batch's vertices, to compare with a reference byte for byte.
    static std::vector<unsigned char> bytes(const std::vector<Vertex> &vertices) {
        std::vector<unsigned char> out(vertices.size() * sizeof(Vertex));
        if (!vertices.empty())
            memcpy(out.data(), vertices.data(), out.size());
        return out;
    }

    static mat4 identity() {
        mat4 m;
        m.setIdentity();
        return m;
    }

    // A vertex of a batch where its transform puts it.
    static vec2 placed(const Batch &batch, const Vertex &vertex) {
        vec4 p = batch.transform * vec4(vertex.position[0], vertex.position[1], 0.0f, 1.0f);
        return vec2(p.x, p.y);
    }

private:
    void record(bool lines, const Vertex *v, int num_vertices, const unsigned short *i,
                int num_indices) {
        batches.push_back({lines, std::vector<Vertex>(v, v + num_vertices),
                           std::vector<int>(i, i + num_indices), enabled ? mode : -1,
                           transform});
    }
};
