/*
 * Checks the quads that Particles::createGeometry() writes, four vertices to a particle, against
 * corners worked out by hand or by geometric rules. A test places particles with known positions,
 * angles, axes and lives, builds a modelview matrix with glm or takes the identity, and reads back
 * the vertex array. Shape, winding, texture corners, age and depth order are covered across the
 * particle types. The last test hands the raw vertex bytes to a Python script, so the layout is
 * judged by code that doesn't share the C++ struct.
 */
#include "render/resources/Particles.h"

#include "tests/render/resources/ParticlesTestUtil.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using ParticleVertex = Particles::Vertex;

constexpr float DEG2RAD = 0.017453292f;

vec3 position(const ParticleVertex &v) {
    return vec3(v.x, v.y, v.z);
}

// Copies the sixteen floats as they lie, without transposing, so mat4 and glm must agree on
// storage order. glm keeps its columns one after another; a mat4 that stored rows first would
// receive the transposed matrix and the view tests would measure the wrong axes.
mat4 fromGlm(const glm::mat4 &m) {
    mat4 ret;
    std::memcpy(ret.mat, glm::value_ptr(m), sizeof(ret.mat));
    return ret;
}

std::vector<ParticleVertex> geometry(Particles &p, const mat4 &modelview, const vec3 &camera) {
    // createGeometry() is given a bare pointer and no size, so the buffer must already hold four
    // vertices per particle. Place the particles before calling this, since the count is read
    // here.
    std::vector<ParticleVertex> vertices(4 * size_t(p.getNumParticles()));
    p.createGeometry(vertices.data(), modelview, camera);
    return vertices;
}

// The view of glm's lookAt, and the same view mirrored in its x axis.
struct View {
    glm::vec3 eye, target;
    bool mirrored;

    mat4 modelview() const {
        glm::mat4 m = glm::lookAt(eye, target, glm::vec3(0.0f, 0.0f, 1.0f));
        // The scale stands on the left, so x is flipped after the view transform, in eye space.
        // This reverses the handedness of the view, and a quad built straight from the matrix rows
        // would then turn its back to the camera.
        if (mirrored)
            m = glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f)) * m;
        return fromGlm(m);
    }
    // The unmirrored view's right, up and backward axes.
    vec3 axis(int row) const {
        // The mirror is not applied here, so both kinds of view are measured against one set of
        // axes. The rows of a view matrix's rotation part are the camera axes in world space, and
        // a dot product with them reads off screen coordinates.
        return fromGlm(glm::lookAt(eye, target, glm::vec3(0.0f, 0.0f, 1.0f))).getRow3(row);
    }
    vec3 camera() const { return at(eye.x, eye.y, eye.z); }
};

TEST(ParticlesGeometry, BillboardAndPointQuadsAreSquaresInTheCameraPlane) {
    const View views[] = {
        {{3.0f, -4.0f, 2.0f}, {1.0f, 2.0f, 0.5f}, false},
        {{3.0f, -4.0f, 2.0f}, {1.0f, 2.0f, 0.5f}, true},
        {{-6.0f, 1.0f, -3.0f}, {1.0f, 2.0f, 0.5f}, false},
        {{-6.0f, 1.0f, -3.0f}, {1.0f, 2.0f, 0.5f}, true},
    };
    for (int type : {OBJECT_PARTICLES_TYPE_BILLBOARD, OBJECT_PARTICLES_TYPE_POINT}) {
        for (const View &view : views) {
            PlacedParticles p;
            p.setParticlesType(type);
            const vec3 centre = at(1.0f, 2.0f, 0.5f);
            // The spawn offset of -45 degrees: an angle mean of 0. Point quads ignore it.
            p.place(centre, 0.5f).angle = -45.0f * DEG2RAD;
            std::vector<ParticleVertex> v = geometry(p, view.modelview(), view.camera());
            const vec3 right = view.axis(0), up = view.axis(1), back = view.axis(2);
            // Row 0 puts texture (0, 0) on vertex 3: the top-left corner of the plain view.
            const float expected[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f},
                                          {-0.5f, 0.5f}};
            // Vertex 0 follows from the angle: at -45 degrees and radius 0.5 its offset is sqrt(2)
            // * 0.5 * (-cos a, sin a) = (-0.5, -0.5). The other corners follow counterclockwise as
            // seen by the camera.
            for (int i = 0; i < 4; i++) {
                const vec3 d = position(v[i]) - centre;
                SCOPED_TRACE(testing::Message() << type << " " << view.mirrored << " " << i);
                EXPECT_NEAR(dot(d, back), 0.0f, 1e-5f);
                float sx = dot(d, right), sy = dot(d, up);
                // In the mirrored view both screen offsets change sign, which is a half turn and
                // not a reflection. Vertex 0 lands at (0.5, 0.5) instead of (-0.5, -0.5), and the
                // winding keeps its direction, as the normal test below requires.
                if (view.mirrored)
                    sx = -sx, sy = -sy;
                EXPECT_NEAR(sx, expected[i][0], 1e-3f);
                EXPECT_NEAR(sy, expected[i][1], 1e-3f);
            }
            // The triangle (0, 1, 2) faces the camera, mirrored or not.
            const vec3 normal = cross(position(v[1]) - position(v[0]),
                                      position(v[2]) - position(v[0]));
            EXPECT_GT(dot(normal, view.camera() - centre), 0.0f);
            // Vertices 3 and 1 are opposite corners, so checking them for 0 and 255 fixes both the
            // range of the texture bytes and the direction in which the texture lies on the quad.
            EXPECT_EQ(v[3].u, 0);
            EXPECT_EQ(v[3].v, 0);
            EXPECT_EQ(v[1].u, 255);
            EXPECT_EQ(v[1].v, 255);
        }
    }
}

// A rotated billboard's first corner lies at sqrt(2) r (-cos a, sin a) on screen.
TEST(ParticlesGeometry, BillboardsTurnWithTheirAngle) {
    const View view = {{0.0f, -5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false};
    // 4.0 lies beyond half a turn and 30.0 beyond four full turns, so an angle need not be wrapped
    // into one turn before it is used.
    for (float angle : {0.3f, -2.0f, 4.0f, 30.0f}) {
        PlacedParticles p;
        p.place(vec3(), 2.0f).angle = angle;
        std::vector<ParticleVertex> v = geometry(p, view.modelview(), view.camera());
        const float k = 2.0f * 1.4142135f;
        EXPECT_NEAR(dot(position(v[0]), view.axis(0)), -k * std::cos(angle), 5e-3f) << angle;
        EXPECT_NEAR(dot(position(v[0]), view.axis(1)), k * std::sin(angle), 5e-3f) << angle;
    }
}

TEST(ParticlesGeometry, FlatQuadsAreSquaresAcrossTheirAxis) {
    // The list mixes coordinate axes with slanted ones, because a perpendicular basis made by a
    // cross product with a fixed vector collapses when the axis is parallel to that vector.
    const vec3 axes[] = {at(0.0f, 0.0f, 1.0f), at(1.0f, 0.0f, 0.0f), normalize(at(1.0f, 2.0f, 3.0f)),
                         at(0.0f, 0.6f, 0.8f), normalize(at(-3.0f, 1.0f, 0.5f))};
    const mat4 view = fromGlm(glm::lookAt(glm::vec3(5.0f), glm::vec3(0.0f), glm::vec3(0, 0, 1)));
    for (int type : {OBJECT_PARTICLES_TYPE_FLAT, OBJECT_PARTICLES_TYPE_RANDOM}) {
        for (const vec3 &axis : axes) {
            PlacedParticles p;
            p.setParticlesType(type);
            Particles::Particle &q = p.place(at(1.0f, -1.0f, 2.0f), 0.75f);
            q.axis = axis;
            q.angle = 0.7f;
            std::vector<ParticleVertex> v = geometry(p, view, at(5.0f, 5.0f, 5.0f));
            vec3 d[4];
            for (int i = 0; i < 4; i++) {
                d[i] = position(v[i]) - q.position;
                EXPECT_NEAR(dot(d[i], axis), 0.0f, 1e-5f);
                EXPECT_NEAR(length(d[i]), 0.75f * 1.4142135f, 2e-3f);
            }
            // Together with the equal lengths above, these three checks make the shape a square:
            // neighbouring half-diagonals are perpendicular and opposite ones cancel. How far the
            // square is turned about its axis is left open.
            EXPECT_NEAR(dot(d[0], d[1]), 0.0f, 1e-5f);
            EXPECT_NEAR(length(d[0] + d[2]), 0.0f, 1e-6f);
            EXPECT_NEAR(length(d[1] + d[3]), 0.0f, 1e-6f);
        }
    }
}

void expectVertices(const std::vector<ParticleVertex> &v, int first, const std::vector<vec3> &want,
                    float tolerance) {
    // The length of want decides how many vertices are compared, and v must hold at least first +
    // want.size() of them, as the index is not checked. The trace message gives the index in the
    // whole array, not in want.
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(testing::Message() << "vertex " << first + int(i));
        EXPECT_NEAR(v[first + i].x, want[i].x, tolerance);
        EXPECT_NEAR(v[first + i].y, want[i].y, tolerance);
        EXPECT_NEAR(v[first + i].z, want[i].z, tolerance);
    }
}

// Moving along x seen from above: 2r wide across, 2r plus the stretch long along the motion,
// measured from the emitter's velocity kept in the axis.
TEST(ParticlesGeometry, StretchedQuadsFollowTheMotion) {
    PlacedParticles p;
    p.setParticlesType(OBJECT_PARTICLES_TYPE_LENGTH);
    p.setLengthStretch(0.5f);
    Particles::Particle &q = p.place(vec3(), 0.5f);
    q.velocity = at(3.0f, 0.0f, 0.0f);
    q.axis = at(1.0f, 0.0f, 0.0f);
    mat4 view;
    view.setIdentity();
    // The motion relative to the emitter is 3 - 1 = 2, and a stretch factor of 0.5 turns it into
    // 1. The quad is then 2 * 0.5 + 1 = 2 long, from x = -0.5 to 1.5. If the emitter's velocity in
    // the axis were ignored, it would reach x = 2.
    std::vector<ParticleVertex> v = geometry(p, view, at(0.0f, 0.0f, 10.0f));
    expectVertices(v, 0,
                   {at(-0.5f, 0.5f, 0.0f), at(-0.5f, -0.5f, 0.0f), at(1.5f, -0.5f, 0.0f),
                    at(1.5f, 0.5f, 0.0f)},
                   1e-5f);
}

// Along the emitter's x axis (the route the particle was given) in the emitter's xy plane.
TEST(ParticlesGeometry, RouteQuadsLieAlongTheEmitterAxis) {
    PlacedParticles p;
    p.setParticlesType(OBJECT_PARTICLES_TYPE_ROUTE);
    Particles::Particle &q = p.place(at(1.0f, 1.0f, 1.0f), 0.5f);
    q.axis = at(1.4142135f, 0.0f, 0.0f);
    q.angle = -45.0f * DEG2RAD;
    mat4 view;
    view.setIdentity();
    // The corners lie 0.5 from the centre (1, 1, 1) in both x and y, which is a half-diagonal of
    // 0.5 * sqrt(2), about 0.707. The z of the particle is kept, because the emitter's plane is
    // the xy plane here.
    std::vector<ParticleVertex> v = geometry(p, view, at(0.0f, 0.0f, 10.0f));
    expectVertices(v, 0,
                   {at(0.5f, 0.5f, 1.0f), at(1.5f, 0.5f, 1.0f), at(1.5f, 1.5f, 1.0f),
                    at(0.5f, 1.5f, 1.0f)},
                   1e-3f);
}

// A chain of n particles still fills n quads, but the ribbon covers n - 2 segments. Two particles
// give no segment and all their vertices are zeroed. Three give one segment from P0 to P1, and the
// other two quads have no area.
TEST(ParticlesGeometry, ChainsJoinConsecutiveParticles) {
    mat4 view;
    view.setIdentity();
    const vec3 camera = at(0.0f, 0.0f, 10.0f);
    {
        PlacedParticles p;
        p.setParticlesType(OBJECT_PARTICLES_TYPE_CHAIN);
        p.place(at(1.0f, 0.0f, 0.0f));
        p.place(at(2.0f, 0.0f, 0.0f));
        std::vector<ParticleVertex> v(8);
        // The filler is not zero, so the zeros found afterwards must have been written by
        // createGeometry(). Comparing whole vertices against sixteen zero bytes also fixes the
        // size of a vertex at 16.
        std::memset(v.data(), 0xab, sizeof(ParticleVertex) * v.size());
        p.createGeometry(v.data(), view, camera);
        for (const ParticleVertex &x : v)
            EXPECT_EQ(std::vector<unsigned char>(reinterpret_cast<const unsigned char *>(&x),
                                                 reinterpret_cast<const unsigned char *>(&x + 1)),
                      std::vector<unsigned char>(16, 0));
    }
    PlacedParticles p;
    p.setParticlesType(OBJECT_PARTICLES_TYPE_CHAIN);
    p.setDepthSort(1);
    p.place(at(0.0f, 0.0f, 0.0f));
    p.place(at(1.0f, 0.0f, 0.0f)).life = 0.25f;
    p.place(at(2.0f, 0.0f, 0.0f));
    std::vector<ParticleVertex> v = geometry(p, view, camera);
    ASSERT_EQ(v.size(), 12u);
    expectVertices(v, 0,
                   {at(0.0f, 0.5f, 0.0f), at(0.0f, -0.5f, 0.0f), at(1.0f, -0.5f, 0.0f),
                    at(1.0f, 0.5f, 0.0f)},
                   1e-5f);
    const unsigned char corners[4][2] = {{0, 0}, {0, 255}, {85, 255}, {85, 0}};
    // Age grows as life runs out. With 0.25 of the life left it is 65535 * 0.75 = 49151.25, stored
    // as 49151, while 32767 marks a particle half way through. The two ends of the segment carry
    // the ages of their own particles.
    const unsigned short ages[4] = {32767, 32767, 49151, 49151};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(v[i].u, corners[i][0]) << i;
        EXPECT_EQ(v[i].v, corners[i][1]) << i;
        EXPECT_EQ(v[i].age, ages[i]) << i;
    }
    // The rest collapse onto the end of the ribbon at P1, with corner 0 of its row.
    for (int i = 4; i < 12; i++) {
        expectVertices(v, i, {at(1.0f, 0.5f, 0.0f)}, 1e-5f);
        EXPECT_EQ(v[i].u, 0);
        EXPECT_EQ(v[i].v, 255);
        EXPECT_EQ(v[i].age, 49151);
    }
    EXPECT_EQ(p.getSortPairs().size(), 0) << "chains are never sorted";
}

// The depth order is std::sort's descending order of the squared distances; ties in any order.
TEST(ParticlesGeometry, DepthSortWritesTheFarthestFirst) {
    const vec3 camera = at(0.5f, -2.0f, 1.0f);
    mat4 view = fromGlm(glm::lookAt(glm::vec3(0.5f, -2.0f, 1.0f), glm::vec3(0.0f),
                                    glm::vec3(0, 0, 1)));
    PlacedParticles p;
    p.setParticlesType(OBJECT_PARTICLES_TYPE_POINT);
    std::vector<float> keys;
    for (int i = 0; i < 500; i++) {
        // Every fifth particle repeats an earlier distance: ties.
        const int k = i % 5 == 4 ? i - 1 : i;
        vec3 q = camera + at(float(k % 7) - 3.0f, float(k % 11) - 5.0f, float(k % 13) - 6.0f);
        // The previous particle is reflected through the camera, which keeps the distance but
        // changes the place. For i = 3 the offset is (0, -2, -3) and for i = 4 it is (0, 2, 3),
        // both with a squared distance of 13.
        if (i % 5 == 4)
            q = camera - (p.getParticlePosition(i - 1) - camera);
        p.place(q);
        keys.push_back(length2(q - camera));
    }
    std::sort(keys.begin(), keys.end(), std::greater<float>());
    // Without sorting, quads must follow the particle index. With sorting, the distance is
    // compared instead of the index, because tied particles may come out in a different order from
    // one sort to another.
    for (int sort : {0, 1}) {
        p.setDepthSort(sort);
        std::vector<ParticleVertex> v = geometry(p, view, camera);
        for (int i = 0; i < p.getNumParticles(); i++) {
            // Vertices 0 and 2 are opposite corners, so their midpoint is the particle's centre
            // whatever the angle of the quad.
            const vec3 centre = (position(v[4 * i]) + position(v[4 * i + 2])) * 0.5f;
            if (sort)
                EXPECT_NEAR(length2(centre - camera), keys[i], 1e-4f) << i;
            else
                EXPECT_NEAR(length(centre - p.getParticlePosition(i)), 0.0f, 1e-5f) << i;
        }
    }
}

TEST(ParticlesGeometry, NothingIsWrittenWithoutParticlesOrForAnUnknownType) {
    mat4 view;
    view.setIdentity();
    // The two ways to get no output are tried apart: a valid type with no particles, and type 7
    // with one particle in place. The buffer has room for one quad, so a wrong write would show up
    // in the filler.
    for (int type : {int(OBJECT_PARTICLES_TYPE_BILLBOARD), 7}) {
        PlacedParticles p;
        p.setParticlesType(type);
        if (type == 7)
            p.place(vec3());
        std::vector<ParticleVertex> v(4);
        std::memset(v.data(), 0xcd, sizeof(ParticleVertex) * v.size());
        p.createGeometry(v.data(), view, vec3());
        for (const ParticleVertex &x : v)
            EXPECT_EQ(x.age, 0xcdcd) << type;
    }
}

std::string geometryOracle(const std::string &mode, const std::string &text, const void *bytes,
                           size_t size) {
    const std::string base = testing::TempDir() + "particles_geometry_" + mode;
    // The stream is a temporary that is destroyed, and so flushed and closed, at the end of the
    // statement. The script therefore finds complete files. The names depend on the mode alone, so
    // runs that share a temporary directory would overwrite each other's files.
    std::ofstream(base + ".txt") << text;
    std::ofstream(base + ".bin", std::ios::binary)
        .write(static_cast<const char *>(bytes), std::streamsize(size));
    ProcessResult r = runProgram({"/usr/bin/python3", scriptPath("particles_oracle.py"), mode,
                                  base + ".txt", base + ".bin"},
                                 {.errors_too = true});
    return r.status == 0 ? std::string() : r.output + " (status " + std::to_string(r.status) + ")";
}

// Python's struct reads the vertex bytes: layout, the corners of every texture row and ages
// from birth to the end of life.
TEST(ParticlesGeometry, VertexBytesCarryCornersAndAge) {
    PlacedParticles p;
    p.setParticlesType(OBJECT_PARTICLES_TYPE_POINT);
    std::string text;
    for (int row = 0; row < Particles::NUM_TEXTURE_ROWS; row++) {
        Particles::Particle &q = p.place(at(float(row), 2.0f, -1.0f), 0.25f);
        q.texture_row = row;
        q.life_scale = 65535.0f / 3.0f;
        // Life runs evenly from 0 in the first row to 3 in the last, and the scale of 65535 / 3
        // maps a full life to 65535. Age is what is left of that range: 65535 - 0 for row 0, and
        // 65535 - 65535 = 0 for the last row.
        q.life = 3.0f * float(row) / float(Particles::NUM_TEXTURE_ROWS - 1);
        char line[128];
        // Nine significant digits are enough to carry a 32-bit float through text and back
        // unchanged, so the script can compute the ages from the same values.
        snprintf(line, sizeof(line), "quad %d %.9g %.9g\n", row, q.life, q.life_scale);
        text += line;
    }
    mat4 view;
    view.setIdentity();
    std::vector<ParticleVertex> v = geometry(p, view, at(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(v[0].age, 65535) << "the end of life";
    EXPECT_EQ(v[4 * 27].age, 0) << "birth";
    EXPECT_EQ(geometryOracle("vertices", text, v.data(), sizeof(ParticleVertex) * v.size()), "");
}

} // namespace
