// A posed skinned mesh on Mesa's llvmpipe drawn two ways, skinned by a material's vertex shader
// over GLMeshSkinned and from the skinned copy of GLMeshSkinnedFeedback: both show numpy's
// rasterisation of the CPU-posed triangles, and each other, but for edge pixels.

#include "render/gl/GLMeshSkinnedFeedback.h"

#include "render/gl/GLFunctions.h"
#include "render/gl/GLRenderState.h"
#include "render/gl/GLShader.h"
#include "tests/render/gl/GLMeshPixels.h"
#include "tests/render/gl/GLSkinnedFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Both programs fill with one colour.
const std::string PIXELS_FLAT_FRAGMENT = R"(
#ifdef FRAGMENT
##version 150
uniform vec4 colour;
out vec4 s_frag_color;
void main() { s_frag_color = colour; }
#endif
)";

// Quaternion skinning in the vertex stage: translation and scale, then rotation, per bone.
const std::string PIXELS_SKIN_SHADER = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;
in vec4 s_attribute_4;
uniform vec4 mesh_bones[192];
vec3 rotate(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }
void main() {
    vec3 p = vec3(s_attribute_0.xy, s_attribute_4.w);
    vec3 skinned = vec3(0.0);
    for (int i = 0; i < 4; i++) {
        int bone = int(s_attribute_1[i] + 0.5);
        vec4 t = mesh_bones[bone];
        skinned += (rotate(mesh_bones[bone + 1], p) * t.w + t.xyz) * s_attribute_2[i];
    }
    gl_Position = vec4(skinned.xy, 0.0, 1.0);
}
#endif
)" + PIXELS_FLAT_FRAGMENT;

// The skinned copy as it comes.
const std::string PIXELS_COPY_SHADER = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
void main() { gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0); }
#endif
)" + PIXELS_FLAT_FRAGMENT;

// The skinning shader reads two vectors per bone, so eight bones need 16 of its 192 mesh_bones
// entries.
constexpr int PIXELS_BONES = 8;
// In steps of 255, as the rasterised triangles take it; setColour divides by 255 for the shaders.
const int PIXELS_COLOUR[3] = {200, 120, 40};

// Builds one pose for both mesh classes, and from it the triangles that the base class rasterises
// for comparison.
class GLMeshSkinnedPixels : public GLMeshPixels {
protected:
    const char *shaderText() const override { return PIXELS_SKIN_SHADER.c_str(); }

    // The grid over [-0.8, 0.8]^2 with every bone turned about z and moved a little, the same
    // pose for the same seed.
    static int posedInstance(MeshSkinned &mesh, unsigned int seed) {
        addSkinnedBones(mesh, PIXELS_BONES);
        addSkinnedGrid(mesh, "grid", 6, -0.8f, -0.8f, 1.6f, PIXELS_BONES);
        int id = mesh.addInstance();
        // Both meshes are posed by this function in one run, so equal seeds give equal numbers in
        // equal order. Another standard library may spread the numbers differently, which changes
        // the pose but not the comparison.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> angle(-25.0f, 25.0f), offset(-0.1f, 0.1f);
        for (int bone = 0; bone < PIXELS_BONES; bone++) {
            // A turn about z and a move within the plane keep x and y independent of z, so both
            // shaders can write depth 0 and still show the pose.
            quat rotation(vec3(0.0f, 0.0f, 1.0f), angle(random));
            vec3 move(offset(random), offset(random), 0.0f);
            mesh.setBoneTransform(bone, mat4(rotation, move), id);
        }
        return id;
    }

    static std::vector<PixelTriangle> posedTriangles(MeshSkinned &mesh, int id) {
        const MeshSkinnedSurface &s = mesh.getSurface(0);
        // One vertex per index, not per mesh vertex: the skinned vertices come in draw order, so
        // triangle 2 is entries 6, 7 and 8.
        std::vector<MeshSkinnedVertex> posed(size_t(s.num_indices));
        mesh.getSkinnedVertices(posed.data(), 0, id);
        std::vector<PixelTriangle> triangles(size_t(s.num_indices / 3));
        for (size_t t = 0; t < triangles.size(); t++) {
            for (int k = 0; k < 3; k++) {
                triangles[t].x[k] = posed[t * 3 + size_t(k)].position.x;
                triangles[t].y[k] = posed[t * 3 + size_t(k)].position.y;
                // Here k counts colour channels, while in the two lines above it counts corners;
                // both happen to be three.
                triangles[t].colour[k] = PIXELS_COLOUR[k];
            }
        }
        return triangles;
    }

    static void setColour(GLShader &program) {
        vec4 colour(PIXELS_COLOUR[0] / 255.0f, PIXELS_COLOUR[1] / 255.0f,
                    PIXELS_COLOUR[2] / 255.0f, 1.0f);
        // The four components are read as consecutive floats starting at x.
        program.setParameterFloat("colour", &colour.x, 4);
    }
};

// Frame 0 is skinned in the vertex shader and frame 1 drawn from the feedback copy. Both are kept
// with the same CPU triangles, then compared with each other and with the reference.
TEST_F(GLMeshSkinnedPixels, ShaderSkinningAndFeedbackCopiesShowTheCpuPose) {
    GLMeshSkinned skinned;
    int id = posedInstance(skinned, 7);
    std::vector<PixelTriangle> triangles = posedTriangles(skinned, id);

    clearWindow();
    setColour(*shader);
    const vec4 *bones = skinned.getSurfaceBones(0, id);
    // The 4 is the number of floats in a vector, and the last argument counts vectors rather than
    // bones.
    shader->setParameterFloatArray("mesh_bones", &bones->x, 4,
                                   skinned.getNumSurfaceBoneVectors(0));
    skinned.bind();
    // A grid of 6 by 6 cells has 72 triangles, and the draw reports as many.
    EXPECT_EQ(skinned.renderSurface(0, id), int(triangles.size()));
    skinned.disable();
    keepFrame(triangles);

    GLMeshSkinnedFeedback feedback;
    // Seed 7 again, so the triangles taken from the first mesh describe this one too.
    int feedback_id = posedInstance(feedback, 7);
    GLShader copy(PIXELS_COPY_SHADER.c_str(), nullptr);
    ASSERT_NE(copy.getProgramID(), 0u);
    state->setShader(&copy);
    clearWindow();
    setColour(copy);
    // Skinning has to come before the draw, which reads the copy it writes. It reports the
    // vertices skinned, 49 for a grid of 6 by 6 cells.
    EXPECT_EQ(feedback.skinSurface(1, 0, feedback_id), feedback.getSurface(0).num_vertex);
    feedback.bind();
    EXPECT_EQ(feedback.renderSurface(0, feedback_id), int(triangles.size()));
    feedback.disable();
    keepFrame(triangles);
    // The copying program is a local of this test, so the state is pointed back at the fixture's
    // program before the local is destroyed.
    state->setShader(shader.get());

    // Counts pixels, not channels: the loop steps three bytes at a time, and a pixel differing in
    // one channel or in all three adds one.
    long apart = 0;
    for (size_t i = 0; i < frames[0].drawn.size(); i += 3)
        apart += !std::equal(&frames[0].drawn[i], &frames[0].drawn[i] + 3, &frames[1].drawn[i]);
    // One pixel in a thousand may differ, which leaves room for edges where the two skinnings
    // round differently.
    EXPECT_LE(apart, PIXELS_WIDTH * PIXELS_HEIGHT / 1000);
    expectFrames();
}

} // namespace
