/* The scene the built-in programs that Wine's compiler takes are drawn in, by the Direct3D 11
 * back end with their HLSL twins (data/core/shaders/hlsl/) and by the OpenGL back end with the
 * GLSL originals, in the same test program: the program pairs, the vertices, the parameters
 * and the textures both sides give. It is declared without OpenGL's or Direct3D's types, so that
 * both sides can include it.
 *
 * The vertices hold two four-float attributes, attribute 0 (POSITION0) and attribute 1
 * (TEXCOORD0): the post passes' screen triangle, already in clip space; a bent patch 3 units
 * in front of the camera seen through a perspective whose depths lie inside Direct3D's clip
 * range as well as OpenGL's; or the sky's directions, the patch turned upwards, which the sky's
 * frame turns to face the camera. Textures are 8 x 8 texels of a pattern of their unit, first row
 * first, filtered and repeated; both back ends read texture coordinate v = 0 from the first row
 * and draw clip space's y upwards, so the pictures agree row for row, top row first.
 *
 * Rules of use: file names are below the data folder, which is the current directory while a
 * program loads.
 */

#pragma once

#include "render/resources/Shader.h"

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

constexpr int HLSL_TWIN_SIZE = 64;
constexpr int HLSL_TWIN_TEXTURE_SIZE = 8;
constexpr int HLSL_TWIN_UNITS = 3;
constexpr int HLSL_TWIN_FLOATS = 8; // a vertex: two attributes of four floats

struct HlslTwinPair {
    const char *vertex;   // the original's file below the data folder
    const char *fragment; // the same
    const char *defines;
    enum Scene { SCREEN, PATCH, SKY } scene;
};

inline void PrintTo(const HlslTwinPair &pair, std::ostream *out) {
    *out << pair.vertex << " + " << pair.fragment << " (" << pair.defines << ")";
}

// The pairs whose twins both fit Wine's compiler, in the scenes their materials draw them in.
inline const HlslTwinPair HLSL_TWIN_PAIRS[] = {
    {"core/shaders/screen.vert", "core/shaders/post/copy.frag", "", HlslTwinPair::SCREEN},
    {"core/shaders/screen.vert", "core/shaders/post/fade.frag", "", HlslTwinPair::SCREEN},
    {"core/shaders/screen.vert", "core/shaders/post/bloom.frag", "", HlslTwinPair::SCREEN},
    {"core/shaders/query/query.vert", "core/shaders/query/ambient.frag", "", HlslTwinPair::PATCH},
    {"core/shaders/sky/sky.vert", "core/shaders/sky/sky.frag", "", HlslTwinPair::SKY},
    {"core/shaders/volume/proj.vert", "core/shaders/volume/proj.frag", "", HlslTwinPair::PATCH},
    {"core/shaders/volume/proj.vert", "core/shaders/volume/proj.frag", "DIFFUSE", HlslTwinPair::PATCH},
    // The distant terrain carried by the object's transform rows, the auxiliary pass's colour
    // marking where it lands: the terrain materials' own fragment stages are outside the subset.
    {"core/shaders/terrain/terrain.vert", "core/shaders/mesh/auxiliary.frag", "DISTANT",
     HlslTwinPair::PATCH},
};

// The texture coordinates run 0 to 2 over the triangle, 0 to 1 over the target inside it.
inline std::vector<float> hlslTwinScreenVertices() {
    return {-1, -1, 0, 1, 0, 0, 0, 0, 3, -1, 0, 1, 2, 0, 0, 0, -1, 3, 0, 1, 0, 2, 0, 0};
}

// Six by six quads; attribute 0 the point with a fade in w, attribute 1 the texture
// coordinates with a slice depth in z; the sky's at a height of 1.2 instead.
inline std::vector<float> hlslTwinPatchVertices(float height) {
    constexpr int GRID = 6;
    std::vector<float> vertices;
    for (int j = 0; j < GRID; j++) {
        for (int i = 0; i < GRID; i++) {
            for (auto [di, dj] : {std::array{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}) {
                float u = float(i + di) / GRID, v = float(j + dj) / GRID;
                float x = u * 2.0f - 1.0f, y = v * 2.0f - 1.0f;
                float z = height + 0.3f * std::sin(2.0f * x) * std::cos(1.5f * y);
                vertices.insert(vertices.end(), {x, y, z, 0.9f, u, v, 0.3f + 0.4f * u, 0.5f});
            }
        }
    }
    return vertices;
}

inline std::vector<float> hlslTwinVertices(const HlslTwinPair &pair) {
    if (pair.scene == HlslTwinPair::SCREEN)
        return hlslTwinScreenVertices();
    return hlslTwinPatchVertices(pair.scene == HlslTwinPair::SKY ? 1.2f : -3.0f);
}

inline std::vector<unsigned char> hlslTwinTexels(int unit) {
    std::vector<unsigned char> bytes;
    for (int y = 0; y < HLSL_TWIN_TEXTURE_SIZE; y++) {
        for (int x = 0; x < HLSL_TWIN_TEXTURE_SIZE; x++) {
            for (int channel = 0; channel < 4; channel++)
                bytes.push_back(static_cast<unsigned char>((x * 37 + y * 71 + channel * 53 + unit * 29) * 7 % 256));
        }
    }
    return bytes;
}

/* The parameters by name, as each back end's shader finds them: the screen passes' projection
 * the identity, the others' a perspective of 60 degrees (column by column). The object's
 * transform rows, a turn about the view axis and a step aside, go as the render sends them: one
 * block of three rows.
 */
inline void setHlslTwinParameters(Shader &shader, const HlslTwinPair &pair) {
    struct Value {
        const char *name;
        int size;
        std::vector<float> floats;
    };
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<float> perspective = {1.732f, 0, 0, 0, 0, 1.732f, 0, 0, 0, 0, -1.002f, -1, 0, 0, -0.2002f, 0};
    const Value values[] = {
        {"s_projection", 16, pair.scene == HlslTwinPair::SCREEN ? identity : perspective},
        {"color", 4, {0.9f, 0.6f, 0.3f, 0.8f}},
        {"small_exposure", 4, {0.5f, 0.4f, 0.3f, 0.2f}},
        {"medium_exposure", 4, {0.3f, 0.35f, 0.4f, 0.3f}},
        {"large_exposure", 4, {0.2f, 0.25f, 0.2f, 0.4f}},
        {"s_sky_tangent", 3, {1, 0, 0}},
        // The sky's up is the camera's back: the directions above face it.
        {"s_sky_binormal", 3, {0, -1, 0}},
        {"sky_horizon_color", 4, {0.8f, 0.7f, 0.5f, 1}},
        {"sky_zenith_color", 4, {0.1f, 0.3f, 0.9f, 1}},
        {"volume_color", 4, {0.6f, 0.7f, 0.9f, 1.5f}},
        {"glow_scale", 4, {0.2f, 0.6f, 0.9f, 1.0f}},
        // The terrain's vertices as they are, its normal along z.
        {"s_terrain_parameters", 4, {1, 1, 1, 1}},
        {"s_terrain_normal", 3, {0, 0, 1}},
    };
    for (const Value &value : values) {
        const int index = shader.findParameter(value.name);
        if (index >= 0)
            shader.setParameterFloatArray(index, value.floats.data(), value.size,
                                          int(value.floats.size()) / value.size);
    }
    const float rows[12] = {0.96f, -0.28f, 0, 0.1f, 0.28f, 0.96f, 0, -0.05f, 0, 0, 1, 0};
    if (const int index = shader.findParameter("s_transform"); index >= 0)
        shader.setParameter(index, rows, int(sizeof(rows)));
    shader.flush();
}
