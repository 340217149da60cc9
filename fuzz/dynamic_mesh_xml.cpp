// Fuzz target of a dynamic mesh object's element: shared references, surfaces, vertices and
// indices. A node of id 1 with a small geometry stands ready to be referenced. What loads has
// surfaces inside the index list, indices naming vertices and finite vertices; the queries and
// the derived data run over it, its element loads again to the same text and its saved state
// restores the same geometry.

#include "fuzz/FuzzSharedObject.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectMeshDynamic.h"

#include <string>

namespace {

void fuzzDynamicCheck(ObjectMeshDynamic &object) {
    const int vertices = object.getNumVertex(), indices = object.getNumIndices();
    for (int i = 0; i < indices; i++)
        FUZZ_CHECK(object.getIndex(i) < vertices);
    for (int s = 0; s < object.getNumSurfaces(); s++) {
        FUZZ_CHECK(object.getSurfaceBegin(s) >= 0);
        FUZZ_CHECK(object.getSurfaceBegin(s) <= object.getSurfaceEnd(s));
        FUZZ_CHECK(object.getSurfaceEnd(s) <= indices);
        vec3 point, normal, velocity;
        object.getRandomPoint(point, normal, velocity, s);
        vec4 texcoord;
        int triangle = -1;
        object.getIntersection(vec3(-1.0f, -2.0f, -3.0f), vec3(3.0f, 2.0f, 1.0f), point, normal,
                               texcoord, triangle, s);
    }
    for (int i = 0; i < vertices; i++) {
        const ObjectMeshDynamic::Vertex &v = object.getVertexData(i);
        FUZZ_CHECK(fuzzFinite(&v.xyz.x, 3));
        FUZZ_CHECK(v.normal.w == v.xyz.z);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    ObjectMeshDynamic source;
    source.setID(1);
    source.addTriangles(1);
    for (int i = 0; i < 3; i++)
        source.addVertex(vec3(float(i), float(i == 2), 0.0f));
    source.updateBounds();

    fuzzSharedObject<ObjectMeshDynamic>(xml, [](ObjectMeshDynamic &object) {
        fuzzDynamicCheck(object);
        object.updateNormals();
        object.updateTangents();
        object.updateIndices();
        fuzzDynamicCheck(object);
        return float(object.getNumVertex());
    });
    return 0;
}
