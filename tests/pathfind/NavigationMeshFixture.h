/* What the navigation mesh tests share: triangle lists loaded into a navigation mesh through a
 * mesh file, and the polygons read back as vertex loops, listings and links.
 */

#pragma once

#include "pathfind/NavigationMesh.h"
#include "tests/pathfind/MeshFloors.h"
#include "tests/pathfind/NavigationFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

inline std::string meshTestFile(const std::string &name) {
    return testing::TempDir() + "navigation_mesh_" + std::to_string(getpid()) + "_" + name;
}

// A navigation mesh loaded from the triangles through a mesh file.
inline std::unique_ptr<NavigationMesh> loadTriangles(const TriangleSoup &soup,
                                                     const std::string &name = "soup.mesh") {
    std::string file = meshTestFile(name);
    EXPECT_TRUE(writeTriangleMesh(file, soup)) << file;
    auto mesh = std::make_unique<NavigationMesh>();
    EXPECT_TRUE(mesh->load(file.c_str()));
    unlink(file.c_str());
    return mesh;
}

// A polygon as its loop of vertex positions.
inline std::vector<vec3> polygonLoop(const NavigationMesh &mesh, int num) {
    const NavigationMesh::Polygon &p = mesh.getPolygon(num);
    std::vector<vec3> loop;
    for (int k = 0; k < p.num_vertices; k++)
        loop.push_back(mesh.getVertex(p.vertices[k]));
    return loop;
}

// Every polygon's loop and neighbours, in order: two meshes with the same surface compare equal.
inline std::string polygonListing(const NavigationMesh &mesh) {
    std::ostringstream out;
    for (int i = 0; i < mesh.getNumPolygons(); i++) {
        const NavigationMesh::Polygon &p = mesh.getPolygon(i);
        for (int k = 0; k < p.num_vertices; k++) {
            const vec3 &v = mesh.getVertex(p.vertices[k]);
            out << v.x << "," << v.y << "," << v.z << ">" << p.neighbours[k] << " ";
        }
        out << "\n";
    }
    return out.str();
}

// Neighbour links that the other polygon does not return across the same edge.
inline int oneWayLinks(const NavigationMesh &mesh) {
    int count = 0;
    for (int i = 0; i < mesh.getNumPolygons(); i++) {
        const NavigationMesh::Polygon &p = mesh.getPolygon(i);
        for (int k = 0; k < p.num_vertices; k++) {
            int n = p.neighbours[k];
            if (n < 0)
                continue;
            const NavigationMesh::Polygon &q = mesh.getPolygon(n);
            bool back = false;
            for (int m = 0; m < q.num_vertices; m++) {
                back = back || (q.neighbours[m] == i &&
                                q.vertices[m] == p.vertices[(k + 1) % p.num_vertices] &&
                                q.vertices[(m + 1) % q.num_vertices] == p.vertices[k]);
            }
            count += !back;
        }
    }
    return count;
}
