// The quads a particle system draws: four vertices per live particle, shaped by the particles
// type, with the texture corners of the particle's row and its age in every vertex.
#include "render/resources/Particles.h"

#include "corelib/Clamp.h"
#include "math/FastTrig.h"
#include "math/QuickSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <xmmintrin.h>

namespace {

constexpr float SQRT2 = 1.4142135f;
constexpr int PREFETCH = 8;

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
unsigned int age(const Particles::Particle &p) {
    float left = clampRange(p.life * p.life_scale, 0.0f, 65535.0f);
    return 65535u - (unsigned int)(left + 0.5f);
}

// The last four bytes of a vertex as one little-endian word: u, v, then the age.
unsigned int packed(Corner corner, unsigned int age) {
    return unsigned(corner.u) | unsigned(corner.v) << 8 | age << 16;
}

/* Vertex arithmetic in SSE lanes x, y, z; the fourth lane is never part of a result. */

__m128 load(const vec3 &v) {
    return _mm_load_ps(&v.x);
}

__m128 splat(float k) {
    return _mm_set1_ps(k);
}

__m128 cross(__m128 a, __m128 b) {
    const __m128 a_yzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b_yzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 c = _mm_sub_ps(_mm_mul_ps(a, b_yzx), _mm_mul_ps(a_yzx, b));
    return _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1));
}

float length2(__m128 v) {
    const __m128 s = _mm_mul_ps(v, v);
    return _mm_cvtss_f32(s) + _mm_cvtss_f32(_mm_shuffle_ps(s, s, 1)) +
           _mm_cvtss_f32(_mm_shuffle_ps(s, s, 2));
}

// 1 / sqrt(x): the hardware estimate refined by one Newton step, guarded like normalize.
float reciprocalLength(float x) {
    if (x < 1e-18f)
        return 1e9f;
    const float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return y * (3.0f - x * y * y) * 0.5f;
}

// v scaled to the given length.
__m128 resize(__m128 v, float length) {
    return _mm_mul_ps(v, splat(reciprocalLength(length2(v)) * length));
}

// Position x, y, z and the packed word in one 16-byte store.
void writeVertex(Particles::Vertex &vertex, __m128 position, unsigned int word) {
    const __m128 w = _mm_castsi128_ps(_mm_cvtsi32_si128(int(word)));
    const __m128 zw = _mm_shuffle_ps(position, w, _MM_SHUFFLE(0, 0, 2, 2));
    _mm_storeu_ps(&vertex.x, _mm_shuffle_ps(position, zw, _MM_SHUFFLE(2, 0, 1, 0)));
}

// The corners p + offset[k] with the corners of the particle's texture row.
void writeCorners(Particles::Vertex *vertex, const Particles::Particle &p, const __m128 *offset) {
    const Corner *row = CORNERS.rows[p.texture_row];
    const unsigned int k = age(p);
    const __m128 centre = load(p.position);
    for (int i = 0; i < 4; i++)
        writeVertex(vertex[i], _mm_add_ps(centre, offset[i]), packed(row[i], k));
}

// The quad p - A, p - B, p + A, p + B.
void writeQuad(Particles::Vertex *vertex, const Particles::Particle &p, __m128 a, __m128 b) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 offset[4] = {_mm_sub_ps(zero, a), _mm_sub_ps(zero, b), a, b};
    writeCorners(vertex, p, offset);
}

// A rotated quad spanned by the axes x and y: A = x cos - y sin, B = y cos + x sin, scaled by r.
void writeRotatedQuad(Particles::Vertex *vertex, const Particles::Particle &p, __m128 x,
                      __m128 y) {
    float s, c;
    fast_sincos(p.angle, s, c);
    const __m128 vc = splat(c * p.radius), vs = splat(s * p.radius);
    writeQuad(vertex, p, _mm_sub_ps(_mm_mul_ps(x, vc), _mm_mul_ps(y, vs)),
              _mm_add_ps(_mm_mul_ps(y, vc), _mm_mul_ps(x, vs)));
}

// Two unit vectors spanning the plane perpendicular to n, each scaled by scale.
void planeAxes(const vec3 &n, float scale, __m128 &t, __m128 &s) {
    if (std::fabs(n.z) > 0.7f) {
        const float l2 = n.y * n.y + n.z * n.z;
        const float k = normalizeFactor(l2);
        t = _mm_setr_ps(0.0f, -n.z * k, n.y * k, 0.0f);
        s = _mm_setr_ps(l2 * k, -n.x * n.y * k, -n.x * n.z * k, 0.0f);
    } else {
        const float l2 = n.x * n.x + n.y * n.y;
        const float k = normalizeFactor(l2);
        t = _mm_setr_ps(-n.y * k, n.x * k, 0.0f, 0.0f);
        s = _mm_setr_ps(-n.x * n.z * k, -n.y * n.z * k, l2 * k, 0.0f);
    }
    t = _mm_mul_ps(t, splat(scale));
    s = _mm_mul_ps(s, splat(scale));
}

// A quad 2r wide across the screen-projected motion and 2r plus the stretch long along it;
// the motion is measured from the emitter's velocity, which the axis kept at spawn.
void writeStretched(Particles::Vertex *vertex, const Particles::Particle &p, __m128 eye,
                    float stretch) {
    const __m128 e = _mm_sub_ps(eye, load(p.position));
    const __m128 g = _mm_sub_ps(load(p.velocity), load(p.axis));
    const __m128 h = cross(g, e);
    const __m128 m = resize(cross(e, h), p.radius);
    const __m128 across = resize(h, p.radius);
    const __m128 w = _mm_mul_ps(g, splat(stretch));
    const __m128 zero = _mm_setzero_ps();
    const __m128 offset[4] = {_mm_sub_ps(zero, _mm_add_ps(m, across)), _mm_sub_ps(across, m),
                              _mm_add_ps(_mm_add_ps(m, across), w),
                              _mm_add_ps(_mm_sub_ps(m, across), w)};
    writeCorners(vertex, p, offset);
}

} // namespace

void Particles::sortParticles(const vec3 &camera) {
    const int num = particles.size();
    sort_pairs.resize(num);
    for (int i = 0; i < num; i++)
        sort_pairs[i] = {::length2(particles[i].position - camera), i};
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
    if (dot(::cross(right, up), modelview.getRow3(2)) < 0.0f)
        up = -up;
    const __m128 r = load(right), u = load(up);
    const __m128 diagonal_r = _mm_mul_ps(r, splat(SQRT2));
    const __m128 diagonal_u = _mm_mul_ps(u, splat(SQRT2));
    const __m128 point_a = _mm_add_ps(r, u), point_b = _mm_sub_ps(u, r);
    const __m128 z_axis = load(transform.getColumn3(2));
    const __m128 eye = load(camera);

    const int num = particles.size();
    for (int i = 0; i < num; i++, vertex += 4) {
        // Sorted visits jump through the particles: fetch a few ahead of their turn.
        if (sorted && i + PREFETCH < num)
            _mm_prefetch(reinterpret_cast<const char *>(&particles[sort_pairs[i + PREFETCH].index]),
                         _MM_HINT_T0);
        const Particle &p = particles[sorted ? sort_pairs[i].index : i];
        switch (particles_type) {
        case OBJECT_PARTICLES_TYPE_BILLBOARD:
            writeRotatedQuad(vertex, p, diagonal_r, diagonal_u);
            break;
        case OBJECT_PARTICLES_TYPE_FLAT:
        case OBJECT_PARTICLES_TYPE_RANDOM: {
            __m128 t, s;
            planeAxes(p.axis, SQRT2, t, s);
            writeRotatedQuad(vertex, p, t, s);
            break;
        }
        case OBJECT_PARTICLES_TYPE_POINT: {
            const __m128 radius = splat(p.radius);
            writeQuad(vertex, p, _mm_mul_ps(point_a, radius), _mm_mul_ps(point_b, radius));
            break;
        }
        case OBJECT_PARTICLES_TYPE_LENGTH:
            writeStretched(vertex, p, eye, length_stretch);
            break;
        case OBJECT_PARTICLES_TYPE_ROUTE: {
            const __m128 f = load(p.axis);
            writeRotatedQuad(vertex, p, f, resize(cross(z_axis, f), SQRT2));
            break;
        }
        default:
            return;
        }
    }
}

// A ribbon through the particles in list order, ending at the last but one: the last particle
// only orients the final side vector, and eight collapsed vertices fill the count to 4n.
void Particles::createChain(Vertex *vertex, const vec3 &camera) const {
    const int num = particles.size();
    if (num < 3) {
        std::memset(vertex, 0, sizeof(Vertex) * 4 * size_t(num));
        return;
    }
    const __m128 eye = load(camera);
    auto side = [&](int k) {
        const __m128 p = load(particles[k].position);
        const __m128 next = load(particles[k + 1].position);
        return resize(cross(_mm_sub_ps(eye, p), _mm_sub_ps(next, p)), particles[k].radius);
    };
    auto along = [num](int k) {
        return (unsigned char)std::clamp(255LL * k / num, 0LL, 255LL);
    };
    __m128 previous = side(0);
    for (int k = 1; k <= num - 2; k++, vertex += 4) {
        const Particle &a = particles[k - 1], &b = particles[k];
        const __m128 current = side(k);
        const __m128 pa = load(a.position), pb = load(b.position);
        const unsigned char ua = along(k - 1), ub = along(k);
        const unsigned int age_a = age(a), age_b = age(b);
        writeVertex(vertex[0], _mm_add_ps(pa, previous), packed({ua, 0}, age_a));
        writeVertex(vertex[1], _mm_sub_ps(pa, previous), packed({ua, 255}, age_a));
        writeVertex(vertex[2], _mm_sub_ps(pb, current), packed({ub, 255}, age_b));
        writeVertex(vertex[3], _mm_add_ps(pb, current), packed({ub, 0}, age_b));
        previous = current;
    }
    const Particle &end = particles[num - 2];
    const __m128 last = _mm_add_ps(load(end.position), previous);
    const unsigned int word = packed(CORNERS.rows[end.texture_row][0], age(end));
    for (int i = 0; i < 8; i++)
        writeVertex(vertex[i], last, word);
}
