/* Detour's navigation mesh over a floor in the plane z = 0, for the route tests and benchmarks:
 * given polygons, or each triangle of a soup whose corners lie on whole numbers one polygon. A
 * route is findPath's corridor from the start's polygon to the goal's and findStraightPath
 * along it, with an agent of radius 0.
 */

#pragma once

#include "tests/pathfind/MeshFloors.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

class DetourFloor {
public:
    static constexpr int MAX_POLYS = 8192;
    static constexpr unsigned short NO_POLY = 0xffff;

    // Polygons of nvp corners each, every corner followed (after the last one) by the polygon
    // across the edge from it to the next, NO_POLY for none; corners (x, y, z) counted in cells
    // of the given size from the corner low of the box low .. high. Detour takes the y axis up,
    // so the floor's (x, y) is its (x, z).
    DetourFloor(const std::vector<unsigned short> &verts, const std::vector<unsigned short> &polys,
                int nvp, float cell, const vec3 &low, const vec3 &high) {
        int count = int(polys.size()) / (2 * nvp);
        std::vector<unsigned short> flags(size_t(count), 1);
        std::vector<unsigned char> areas(size_t(count), 0);
        dtNavMeshCreateParams params = {};
        params.verts = verts.data();
        params.vertCount = int(verts.size() / 3);
        params.polys = polys.data();
        params.polyFlags = flags.data();
        params.polyAreas = areas.data();
        params.polyCount = count;
        params.nvp = nvp;
        params.walkableHeight = 1.0f;
        params.walkableRadius = 0.0f;
        params.walkableClimb = 0.1f;
        for (int i = 0; i < 3; i++) {
            params.bmin[i] = low[i];
            params.bmax[i] = high[i];
        }
        params.cs = cell;
        params.ch = cell;
        params.buildBvTree = true;
        unsigned char *data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&params, &data, &size))
            return;
        mesh = dtAllocNavMesh();
        mesh->init(data, size, DT_TILE_FREE_DATA);
        query = dtAllocNavMeshQuery();
        query->init(mesh, 65535);
        straight.resize(size_t(MAX_POLYS) * 3);
    }
    // Each triangle of the soup, whose corners lie on whole numbers, one polygon.
    explicit DetourFloor(const TriangleSoup &soup)
        : DetourFloor(soupVertices(soup), soupPolygons(soup), 3, 1.0f, vec3(0.0f),
                      soupExtent(soup)) {}
    ~DetourFloor() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
    DetourFloor(const DetourFloor &) = delete;
    DetourFloor &operator=(const DetourFloor &) = delete;

    bool valid() const { return query != nullptr; }

    // Whether a whole route joins the two points; its straight path's length in length.
    bool route(const vec3 &from, const vec3 &to, float &length) {
        const float extents[3] = {0.1f, 1.0f, 0.1f};
        float start[3] = {from.x, 0.0f, from.y}, goal[3] = {to.x, 0.0f, to.y};
        dtQueryFilter filter;
        dtPolyRef s = 0, g = 0;
        query->findNearestPoly(start, extents, &filter, &s, nullptr);
        query->findNearestPoly(goal, extents, &filter, &g, nullptr);
        int count = 0;
        query->findPath(s, g, start, goal, &filter, polys, &count, MAX_POLYS);
        if (s == 0 || g == 0 || count == 0 || polys[count - 1] != g)
            return false;
        int num = 0;
        query->findStraightPath(start, goal, polys, count, straight.data(), nullptr, nullptr, &num,
                                MAX_POLYS);
        length = 0.0f;
        for (int i = 1; i < num; i++)
            length += std::hypot(straight[size_t(3 * i)] - straight[size_t(3 * i - 3)],
                                 straight[size_t(3 * i + 2)] - straight[size_t(3 * i - 1)]);
        return true;
    }

private:
    static std::vector<unsigned short> soupVertices(const TriangleSoup &soup) {
        std::vector<unsigned short> verts;
        for (const vec3 &v : soup.vertices)
            verts.insert(verts.end(),
                         {(unsigned short)std::lround(v.x), 0, (unsigned short)std::lround(v.y)});
        return verts;
    }
    static vec3 soupExtent(const TriangleSoup &soup) {
        float extent = 0.0f;
        for (const vec3 &v : soup.vertices)
            extent = std::max(extent, std::max(v.x, v.y));
        return vec3(extent, 1.0f, extent);
    }
    // (a, b, c) counter-clockwise seen from above is (a, c, b) to Detour.
    static std::vector<unsigned short> soupPolygons(const TriangleSoup &soup) {
        std::map<std::pair<int, int>, std::vector<int>> edges;
        int count = soup.numTriangles();
        for (int t = 0; t < count; t++) {
            for (int k = 0; k < 3; k++) {
                int a = soup.indices[size_t(3 * t + k)];
                int b = soup.indices[size_t(3 * t + (k + 1) % 3)];
                edges[{std::min(a, b), std::max(a, b)}].push_back(t);
            }
        }
        auto across = [&](int t, int a, int b) {
            for (int other : edges[{std::min(a, b), std::max(a, b)}]) {
                if (other != t)
                    return (unsigned short)other;
            }
            return NO_POLY;
        };
        std::vector<unsigned short> polys;
        for (int t = 0; t < count; t++) {
            int a = soup.indices[size_t(3 * t)], b = soup.indices[size_t(3 * t + 1)];
            int c = soup.indices[size_t(3 * t + 2)];
            polys.insert(polys.end(), {(unsigned short)a, (unsigned short)c, (unsigned short)b,
                                       across(t, a, c), across(t, c, b), across(t, b, a)});
        }
        return polys;
    }

    dtNavMesh *mesh = nullptr;
    dtNavMeshQuery *query = nullptr;
    dtPolyRef polys[MAX_POLYS];
    std::vector<float> straight;
};
