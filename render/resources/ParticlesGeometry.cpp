// The quads a particle system draws: four vertices per live particle, shaped by the particles
// type, with the texture corners of the particle's row and its age in every vertex.
#include "render/resources/Particles.h"

#include "math/FastTrig.h"
#include "math/QuickSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <xmmintrin.h>

namespace {

constexpr float SQRT2 = 1.4142135f;

struct Corner {
    unsigned char u, v;
};

// Rows 0 to 7: the four rotations of the texture and of its mirror image; 8 and 9 the texture
// and its horizontal mirror; 10 and 11 the texture and its vertical mirror; 12 to 27 the cells
// of a 4 x 4 atlas.
struct CornerTable {
    Corner rows[Particles::NUM_TEXTURE_ROWS][4];

    constexpr CornerTable() : rows{
        {{0, 255}, {255, 255}, {255, 0}, {0, 0}},
        {{0, 0}, {0, 255}, {255, 255}, {255, 0}},
        {{255, 0}, {0, 0}, {0, 255}, {255, 255}},
        {{255, 255}, {255, 0}, {0, 0}, {0, 255}},
        {{0, 255}, {0, 0}, {255, 0}, {255, 255}},
        {{0, 0}, {255, 0}, {255, 255}, {0, 255}},
        {{255, 0}, {255, 255}, {0, 255}, {0, 0}},
        {{255, 255}, {0, 255}, {0, 0}, {255, 0}},
        {{0, 255}, {255, 255}, {255, 0}, {0, 0}},
        {{255, 255}, {0, 255}, {0, 0}, {255, 0}},
        {{0, 255}, {255, 255}, {255, 0}, {0, 0}},
        {{0, 0}, {255, 0}, {255, 255}, {0, 255}},
    } {
        for (int i = 0; i < 16; i++) {
            const unsigned char umin = (unsigned char)(64 * (i / 4)), umax = umin + 63;
            const unsigned char vmin = (unsigned char)(64 * (i % 4)), vmax = vmin + 63;
            Corner *row = rows[12 + i];
            row[0] = {umin, vmax};
            row[1] = {umax, vmax};
            row[2] = {umax, vmin};
            row[3] = {umin, vmin};
        }
    }
};

constexpr CornerTable CORNERS;

// 0 at birth, 65535 at the end of life; out-of-range or undefined values clamp to the ends.
unsigned short age(const Particles::Particle &p) {
    float left = p.life * p.life_scale;
    if (!(left > 0.0f))
        left = 0.0f;
    if (left > 65535.0f)
        left = 65535.0f;
    return (unsigned short)(65535 - int(left + 0.5f));
}

// 1 / sqrt(x): the hardware estimate refined by one Newton step, guarded like normalize.
float reciprocalLength(float x) {
    if (x < 1e-18f)
        return 1e9f;
    float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return y * (3.0f - x * y * y) * 0.5f;
}

vec3 fastNormalize(const vec3 &v) {
    return v * reciprocalLength(length2(v));
}

void writeVertex(Particles::Vertex &vertex, const vec3 &position, Corner corner,
                 unsigned short age) {
    vertex.x = position.x;
    vertex.y = position.y;
    vertex.z = position.z;
    vertex.u = corner.u;
    vertex.v = corner.v;
    vertex.age = age;
}

// The quad p - A, p - B, p + A, p + B with the corners of the particle's texture row.
void writeQuad(Particles::Vertex *vertex, const Particles::Particle &p, const vec3 &a,
               const vec3 &b) {
    const Corner *row = CORNERS.rows[p.texture_row];
    const unsigned short k = age(p);
    writeVertex(vertex[0], p.position - a, row[0], k);
    writeVertex(vertex[1], p.position - b, row[1], k);
    writeVertex(vertex[2], p.position + a, row[2], k);
    writeVertex(vertex[3], p.position + b, row[3], k);
}

// A rotated quad spanned by the axes x and y: A = x cos - y sin, B = y cos + x sin, scaled by r.
void writeRotatedQuad(Particles::Vertex *vertex, const Particles::Particle &p, const vec3 &x,
                      const vec3 &y) {
    float s, c;
    fast_sincos(p.angle, s, c);
    c *= p.radius;
    s *= p.radius;
    writeQuad(vertex, p, x * c - y * s, y * c + x * s);
}

// Two unit vectors spanning the plane perpendicular to n.
void planeAxes(const vec3 &n, vec3 &t, vec3 &s) {
    if (std::fabs(n.z) > 0.7f) {
        const float l2 = n.y * n.y + n.z * n.z;
        const float k = normalizeFactor(l2);
        t = vec3(0.0f, -n.z * k, n.y * k);
        s = vec3(l2 * k, -n.x * n.y * k, -n.x * n.z * k);
    } else {
        const float l2 = n.x * n.x + n.y * n.y;
        const float k = normalizeFactor(l2);
        t = vec3(-n.y * k, n.x * k, 0.0f);
        s = vec3(-n.x * n.z * k, -n.y * n.z * k, l2 * k);
    }
}

} // namespace

void Particles::sortParticles(const vec3 &camera) {
    const int num = particles.size();
    sort_pairs.resize(num);
    for (int i = 0; i < num; i++)
        sort_pairs[i] = {length2(particles[i].position - camera), i};
    if (num >= 2)
        quickSortDescending(sort_pairs.get(), num);
}

void Particles::createGeometry(Vertex *vertex, const mat4 &modelview, const vec3 &camera) {
    if (particles.size() == 0)
        return;
    if (particles_type == OBJECT_PARTICLES_TYPE_CHAIN) {
        createChain(vertex, camera);
        return;
    }
    const bool sorted = depth_sort != 0;
    if (sorted)
        sortParticles(camera);

    vec3 right = modelview.getRow3(0);
    vec3 up = modelview.getRow3(1);
    // A mirrored view flips the up axis back, so quads keep facing the camera upright.
    if (dot(cross(right, up), modelview.getRow3(2)) < 0.0f)
        up = -up;
    const vec3 z_axis = transform.getColumn3(2);
    const vec3 stretch_right = right * SQRT2, stretch_up = up * SQRT2;

    const int num = particles.size();
    for (int i = 0; i < num; i++, vertex += 4) {
        const Particle &p = particles[sorted ? sort_pairs[i].index : i];
        switch (particles_type) {
        case OBJECT_PARTICLES_TYPE_BILLBOARD:
            writeRotatedQuad(vertex, p, stretch_right, stretch_up);
            break;
        case OBJECT_PARTICLES_TYPE_FLAT:
        case OBJECT_PARTICLES_TYPE_RANDOM: {
            vec3 t, s;
            planeAxes(p.axis, t, s);
            writeRotatedQuad(vertex, p, t * SQRT2, s * SQRT2);
            break;
        }
        case OBJECT_PARTICLES_TYPE_POINT:
            writeQuad(vertex, p, (right + up) * p.radius, (up - right) * p.radius);
            break;
        case OBJECT_PARTICLES_TYPE_LENGTH:
            writeStretched(vertex, p, camera);
            break;
        case OBJECT_PARTICLES_TYPE_ROUTE:
            writeRotatedQuad(vertex, p, p.axis, fastNormalize(cross(z_axis, p.axis)) * SQRT2);
            break;
        default:
            return;
        }
    }
}

// A quad 2r wide across the screen-projected motion and 2r plus the stretch long along it.
void Particles::writeStretched(Vertex *vertex, const Particle &p, const vec3 &camera) const {
    const vec3 e = camera - p.position;
    const vec3 g = p.velocity - p.axis;
    const vec3 h = cross(g, e);
    const vec3 m = fastNormalize(cross(e, h)) * p.radius;
    const vec3 w = g * length_stretch;
    const vec3 across = fastNormalize(h) * p.radius;
    const Corner *row = CORNERS.rows[p.texture_row];
    const unsigned short k = age(p);
    writeVertex(vertex[0], p.position - (m + across), row[0], k);
    writeVertex(vertex[1], p.position + (across - m), row[1], k);
    writeVertex(vertex[2], p.position + (m + across) + w, row[2], k);
    writeVertex(vertex[3], p.position + (m - across) + w, row[3], k);
}

// A ribbon through the particles in list order, ending at the last but one: the last particle
// only orients the final side vector, and eight collapsed vertices fill the count to 4n.
void Particles::createChain(Vertex *vertex, const vec3 &camera) const {
    const int num = particles.size();
    if (num < 3) {
        std::memset(vertex, 0, sizeof(Vertex) * 4 * size_t(num));
        return;
    }
    auto side = [&](int k) {
        const vec3 &p = particles[k].position;
        return fastNormalize(cross(camera - p, particles[k + 1].position - p)) *
               particles[k].radius;
    };
    auto along = [num](int k) {
        return (unsigned char)std::clamp(255LL * k / num, 0LL, 255LL);
    };
    vec3 previous = side(0);
    for (int k = 1; k <= num - 2; k++, vertex += 4) {
        const Particle &a = particles[k - 1], &b = particles[k];
        const vec3 current = side(k);
        const unsigned char ua = along(k - 1), ub = along(k);
        writeVertex(vertex[0], a.position + previous, {ua, 0}, age(a));
        writeVertex(vertex[1], a.position - previous, {ua, 255}, age(a));
        writeVertex(vertex[2], b.position - current, {ub, 255}, age(b));
        writeVertex(vertex[3], b.position + current, {ub, 0}, age(b));
        previous = current;
    }
    const Particle &end = particles[num - 2];
    for (int i = 0; i < 8; i++)
        writeVertex(vertex[i], end.position + previous, CORNERS.rows[end.texture_row][0],
                    age(end));
}
