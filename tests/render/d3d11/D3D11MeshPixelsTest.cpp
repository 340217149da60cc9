// Pictures of the Direct3D 11 meshes equal to the OpenGL back end's GLMesh and GLMeshDynamic
// drawing the same objects with the twin programs of tests/data/render/mesh_programs, in the
// same program: data/core_render's box and sphere in both vertex layouts, the normal and
// tangent of the packed layout, a sphere-keyed subset (with GLMesh's triangle count), dynamic
// meshes of modes 0, 1 and 2 flushed twice; the skinned mesh of four surfaces in its bind pose
// equal to GLMeshSkinned's, plain and instanced; posed instances skinned through stream output
// and by compute programs equal to GLMeshSkinnedFeedback's, both skinning kinds; and the pictures
// after destroy equal to the first.

#include "image/Image.h"
#include "render/d3d11/D3D11Mesh.h"
#include "render/d3d11/D3D11MeshDynamic.h"
#include "render/d3d11/D3D11MeshSkinned.h"
#include "render/d3d11/D3D11MeshSkinnedCompute.h"
#include "render/d3d11/D3D11MeshSkinnedStream.h"
#include "render/d3d11/D3D11Texture.h"
#include "render/gl/GLMesh.h"
#include "render/gl/GLMeshDynamic.h"
#include "render/gl/GLMeshSkinned.h"
#include "render/gl/GLMeshSkinnedFeedback.h"
#include "render/gl/GLTexture.h"
#include "tests/render/d3d11/D3D11MeshFixture.h"
#include "tests/render/d3d11/D3D11SkinnedMeshes.h"
#include "tests/render/d3d11/D3D11SkinnedOracle.h"
#include "tests/support/OpenGLQuad.h"

#include <cmath>
#include <memory>
#include <random>

namespace d3d11_mesh_pixels {

using namespace d3d11_mesh_test;

constexpr int TEXTURE_FLAGS = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::FILTER_POINT;
constexpr float COLOUR[4] = {1.0f, 0.75f, 0.5f, 1.0f};

Image checkerImage() {
    Image image;
    image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    unsigned char *texel = image.getPixels();
    for (int i = 0; i < 64; i++, texel += 4) {
        texel[0] = (unsigned char)(i * 4);
        texel[1] = (unsigned char)((i % 8 + i / 8) % 2 ? 230 : 40);
        texel[2] = (unsigned char)(255 - i * 3);
        texel[3] = 255;
    }
    return image;
}

// The rows of a transform that turns the mesh about x and y and fits its bounds into the
// target, with depths well inside both back ends' clip ranges.
struct Rows {
    float rows[4][4];
};

Rows fitRows(const BoundSphere &bounds) {
    const float a = 0.4f, b = 0.7f, ca = std::cos(a), sa = std::sin(a), cb = std::cos(b),
                sb = std::sin(b);
    const float turn[3][3] = {{cb, 0, sb}, {sa * sb, ca, -sa * cb}, {-ca * sb, sa, ca * cb}};
    const float scales[3] = {0.8f / bounds.getRadius(), 0.8f / bounds.getRadius(),
                             0.2f / bounds.getRadius()};
    const vec3 centre = bounds.getCenter();
    Rows result = {};
    for (int r = 0; r < 3; r++) {
        float shift = 0;
        for (int c = 0; c < 3; c++) {
            result.rows[r][c] = scales[r] * turn[r][c];
            shift -= result.rows[r][c] * centre[c];
        }
        result.rows[r][3] = shift + (r == 2 ? 0.5f : 0.0f);
    }
    result.rows[3][3] = 1;
    return result;
}

// The transform, and the colour of the programs that have one.
void setParameters(Shader &shader, const Rows &rows) {
    const char *names[4] = {"row_x", "row_y", "row_z", "row_w"};
    for (int r = 0; r < 4; r++)
        shader.setParameterFloat(names[r], rows.rows[r], 4);
    int colour = shader.findParameter("colour");
    if (colour >= 0)
        shader.setParameterFloat(colour, COLOUR, 4);
}

/* Static meshes.
 */

struct MeshCase {
    const char *name;
    const char *mesh;
    const char *program;
    int vertex_float;
    // Draw surface 0's triangles near the top of the mesh only.
    bool keyed;
    // By how much a colour channel may differ: colours interpolated from the vertices may
    // round the other way where the two back ends' barycentric weights differ in the last bit.
    int tolerance;
};

BoundSphere topLight(const BoundSphere &bounds) {
    return BoundSphere(bounds.getCenter() + vec3(0, bounds.getRadius(), 0),
                       bounds.getRadius() * 0.6f);
}

bool loadMeshCase(Mesh &mesh, const MeshCase &c) {
    mesh.setVertexFloat(c.vertex_float);
    return mesh.load(meshPath(c.mesh).c_str()) == 1;
}

// The case's mesh drawn by the back end; the triangles drawn.
int drawMeshCase(Mesh &mesh, const MeshCase &c) {
    mesh.bind();
    mesh.enable();
    int drawn = 0;
    if (c.keyed) {
        drawn = mesh.renderSurface(7, topLight(mesh.getBoundSphere()), 0);
    } else {
        for (int s = 0; s < mesh.getNumSurfaces(); s++)
            drawn += mesh.renderSurface(s);
    }
    mesh.disable();
    mesh.unbind();
    return drawn;
}

BoundSphere meshBounds(const char *name) {
    Mesh mesh;
    mesh.load(meshPath(name).c_str());
    return mesh.getBoundSphere();
}

// The bytes that differ by more than tolerance.
size_t differing(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b,
                 int tolerance = 0) {
    size_t count = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
        count += std::abs(int(a[i]) - int(b[i])) > tolerance;
    return count;
}

size_t lit(const std::vector<unsigned char> &pixels) {
    size_t count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        count += pixels[i] || pixels[i + 1] || pixels[i + 2];
    return count;
}

// The pictures of one mesh drawn by the twin programs with the checker texture: Direct3D 11's,
// the same after the mesh's destroy (everything made again from the surfaces kept), and
// OpenGL's; the triangles each back end drew (-1: the mesh or program did not load).
struct TwinPictures {
    std::vector<unsigned char> direct, again, reference;
    int d3d11_drawn = -1, gl_drawn = -1;
};

template <class D3D11Kind, class GLKind, class Load, class Draw>
TwinPictures drawTwins(MeshTarget &target, ID3D11DeviceContext *context, const char *program,
                       const std::function<void(Shader &)> &parameters, const Load &load,
                       const Draw &draw) {
    const Image image = checkerImage();
    TwinPictures result;
    {
        D3D11Shader shader(programPath(program, true).c_str(), nullptr);
        D3D11Texture texture(image, TEXTURE_FLAGS);
        D3D11Kind mesh;
        if (shader.getVertexShader() == nullptr || !load(mesh))
            return result;
        auto drawD3D11 = [&] {
            parameters(shader);
            shader.bind();
            shader.flush();
            texture.bindFragment(0);
            result.d3d11_drawn = draw(mesh);
        };
        result.direct = target.draw(context, drawD3D11);
        mesh.destroy();
        result.again = target.draw(context, drawD3D11);
        texture.unbindFragment(0);
    }
    result.reference = drawOpenGLProgram(
        TARGET_SIZE, TARGET_SIZE, programPath(program, false).c_str(), parameters, [&](Shader &) {
            GLTexture gl_texture(image, TEXTURE_FLAGS);
            gl_texture.bind(0);
            GLKind mesh;
            result.gl_drawn = load(mesh) ? draw(mesh) : -1;
        });
    return result;
}

using MeshPixels = D3D11ShaderFixture;

TEST_F(MeshPixels, BoxAndSphereEqualGLMeshsInBothLayouts) {
    const MeshCase cases[] = {
        {"box packed", "box.mesh", "texture_colour", 0, false, 0},
        {"box float", "box.mesh", "texture_colour", 1, false, 0},
        {"sphere packed", "sphere.mesh", "texture_colour", 0, false, 0},
        {"sphere float", "sphere.mesh", "texture_colour", 1, false, 0},
        {"normals packed", "sphere.mesh", "normal_tangent", 0, false, 1},
        {"normals float", "box.mesh", "normal_tangent", 1, false, 1},
        {"keyed subset", "sphere.mesh", "texture_colour", 0, true, 0},
    };
    MeshTarget target(device->device);
    ASSERT_TRUE(target.isCreated());
    for (const MeshCase &c : cases) {
        const Rows rows = fitRows(meshBounds(c.mesh));
        TwinPictures pictures = drawTwins<D3D11Mesh, GLMesh>(
            target, device->context, c.program,
            [&](Shader &shader) { setParameters(shader, rows); },
            [&](Mesh &mesh) { return loadMeshCase(mesh, c); },
            [&](Mesh &mesh) { return drawMeshCase(mesh, c); });
        ASSERT_EQ(pictures.reference.size(), size_t(TARGET_SIZE) * TARGET_SIZE * 4) << c.name;
        EXPECT_GT(pictures.d3d11_drawn, 0) << c.name;
        EXPECT_EQ(pictures.d3d11_drawn, pictures.gl_drawn) << c.name;
        EXPECT_GT(lit(pictures.direct), size_t(TARGET_SIZE * TARGET_SIZE / 20)) << c.name;
        EXPECT_EQ(differing(pictures.direct, pictures.reference, c.tolerance), 0u) << c.name;
        // At most one byte in a thousand rounds the other way.
        EXPECT_LE(differing(pictures.direct, pictures.reference), pictures.direct.size() / 1000)
            << c.name;
        EXPECT_EQ(differing(pictures.again, pictures.direct), 0u) << c.name;
    }
}

/* Dynamic meshes: two batches of random triangles, each flushed and drawn in two ranges. Each
 * triangle has one colour, so every pixel is exact.
 */

using Batch = std::vector<ColouredVertex>;

std::vector<Batch> randomBatches() {
    std::mt19937 random(1161);
    std::uniform_real_distribution<float> xy(-0.9f, 0.9f), z(0.1f, 0.9f);
    std::uniform_int_distribution<int> channel(0, 255);
    std::vector<Batch> batches(2);
    for (Batch &batch : batches) {
        for (int t = 0; t < 12; t++) {
            const unsigned char colour[4] = {(unsigned char)channel(random),
                                             (unsigned char)channel(random),
                                             (unsigned char)channel(random), 255};
            for (int corner = 0; corner < 3; corner++) {
                batch.push_back({{xy(random), xy(random), z(random)},
                                 {colour[0], colour[1], colour[2], colour[3]}});
            }
        }
    }
    return batches;
}

// Each batch flushed and drawn in two ranges; the triangle count of each draw.
template <class BackEndMesh>
std::vector<int> drawBatches(BackEndMesh &mesh, const std::vector<Batch> &batches) {
    std::vector<int> drawn;
    mesh.setVertexFormat(COLOURED_FORMAT, 2);
    mesh.bind();
    mesh.enable();
    for (const Batch &batch : batches) {
        mesh.clearVertex();
        mesh.clearIndices();
        mesh.addTriangles(int(batch.size()) / 3);
        mesh.addVertexArray(batch.data(), int(batch.size()));
        mesh.flush();
        drawn.push_back(mesh.renderSurface(0, 15, MeshDynamic::PRIMITIVE_TRIANGLES));
        drawn.push_back(mesh.renderSurface(15, mesh.getNumIndices(),
                                           MeshDynamic::PRIMITIVE_TRIANGLES));
    }
    mesh.disable();
    mesh.unbind();
    return drawn;
}

TEST_F(MeshPixels, DynamicMeshesOfEachModeEqualGLMeshDynamics) {
    const std::vector<Batch> batches = randomBatches();
    const std::vector<int> counts = {5, 7, 5, 7};
    MeshTarget target(device->device);
    ASSERT_TRUE(target.isCreated());
    for (int mode : {0, 1, 2}) {
        std::vector<int> d3d11_drawn, gl_drawn;
        std::vector<unsigned char> direct, again;
        {
            D3D11Shader shader(programPath("vertex_colour", true).c_str(), nullptr);
            ASSERT_NE(shader.getVertexShader(), nullptr);
            D3D11MeshDynamic mesh(mode);
            auto drawD3D11 = [&] {
                shader.bind();
                shader.flush();
                d3d11_drawn = drawBatches(mesh, batches);
            };
            direct = target.draw(device->context, drawD3D11);
            // After a device loss the next frame makes the layout and buffers again.
            mesh.destroy();
            again = target.draw(device->context, drawD3D11);
        }
        std::vector<unsigned char> reference =
            drawOpenGLProgram(TARGET_SIZE, TARGET_SIZE, programPath("vertex_colour", false).c_str(),
                              [](Shader &) {},
                              [&](Shader &) {
                                  GLMeshDynamic mesh(mode);
                                  gl_drawn = drawBatches(mesh, batches);
                              });
        EXPECT_EQ(d3d11_drawn, counts) << mode;
        EXPECT_EQ(gl_drawn, counts) << mode;
        EXPECT_GT(lit(direct), size_t(TARGET_SIZE * TARGET_SIZE / 10)) << mode;
        EXPECT_EQ(differing(direct, reference), 0u) << mode;
        EXPECT_EQ(differing(again, direct), 0u) << mode;
    }
}

/* Skinned meshes in the bind pose: every element of the layout shows in the colour. With all
 * vertices of a surface alike in bones, weights and tangent sign, every pixel is exact.
 */

// Every surface drawn plainly (instances 0) or as that many instances; the triangles drawn.
int drawSkinnedSurfaces(MeshSkinned &mesh, int instances) {
    mesh.bind();
    mesh.enable();
    int drawn = 0;
    for (int s = 0; s < mesh.getNumSurfaces(); s++)
        drawn +=
            instances ? mesh.renderInstancedSurface(instances, s, 0) : mesh.renderSurface(s, 0);
    mesh.disable();
    mesh.unbind();
    return drawn;
}

TEST_F(MeshPixels, SkinnedMeshInItsBindPoseEqualsGLMeshSkinned) {
    MeshTarget target(device->device);
    ASSERT_TRUE(target.isCreated());
    for (int instances : {0, 2}) {
        TwinPictures pictures = drawTwins<D3D11MeshSkinned, GLMeshSkinned>(
            target, device->context, "skinned_bind_pose", [](Shader &) {},
            [](MeshSkinned &mesh) {
                d3d11_skinned_test::addQuadrantMesh(mesh);
                return true;
            },
            [&](MeshSkinned &mesh) { return drawSkinnedSurfaces(mesh, instances); });
        const int triangles = d3d11_skinned_test::NUM_SURFACES * 32;
        EXPECT_EQ(pictures.d3d11_drawn, triangles * std::max(instances, 1)) << instances;
        EXPECT_EQ(pictures.gl_drawn, pictures.d3d11_drawn) << instances;
        EXPECT_GT(lit(pictures.direct), size_t(TARGET_SIZE * TARGET_SIZE / 2)) << instances;
        EXPECT_EQ(differing(pictures.direct, pictures.reference), 0u) << instances;
        EXPECT_EQ(differing(pictures.again, pictures.direct), 0u) << instances;
    }
}

// The rows that fit the posed vertices of every surface into the target, depths inside both
// back ends' clip ranges.
Rows posedRows(MeshSkinned &mesh, int id, bool dual) {
    Eigen::Vector3f low = Eigen::Vector3f::Constant(1e9f), high = -low;
    for (int s = 0; s < mesh.getNumSurfaces(); s++) {
        const vec4 *bones = mesh.getSurfaceBones(s, id);
        for (const auto &v : d3d11_skinned_test::cpuSkinned(mesh, s, bones, dual)) {
            low = low.cwiseMin(v.position);
            high = high.cwiseMax(v.position);
        }
    }
    const float reach[3] = {1.8f, 1.8f, 0.8f}, centre[3] = {0.0f, 0.0f, 0.5f};
    Rows result = {};
    for (int r = 0; r < 3; r++) {
        float k = reach[r] / std::max(high[r] - low[r], 1e-3f);
        result.rows[r][r] = k;
        result.rows[r][3] = centre[r] - k * 0.5f * (high[r] + low[r]);
    }
    result.rows[3][3] = 1;
    return result;
}

// The posed instance skinned in a new frame, then every surface drawn; the triangles drawn.
int skinAndDraw(MeshSkinned &mesh, int id) {
    static int frame = 0;
    frame++;
    int drawn = 0;
    for (int s = 0; s < mesh.getNumSurfaces(); s++)
        mesh.skinSurface(frame, s, id);
    mesh.bind();
    mesh.enable();
    for (int s = 0; s < mesh.getNumSurfaces(); s++)
        drawn += mesh.renderSurface(s, id);
    mesh.disable();
    mesh.unbind();
    return drawn;
}

// A posed instance skinned by the path's class, drawn with texture_colour, against the OpenGL
// back end's transform feedback in the same frame; both skinning kinds.
template <class D3D11Kind>
void expectFeedbackTwins(MeshTarget &target, ID3D11DeviceContext *context) {
    for (int dual : {0, 1}) {
        int id = -1;
        Rows rows = {};
        auto load = [&](MeshSkinned &mesh) {
            mesh.setDualQuaternions(dual);
            d3d11_skinned_test::addQuadrantMesh(mesh);
            id = d3d11_skinned_test::posedInstance(mesh, 31);
            rows = posedRows(mesh, id, dual);
            return true;
        };
        TwinPictures pictures = drawTwins<D3D11Kind, GLMeshSkinnedFeedback>(
            target, context, "texture_colour",
            [&](Shader &shader) { setParameters(shader, rows); }, load,
            [&](MeshSkinned &mesh) { return skinAndDraw(mesh, id); });
        EXPECT_EQ(pictures.d3d11_drawn, d3d11_skinned_test::NUM_SURFACES * 32) << dual;
        EXPECT_EQ(pictures.gl_drawn, pictures.d3d11_drawn) << dual;
        EXPECT_GT(lit(pictures.direct), size_t(TARGET_SIZE * TARGET_SIZE / 10)) << dual;
        EXPECT_EQ(differing(pictures.direct, pictures.reference), 0u) << dual;
        EXPECT_EQ(differing(pictures.again, pictures.direct), 0u) << dual;
    }
}

TEST_F(MeshPixels, StreamSkinnedInstancesEqualGLMeshSkinnedFeedbacks) {
    MeshTarget target(device->device);
    ASSERT_TRUE(target.isCreated());
    expectFeedbackTwins<D3D11MeshSkinnedStream>(target, device->context);
}

TEST_F(MeshPixels, ComputeSkinnedInstancesEqualGLMeshSkinnedFeedbacks) {
    MeshTarget target(device->device);
    ASSERT_TRUE(target.isCreated());
    expectFeedbackTwins<D3D11MeshSkinnedCompute>(target, device->context);
}

} // namespace d3d11_mesh_pixels
