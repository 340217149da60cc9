/* GeometryScenes: what the Direct3D 11 terrain, grass, particle and billboard tests draw, built
 * alike for those classes and their OpenGL peers (each template takes either back end's class),
 * through the bases' own geometry: random particles and blades, overlapping translucent
 * billboards, and a terrain surface of random heights drawn as stitched patches of two levels
 * and as its coarse quad. Positions land in clip space through the test programs of
 * tests/data/geometry/.
 *
 * Rules of use: main thread only, with the back end's device or context current; no type of
 * either back end's API appears here, so files with Wine's headers and OpenGL's alike use it.
 */

#pragma once

#include "math/Mat4.h"
#include "render/resources/Billboards.h"
#include "render/resources/Grass.h"
#include "render/resources/Particles.h"
#include "render/resources/Shader.h"
#include "render/resources/Terrain.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainRenderList.h"
#include "render/resources/TerrainSurface.h"

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace geometry_scenes {

// A test program of tests/data/geometry/: "gl/NAME.glsl" or "d3d11/NAME.hlsl".
inline std::string programText(const std::string &name) {
    std::ifstream file(std::string(VELORIN_SOURCE_DIR) + "/tests/data/geometry/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline mat4 identity() {
    mat4 m;
    m.setIdentity();
    return m;
}

inline const vec3 CAMERA(0.0f, 0.0f, 5.0f);

// Particles of one size at random places, at ages that differ.
template <class System>
class PlacedParticles : public System {
public:
    void place(int num, unsigned int seed, float radius = 0.04f) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> xy(-0.8f, 0.8f);
        std::uniform_real_distribution<float> life(0.1f, 1.0f);
        this->particles.clear();
        for (int i = 0; i < num; i++) {
            typename System::Particle p = {};
            p.position = vec3(xy(random), xy(random), 0.0f);
            p.old_position = p.position;
            p.radius = radius;
            p.life = life(random);
            p.life_scale = 65535.0f;
            this->particles.append(p);
        }
    }
    int draw() { return this->render(identity(), CAMERA); }
};

// A set filled past what addBillboard allows, as only a derived class can.
template <class Set>
class CrowdedBillboards : public Set {
public:
    void crowd(int num) {
        this->billboards.clear();
        for (int i = 0; i < num; i++) {
            Billboards::Billboard b = {};
            b.position =
                vec3(float(i % 128) / 64.0f - 1.0f, float(i / 128 % 128) / 64.0f - 1.0f, 0.5f);
            b.texcoord = vec4(1.0f, 1.0f, 0.0f, 0.0f);
            b.width = b.height = 0.01f;
            this->billboards.append(b);
        }
        this->dirty = 1;
    }
};

// Six overlapping translucent billboards at depths out of list order, seen from above; their
// corners on pixel edges of a 128 x 128 target, as the blades' are.
inline void placeBillboards(Billboards &set) {
    const float depths[] = {0.6f, 0.2f, 1.0f, 0.4f, 0.8f, 0.0f};
    for (int i = 0; i < 6; i++) {
        set.addBillboard(58.0f / 64.0f, 44.0f / 64.0f);
        set.setPosition(
            i, vec3(float(16 * i - 38) / 64.0f, float(10 * (i % 3) - 10) / 64.0f, depths[i]));
        set.setTexCoord(i, vec4(0.5f, 1.0f, 0.25f * float(i % 4), 0.0f));
    }
}

inline const vec3 BILLBOARD_CAMERA(0.0f, 0.0f, 10.0f);

/* Blade quads at random places in clip space with random normal, direction and texture bytes.
 * Their corners lie on pixel edges of a 128 x 128 target, so that no pixel centre is near an
 * edge, where the programs' roundings could differ.
 */
inline std::vector<Grass::Vertex> grassBlades(int num_quads, unsigned int seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pixel(-56, 56);
    std::uniform_int_distribution<int> byte(0, 255);
    auto xy = [&](std::mt19937 &) { return float(pixel(random)) / 64.0f; };
    const unsigned char corners[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
    std::vector<Grass::Vertex> vertices;
    for (int q = 0; q < num_quads; q++) {
        Grass::Vertex v = {};
        v.xyz[0] = xy(random);
        v.xyz[1] = xy(random);
        v.size = 4.0f / 64.0f;
        v.normal[0] = (unsigned char)byte(random);
        v.direction[1] = (unsigned char)byte(random);
        v.texture = (unsigned char)byte(random);
        for (const auto &corner : corners) {
            v.u = corner[0];
            v.v = corner[1];
            vertices.push_back(v);
        }
    }
    return vertices;
}

// A cell of the field holding the vertices, drawn whole.
inline Grass::Cell grassCell(Grass &grass, const std::vector<Grass::Vertex> &vertices) {
    Grass::Cell cell = {};
    cell.num_vertices = int(vertices.size());
    cell.geometry_id = grass.create_geometry(vertices.data(), cell.num_vertices);
    return cell;
}

/* The terrain: one surface of 257 x 257 random heights (scale 65535, so the vertices keep them
 * exactly). Its drawing: a 3 x 3 block of patches around patch (7, 7), the centre at level 1 and
 * its neighbours at level 0, stitched to it, filling the left half of the target; the surface's
 * own mesh (a vertex every 16 samples) at level 0 stitched to levels 1 and 2 on two sides in the
 * lower right quarter; the coarse quad of the whole surface in the upper right quarter.
 */
constexpr int TERRAIN_SIZE = TerrainSurface::SIZE;

inline void makeTerrain(Terrain &terrain) {
    terrain.create(TERRAIN_SIZE, TERRAIN_SIZE, 1.0f, 65535.0f);
    std::mt19937 random(163);
    std::uniform_int_distribution<int> sample(0, 65535);
    for (int y = 0; y < TERRAIN_SIZE; y++) {
        for (int x = 0; x < TERRAIN_SIZE; x++)
            terrain.setHeight(x, y, float(sample(random)));
    }
    TerrainSurface *surface = terrain.getSurface(0, 0);
    surface->create_patch_tree();
    surface->create_patch_buffer();
    surface->create_surface_buffer();
}

inline TerrainRenderList terrainList(Terrain &terrain) {
    TerrainRenderList list;
    TerrainSurface *surface = terrain.getSurface(0, 0);
    const int centre = 7;
    auto level_at = [](int c, int r) { return char(c == 1 && r == 1 ? 1 : 0); };
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            // A side on the block's edge takes the patch's own level.
            auto level = [&](int dc, int dr) {
                int nc = c + dc, nr = r + dr;
                bool inside = nc >= 0 && nc < 3 && nr >= 0 && nr < 3;
                return inside ? level_at(nc, nr) : level_at(c, r);
            };
            int patch = (centre - 1 + r) * TerrainPatch::NUM_PATCHES + centre - 1 + c;
            list.patches.push_back(
                {surface->patches[patch],
                 surface,
                 patch * TerrainPatch::SIZE * TerrainPatch::SIZE,
                 {level(0, 0), level(-1, 0), level(1, 0), level(0, -1), level(0, 1)},
                 0});
        }
    }
    list.surfaces.push_back({surface, {0, 1, 0, 0, 2}});
    list.coarse.push_back(terrain.getRoot());
    return list;
}

inline void setGrid(Shader &shader, float sx, float sy, float ox, float oy) {
    const float grid[4] = {sx, sy, ox, oy};
    shader.setParameterFloat("grid", grid, 4);
    shader.flush();
}

// Triangles and draws of the patches, the surface mesh and the coarse quad.
using TerrainDrawn = std::vector<int>;

// The block's 48 x 48 samples (96..144) into the left half, the surface mesh's 16 x 16 cells
// into the lower right quarter, the coarse quad's one into the upper right quarter.
inline TerrainDrawn drawTerrain(Terrain &terrain, Shader &shader) {
    TerrainRenderList list = terrainList(terrain);
    TerrainDrawn drawn;
    setGrid(shader, 1.0f / 48.0f, 2.0f / 48.0f, -3.0f, -5.0f);
    drawn.push_back(terrain.renderPatches(list));
    drawn.push_back(terrain.getNumDips());
    setGrid(shader, 1.0f / 16.0f, 1.0f / 16.0f, 0.0f, -1.0f);
    drawn.push_back(terrain.renderSurfaces(list));
    drawn.push_back(terrain.getNumDips());
    setGrid(shader, 1.0f, 1.0f, 0.0f, 0.0f);
    drawn.push_back(terrain.renderCoarse(list));
    drawn.push_back(terrain.getNumDips());
    return drawn;
}

} // namespace geometry_scenes
