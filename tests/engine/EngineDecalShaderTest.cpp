// The shader a decal piece draws with: its material's record of no object type for the pass,
// whatever object the piece lies on, as the pieces draw their own vertex layout.

#include "engine/EngineRenderSceneHost.h"
#include "corelib/Xml.h"
#include "engine/World.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/ObjectMeshDynamic.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/NULLRenderManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Deferred: a decal record and a mesh_dynamic one; ambient: mesh_dynamic only; shadow: none.
const char *const DECAL_SHADER_MATERIAL = R"(<material name="decal_shader_stain">
	<shader pass="deferred" vertex="decal.vert" fragment="decal.frag"/>
	<shader pass="deferred" object="mesh_dynamic" vertex="mesh.vert" fragment="mesh.frag"/>
	<shader pass="ambient" object="mesh_dynamic" vertex="mesh.vert" fragment="mesh.frag"/>
</material>)";

struct DecalShaderCase {
    int pass;
    bool found;
};

TEST(EngineDecalShader, APieceTakesTheRecordsOfNoObjectTypeNotItsObjects) {
    EngineGlobals saved = engine_globals;
    NULLRenderManager manager;
    engine_globals.render_manager = &manager;
    World world;
    engine_globals.world = &world;
    Xml xml;
    ASSERT_TRUE(xml.parse(DECAL_SHADER_MATERIAL));
    Material material;
    ASSERT_EQ(material.load(&xml), 1);
    EngineRenderSceneHost host;
    // A dynamic mesh has records of its own type in the material; its piece takes none of them.
    ObjectMeshDynamic mesh;
    mesh.addTriangles(1);
    auto piece = std::make_unique<ObjectDecalPiece>(&mesh, 0);
    piece->setMaterial(&material);
    const DecalShaderCase cases[] = {
        {Material::PASS_DEFERRED, true},
        {Material::PASS_AMBIENT, false},
        {Material::PASS_SHADOW, false},
    };
    for (const DecalShaderCase &c : cases) {
        Shader *shader = host.getDecalShader(piece.get(), c.pass);
        EXPECT_EQ(shader, material.getShader(c.pass, Material::OBJECT_DUMMY)) << c.pass;
        EXPECT_EQ(shader != nullptr, c.found) << c.pass;
        EXPECT_EQ(piece->getShader(), shader) << c.pass;
    }
    piece.reset();
    engine_globals = saved;
}

} // namespace
