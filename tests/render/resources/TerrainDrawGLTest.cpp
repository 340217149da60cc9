// Terrain patches drawn by Mesa (llvmpipe, without a window) from the vertex buffers and index
// batches the terrain hands its back end, seen at a slant from above: neighbouring patches at
// different levels must leave no crack through which the background shows. Each background
// pixel that the background around the picture cannot reach is such a crack. The same patches
// drawn without stitching (every side at the patch's own level) must show cracks, so the check
// is known to see them.
#include "math/BoundFrustum.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainRenderList.h"
#include "render/resources/TerrainSurface.h"

#include "tests/render/resources/TerrainDrawUtil.h"
#include "tests/support/MesaGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

const char *TERRAIN_VERTEX = R"(#version 320 es
layout(location = 0) in uvec4 vertex;
uniform mat4 mvp;
uniform vec2 origin;
uniform float unit;
void main() {
    gl_Position = mvp * vec4(origin + vec2(vertex.xy), float(vertex.z) * unit, 1.0);
}
)";

const char *TERRAIN_FRAGMENT = R"(#version 320 es
precision highp float;
out vec4 colour;
void main() {
    colour = vec4(1.0);
}
)";

constexpr int PICTURE_SIZE = 384;
constexpr float GL_SCALE = 120.0f;

// Triangles over one surface's patch buffer, already offset by their batch base.
struct Batch {
    int col, row;
    std::vector<unsigned int> indices;
};

class TerrainDrawGL : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(context.error(), "");
        target.emplace(PICTURE_SIZE, PICTURE_SIZE, GL_RGBA8, GL_DEPTH_COMPONENT24);
        program = MesaGL::useProgram(TERRAIN_VERTEX, TERRAIN_FRAGMENT, log);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glGenBuffers(1, &indexBuffer);
    }

    void TearDown() override {
        glDeleteBuffers(1, &indexBuffer);
        glDeleteProgram(program);
        target.reset();
    }

    // Draws the batches over the terrain's patch buffers; returns which pixels are covered. Each
    // patch buffer goes to Mesa once: a thousand batches share four of them.
    std::vector<char> draw(const DrawingTerrain &terrain, const std::vector<Batch> &batches,
                           const mat4 &mvp) {
        target->clear();
        glUniformMatrix4fv(glGetUniformLocation(program, "mvp"), 1, GL_FALSE, mvp.mat);
        glUniform1f(glGetUniformLocation(program, "unit"), GL_SCALE / 65535.0f);
        std::map<int, GLuint> uploaded; // patch buffer id to its copy in Mesa
        for (const Batch &batch : batches) {
            const TerrainSurface *surface = terrain.getSurface(batch.col, batch.row);
            GLuint &vertexBuffer = uploaded[surface->patch_buffer];
            if (vertexBuffer == 0) {
                std::vector<unsigned short> vertices = terrain.buffer(surface->patch_buffer);
                glGenBuffers(1, &vertexBuffer);
                glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 2), vertices.data(),
                             GL_STATIC_DRAW);
            }
            glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
            glEnableVertexAttribArray(0);
            glVertexAttribIPointer(0, 4, GL_UNSIGNED_SHORT, 16, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batch.indices.size() * 4),
                         batch.indices.data(), GL_STATIC_DRAW);
            glUniform2f(glGetUniformLocation(program, "origin"), float(surface->x0),
                        float(surface->y0));
            glDrawElements(GL_TRIANGLES, GLsizei(batch.indices.size()), GL_UNSIGNED_INT,
                           nullptr);
        }
        std::vector<unsigned char> pixels = target->readBytes(log);
        for (const auto &[id, vertexBuffer] : uploaded)
            glDeleteBuffers(1, &vertexBuffer);
        std::vector<char> covered(PICTURE_SIZE * PICTURE_SIZE);
        for (int i = 0; i < PICTURE_SIZE * PICTURE_SIZE; i++)
            covered[i] = pixels[i * 4] != 0;
        return covered;
    }

    MesaContext context;
    std::optional<MesaTarget> target;
    GLuint program = 0;
    GLuint indexBuffer = 0;
    std::string log;
};

// Background pixels that the background along the picture's border does not reach.
int enclosedBackground(const std::vector<char> &covered) {
    std::vector<char> reached(covered.size(), 0);
    std::vector<int> stack;
    for (int i = 0; i < PICTURE_SIZE; i++)
        for (int p : {i, (PICTURE_SIZE - 1) * PICTURE_SIZE + i, i * PICTURE_SIZE,
                      i * PICTURE_SIZE + PICTURE_SIZE - 1})
            stack.push_back(p);
    while (!stack.empty()) {
        int p = stack.back();
        stack.pop_back();
        if (covered[p] || reached[p])
            continue;
        reached[p] = 1;
        int x = p % PICTURE_SIZE, y = p / PICTURE_SIZE;
        if (x > 0)
            stack.push_back(p - 1);
        if (x < PICTURE_SIZE - 1)
            stack.push_back(p + 1);
        if (y > 0)
            stack.push_back(p - PICTURE_SIZE);
        if (y < PICTURE_SIZE - 1)
            stack.push_back(p + PICTURE_SIZE);
    }
    int enclosed = 0;
    for (size_t i = 0; i < covered.size(); i++) {
        enclosed += !covered[i] && !reached[i];    }
    return enclosed;
}

TEST_F(TerrainDrawGL, StitchedPatchesLeaveNoCracks) {
    DrawingTerrain terrain(513, 513, 1.0f, GL_SCALE);
    for (int y = 0; y < 513; y++) {
        for (int x = 0; x < 513; x++) {
            unsigned h = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 2246822519u);
            // Rough inside, calm towards the border, whose jagged outline could close pockets of
            // background of its own.
            float calm = float(std::min({x, y, 512 - x, 512 - y})) / 32.0f;
            float noise = float((h >> 9) % 1000) * 0.03f * std::min(calm, 1.0f);
            terrain.setHeight(x, y, 40.0f + 25.0f * std::sin(x * 0.03f + y * 0.02f) + noise);
        }
    }
    terrain.update();
    terrain.setLodDistance(25.0f);
    vec3 eye(256.0f, -150.0f, 420.0f);
    mat4 projection = perspective(70.0f, 1.0f, 10.0f, 3000.0f);
    mat4 modelview = lookAt(eye, vec3(256.0f, 230.0f, 40.0f), vec3(0.0f, 0.0f, 1.0f));
    TerrainRenderList list;
    terrain.findVisible(list, vec3(40.0f, 40.0f, 60.0f), 1e9f, BoundFrustum(projection, modelview));
    ASSERT_EQ(list.patches.size(), 1024u);
    std::set<int> levels;
    for (const TerrainPatchItem &item : list.patches)
        levels.insert(item.code[0]);
    EXPECT_EQ(levels.size(), 5u);
    terrain.renderPatches(list);

    std::map<int, std::pair<int, int>> owners; // patch buffer id to surface
    for (int row = 0; row < 2; row++)
        for (int col = 0; col < 2; col++)
            owners[terrain.getSurface(col, row)->patch_buffer] = {col, row};
    std::vector<Batch> stitched;
    for (const DrawingTerrain::Draw &d : terrain.draws) {
        Batch batch = {owners[d.buffer].first, owners[d.buffer].second, d.indices};
        for (unsigned int &i : batch.indices)
            i += unsigned(d.base);
        stitched.push_back(batch);
    }
    std::vector<Batch> unstitched;
    for (const TerrainPatchItem &item : list.patches) {
        char own[5] = {item.code[0], item.code[0], item.code[0], item.code[0], item.code[0]};
        int c = Terrain::get_patch_code(own);
        Batch batch = {item.surface->col, item.surface->row, {}};
        for (int k = 0; k < terrain.counts[c]; k++)
            batch.indices.push_back(unsigned(terrain.table[terrain.offsets[c] + k] + item.offset));
        unstitched.push_back(batch);
    }

    mat4 mvp = projection * modelview;
    std::vector<char> covered = draw(terrain, stitched, mvp);
    EXPECT_EQ(log, "");
    int lit = int(std::count(covered.begin(), covered.end(), 1));
    EXPECT_GT(lit, PICTURE_SIZE * PICTURE_SIZE / 4); // the terrain fills the middle, front faces up
    EXPECT_LT(lit, PICTURE_SIZE * PICTURE_SIZE);     // and the background surrounds it
    EXPECT_EQ(enclosedBackground(covered), 0);
    EXPECT_GT(enclosedBackground(draw(terrain, unstitched, mvp)), 20);
}

} // namespace
