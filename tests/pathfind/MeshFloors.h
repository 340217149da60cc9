/* Generated floors for the navigation mesh tests and benchmarks: triangle lists over shared
 * vertices, written as mesh files; a jittered grid with holes and slopes, and a maze of
 * corridors.
 */

#pragma once

#include "render/resources/Mesh.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Triangles over shared vertices, counter-clockwise seen from above.
struct TriangleSoup {
    std::vector<vec3> vertices;
    std::vector<int> indices;
    std::map<std::tuple<float, float, float>, int> made;

    int vertex(const vec3 &v) {
        vertices.push_back(v);
        return int(vertices.size()) - 1;
    }
    // The vertex made at this position before, or a new one.
    int shared(const vec3 &v) {
        auto [it, added] = made.try_emplace({v.x, v.y, v.z}, int(vertices.size()));
        if (added)
            vertices.push_back(v);
        return it->second;
    }
    void triangle(int a, int b, int c) { indices.insert(indices.end(), {a, b, c}); }
    // The quad a, b, c, d (counter-clockwise) as two triangles, split along a-c or along b-d.
    void quad(int a, int b, int c, int d, bool along_ac) {
        if (along_ac) {
            triangle(a, b, c);
            triangle(a, c, d);
        } else {
            triangle(a, b, d);
            triangle(b, c, d);
        }
    }
    int numTriangles() const { return int(indices.size() / 3); }
    const vec3 &corner(int t, int k) const { return vertices[size_t(indices[size_t(3 * t + k)])]; }

    // A point inside a random triangle, away from its edges (all triangles equally likely).
    vec3 randomPoint(std::mt19937 &random) const {
        std::uniform_int_distribution<int> triangle(0, numTriangles() - 1);
        std::uniform_real_distribution<float> weight(0.05f, 1.0f);
        int t = triangle(random);
        float w[3] = {weight(random), weight(random), weight(random)};
        float sum = w[0] + w[1] + w[2];
        vec3 p =
            corner(t, 0) * (w[0] / sum) + corner(t, 1) * (w[1] / sum) + corner(t, 2) * (w[2] / sum);
        return vec3(p.x, p.y, p.z);
    }
};

// The triangles as a mesh file of one surface; 1 when it was written.
inline int writeTriangleMesh(const std::string &name, const TriangleSoup &soup) {
    std::vector<MeshVertex> vertices(soup.vertices.size());
    for (size_t i = 0; i < vertices.size(); i++)
        vertices[i].position = soup.vertices[i];
    Mesh mesh;
    mesh.addSurface("floor", vertices.data(), int(vertices.size()), soup.indices.data(),
                    int(soup.indices.size()));
    return mesh.save(name.c_str());
}

// A grid of jittered points, every cell split along a random diagonal, cells inside two discs
// left out. Heights are piecewise linear with breaks on grid lines (columns 4 and 8, row 5),
// so each cell lies in one plane and neighbouring planes differ by far more than 0.01.
inline TriangleSoup jitteredFloor(unsigned seed, int size = 12) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> jitter(-0.22f, 0.22f), unit(0.0f, 1.0f);
    auto height = [](float x, float y) {
        float hx = x <= 4.0f ? 0.0f : x <= 8.0f ? 0.3f * (x - 4.0f) : 1.2f;
        float hy = y <= 5.0f ? 0.0f : 0.15f * (y - 5.0f);
        return hx + hy;
    };
    TriangleSoup soup;
    std::vector<int> grid(size_t((size + 1) * (size + 1)));
    for (int j = 0; j <= size; j++) {
        for (int i = 0; i <= size; i++) {
            float x = float(i), y = float(j);
            if (i > 0 && i < size && i != 4 && i != 8)
                x += jitter(random);
            if (j > 0 && j < size && j != 5)
                y += jitter(random);
            grid[size_t(j * (size + 1) + i)] = soup.vertex(vec3(x, y, height(x, y)));
        }
    }
    float hole[2][3];
    for (auto &h : hole) {
        h[0] = 1.5f + unit(random) * (float(size) - 3.0f);
        h[1] = 1.5f + unit(random) * (float(size) - 3.0f);
        h[2] = 0.8f + unit(random) * 1.2f;
    }
    for (int j = 0; j < size; j++) {
        for (int i = 0; i < size; i++) {
            float cx = float(i) + 0.5f, cy = float(j) + 0.5f;
            bool out = false;
            for (const auto &h : hole)
                out = out || (cx - h[0]) * (cx - h[0]) + (cy - h[1]) * (cy - h[1]) < h[2] * h[2];
            if (out)
                continue;
            int a = grid[size_t(j * (size + 1) + i)], b = grid[size_t(j * (size + 1) + i + 1)];
            int c = grid[size_t((j + 1) * (size + 1) + i + 1)];
            int d = grid[size_t((j + 1) * (size + 1) + i)];
            soup.quad(a, b, c, d, unit(random) < 0.5f);
        }
    }
    return soup;
}

// A maze of unit-wide corridors on the plane z = 0: rooms on the odd cells of a grid joined by
// a random spanning tree, a few of its passages closed (so that some rooms cannot reach
// others) and a few more opened inside what stays connected (so that some corridors make
// loops). Each floor cell is a unit square of two triangles split along a random diagonal.
struct Maze {
    Maze(unsigned seed, int rooms, int cuts, int loops) : width(2 * rooms + 1) {
        std::mt19937 random(seed);
        floor.assign(size_t(width * width), 0);
        struct Wall {
            int x, y, a, b;
        };
        std::vector<Wall> walls;
        for (int j = 0; j < rooms; j++) {
            for (int i = 0; i < rooms; i++) {
                set(2 * i + 1, 2 * j + 1);
                if (i + 1 < rooms)
                    walls.push_back({2 * i + 2, 2 * j + 1, j * rooms + i, j * rooms + i + 1});
                if (j + 1 < rooms)
                    walls.push_back({2 * i + 1, 2 * j + 2, j * rooms + i, (j + 1) * rooms + i});
            }
        }
        std::shuffle(walls.begin(), walls.end(), random);
        std::vector<int> parent(size_t(rooms * rooms));
        auto find = [&](int r) {
            while (parent[size_t(r)] != r)
                r = parent[size_t(r)] = parent[size_t(parent[size_t(r)])];
            return r;
        };
        auto join = [&](const std::vector<Wall> &open, std::vector<Wall> *rest) {
            std::iota(parent.begin(), parent.end(), 0);
            std::vector<Wall> tree;
            for (const Wall &w : open) {
                if (find(w.a) != find(w.b)) {
                    parent[size_t(find(w.a))] = find(w.b);
                    tree.push_back(w);
                } else if (rest != nullptr) {
                    rest->push_back(w);
                }
            }
            return tree;
        };
        std::vector<Wall> closed;
        std::vector<Wall> tree = join(walls, &closed);
        tree.erase(tree.begin(), tree.begin() + cuts);
        join(tree, nullptr);
        for (const Wall &w : closed) {
            if (loops > 0 && find(w.a) == find(w.b)) {
                tree.push_back(w);
                loops--;
            }
        }
        for (const Wall &w : tree)
            set(w.x, w.y);
        build(random);
    }

    void set(int x, int y) { floor[size_t(y * width + x)] = 1; }

    // Vertices on the cells' corners, shared by every square that touches them.
    void build(std::mt19937 &random) {
        std::bernoulli_distribution diagonal(0.5);
        auto at = [&](int x, int y) { return soup.shared(vec3(float(x), float(y), 0.0f)); };
        for (int y = 0; y < width; y++) {
            for (int x = 0; x < width; x++) {
                if (floor[size_t(y * width + x)])
                    soup.quad(at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1),
                              diagonal(random));
            }
        }
    }

    int width;
    std::vector<char> floor;
    TriangleSoup soup;
};
