// Object queries: the surfaces a segment or a volume meets and the segment hits.

#include "objects/Object.h"

#include "corelib/VectorStack.h"
#include "math/BoundFrustum.h"
#include "math/Intersection.h"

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

} // namespace

// A cleared box is invalid (its maximum below its minimum), so the pads of the last record
// never answer.
void Object::update_surface_boxes() {
    const BoundBox cleared;
    const int num = getNumSurfaces();
    surface_boxes.resize((num + 3) / 4);
    for (int i = 0; i < surface_boxes.size() * 4; i++) {
        const BoundBox &bb = i < num ? getBoundBox(i) : cleared;
        SegmentBoxLanes &lanes = surface_boxes[i / 4];
        for (int axis = 0; axis < 3; axis++) {
            lanes.lo[axis][i % 4] = bb.getMin()[axis];
            lanes.hi[axis][i % 4] = bb.getMax()[axis];
        }
    }
    surface_boxes_on = 1;
}

// The reciprocal direction that BoundBox::rayIntersection takes for each box, taken once, and
// its test inline; with the copy of the boxes, four at a time. A box is valid when its x
// extent is not negative, as BoundBox::isValid says.
int Object::getIntersectionSurfaces(const vec3 &p0, const vec3 &p1, Vector<int> &surfaces) const {
    const vec3 d = p1 - p0;
    const vec3 idirection(1.0f / d.x, 1.0f / d.y, 1.0f / d.z);
    if (!surface_boxes_on) {
        return object_query_surfaces(*this, surfaces, [&](const BoundBox &bb) {
            return bb.isValid() && segmentBoxSlabs(p0, idirection, bb.getMin(), bb.getMax());
        });
    }
    surfaces.clear();
    for (int group = 0; group < surface_boxes.size(); group++) {
        const SegmentBoxLanes &lanes = surface_boxes[group];
        const int valid = _mm_movemask_ps(
            _mm_cmpge_ps(_mm_loadu_ps(lanes.hi[0]), _mm_loadu_ps(lanes.lo[0])));
        for (int met = valid & segmentBoxesSlabs(p0, idirection, lanes); met != 0;
             met &= met - 1) {
            const int i = group * 4 + __builtin_ctz(unsigned(met));
            if (surface_distances[i].enabled)
                surfaces.append(i);
        }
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
