// Fuzz target of the water objects' elements and of the water mesh's files: waves and spacer
// masks of both objects, and the water mesh's shared references, vertices and indices. A water
// mesh of id 1 with one triangle stands ready to be referenced, and a dummy of id 2 is a node of
// the wrong type. What loads has finite waves and bounds, indices naming vertices and every
// vertex's rest height in its normal; its element loads again to the same text and its saved
// state restores. The input's bytes then serve as a mesh file, which loads only within the
// vertex limit and otherwise leaves the mesh as it was.

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSharedObject.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectWater.h"
#include "objects/ObjectWaterMesh.h"

#include <cmath>
#include <string>

namespace {

float fuzzWaterWaves(const Object &object, const BoundBox &box, vec4 (*wave)(const Object &, int)) {
    float sum = 0.0f;
    for (int i = 0; i < 4; i++) {
        vec4 w = wave(object, i);
        FUZZ_CHECK(fuzzFinite(&w.x, 4));
        sum += w.w;
    }
    if (box.isValid())
        FUZZ_CHECK(std::isfinite(box.getMin().z) && std::isfinite(box.getMax().z));
    return sum;
}

float fuzzWaterMesh(ObjectWaterMesh &water) {
    const int vertices = water.getNumVertex();
    const unsigned short *indices = water.getMesh()->getIndices();
    for (int i = 0; i < water.getNumIndices(); i++)
        FUZZ_CHECK(indices[i] < vertices);
    for (int i = 0; i < vertices; i++) {
        const ObjectWaterMesh::Vertex &v = water.getVertex(i);
        FUZZ_CHECK(fuzzFinite(&v.xyz.x, 3));
        FUZZ_CHECK(v.normal.w == v.xyz.z);
    }
    water.getHeight(vec3(1.0f, 2.0f, 3.0f));
    return fuzzWaterWaves(water, water.getBoundBox(), [](const Object &o, int i) {
               return static_cast<const ObjectWaterMesh &>(o).getWave(i);
           }) +
           float(vertices);
}

void fuzzWaterFile(const uint8_t *data, size_t size) {
    TempFile input(data, size, "mesh");
    ObjectWaterMesh water;
    if (water.load(input.get()))
        fuzzWaterMesh(water);
    else
        FUZZ_CHECK(water.getNumVertex() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    fuzzWaterFile(data, size);
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    ObjectWaterMesh source;
    source.setID(1);
    MeshDynamic *mesh = source.getMeshDynamic(0);
    for (int i = 0; i < 3; i++) {
        ObjectWaterMesh::Vertex v = {};
        v.xyz = vec3(float(i), float(i == 2), 0.0f);
        mesh->addVertex(&v);
        mesh->addIndex(i);
    }
    source.update_bounds();
    ObjectDummy dummy;
    dummy.setID(2);

    fuzzSharedObject<ObjectWater>(xml, [](ObjectWater &water) {
        water.getHeight(vec3(1.0f, 2.0f, 3.0f));
        return fuzzWaterWaves(water, water.getBoundBox(), [](const Object &o, int i) {
            return static_cast<const ObjectWater &>(o).getWave(i);
        });
    });
    fuzzSharedObject<ObjectWaterMesh>(xml, fuzzWaterMesh);
    return 0;
}
