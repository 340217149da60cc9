/* EmbreeScene: one surface's points and triangles in an Embree scene, the reference for the
 * engine's segment hits in tests.
 *
 * Rules of use:
 * - Points are vec4 records (xyz used); each triangle names its corners in point[0..2], as the
 *   mesh and skinned mesh triangle records do.
 * - intersect gives the nearest hit along p0 .. p1 as a fraction t in [0, 1] and its triangle.
 * - Link the program with embree.
 */

#pragma once

#include "math/Vec4.h"

#include <embree3/rtcore.h>

#include <algorithm>

class EmbreeScene {
public:
    template <class Triangle>
    EmbreeScene(const vec4 *points, int num_points, const Triangle *triangles,
                int num_triangles) {
        device = rtcNewDevice("threads=1");
        scene = rtcNewScene(device);
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        float *vertices = static_cast<float *>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                    3 * sizeof(float), std::max(num_points, 1)));
        unsigned *indices = static_cast<unsigned *>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                    3 * sizeof(unsigned), num_triangles));
        for (int i = 0; i < num_points; i++) {
            for (int k = 0; k < 3; k++)
                vertices[i * 3 + k] = points[i][k];
        }
        for (int i = 0; i < num_triangles; i++) {
            for (int k = 0; k < 3; k++)
                indices[i * 3 + k] = unsigned(triangles[i].point[k]);
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene);
    }

    ~EmbreeScene() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    EmbreeScene(const EmbreeScene &) = delete;
    EmbreeScene &operator=(const EmbreeScene &) = delete;

    bool intersect(const vec3 &p0, const vec3 &p1, float &t, int &triangle) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rh = {};
        vec3 d = p1 - p0;
        rh.ray.org_x = p0.x, rh.ray.org_y = p0.y, rh.ray.org_z = p0.z;
        rh.ray.dir_x = d.x, rh.ray.dir_y = d.y, rh.ray.dir_z = d.z;
        rh.ray.tnear = 0.0f;
        rh.ray.tfar = 1.0f;
        rh.ray.mask = ~0u;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &rh);
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return false;
        t = rh.ray.tfar;
        triangle = int(rh.hit.primID);
        return true;
    }

private:
    RTCDevice device;
    RTCScene scene;
};
