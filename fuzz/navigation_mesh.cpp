// Fuzz target of the navigation mesh's element, saved state and mesh file, as world files,
// saved games and the mesh files they name bring them: the first byte picks the element (0),
// the record (1) or the mesh file (2), the rest is its text or bytes. An element writes the same
// text again once read back and a record survives the saved-state round trip; a mesh file that
// loads is saved and loads again to the same polygons. Whatever loads holds together: polygons
// of 3 to 8 vertices naming vertices and polygons that exist, a tree whose leaves hold every
// polygon once, and a walk between two polygons.

#include "fuzz/FuzzElementRoundTrip.h"
#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "pathfind/NavigationMesh.h"
#include "pathfind/PathRoute.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

void navigation_mesh_touch(NavigationMesh &mesh) {
    FUZZ_CHECK(mesh.getHeight() >= 0.0f && !std::isnan(mesh.getMeasure()));
    for (int i = 0; i < mesh.getNumIndices(); i++)
        FUZZ_CHECK(mesh.getIndices()[i] < mesh.getNumVertices());
    for (int i = 0; i < mesh.getNumPolygons(); i++) {
        const NavigationMesh::Polygon &p = mesh.getPolygon(i);
        FUZZ_CHECK(p.num_vertices >= 3 && p.num_vertices <= NavigationMesh::MAX_POLYGON_VERTICES);
        for (int k = 0; k < p.num_vertices; k++) {
            FUZZ_CHECK(p.vertices[k] < mesh.getNumVertices());
            FUZZ_CHECK(p.neighbours[k] >= -1 && p.neighbours[k] < mesh.getNumPolygons());
        }
    }
    std::vector<int> seen(size_t(mesh.getNumPolygons()), 0);
    for (int leaf : mesh.getLeaves()) {
        FUZZ_CHECK(leaf >= 0 && leaf < mesh.getNumPolygons());
        seen[size_t(leaf)]++;
    }
    for (int count : seen)
        FUZZ_CHECK(count == 1);
    if (mesh.getNumPolygons() == 0)
        return;
    const mat4 &world = mesh.getWorldTransform();
    vec3 from = world * mesh.getPolygon(0).centre;
    vec3 to = world * mesh.getPolygon(mesh.getNumPolygons() - 1).centre;
    PathRoute route(0.1f);
    if (mesh.findPath2D(&route, from, to))
        FUZZ_CHECK(mesh.path_valid && mesh.path_points.size() > 0);
    mesh.inside2D(from, 0.1f);
    mesh.inside3D(to, 0.0f);
}

// The polygons' corners and links, which a file saved and loaded again must give once more (the
// vertices themselves may come back in another order: a file's positions are merged and sorted
// as they load).
std::vector<float> navigation_mesh_loops(const NavigationMesh &mesh) {
    std::vector<float> loops;
    for (int i = 0; i < mesh.getNumPolygons(); i++) {
        const NavigationMesh::Polygon &p = mesh.getPolygon(i);
        loops.push_back(float(p.num_vertices));
        for (int k = 0; k < p.num_vertices; k++) {
            const vec3 &v = mesh.getVertex(p.vertices[k]);
            loops.insert(loops.end(), {v.x, v.y, v.z, float(p.neighbours[k])});
        }
    }
    return loops;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    switch (input.byte() % 3) {
    case 0:
        fuzzElementRoundTrip(
            input.rest(), [] { return new NavigationMesh(); },
            [](NavigationMesh &mesh) { navigation_mesh_touch(mesh); });
        break;
    case 1: {
        NavigationMesh mesh;
        fuzzStateRoundTrip(mesh, input.rest(), [&] { navigation_mesh_touch(mesh); });
        break;
    }
    default: {
        TempFile file(input.remaining(), input.left(), "mesh");
        NavigationMesh mesh;
        if (!mesh.load(file.get()))
            break;
        navigation_mesh_touch(mesh);
        TempFile saved("", 0, "saved.mesh");
        FUZZ_CHECK(mesh.save(saved.get()));
        NavigationMesh again(saved.get());
        FUZZ_CHECK(navigation_mesh_loops(again) == navigation_mesh_loops(mesh));
        break;
    }
    }
    return 0;
}
