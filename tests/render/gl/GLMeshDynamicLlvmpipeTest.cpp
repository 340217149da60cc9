// The OpenGL dynamic mesh on Mesa's llvmpipe: frames of random coloured triangles, of sizes
// that make the streaming buffers grow, run behind the last flush and get orphaned, drawn whole
// and as an inner index range, equal numpy's rasterisation of the same triangles each frame;
// a static mesh the same.

#include "render/gl/GLMeshDynamic.h"

#include "render/gl/GLExt.h"
#include "tests/render/gl/GLMeshPixels.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

const char *const COLOURED_SHADER = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_1;
out vec4 v_colour;
void main() {
    gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0);
    v_colour = s_attribute_1;
}
#endif
#ifdef FRAGMENT
##version 150
in vec4 v_colour;
out vec4 s_frag_color;
void main() { s_frag_color = v_colour; }
#endif
)";

// Position as two floats, colour as four normalised bytes.
const MeshDynamicAttribute COLOURED_FORMAT[] = {{0, MeshDynamic::TYPE_FLOAT, 2},
                                                {8, MeshDynamic::TYPE_UBYTE, 4}};

class GLMeshDynamicLlvmpipe : public GLMeshPixels {
protected:
    const char *shaderText() const override { return COLOURED_SHADER; }

    // num random triangles of one colour each, three vertices apiece, into the mesh's arrays.
    static std::vector<PixelTriangle> fill(MeshDynamic &mesh, int num, std::mt19937 &random) {
        std::uniform_real_distribution<float> xy(-1.0f, 1.0f);
        std::uniform_int_distribution<int> channel(40, 255);
        std::vector<PixelTriangle> triangles;
        mesh.clearVertex();
        mesh.clearIndices();
        mesh.addTriangles(num);
        for (int t = 0; t < num; t++) {
            PixelTriangle p;
            for (int &c : p.colour)
                c = channel(random);
            for (int k = 0; k < 3; k++) {
                p.x[k] = xy(random);
                p.y[k] = xy(random);
                mesh.addVertexFloat(0, p.x[k], p.y[k]);
                mesh.setVertexUByte(1, p.colour[0], p.colour[1], p.colour[2], 255);
            }
            triangles.push_back(p);
        }
        return triangles;
    }
};

TEST_F(GLMeshDynamicLlvmpipe, FramesThroughTheRingDrawAsNumpyRasterisesThem) {
    // Triangles a frame: the first store, flushes behind it, growth, and an orphaned wrap; a
    // static mesh stores each frame whole.
    const std::vector<int> frames[] = {{8, 8, 8, 30, 12, 12, 12, 12, 12, 12, 12, 12, 3},
                                       {8, 30, 3}};
    std::mt19937 random(2182);
    for (int mode : {1, 0}) {
        GLMeshDynamic mesh(mode);
        mesh.setVertexFormat(COLOURED_FORMAT, 2);
        for (int num : frames[1 - mode]) {
            clearWindow();
            std::vector<PixelTriangle> triangles = fill(mesh, num, random);
            mesh.bind();
            mesh.flush();
            // The middle triangles, then all of them over these.
            EXPECT_EQ(mesh.renderSurface(3, num * 3 - 3, MeshDynamic::PRIMITIVE_TRIANGLES),
                      num - 2);
            EXPECT_EQ(mesh.renderSurface(MeshDynamic::PRIMITIVE_TRIANGLES), num);
            mesh.disable();
            std::vector<PixelTriangle> expected(triangles.begin() + 1, triangles.end() - 1);
            expected.insert(expected.end(), triangles.begin(), triangles.end());
            keepFrame(expected);
        }
        EXPECT_FALSE(GLExt::checkErrors()) << mode;
    }
    expectFrames();
}

} // namespace
