/* EmbreeTerrain: a terrain's cells as Embree triangles, the reference for the terrain's segment
 * hits in tests.
 *
 * Rules of use:
 * - Each cell is the triangles (00, 10, 11) and (00, 11, 01) of its samples, in terrain space;
 *   with holes set, cells whose lower-left sample is a hole are left out.
 * - Hits are one-sided like the terrain's: a segment reaching a triangle from below passes.
 * - The scene is a copy: edits to the terrain afterwards are not seen. Link with embree.
 */

#pragma once

#include "math/Vec3.h"
#include "render/resources/Terrain.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <vector>

// One-sided hits: Embree's triangles face both ways, so hits from below are filtered out.
inline void rejectFromBelow(const RTCFilterFunctionNArguments *args) {
    float ng[3] = {RTCHitN_Ng_x(args->hit, args->N, 0), RTCHitN_Ng_y(args->hit, args->N, 0),
                   RTCHitN_Ng_z(args->hit, args->N, 0)};
    float dir[3] = {RTCRayN_dir_x(args->ray, args->N, 0), RTCRayN_dir_y(args->ray, args->N, 0),
                    RTCRayN_dir_z(args->ray, args->N, 0)};
    float up = ng[2] < 0.0f ? -1.0f : 1.0f;
    if (up * (ng[0] * dir[0] + ng[1] * dir[1] + ng[2] * dir[2]) > 0.0f)
        args->valid[0] = 0;
}

// The terrain's cells as Embree triangles (00, 10, 11) and (00, 11, 01), leaving out cells
// whose lower-left sample is a hole when asked.
class EmbreeTerrain {
public:
    EmbreeTerrain(Terrain &terrain, bool holes) {
        device = rtcNewDevice("threads=1");
        scene = rtcNewScene(device);
        int sx = terrain.getSizeX(), sy = terrain.getSizeY();
        float step = terrain.getStep();
        std::vector<unsigned> cells;
        for (int y = 0; y + 1 < sy; y++) {
            for (int x = 0; x + 1 < sx; x++) {
                if (holes && terrain.getHole(x, y))
                    continue;
                unsigned v = unsigned(y * sx + x);
                cells.insert(cells.end(), {v, v + 1, v + sx + 1, v, v + sx + 1, v + sx});
            }
        }
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        float *vertices = static_cast<float *>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), sx * sy));
        for (int y = 0; y < sy; y++) {
            for (int x = 0; x < sx; x++) {
                float *v = vertices + 3 * (y * sx + x);
                v[0] = float(x) * step, v[1] = float(y) * step, v[2] = terrain.getHeight(x, y);
            }
        }
        unsigned *indices = static_cast<unsigned *>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                    3 * sizeof(unsigned), cells.size() / 3));
        std::copy(cells.begin(), cells.end(), indices);
        rtcSetGeometryIntersectFilterFunction(geometry, rejectFromBelow);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene);
    }
    ~EmbreeTerrain() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }

    // The nearest hit along p0 .. p1 and the upward unit normal of its triangle.
    bool intersect(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rh = {};
        vec3 d = p1 - p0;
        rh.ray.org_x = p0.x, rh.ray.org_y = p0.y, rh.ray.org_z = p0.z;
        rh.ray.dir_x = d.x, rh.ray.dir_y = d.y, rh.ray.dir_z = d.z;
        rh.ray.tfar = 1.0f;
        rh.ray.mask = ~0u;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &rh);
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return false;
        point = p0 + d * rh.ray.tfar;
        normal = normalize(vec3(rh.hit.Ng_x, rh.hit.Ng_y, rh.hit.Ng_z));
        if (normal.z < 0.0f)
            normal = -normal;
        return true;
    }

private:
    RTCDevice device;
    RTCScene scene;
};
