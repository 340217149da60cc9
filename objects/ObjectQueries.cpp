// Object queries: the surfaces a segment or a volume meets and the segment hits.

#include "objects/Object.h"

#include "corelib/VectorStack.h"
#include "math/BoundFrustum.h"
#include "math/Intersection.h"

#include <cmath>

namespace {

// Every enabled surface, in index order, whose local bound box passes the test.
template <class Meets>
int object_query_surfaces(const Object &object, Vector<int> &surfaces, Meets meets) {
    surfaces.clear();
    for (int i = 0; i < object.getNumSurfaces(); i++) {
        if (object.isEnabled(i) && meets(object.getBoundBox(i)))
            surfaces.append(i);
    }
    return surfaces.size() > 0;
}

void object_lanes_set(SegmentBoxLanes &lanes, int lane, const BoundBox &bb) {
    for (int axis = 0; axis < 3; axis++) {
        lanes.lo[axis][lane] = bb.getMin()[axis];
        lanes.hi[axis][lane] = bb.getMax()[axis];
    }
}

// The lanes whose box is valid (its x extent not negative, as BoundBox::isValid says) and met.
int object_lanes_met(const SegmentBoxLanes &lanes, const vec3 &p, const vec3 &r) {
    const int valid =
        _mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(lanes.hi[0]), _mm_loadu_ps(lanes.lo[0])));
    return valid & segmentBoxesSlabs(p, r, lanes);
}

// The union of a record's valid boxes; the whole space when one holds a NaN, cleared when none
// is valid. For a finite start and reciprocals neither 0 nor NaN, each entry of the union is at
// most the member's and each exit at least its (the products keep the order of the faces, and
// so does the substitute of 0 times infinity), so a record whose union the segment misses holds
// no box it meets.
BoundBox object_lanes_union(const SegmentBoxLanes &lanes) {
    BoundBox bb;
    for (int lane = 0; lane < 4; lane++) {
        const vec3 lo(lanes.lo[0][lane], lanes.lo[1][lane], lanes.lo[2][lane]);
        const vec3 hi(lanes.hi[0][lane], lanes.hi[1][lane], lanes.hi[2][lane]);
        if (!(hi.x >= lo.x))
            continue;
        for (int axis = 0; axis < 3; axis++) {
            if (std::isnan(lo[axis]) || std::isnan(hi[axis]))
                return BoundBox(vec3(-INFINITY), vec3(INFINITY));
        }
        bb.expand(BoundBox(lo, hi));
    }
    return bb;
}

int object_unions_hold(const vec3 &p, const vec3 &r) {
    for (int axis = 0; axis < 3; axis++) {
        if (!std::isfinite(p[axis]) || std::isnan(r[axis]) || r[axis] == 0.0f)
            return 0;
    }
    return 1;
}

} // namespace

// A cleared box is invalid (its maximum below its minimum), so the pads never answer.
void Object::update_surface_boxes() {
    const BoundBox cleared;
    const int num = getNumSurfaces();
    surface_boxes.resize((num + 3) / 4);
    for (int i = 0; i < surface_boxes.size() * 4; i++)
        object_lanes_set(surface_boxes[i / 4], i % 4, i < num ? getBoundBox(i) : cleared);
    surface_box_unions.resize((surface_boxes.size() + 3) / 4);
    for (int i = 0; i < surface_box_unions.size() * 4; i++) {
        object_lanes_set(surface_box_unions[i / 4], i % 4,
                         i < surface_boxes.size() ? object_lanes_union(surface_boxes[i]) : cleared);
    }
    surface_boxes_on = 1;
}

// The reciprocal direction that BoundBox::rayIntersection takes for each box, taken once, and
// its test inline; with the copy of the boxes, four at a time, and where the unions hold
// only the records whose union the segment meets.
int Object::getIntersectionSurfaces(const vec3 &p0, const vec3 &p1, Vector<int> &surfaces) const {
    const vec3 d = p1 - p0;
    const vec3 idirection(1.0f / d.x, 1.0f / d.y, 1.0f / d.z);
    if (!surface_boxes_on) {
        return object_query_surfaces(*this, surfaces, [&](const BoundBox &bb) {
            return bb.isValid() && segmentBoxSlabs(p0, idirection, bb.getMin(), bb.getMax());
        });
    }
    surfaces.clear();
    auto scan = [&](int record) {
        for (int met = object_lanes_met(surface_boxes[record], p0, idirection); met != 0;
             met &= met - 1) {
            const int i = record * 4 + __builtin_ctz(unsigned(met));
            if (surface_distances[i].enabled)
                surfaces.append(i);
        }
    };
    if (!object_unions_hold(p0, idirection)) {
        for (int record = 0; record < surface_boxes.size(); record++)
            scan(record);
        return surfaces.size() > 0;
    }
    for (int group = 0; group < surface_box_unions.size(); group++) {
        for (int met = object_lanes_met(surface_box_unions[group], p0, idirection); met != 0;
             met &= met - 1)
            scan(group * 4 + __builtin_ctz(unsigned(met)));
    }
    return surfaces.size() > 0;
}

int Object::getIntersectionSurfaces(const BoundFrustum &bf, Vector<int> &surfaces) const {
    return object_query_surfaces(*this, surfaces,
                                 [&](const BoundBox &bb) { return bf.inside(bb); });
}

int Object::getIntersectionSurfaces(const BoundSphere &bs, Vector<int> &surfaces) const {
    return object_query_surfaces(*this, surfaces,
                                 [&](const BoundBox &bb) { return bs.inside(bb); });
}

int Object::getIntersectionSurfaces(const BoundBox &box, Vector<int> &surfaces) const {
    return object_query_surfaces(*this, surfaces,
                                 [&](const BoundBox &bb) { return box.inside(bb); });
}

int Object::getIntersection(const vec3 &, const vec3 &, vec3 &, vec3 &, vec4 &, int &,
                            int) const {
    return 0;
}

int Object::getIntersection(const vec3 &, const vec3 &, vec3 &, vec4 &, int &, int) const {
    return 0;
}

int Object::getIntersection(const vec3 &, const vec3 &, int) const {
    return 0;
}

// Each hit ends the segment for the surfaces after it, so the last hit is the nearest.
int Object::getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 &point, vec4 &plane,
                            int &triangle, int &surface) const {
    point = p1;
    plane = vec4(0.0f);
    triangle = -1;
    surface = -1;
    VectorStack<int, 1024> surfaces;
    getIntersectionSurfaces(p0, p1, surfaces);
    for (int s : surfaces) {
        if (!isEnabled(s) || !getIntersection(s) || (getIntersectionMask(s) & mask) == 0)
            continue;
        vec3 hit_point;
        vec4 hit_plane;
        int hit_triangle = -1;
        if (getIntersection(p0, point, hit_point, hit_plane, hit_triangle, s)) {
            point = hit_point;
            plane = hit_plane;
            triangle = hit_triangle;
            surface = s;
        }
    }
    return surface != -1;
}

int Object::getSurfaceIntersection(const vec3 &p0, const vec3 &p1, ObjectIntersection *hit,
                                   int surface) const {
    if (hit == nullptr)
        return getIntersection(p0, p1, surface);
    int triangle = -1;
    return getIntersection(p0, p1, hit->point, hit->normal, hit->texcoord, triangle, surface);
}
