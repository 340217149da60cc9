// The OpenGL static mesh on Mesa's llvmpipe: random surfaces drawn flat-coloured by surface,
// in both vertex layouts and instanced, equal numpy's rasterisation of the same triangles;
// the buffers rebuilt after destroy equal the first ones byte for byte; and every triangle that
// an exact sphere-triangle test (numpy) finds in a light's sphere is in the subset drawn.

#include "render/gl/GLMesh.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "tests/render/gl/GLMeshFixtures.h"
#include "tests/render/gl/GLMeshPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Position x and y from attribute 0, z from the w of attribute 2; each instance moved by its
// offset.
const char *const FLAT_SHADER = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_2;
uniform vec4 offsets[4];
void main() {
    gl_Position = vec4(s_attribute_0.xy + offsets[gl_InstanceID].xy, s_attribute_2.w, 1.0);
}
#endif
#ifdef FRAGMENT
##version 150
uniform vec4 colour;
out vec4 s_frag_color;
void main() { s_frag_color = colour; }
#endif
)";

// Spreads the surface number over the three channels with a wrap at 256: surface 0 gives (60, 30,
// 200), surface 2 gives (206, 76, 2). The five surfaces of the pixel test get distinct colours
// with no zero channel, which the count of lit bytes relies on.
std::array<int, 3> surfaceColour(int surface) {
    return {(surface * 73 + 60) % 256, (surface * 151 + 30) % 256, (surface * 29 + 200) % 256};
}

// Surfaces of separate random triangles, each triangle with its own three vertices: corners
// in [low, low + size]^2 in x and y, z in [-0.5, 0.5].
void addRandomSurfaces(Mesh &mesh, int num_surfaces, int num_triangles, float low, float size,
                       std::mt19937 &random) {
    // The arguments of the vec3 built below may be evaluated in any order, so one seed can give
    // other corners under another compiler. The tests therefore compare with the data generated
    // here and not with stored numbers.
    std::uniform_real_distribution<float> xy(low, low + size), z(-0.5f, 0.5f);
    for (int s = 0; s < num_surfaces; s++) {
        std::vector<MeshVertex> vertices(size_t(num_triangles) * 3);
        std::vector<int> indices;
        for (MeshVertex &v : vertices) {
            v.position = vec3(xy(random), xy(random), z(random));
            v.normal = vec3(0.0f, 0.0f, 1.0f);
            // The size before the push is the next free index, so the indices run 0, 1, 2 and so
            // on, and triangle t owns vertices 3t to 3t + 2.
            indices.push_back(int(indices.size()));
        }
        mesh.addSurface("random", vertices.data(), int(vertices.size()), indices.data(),
                        int(indices.size()));
    }
}

class GLMeshLlvmpipe : public GLMeshPixels {
protected:
    const char *shaderText() const override { return FLAT_SHADER; }

    // Every surface drawn in its colour (num instances at the offsets, or a plain draw);
    // the triangles OpenGL was asked to draw, in its order.
    std::vector<PixelTriangle> drawMesh(GLMesh &mesh, int instances, const vec4 *offsets) {
        // Each frame has to start black, because the numpy image starts as zeros and pixels
        // outside the triangles are compared too.
        clearWindow();
        const vec4 none[4] = {vec4(0.0f), vec4(0.0f), vec4(0.0f), vec4(0.0f)};
        // The uniform is set for plain draws as well, since a program keeps the values of the
        // previous case. Without instancing gl_InstanceID is 0, so the shader adds offsets[0],
        // here zero. Four vectors are uploaded, which limits instances to 4; offsets is not read
        // when instances is 0.
        shader->setParameterFloatArray("offsets", &(instances ? offsets : none)[0].x, 4, 4);
        std::vector<PixelTriangle> triangles;
        mesh.bind();
        mesh.enable();
        for (int s = 0; s < mesh.getNumSurfaces(); s++) {
            std::array<int, 3> c = surfaceColour(s);
            // A channel divided by 255 comes back from an 8-bit colour buffer as the same integer,
            // so the oracle can be given the integers themselves.
            vec4 colour(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
            shader->setParameterFloat("colour", &colour.x, 4);
            if (instances)
                mesh.renderInstancedSurface(instances, s);
            else
                mesh.renderSurface(s);
            // Triangles are listed surface by surface in the order of the draws. With the depth
            // test off a later triangle covers an earlier one, and the oracle paints in list
            // order, so another order would change the overlaps.
            appendTriangles(mesh.getSurface(s), c, instances ? instances : 1, offsets, triangles);
        }
        mesh.disable();
        mesh.unbind();
        return triangles;
    }
    // Repeats on the CPU what the vertex shader does to x and y: all triangles of instance 0 come
    // first, then those of instance 1, as OpenGL draws them. A single copy is listed unmoved,
    // which agrees with the shader as long as the first offset is zero.
    static void appendTriangles(const MeshSurface &s, const std::array<int, 3> &colour,
                                int instances, const vec4 *offsets,
                                std::vector<PixelTriangle> &out) {
        for (int i = 0; i < instances; i++) {
            vec4 offset = instances > 1 ? offsets[i] : vec4(0.0f);
            for (int t = 0; t < s.num_indices; t += 3) {
                PixelTriangle p;
                // z is left out: w is 1, so x and y already are device coordinates, and depth
                // neither hides nor clips a triangle while z stays within [-0.5, 0.5].
                for (int k = 0; k < 3; k++) {
                    const vec3 &position = s.vertex[s.indices[t + k]].position;
                    p.x[k] = position.x + offset.x;
                    p.y[k] = position.y + offset.y;
                }
                std::copy(colour.begin(), colour.end(), p.colour);
                out.push_back(p);
            }
        }
    }
};

// vertex_float picks the vertex layout; instances of 0 stands for a plain renderSurface and not
// for an empty instanced draw.
struct PixelCase {
    const char *name;
    int vertex_float;
    int instances;
};

TEST_F(GLMeshLlvmpipe, RandomSurfacesDrawAsNumpyRasterisesThem) {
    const PixelCase cases[] = {
        {"packed", 0, 0}, {"float", 1, 0}, {"packed instanced", 0, 4}, {"float instanced", 1, 4}};
    // Instanced corners lie in [-1, 0] on both axes, so adding 0 or 1 puts each copy into its own
    // quadrant: (-0.25, -0.75) moved by the last offset lands at (0.75, 0.25).
    const vec4 offsets[4] = {vec4(0.0f, 0.0f, 0.0f, 0.0f), vec4(1.0f, 0.0f, 0.0f, 0.0f),
                             vec4(0.0f, 1.0f, 0.0f, 0.0f), vec4(1.0f, 1.0f, 0.0f, 0.0f)};
    // One generator runs through all four cases, so each case draws different triangles.
    std::mt19937 random(112);
    for (const PixelCase &c : cases) {
        GLMesh mesh;
        mesh.setVertexFloat(c.vertex_float);
        // Instances fill a quarter of the window each.
        if (c.instances)
            addRandomSurfaces(mesh, 5, 6, -1.0f, 1.0f, random);
        else
            addRandomSurfaces(mesh, 5, 6, -1.0f, 2.0f, random);
        std::vector<PixelTriangle> triangles = drawMesh(mesh, c.instances, offsets);
        // The pixels are read back now, because the next case clears the same window. The frame
        // holds copies and outlives the mesh of this iteration.
        keepFrame(triangles);
        const std::vector<unsigned char> &drawn = frames.back().drawn;
        // Counts non-zero bytes, three to a pixel, to show that the triangles reached the window
        // at all. The bound is 256 * 192 / 4 = 12288 bytes, which 4096 lit pixels supply.
        long lit = std::count_if(drawn.begin(), drawn.end(), [](unsigned char v) { return v; });
        EXPECT_GT(lit, PIXELS_WIDTH * PIXELS_HEIGHT / 4)
            << c.name << ": the surfaces cover the window";
        EXPECT_FALSE(GLExt::checkErrors()) << c.name;
    }
    // All four frames go to numpy in one run and share one tolerance: 4 * 49152 / 1000, or 196
    // pixels.
    expectFrames();
}

// Reads a whole buffer through the copy-read target, so neither the array buffer binding nor the
// index buffer of the bound vertex array changes. The copy-read binding is left at 0.
std::vector<unsigned char> bufferBytes(GLuint buffer) {
    GLint size = 0;
    gl.glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    gl.glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    gl.glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, bytes.data());
    gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return bytes;
}

TEST_F(GLMeshLlvmpipe, DestroyThenBindRebuildsIdenticalBuffers) {
    for (int vertex_float : {0, 1}) {
        GLMesh mesh;
        mesh.setVertexFloat(vertex_float);
        // The seed is the same for both layouts, so they hold the same surfaces. The grid shares
        // vertices between triangles, which gives the index buffer more than a plain counting
        // sequence.
        std::mt19937 random(7);
        addRandomSurfaces(mesh, 3, 10, -1.0f, 2.0f, random);
        addGridSurface(mesh, "grid", 4, 0.0f, 0.0f, 1.0f);
        mesh.bind();
        // The names have to be kept before destroy, which forgets them without deleting the
        // objects; afterwards nothing else could free them.
        GLuint old_buffers[2] = {mesh.getVertexBufferID(), mesh.getIndexBufferID()};
        GLuint old_array = mesh.getVertexArrayID();
        std::vector<unsigned char> vertices = bufferBytes(old_buffers[0]);
        std::vector<unsigned char> indices = bufferBytes(old_buffers[1]);

        // The vertices are what the base's packer makes, surface after surface.
        int vertex_size = vertex_float ? Mesh::FLOAT_VERTEX_SIZE : Mesh::HALF_VERTEX_SIZE;
        std::vector<unsigned char> packed;
        for (int s = 0; s < mesh.getNumSurfaces(); s++) {
            std::vector<unsigned char> part(size_t(mesh.getSurface(s).num_vertex * vertex_size));
            if (vertex_float)
                mesh.pack_float_vertices(s, part.data(), nullptr, 0);
            else
                mesh.pack_half_vertices(s, part.data(), nullptr, 0);
            packed.insert(packed.end(), part.begin(), part.end());
        }
        EXPECT_EQ(vertices, packed) << vertex_float;

        mesh.destroy();
        mesh.bind();
        // The old buffers still exist at this point, so OpenGL cannot hand out their names again.
        // Deleting them before the second bind would make this comparison unreliable.
        EXPECT_NE(mesh.getVertexBufferID(), old_buffers[0]);
        EXPECT_EQ(bufferBytes(mesh.getVertexBufferID()), vertices) << vertex_float;
        EXPECT_EQ(bufferBytes(mesh.getIndexBufferID()), indices) << vertex_float;
        mesh.disable();
        // What destroy forgot belongs to the test now.
        gl.glDeleteBuffers(2, old_buffers);
        gl.glDeleteVertexArrays(1, &old_array);
        EXPECT_FALSE(GLExt::checkErrors());
    }
}

// For each sphere line "cx cy cz r" after the triangles' lines "x0 y0 z0 x1 ... z2", the
// triangles whose closest point to the centre lies inside the sphere (by more than a hair).
const char *const SPHERE_ORACLE = R"(
import sys
import numpy as np

def closest(p, a, b, c):
    ab, ac, ap = b - a, c - a, p - a
    d1, d2 = ab @ ap, ac @ ap
    if d1 <= 0 and d2 <= 0: return a
    bp = p - b
    d3, d4 = ab @ bp, ac @ bp
    if d3 >= 0 and d4 <= d3: return b
    vc = d1 * d4 - d3 * d2
    if vc <= 0 and d1 >= 0 and d3 <= 0: return a + ab * (d1 / (d1 - d3))
    cp = p - c
    d5, d6 = ab @ cp, ac @ cp
    if d6 >= 0 and d5 <= d6: return c
    vb = d5 * d2 - d1 * d6
    if vb <= 0 and d2 >= 0 and d6 <= 0: return a + ac * (d2 / (d2 - d6))
    va = d3 * d6 - d5 * d4
    if va <= 0 and d4 - d3 >= 0 and d5 - d6 >= 0:
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))
    denom = 1.0 / (va + vb + vc)
    return a + ab * (vb * denom) + ac * (vc * denom)

triangles, spheres = [], []
for line in sys.stdin:
    v = np.array([float(t) for t in line.split()])
    (triangles if len(v) == 9 else spheres).append(v)
for s in spheres:
    centre, radius = s[:3], s[3]
    inside = [i for i, t in enumerate(triangles)
              if np.linalg.norm(closest(centre, t[0:3], t[3:6], t[6:9]) - centre) < radius * (1 - 1e-5)]
    print(' '.join(map(str, inside)) if inside else '-')
)";

// The triangles (by their first vertex / 3) that the draw near the sphere used.
std::set<int> drawnTriangles(GLMesh &mesh, uint64_t key, const BoundSphere &bs, int num_indices) {
    std::set<int> drawn;
    // The return value is the number of triangles drawn, and it selects how the set is found:
    // none, all of the surface, or a subset whose indices are read back.
    int triangles = mesh.renderSurface(key, bs, 0);
    if (triangles == 0)
        return drawn;
    if (triangles * 3 == num_indices) {
        for (int t = 0; t < triangles; t++)
            drawn.insert(t);
        return drawn;
    }
    // The index buffer binding belongs to the bound vertex array, so after the draw it names the
    // buffer the subset was drawn from.
    GLint buffer = 0;
    gl.glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
    std::vector<unsigned char> bytes = bufferBytes(GLuint(buffer));
    // Subset indices are 16 bits wide, 6 bytes a triangle. No vertex is shared, so any index
    // divided by 3 names its triangle: 27, 28 and 29 all give 9.
    const auto *indices = reinterpret_cast<const uint16_t *>(bytes.data());
    EXPECT_EQ(bytes.size(), size_t(triangles) * 6);
    for (int t = 0; t < triangles; t++)
        drawn.insert(indices[t * 3] / 3);
    return drawn;
}

TEST_F(GLMeshLlvmpipe, SubsetsHoldEveryTriangleInTheSphere) {
    GLMesh mesh;
    std::mt19937 random(2055);
    std::vector<MeshVertex> vertices;
    std::vector<int> indices;
    std::uniform_real_distribution<float> corner(-10.0f, 10.0f), step(-1.0f, 1.0f);
    std::ostringstream input;
    for (int t = 0; t < 300; t++) {
        // The other two corners lie within 1 of the first on each axis, which keeps the triangles
        // small against the cloud and lets a sphere take some of them and leave others.
        vec3 a(corner(random), corner(random), corner(random));
        for (int k = 0; k < 3; k++) {
            MeshVertex v;
            v.position = k ? a + vec3(step(random), step(random), step(random)) : a;
            v.normal = vec3(0.0f, 0.0f, 1.0f);
            vertices.push_back(v);
            indices.push_back(int(indices.size()));
            input << v.position.x << " " << v.position.y << " " << v.position.z << " ";
        }
        // A triangle's line holds nine numbers and a sphere's four, which is how the script tells
        // them apart. Its triangle numbers follow the order of these lines.
        input << "\n";
    }
    mesh.addSurface("cloud", vertices.data(), int(vertices.size()), indices.data(),
                    int(indices.size()));
    std::vector<BoundSphere> spheres;
    std::uniform_real_distribution<float> radius(0.5f, 6.0f);
    for (int s = 0; s < 40; s++) {
        spheres.emplace_back(vec3(corner(random), corner(random), corner(random)), radius(random));
        const BoundSphere &bs = spheres.back();
        input << bs.getCenter().x << " " << bs.getCenter().y << " " << bs.getCenter().z << " "
              << bs.getRadius() << "\n";
    }
    // No corner is farther from the origin than about 19.1 (11 on each axis), so this sphere holds
    // all 300 triangles and exercises the full-surface case. The line below must state the same
    // sphere.
    spheres.emplace_back(vec3(0.0f), 100.0f);
    input << "0 0 0 100\n";
    ProcessResult oracle = runProgram({"/usr/bin/python3", "-c", SPHERE_ORACLE},
                                      {.input = input.str(), .errors_too = true});
    ASSERT_EQ(oracle.status, 0) << oracle.output;

    mesh.bind();
    std::istringstream lines(oracle.output);
    int subsets = 0;
    for (size_t s = 0; s < spheres.size(); s++) {
        std::string line;
        // The script prints one line a sphere in input order, with a dash when nothing is inside,
        // so the lines stay in step with the spheres.
        std::getline(lines, line);
        // Keys run from 1 to 41, a different one for each sphere; isSurfaceEmpty below is asked
        // with the same key and sphere.
        std::set<int> drawn = drawnTriangles(mesh, s + 1, spheres[s], int(indices.size()));
        subsets += !drawn.empty() && drawn.size() < 300;
        std::istringstream inside(line == "-" ? "" : line);
        int triangle;
        // The check goes one way: a triangle drawn without touching the sphere is accepted, a
        // missing one is not.
        while (inside >> triangle)
            EXPECT_TRUE(drawn.count(triangle)) << "sphere " << s << " triangle " << triangle;
        EXPECT_EQ(mesh.isSurfaceEmpty(s + 1, spheres[s], 0), drawn.empty() ? 1 : 0) << s;
    }
    // Without this bound the test would also pass if each draw simply took the whole surface.
    EXPECT_GT(subsets, 10) << "most spheres take some triangles, not all";
    mesh.disable();
    EXPECT_FALSE(GLExt::checkErrors());
}

} // namespace
