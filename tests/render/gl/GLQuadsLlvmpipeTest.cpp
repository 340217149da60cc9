// Particles and billboards on Mesa's llvmpipe: the pixels they cover equal numpy's
// rasterisation of the quads their base classes write (particles through frames that make the
// shared ring grow, run behind earlier draws and orphan), and a depth-sorted billboard set
// draws its overlapping quads farthest first, an unsorted one in list order. The engine's own
// particle programs cover the same pixels.

#include "render/gl/GLBillboards.h"
#include "render/gl/GLParticles.h"

#include "render/gl/GLExt.h"
#include "tests/render/gl/GLCoreLibrary.h"
#include "tests/render/gl/GLMeshPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Particles in white; billboards spread from their centre by the corner and coloured by depth.
const char *const QUADS_SHADER = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;
uniform float billboards;
out vec4 v_colour;
void main() {
    vec2 spread = (s_attribute_2.xy - 0.5) * s_attribute_1.xy * billboards;
    gl_Position = vec4(s_attribute_0.xy + spread, 0.0, 1.0);
    float z = s_attribute_0.z;
    v_colour = billboards > 0.5 ? vec4(z, 1.0 - z, 0.5, 1.0) : vec4(1.0);
}
#endif
#ifdef FRAGMENT
##version 150
in vec4 v_colour;
out vec4 s_frag_color;
void main() { s_frag_color = v_colour; }
#endif
)";

class LlvmpipeParticles : public GLParticles {
public:
    void place(int num, std::mt19937 &random) {
        std::uniform_real_distribution<float> xy(-0.8f, 0.8f);
        particles.clear();
        for (int i = 0; i < num; i++) {
            Particle p = {};
            p.position = vec3(xy(random), xy(random), 0.0f);
            p.old_position = p.position;
            p.radius = 0.04f;
            p.life = 0.5f;
            p.life_scale = 65535.0f;
            particles.append(p);
        }
    }
};

// The two triangles of each quad of four vertices, in one colour.
template <class Corner>
std::vector<PixelTriangle> quadTriangles(int num_quads, Corner corner, const int colour[3]) {
    std::vector<PixelTriangle> triangles;
    const int halves[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int q = 0; q < num_quads; q++) {
        for (const auto &t : halves) {
            PixelTriangle p;
            for (int k = 0; k < 3; k++) {
                vec3 v = corner(4 * q + t[k]);
                p.x[k] = v.x;
                p.y[k] = v.y;
            }
            std::copy(colour, colour + 3, p.colour);
            triangles.push_back(p);
        }
    }
    return triangles;
}

class GLQuadsLlvmpipe : public GLMeshPixels {
protected:
    const char *shaderText() const override { return QUADS_SHADER; }
    void drawBillboards(float enable) {
        gl.glUniform1f(gl.glGetUniformLocation(shader->getProgramID(), "billboards"), enable);
    }
    // Frames of particles placed at random, as many as each count says; each kept with the
    // pixels it covers in the colour.
    void drawParticleFrames(std::initializer_list<int> counts, const int colour[3]) {
        std::mt19937 random(114);
        mat4 modelview;
        modelview.setIdentity();
        const vec3 camera(0.0f, 0.0f, 5.0f);
        LlvmpipeParticles system;
        for (int num : counts) {
            clearWindow();
            system.place(num, random);
            std::vector<Particles::Vertex> vertices(4 * size_t(num));
            system.createGeometry(vertices.data(), modelview, camera);
            EXPECT_EQ(system.render(modelview, camera), 2 * num);
            auto corner = [&](int i) {
                return vec3(vertices[i].x, vertices[i].y, vertices[i].z);
            };
            keepFrame(quadTriangles(num, corner, colour));
        }
        EXPECT_FALSE(GLExt::checkErrors());
        expectFrames();
    }
};

TEST_F(GLQuadsLlvmpipe, ParticlesCoverTheQuadsTheirVerticesMake) {
    const int white[3] = {255, 255, 255};
    drawBillboards(0.0f);
    // Frames that make the shared ring grow, run behind earlier draws and orphan.
    drawParticleFrames({100, 100, 100, 100, 100, 300, 100}, white);
}

/* The particles' vertex program with the mesh surfaces' ambient program and its fade, blended
 * over black and lit by a white ambient light, so that a covered pixel is white at full fade
 * and stays black at none. The camera frame puts the particles half a unit in front of the eye,
 * where the identity projection keeps them in place.
 */
class GLCoreParticlesLlvmpipe : public GLQuadsLlvmpipe {
protected:
    void SetUp() override {
        GLQuadsLlvmpipe::SetUp();
        state->setShader(nullptr);
        shader = std::make_unique<GLShader>("core/shaders/particles/particles.vert",
                                            "core/shaders/mesh/ambient.frag", "FADE");
        ASSERT_NE(shader->getProgramID(), 0u);
        state->setShader(shader.get());
        GLExt::setProgram(shader->getProgramID());
        mat4 projection;
        projection.setIdentity();
        const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -0.5f};
        gl.glUniformMatrix4fv(uniform("s_projection"), 1, GL_FALSE, projection.mat);
        gl.glUniform4fv(uniform("s_particles_transform"), 3, rows);
        gl.glUniform4f(uniform("s_ambient_color"), 1.0f, 1.0f, 1.0f, 1.0f);
        state->setBlendFunc(RenderState::BLEND_SRC_ALPHA, RenderState::BLEND_ONE_MINUS_SRC_ALPHA);
    }
    int uniform(const char *name) const {
        int location = gl.glGetUniformLocation(shader->getProgramID(), name);
        EXPECT_NE(location, -1) << name;
        return location;
    }

    CoreDataFolder data_folder;
};

struct ParticleFadeCase {
    float fade;
    int colour[3];
};

TEST_F(GLCoreParticlesLlvmpipe, TheParticleProgramsCoverTheQuadsTheVerticesMakeAsFaded) {
    const ParticleFadeCase cases[] = {{1.0f, {255, 255, 255}}, {0.0f, {0, 0, 0}}};
    for (const ParticleFadeCase &c : cases) {
        gl.glUniform1f(uniform("s_particles_fade"), c.fade);
        drawParticleFrames({100, 300}, c.colour);
    }
}

// Billboards at depths in list order; the camera looks down from above them.
struct LayeredSetCase {
    int sorted;
    std::vector<int> drawn; // the list order of the quads as drawn
};

TEST_F(GLQuadsLlvmpipe, ASortedSetDrawsFarthestFirst) {
    const float depths[] = {0.6f, 0.2f, 1.0f, 0.4f};
    const LayeredSetCase cases[] = {{0, {0, 1, 2, 3}}, {1, {1, 3, 0, 2}}};
    drawBillboards(1.0f);
    for (const LayeredSetCase &c : cases) {
        clearWindow();
        GLBillboards set;
        set.setDepthSort(c.sorted);
        for (int i = 0; i < 4; i++) {
            set.addBillboard(0.9f, 0.7f);
            set.setPosition(i, vec3(-0.45f + 0.3f * float(i), 0.1f * float(i % 2), depths[i]));
        }
        EXPECT_EQ(set.render(vec3(0.0f, 0.0f, 10.0f)), 8);
        std::vector<PixelTriangle> expected;
        for (int i : c.drawn) {
            vec3 p = set.getPosition(i);
            const vec3 corners[] = {p + vec3(-0.45f, 0.35f, 0.0f), p + vec3(0.45f, 0.35f, 0.0f),
                                    p + vec3(0.45f, -0.35f, 0.0f), p + vec3(-0.45f, -0.35f, 0.0f)};
            const int colour[3] = {int(std::lround(p.z * 255.0f)),
                                   int(std::lround((1.0f - p.z) * 255.0f)), 128};
            auto corner = [&](int k) { return corners[k]; };
            std::vector<PixelTriangle> quad = quadTriangles(1, corner, colour);
            expected.insert(expected.end(), quad.begin(), quad.end());
        }
        keepFrame(expected);
    }
    EXPECT_FALSE(GLExt::checkErrors());
    expectFrames();
}

} // namespace
