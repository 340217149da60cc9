/* EmbreeScene: surfaces' points and triangles in an Embree scene, the reference for the
 * engine's segment hits in tests.
 *
 * Rules of use:
 * - Points are vec4 records (xyz used); each triangle names its corners in point[0..2], as the
 *   mesh and skinned mesh triangle records do.
 * - The one-surface constructor makes a ready scene; otherwise add surfaces (each placed by a
 *   transform, each its own geometry id, counted from 0) and commit before intersecting.
 * - intersect gives the nearest hit along p0 .. p1 as a fraction t in [0, 1], its triangle and
 *   the geometry it belongs to; occluded whether there is any.
 * - Link the program with embree.
 */

#pragma once

#include "math/Mat4.h"
#include "math/MathConstants.h"
#include "math/Vec4.h"

#include <embree3/rtcore.h>

#include <algorithm>

class EmbreeScene {
public:
    EmbreeScene() {
        device = rtcNewDevice("threads=1");
        scene = rtcNewScene(device);
    }

    template <class Triangle>
    EmbreeScene(const vec4 *points, int num_points, const Triangle *triangles, int num_triangles)
        : EmbreeScene() {
        add(points, num_points, triangles, num_triangles, mat4_identity);
        commit();
    }

    ~EmbreeScene() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    EmbreeScene(const EmbreeScene &) = delete;
    EmbreeScene &operator=(const EmbreeScene &) = delete;

    // The new geometry's id.
    template <class Triangle>
    unsigned add(const vec4 *points, int num_points, const Triangle *triangles, int num_triangles,
                 const mat4 &transform) {
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        float *vertices = static_cast<float *>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                    3 * sizeof(float), std::max(num_points, 1)));
        unsigned *indices = static_cast<unsigned *>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                    3 * sizeof(unsigned), num_triangles));
        for (int i = 0; i < num_points; i++) {
            vec3 point = transform * vec3(points[i].x, points[i].y, points[i].z);
            for (int k = 0; k < 3; k++)
                vertices[i * 3 + k] = point[k];
        }
        for (int i = 0; i < num_triangles; i++) {
            for (int k = 0; k < 3; k++)
                indices[i * 3 + k] = unsigned(triangles[i].point[k]);
        }
        rtcCommitGeometry(geometry);
        unsigned id = rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
        return id;
    }

    void commit() { rtcCommitScene(scene); }

    bool intersect(const vec3 &p0, const vec3 &p1, float &t, int &triangle) const {
        unsigned geometry = 0;
        return intersect(p0, p1, t, triangle, geometry);
    }

    bool intersect(const vec3 &p0, const vec3 &p1, float &t, int &triangle,
                   unsigned &geometry) const {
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
        geometry = rh.hit.geomID;
        return true;
    }

    // Whether anything lies along p0 .. p1 (rtcOccluded1).
    bool occluded(const vec3 &p0, const vec3 &p1) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRay ray = {};
        vec3 d = p1 - p0;
        ray.org_x = p0.x, ray.org_y = p0.y, ray.org_z = p0.z;
        ray.dir_x = d.x, ray.dir_y = d.y, ray.dir_z = d.z;
        ray.tnear = 0.0f;
        ray.tfar = 1.0f;
        ray.mask = ~0u;
        rtcOccluded1(scene, &context, &ray);
        return ray.tfar < 0.0f;
    }

private:
    RTCDevice device;
    RTCScene scene;
};
