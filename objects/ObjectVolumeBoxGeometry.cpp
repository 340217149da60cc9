// The box volume's view-space polygons: which faces the eye sees, and the split that keeps every
// polygon's exit points on one face of the box.

#include "objects/ObjectVolumeBox.h"

#include <cmath>
#include <utility>

namespace {

// Corner k of the box is x + 2y + 4z (0 minimum, 1 maximum). Faces: +x, -x, +y, -y, +z, -z,
// each listed counter-clockwise seen from outside; the inward lists run the other way.
const int volume_box_outward[6][4] = {
    {3, 7, 5, 1}, {0, 4, 6, 2}, {2, 6, 7, 3}, {1, 5, 4, 0}, {4, 5, 7, 6}, {2, 3, 1, 0},
};
const int volume_box_inward[6][4] = {
    {3, 1, 5, 7}, {0, 2, 6, 4}, {2, 3, 7, 6}, {1, 0, 4, 5}, {4, 6, 7, 5}, {2, 0, 1, 3},
};

int volume_box_opposite(int face) {
    return face ^ 1;
}

int volume_box_axis(int face) {
    return face >> 1;
}

int volume_box_index(int face, int corner) {
    for (int j = 0; j < 4; j++) {
        if (volume_box_outward[face][j] == corner)
            return j;
    }
    return -1;
}

int volume_box_next(int face, int corner) {
    return volume_box_outward[face][(volume_box_index(face, corner) + 1) & 3];
}

int volume_box_prev(int face, int corner) {
    return volume_box_outward[face][(volume_box_index(face, corner) + 3) & 3];
}

// The edge two adjacent faces share, in the first face's outward direction.
std::pair<int, int> volume_box_shared_edge(int a, int b) {
    for (int j = 0; j < 4; j++) {
        int c0 = volume_box_outward[a][j], c1 = volume_box_outward[a][(j + 1) & 3];
        if (volume_box_index(b, c0) != -1 && volume_box_index(b, c1) != -1)
            return {c0, c1};
    }
    return {0, 0};
}

// A division that stays finite when an eye ray grazes a plane.
float volume_box_divide(float num, float den) {
    if (std::fabs(den) < 1e-12f)
        den = den < 0.0f ? -1e-12f : 1e-12f;
    return num / den;
}

// A face's plane in view space, normal outward, and the eye's standing in front of it.
struct VolumeBoxPlane {
    vec3 n;
    float d = 0.0f;

    // The point on the plane along the eye ray through p.
    vec3 project(const vec3 &p) const { return p * volume_box_divide(-d, dot(n, p)); }
};

// Writes the primitives; positions and entries are the same point outside the box.
class VolumeBoxWriter {
public:
    explicit VolumeBoxWriter(ObjectVolumeBox::Geometry &geometry) : geometry(geometry) {}

    // A polygon of n vertices as a triangle fan.
    void polygon(const ObjectVolumeBox::Vertex *v, int n) {
        int base = geometry.vertices.size();
        for (int i = 0; i < n; i++)
            geometry.vertices.append(v[i]);
        for (int i = 1; i + 1 < n; i++) {
            geometry.indices.append((unsigned short)base);
            geometry.indices.append((unsigned short)(base + i));
            geometry.indices.append((unsigned short)(base + i + 1));
        }
    }

    template <class... Vertices>
    void primitive(const Vertices &...v) {
        const ObjectVolumeBox::Vertex vertices[] = {v...};
        polygon(vertices, int(sizeof...(v)));
    }

private:
    ObjectVolumeBox::Geometry &geometry;
};

// "position -> exit": the position is its own entry point.
ObjectVolumeBox::Vertex volume_box_to(const vec3 &p, const vec3 &exit) {
    return {p, p, exit};
}

ObjectVolumeBox::Vertex volume_box_at(const vec3 &p) {
    return {p, p, p};
}

class VolumeBoxOutside {
public:
    VolumeBoxOutside(const vec3 (&points)[8], const vec3 &size, ObjectVolumeBox::Geometry &g)
        : p(points), size(size), out(g) {
        for (int f = 0; f < 6; f++) {
            const int *c = volume_box_outward[f];
            planes[f].n = normalize(cross(p[c[1]] - p[c[0]], p[c[2]] - p[c[0]]));
            planes[f].d = -dot(planes[f].n, p[c[0]]);
        }
    }

    void build() {
        int visible[3], num = 0;
        for (int f = 0; f < 6 && num < 3; f++) {
            if (planes[f].d > size[volume_box_axis(f)] * 1e-6f)
                visible[num++] = f;
        }
        if (num == 1)
            one_face(visible[0]);
        else if (num == 2)
            two_faces(visible[0], visible[1]);
        else if (num == 3)
            three_faces(visible);
    }

private:
    // How far the eye stands in front of the face, relative to the box's extent across it.
    float standing(int face) const {
        return volume_box_divide(planes[face].d, size[volume_box_axis(face)]);
    }

    void one_face(int v) {
        int r = volume_box_opposite(v);
        const int *vc = volume_box_outward[v];
        const int *rc = volume_box_outward[r];
        const VolumeBoxPlane &plane = planes[v];
        auto far = [&](int j) { return volume_box_to(plane.project(p[rc[j]]), p[rc[j]]); };
        out.primitive(far(3), far(2), far(1), far(0));
        for (int j = 0; j < 4; j++) {
            int k = (j + 1) & 3;
            out.primitive(far(3 - k), far(3 - j), volume_box_at(p[vc[j]]), volume_box_at(p[vc[k]]));
        }
    }

    void two_faces(int f0, int f1) {
        int u = standing(f1) > standing(f0) ? f1 : f0;
        int s = u == f0 ? f1 : f0;
        auto [ei, fi] = volume_box_shared_edge(u, s);
        int a = volume_box_opposite(u), b = volume_box_opposite(s);
        auto [gi, hi] = volume_box_shared_edge(a, b);
        const vec3 &e = p[ei], &f = p[fi];
        vec3 g = p[gi], h = p[hi];
        vec3 m = cross(e, f - e);
        vec3 pp, qq;
        cut_outline(a, m, pp, qq);
        if (dot(qq - pp, f - e) < 0.0f)
            std::swap(pp, qq);
        if (dot(h - g, f - e) < 0.0f)
            std::swap(g, h);
        const VolumeBoxPlane &plane = planes[u];
        auto primed = [&](const vec3 &x) { return volume_box_to(plane.project(x), x); };
        auto at = [&](int corner) { return volume_box_at(p[corner]); };
        out.primitive(primed(pp), primed(qq), primed(h), primed(g));
        out.primitive(primed(g), primed(h), at(volume_box_next(u, fi)), at(volume_box_prev(u, ei)));
        out.primitive(primed(qq), at(fi), at(volume_box_next(u, fi)), primed(h));
        out.primitive(primed(pp), primed(g), at(volume_box_prev(u, ei)), at(ei));
        out.primitive(primed(qq), primed(pp), at(volume_box_next(s, ei)),
                      at(volume_box_prev(s, fi)));
        out.primitive(primed(qq), at(volume_box_prev(s, fi)), at(fi));
        out.primitive(primed(pp), at(ei), at(volume_box_next(s, ei)));
    }

    // Where the plane through the eye with normal m crosses face a's outline: its first two
    // crossings, else the edge that lies nearest to the plane.
    void cut_outline(int a, const vec3 &m, vec3 &pp, vec3 &qq) const {
        const int *c = volume_box_outward[a];
        vec3 hits[2];
        int num = 0;
        for (int j = 0; j < 4 && num < 2; j++) {
            const vec3 &p0 = p[c[j]], &p1 = p[c[(j + 1) & 3]];
            float den = dot(m, p1 - p0);
            if (std::fabs(den) <= 1e-6f)
                continue;
            float t = -dot(m, p0) / den;
            if (t >= 0.0f && t <= 1.0f)
                hits[num++] = p0 + (p1 - p0) * t;
        }
        if (num == 2) {
            pp = hits[0];
            qq = hits[1];
            return;
        }
        float best = INFINITY;
        for (int j = 0; j < 4; j++) {
            const vec3 &p0 = p[c[j]], &p1 = p[c[(j + 1) & 3]];
            float gap = std::fabs(dot(m, p0)) + std::fabs(dot(m, p1));
            if (gap < best) {
                best = gap;
                pp = p0;
                qq = p1;
            }
        }
    }

    // The line through a and b meets the plane through the eye with normal m.
    static vec3 meet(const vec3 &m, const vec3 &a, const vec3 &b) {
        return a + (b - a) * volume_box_divide(-dot(m, a), dot(m, b - a));
    }

    void three_faces(const int (&visible)[3]) {
        int w = visible[0];
        for (int i = 1; i < 3; i++) {
            if (standing(visible[i]) > standing(w))
                w = visible[i];
        }
        int wo = volume_box_opposite(w);
        int e = -1;
        for (int corner : volume_box_outward[w]) {
            if (volume_box_index(visible[0], corner) != -1 &&
                volume_box_index(visible[1], corner) != -1 &&
                volume_box_index(visible[2], corner) != -1)
                e = corner;
        }
        if (e == -1)
            return;
        int d = volume_box_prev(w, e), c = volume_box_next(w, e);
        int f = e ^ 7;
        int outc = volume_box_prev(wo, f), o = volume_box_next(wo, f), g = volume_box_next(wo, o);
        vec3 x1 = meet(cross(p[d], p[e] - p[d]), p[outc], p[f]);
        vec3 x2 = meet(cross(p[e], p[c] - p[e]), p[f], p[o]);
        const VolumeBoxPlane &plane = planes[w];
        auto primed = [&](const vec3 &x) { return volume_box_to(plane.project(x), x); };
        auto at = [&](int corner) { return volume_box_at(p[corner]); };
        ObjectVolumeBox::Vertex ee = volume_box_to(p[e], planes[wo].project(p[e]));
        int cn = volume_box_next(w, c);
        out.primitive(ee, primed(x2), primed(p[f]), primed(x1));
        out.primitive(ee, primed(x1), at(outc), at(g));
        out.primitive(primed(p[f]), at(cn), at(d), primed(x1));
        out.primitive(ee, at(g), at(o), primed(x2));
        out.primitive(primed(p[f]), primed(x2), at(c), at(cn));
        out.primitive(primed(x2), at(o), at(c));
        out.primitive(primed(x1), at(d), at(outc));
    }

    const vec3 (&p)[8];
    vec3 size;
    VolumeBoxWriter out;
    VolumeBoxPlane planes[6];
};

// From inside: each inner face clipped before the far plane, and the cap over the cut.
class VolumeBoxInside {
public:
    VolumeBoxInside(const vec3 (&points)[8], float zfar, ObjectVolumeBox::Geometry &g)
        : p(points), limit(0.99f * zfar), out(g) {}

    void build() {
        for (const auto &face : volume_box_inward)
            clip_face(face);
        if (crossings.size() > 2)
            cap();
    }

private:
    static ObjectVolumeBox::Vertex from_eye(const vec3 &x) { return {x, vec3(0.0f), x}; }

    void clip_face(const int (&face)[4]) {
        ObjectVolumeBox::Vertex kept[8];
        int num = 0, cut = 0;
        Crossing cuts[2];
        for (int j = 0; j < 4; j++) {
            int ca = face[j], cb = face[(j + 1) & 3];
            const vec3 &a = p[ca], &b = p[cb];
            float da = a.z + limit, db = b.z + limit;
            if (da > 0.0f)
                kept[num++] = from_eye(a);
            if ((da > 0.0f) != (db > 0.0f)) {
                vec3 x = a + (b - a) * (-da / (db - da));
                kept[num++] = from_eye(x);
                if (cut < 2)
                    cuts[cut++] = {x, ca < cb ? ca * 8 + cb : cb * 8 + ca};
            }
        }
        if (num >= 3)
            out.polygon(kept, num);
        if (cut == 2) {
            crossings.append(cuts[0]);
            crossings.append(cuts[1]);
        }
    }

    // Where the far plane crosses a box edge; the edge (its corners as lower * 8 + higher)
    // names the point, so the two faces that meet there chain exactly.
    struct Crossing {
        vec3 point;
        int edge;
    };

    // Chains the faces' cut segments, end to start, into the loop where the far plane meets the
    // box.
    void cap() {
        int num = crossings.size() / 2;
        Vector<unsigned char> taken;
        taken.resize(num);
        for (int i = 0; i < num; i++)
            taken[i] = 0;
        Vector<vec3> loop;
        loop.append(crossings[0].point);
        int start = crossings[0].edge;
        Crossing end = crossings[1];
        taken[0] = 1;
        while (end.edge != start) {
            int found = 0;
            for (int i = 1; i < num && !found; i++) {
                for (int side = 0; side < 2 && !found; side++) {
                    if (!taken[i] && crossings[2 * i + side].edge == end.edge) {
                        taken[i] = 1;
                        loop.append(end.point);
                        end = crossings[2 * i + 1 - side];
                        found = 1;
                    }
                }
            }
            if (!found)
                return;
        }
        int n = loop.size();
        if (n < 3)
            return;
        int reverse = cross(loop[1] - loop[0], loop[2] - loop[0]).z >= 0.0f;
        Vector<ObjectVolumeBox::Vertex> vertices;
        for (int i = 0; i < n; i++)
            vertices.append(from_eye(loop[reverse ? n - 1 - i : i]));
        out.polygon(vertices.get(), n);
    }

    const vec3 (&p)[8];
    float limit;
    VolumeBoxWriter out;
    Vector<Crossing> crossings;
};

} // namespace

void ObjectVolumeBox::buildGeometry(const vec3 (&points)[8], const vec3 &size, int inside,
                                    float zfar, Geometry &geometry) {
    geometry.vertices.clear();
    geometry.indices.clear();
    if (inside)
        VolumeBoxInside(points, zfar, geometry).build();
    else
        VolumeBoxOutside(points, size, geometry).build();
}
