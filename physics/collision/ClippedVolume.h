/* ClippedVolume: the volume and centroid of the part of a closed polyhedron on the positive side
 * of a plane, summed from its surface triangles, as the box and the convex hull answer
 * get_volume_below.
 *
 * Each surface triangle is clipped to the positive side and joined to an apex that lies on the
 * plane, making tetrahedra; the cut face itself would join the apex with no volume, so it is not
 * needed. The triangles must be wound counter-clockwise seen from outside.
 *
 * Rules of use: set apex to a point of the plane before clipping; dist holds the signed plane
 * distances of the triangle's corners; the centroid is moment / volume, meaningful only for a
 * positive volume.
 */

#pragma once

#include "math/Vec3.h"

struct ClippedVolume {
    vec3 apex;
    float volume = 0.0f;
    vec3 moment;

    void add(const vec3 &p0, const vec3 &p1, const vec3 &p2) {
        float v = dot(cross(p1 - p0, p2 - p0), p0 - apex) * 0.16666667f;
        volume += v;
        moment += (apex + p0 + p1 + p2) * (v * 0.25f);
    }

    // The triangle's part on the positive side, in the triangle's winding, as a fan.
    void clip(const vec3 *points, const float *dist) {
        vec3 kept[4];
        int num = 0;
        for (int i = 0; i < 3; i++) {
            int j = i < 2 ? i + 1 : 0;
            if (dist[i] > 0.0f)
                kept[num++] = points[i];
            if ((dist[i] > 0.0f) != (dist[j] > 0.0f))
                kept[num++] = points[i] + (points[j] - points[i]) * (dist[i] / (dist[i] - dist[j]));
        }
        for (int k = 1; k + 1 < num; k++)
            add(kept[0], kept[k], kept[k + 1]);
    }
};
