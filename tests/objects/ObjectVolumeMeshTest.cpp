// The volumes' meshes: each type draws through its own mesh of the render manager's cache,
// shared by every volume of the type; the sphere's is built once and kept, the others are
// written again at every draw; the render's own dynamic mesh, which other draws use, is left
// as it was.

#include "tests/objects/ObjectFixture.h"

#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectVolumeBox.h"
#include "objects/ObjectVolumeOmni.h"
#include "objects/ObjectVolumeProj.h"
#include "objects/ObjectVolumeSphere.h"
#include "objects/RenderSurface.h"
#include "render/core/RenderManagedMesh.h"
#include "render/resources/MeshDynamic.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<ObjectVolume> volumeMeshBeam() {
    auto beam = std::make_unique<ObjectVolumeProj>();
    beam->setSize(0.1f);
    beam->setStep(1.0f);
    beam->setFov(90.0f);
    beam->setRadius(0.5f);
    return beam;
}

struct VolumeMeshCase {
    const char *mesh;
    std::function<std::unique_ptr<ObjectVolume>()> make;
    int mode, attributes, vertices, triangles;
};

void PrintTo(const VolumeMeshCase &c, std::ostream *out) {
    *out << c.mesh;
}

const VolumeMeshCase VOLUME_MESH_CASES[] = {
    {"object_volume_box", [] { return std::make_unique<ObjectVolumeBox>(vec3(2.0f)); }, 1, 3, 26,
     12},
    {"object_volume_sphere", [] { return std::make_unique<ObjectVolumeSphere>(vec3(1.0f)); }, 0, 1,
     561, 960},
    {"object_volume_omni", [] { return std::make_unique<ObjectVolumeOmni>(); }, 1, 3, 36, 18},
    {"object_volume_proj", volumeMeshBeam, 1, 2, 8, 4},
};

class ObjectVolumeMeshTest : public NULLBackEndFixture,
                             public testing::WithParamInterface<VolumeMeshCase> {
protected:
    ObjectTestWorld world;
};

TEST_P(ObjectVolumeMeshTest, EachTypeDrawsThroughItsOwnSharedMesh) {
    const VolumeMeshCase &c = GetParam();
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    renderer->setModelview(lookAt(vec3(3.0f, 0.5f, 4.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f)));
    MeshDynamic *own = render.getDynamicMesh();
    own->addVertex(nullptr);
    own->addIndex(0);
    const int own_size = own->getVertexSize();

    std::unique_ptr<ObjectVolume> first = c.make(), second = c.make();
    RenderSurface record;
    record.set(first.get(), 0);
    EXPECT_EQ(first->render(Material::PASS_AMBIENT, &record), nullptr);
    MeshDynamic *mesh = manager.loadMeshDynamic(c.mesh, 1 - c.mode).get();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMode(), c.mode);
    EXPECT_EQ(mesh->getNumAttributes(), c.attributes);
    ASSERT_EQ(mesh->getNumVertex(), c.vertices);
    EXPECT_EQ(mesh->getNumIndices(), 3 * c.triangles);
    EXPECT_EQ(own->getNumVertex(), 1);
    EXPECT_EQ(own->getNumIndices(), 1);
    EXPECT_EQ(own->getVertexSize(), own_size);

    // A second volume of the type draws through the same mesh: the sphere finds it built (the
    // mark stays), the others write it again (the mark goes).
    float *x = reinterpret_cast<float *>(mesh->getVertex());
    *x = 42.0f;
    record.set(second.get(), 0);
    second->render(Material::PASS_AMBIENT, &record);
    EXPECT_EQ(mesh->getNumVertex(), c.vertices);
    EXPECT_EQ(*reinterpret_cast<float *>(mesh->getVertex()) == 42.0f, c.mode == 0);
}

INSTANTIATE_TEST_SUITE_P(Types, ObjectVolumeMeshTest, testing::ValuesIn(VOLUME_MESH_CASES),
                         [](const testing::TestParamInfo<VolumeMeshCase> &info) {
                             return std::string(info.param.mesh + 14);
                         });

} // namespace
