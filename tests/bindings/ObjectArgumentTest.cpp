// Every checked argument of the object types' rows (the mesh, cluster, clutter, skinned, dynamic
// mesh and terrain classes and the scenery classes, grass to sky) given what a script must not
// pass: a number one below and one past its range, a value of another type, NaN and both
// infinities in a float, 0, a deleted handle, a handle of another class and a string for an
// object. Each call ends in a script error with the row's own text and nothing else (no member
// reached logs a line of its own), and the objects' states, the meshes' geometry and the
// terrain's heights are the same after all of them. The calls are written once with their checked
// arguments marked:
//   {N word}    an index whose range is 0 .. N - 1 when the other marks are at their first
//               value ("bad word %d"); {N word|-} also takes -1 (none); {N word|wrapper} is
//               a wrapper's argument, for which a value of another type chooses no form
//   {~K}        a float component of argument K ("argument K is not finite")
//   {@var word} an object argument, the fixture var when good ("word is NULL")
// and each mark in turn takes its bad values while the others take good ones.

#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/MeshFixtures.h"

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "image/Image.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectTerrain.h"
#include "render/resources/Billboards.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The fixtures: a two-surface mesh (4 and 3 vertices, 6 and 3 indices) with a cluster of two
// instances and a clutter on it, two three-bone skinned meshes of two surfaces (4 and 3
// vertices) with two layers and two buffers, a dynamic mesh of one triangle, a 257 x 257
// terrain (one surface) of two materials whose surface lists material 1, a grass, a particle
// system of three forces and two deflectors (no particles or contacts yet), a billboard and a
// set of five, the four volumes, both GUI objects (on the engine's skin, @SKIN@), both waters
// and a sky, and the handles that objects must not be: deleted ones of each class and ones of
// another class.
constexpr const char *ARGUMENT_GLOBALS = R"(
ObjectMesh mesh; ObjectMeshSkinned skinned; ObjectMeshSkinned other; ObjectMeshDynamic dynamic;
ObjectMeshCluster cluster; ObjectMeshClutter clutter; ObjectTerrain terrain; Image image;
Image gone_image; ObjectMesh gone_mesh; ObjectMeshSkinned gone_skinned;
ObjectGrass grass; ObjectParticles particles; ObjectBillboard billboard;
ObjectBillboards billboards; ObjectVolumeBox box; ObjectVolumeSphere sphere;
ObjectVolumeProj proj; ObjectVolumeOmni omni; ObjectGui gui; ObjectGuiMesh guimesh;
ObjectWater water; ObjectWaterMesh watermesh; ObjectSky sky;
int list[0];
int scenery() {
	grass = new ObjectGrass();
	particles = new ObjectParticles();
	for(int i = 0; i < 3; i++) particles.addForce();
	particles.addDeflector(); particles.addDeflector();
	billboard = new ObjectBillboard(1.0f, 2.0f);
	billboards = new ObjectBillboards();
	for(int i = 0; i < 5; i++) billboards.addBillboard(1.0f, 1.0f);
	box = new ObjectVolumeBox(vec3(1.0f)); sphere = new ObjectVolumeSphere(vec3(1.0f));
	proj = new ObjectVolumeProj(1.0f, 2.0f, 30.0f); omni = new ObjectVolumeOmni(1.0f, 2.0f, 3.0f);
	gui = new ObjectGui(2.0f, 1.0f, "@SKIN@");
	guimesh = new ObjectGuiMesh("bindings/two.mesh", "@SKIN@");
	water = new ObjectWater(); watermesh = new ObjectWaterMesh(); sky = new ObjectSky();
	return particles.getNumForces() * 10 + billboards.getNumBillboards();
}
int init() {
	mesh = new ObjectMesh("bindings/two.mesh");
	skinned = new ObjectMeshSkinned("bindings/three.smesh");
	other = new ObjectMeshSkinned("bindings/three.smesh");
	skinned.setNumLayers(2); skinned.setNumBuffers(2);
	dynamic = new ObjectMeshDynamic();
	dynamic.addTriangles(1);
	dynamic.addVertex(vec3(0.0f)); dynamic.addVertex(vec3(1.0f, 0.0f, 0.0f));
	dynamic.addVertex(vec3(0.0f, 1.0f, 0.0f));
	cluster = new ObjectMeshCluster("bindings/two.mesh");
	mat4 instances[] = (mat4(1.0f), translate(vec3(2.0f))); cluster.createMeshes(instances);
	clutter = new ObjectMeshClutter("bindings/two.mesh");
	terrain = new ObjectTerrain(); terrain.create(257, 257, 2.0f, 50.0f);
	terrain.addMaterial(); terrain.addMaterial(); terrain.addSurfaceMaterial(0, 0, 1);
	image = new Image();
	gone_image = new Image(); delete gone_image;
	gone_mesh = new ObjectMesh("bindings/two.mesh"); delete gone_mesh;
	gone_skinned = new ObjectMeshSkinned("bindings/three.smesh"); delete gone_skinned;
	return dynamic.getNumVertex() * 10 + dynamic.getNumIndices();
}
)";

// One row of MARKED_CALLS. The test runs it once for each bad value of each mark, so a row gives
// as many cases as its marks have bad values together: setIndex with three index marks of three
// bad values each gives 9, and addMeshFrame with an object mark (4) and an index mark (3) gives 7.
struct MarkedCall {
    // Serves two purposes: it is the script global put before the call, and the key of the classes
    // map in the test that gives the class name of the expected error. A row on a new global needs
    // an entry there, since a missing key makes map::at throw.
    const char *object;
    // The script text after the object and its dot. It must begin with the method name directly
    // followed by its bracket, because the test cuts the name at the first '(' to build the
    // "Class::name" of the error.
    const char *call;
};

// The vertex and index rows of both meshes.
#define MESH_GEOMETRY_CALLS(object)                                                                \
    {object, "getNumVertex({2 surface number})"},                                                  \
        {object, "setVertex({4 vertex number}, vec3({~2}), {2 surface number})"},                  \
        {object, "getVertex({4 vertex number}, {2 surface number})"},                              \
        {object, "setNormal({4 vertex number}, vec3(0.0f, {~2}, 1.0f), {2 surface number})"},      \
        {object, "getNormal({4 vertex number}, {2 surface number})"},                              \
        {object, "setTangent({4 vertex number}, vec4({~2}), {2 surface number})"},                 \
        {object, "getTangent({4 vertex number}, {2 surface number})"},                             \
        {object, "setTexCoord({4 vertex number}, vec4(0.0f, 0.0f, 0.0f, {~2}), "                   \
                 "{2 surface number})"},                                                           \
        {object, "getTexCoord({4 vertex number}, {2 surface number})"},                            \
        {object, "getNumIndices({2 surface number})"},                                             \
        {object, "setIndex({6 index number}, {4 index}, {2 surface number})"}, {                   \
        object, "getIndex({6 index number}, {2 surface number})"                                   \
    }

// The wave rows of both waters: four waves.
#define WATER_CALLS(object)                                                                        \
    {object, "setWave({4 wave number}, vec4({~2}))"}, {object, "getWave({4 wave number})"},        \
        {object, "setWaveAngle({4 wave number}, {~2})"},                                           \
        {object, "getWaveAngle({4 wave number})"},                                                 \
        {object, "setWaveSpeed({4 wave number}, {~2})"},                                           \
        {object, "getWaveSpeed({4 wave number})"},                                                 \
        {object, "setWaveLength({4 wave number}, {~2})"},                                          \
        {object, "getWaveLength({4 wave number})"},                                                \
        {object, "setWaveHeight({4 wave number}, {~2})"}, {                                        \
        object, "getWaveHeight({4 wave number})"                                                   \
    }

// The counts in these rows are those of the fixtures built by init() and scenery(), so changing a
// fixture means changing the rows that index it. A method with several forms has a row for each
// form listed: terrain.create from an image checks floats 2 and 3, and from two sizes floats 3 and
// 4. The K of a float mark is the position of the whole argument in the call, not of the component
// inside a vector, so vec3(0.0f, {~2}, 1.0f) still reports argument 2.
const MarkedCall MARKED_CALLS[] = {
    MESH_GEOMETRY_CALLS("mesh"),
    {"mesh", "addMeshSurface(\"copy\", {@mesh mesh}, {2 surface number})"},
    {"mesh", "addMeshSurface({2 surface number}, mesh, {2 surface number})"},
    {"cluster", "setVisibleDistance({~1})"},
    {"cluster", "setFadeDistance({~1})"},
    {"cluster", "setShadowRadius({~1})"},
    {"cluster", "getMeshTransform({2 mesh})"},
    {"clutter", "setVisibleDistance({~1})"},
    {"clutter", "setFadeDistance({~1})"},
    {"clutter", "setShadowRadius({~1})"},
    {"clutter", "setSizeX({~1})"},
    {"clutter", "setSizeY({~1})"},
    {"clutter", "setStep({~1})"},
    {"clutter", "setDensity({~1})"},
    {"clutter", "setThreshold({~1})"},
    {"clutter", "setAngle({~1})"},
    {"clutter", "setMinScale({~1}, {~2})"},
    {"clutter", "setMaxScale({~1}, {~2})"},
    {"clutter", "setOffset({~1}, {~2})"},
    {"clutter", "setRotation(vec3({~1}), vec3(0.0f, 0.0f, {~2}))"},
    {"clutter", "setMaskImage({@image image})"},
    {"clutter", "getMaskImage({@image image})"},
    MESH_GEOMETRY_CALLS("skinned"),
    {"skinned", "addMeshFrame({@other mesh}, {4 frame number})"},
    {"skinned", "addMeshSurface(\"copy\", {@other mesh}, {2 surface number})"},
    {"skinned", "addMeshSurface({2 surface number}, other, {2 surface number})"},
    {"skinned", "setNumWeights({4 vertex number}, 2, {2 surface number})"},
    {"skinned", "getNumWeights({4 vertex number}, {2 surface number})"},
    {"skinned", "setWeights({4 vertex number}, vec4(0.5f, {~2}, 0.0f, 0.0f), "
                "{2 surface number})"},
    {"skinned", "getWeights({4 vertex number}, {2 surface number})"},
    {"skinned", "setBones({4 vertex number}, ivec4({3 bone number}, 0, 0, {3 bone number}), "
                "{2 surface number})"},
    {"skinned", "getBones({4 vertex number}, {2 surface number})"},
    {"skinned", "setTime({~1})"},
    {"skinned", "setSpeed({~1})"},
    {"skinned", "removeLayer({2 layer number})"},
    {"skinned", "setLayer({2 layer number})"},
    {"skinned", "setWeight({~1})"},
    {"skinned", "removeBuffer({2 buffer number})"},
    {"skinned", "setBuffer({2 buffer number})"},
    {"skinned", "setBuffer({2 buffer number}, {2 layer number|-})"},
    {"skinned", "getBuffer({2 buffer number}, {2 layer number|-})"},
    {"skinned", "clearBuffer({2 buffer number})"},
    {"skinned", "copyBuffer({2 buffer number}, {2 buffer number})"},
    {"skinned", "inverseBuffer({2 buffer number}, {2 buffer number})"},
    {"skinned", "lerpBuffer({2 buffer number}, {2 buffer number}, {2 buffer number}, {~4})"},
    {"skinned", "mulBuffer({2 buffer number}, {2 buffer number}, {2 buffer number}, {~4})"},
    {"skinned", "mulBuffer({2 buffer number}, {2 buffer number}, {2 buffer number})"},
    {"skinned", "setAnimationID({0 animation number|-})"},
    {"skinned", "setFrame({~1})"},
    {"skinned", "setFrame({~1}, 1, 2)"},
    {"skinned", "getBoneName({3 bone number})"},
    {"skinned", "getBoneParent({3 bone number})"},
    {"skinned", "getNumBoneChilds({3 bone number})"},
    {"skinned", "getBoneChild({3 bone number}, {1 child number})"},
    {"skinned", "setBoneTransform({3 bone number}, translate(vec3({~2})))"},
    {"skinned", "setBoneChildsTransform({3 bone number}, rotateZ({~2}))"},
    {"skinned", "getBoneTransform({3 bone number})"},
    {"skinned", "setWorldBoneTransform({3 bone number}, translate(vec3({~2})))"},
    {"skinned", "setWorldBoneChildsTransform({3 bone number}, scale(vec3({~2})))"},
    {"skinned", "getWorldBoneTransform({3 bone number})"},
    {"skinned", "setFrameBoneTransform({3 bone number}, translate(vec3({~2})))"},
    {"skinned", "getFrameBoneTransform({3 bone number})"},
    {"skinned", "isFrameBoneTransform({3 bone number})"},
    {"skinned", "setBufferBoneTransform({2 buffer number}, {3 bone number}, "
                "translate(vec3(1.0f, {~3}, 0.0f)))"},
    {"skinned", "getBufferBoneTransform({2 buffer number}, {3 bone number})"},
    {"skinned", "isBufferBoneTransform({2 buffer number}, {3 bone number})"},
    {"dynamic", "getSurfaceBegin({1 surface number})"},
    {"dynamic", "getSurfaceEnd({1 surface number})"},
    {"dynamic", "setSurfaceMode({3 mode}, {1 surface number})"},
    {"dynamic", "getSurfaceMode({1 surface number})"},
    {"dynamic", "addVertex(vec3({~1}))"},
    {"dynamic", "setVertex({3 vertex number}, vec3({~2}))"},
    {"dynamic", "getVertex({3 vertex number})"},
    {"dynamic", "addTexCoord(vec4({~1}))"},
    {"dynamic", "setTexCoord({3 vertex number}, vec4({~2}))"},
    {"dynamic", "getTexCoord({3 vertex number})"},
    {"dynamic", "addNormal(vec3({~1}))"},
    {"dynamic", "setNormal({3 vertex number}, vec3({~2}))"},
    {"dynamic", "getNormal({3 vertex number})"},
    {"dynamic", "addTangent(vec4({~1}))"},
    {"dynamic", "setTangent({3 vertex number}, vec4({~2}))"},
    {"dynamic", "getTangent({3 vertex number})"},
    {"dynamic", "setIndex({3 index number}, 2)"},
    {"dynamic", "getIndex({3 index number})"},
    {"dynamic", "setBounds(vec3({~1}), vec3({~2}))"},
    {"terrain", "create({@image image}, {~2}, {~3})"},
    {"terrain", "create(257, 257, {~3}, {~4})"},
    {"terrain", "setLodDistance({~1})"},
    {"terrain", "setVisibleDistance({~1})"},
    {"terrain", "setShadowDistance({~1})"},
    {"terrain", "setShadowRadius({~1})"},
    {"terrain", "getIntersection(vec3({~1}), vec3(0.0f, 0.0f, {~2}), 0, 1, list)"},
    {"terrain", "setHeight({257 sample x}, {257 sample y}, {~3})"},
    {"terrain", "getHeight({257 sample x|object_terrain_get_height}, {257 sample y})"},
    {"terrain", "setHeights(0, 0, {@image image})"},
    {"terrain", "getHeights(0, 0, 4, 4, {@image image})"},
    {"terrain", "setHole({257 sample x}, {257 sample y}, 1)"},
    {"terrain", "getHole({257 sample x|object_terrain_get_hole}, {257 sample y})"},
    {"terrain", "setHoles(0, 0, {@image image})"},
    {"terrain", "getHoles(0, 0, 4, 4, {@image image})"},
    {"terrain", "getNormal({257 sample x|object_terrain_get_normal}, {257 sample y})"},
    {"terrain", "getNormals(0, 0, 4, 4, {@image image})"},
    {"terrain", "removeMaterial({2 material number})"},
    {"terrain", "setMaterialName({2 material number}, \"rock\")"},
    {"terrain", "getMaterialName({2 material number})"},
    {"terrain", "setMaterialDetail({2 material number}, {3 detail})"},
    {"terrain", "getMaterialDetail({2 material number})"},
    {"terrain", "setMaterialTransform({2 material number}, vec4({~2}))"},
    {"terrain", "getMaterialTransform({2 material number})"},
    {"terrain", "setMaterialOverlapValue({2 material number}, {~2})"},
    {"terrain", "getMaterialOverlapValue({2 material number})"},
    {"terrain", "setMaterialOverlapThreshold({2 material number}, {~2})"},
    {"terrain", "getMaterialOverlapThreshold({2 material number})"},
    {"terrain", "setMaterialDiffuseTextureName({2 material number}, \"bindings/none.png\")"},
    {"terrain", "getMaterialDiffuseTextureName({2 material number})"},
    {"terrain", "setMaterialDiffuseScale({2 material number}, {~2})"},
    {"terrain", "getMaterialDiffuseScale({2 material number})"},
    {"terrain", "setMaterialNormalTextureName({2 material number}, \"bindings/none.png\")"},
    {"terrain", "getMaterialNormalTextureName({2 material number})"},
    {"terrain", "setMaterialNormalScale({2 material number}, {~2})"},
    {"terrain", "getMaterialNormalScale({2 material number})"},
    {"terrain", "setSurfaceEnabled({1 surface x}, {1 surface y}, 0)"},
    {"terrain", "isSurfaceEnabled({1 surface x}, {1 surface y})"},
    {"terrain", "setSurfaceTriplanar({1 surface x}, {1 surface y}, {2 triplanar})"},
    {"terrain", "isSurfaceTriplanar({1 surface x}, {1 surface y})"},
    {"terrain", "setSurfaceCastShadow({1 surface x}, {1 surface y}, 0)"},
    {"terrain", "isSurfaceCastShadow({1 surface x}, {1 surface y})"},
    {"terrain", "setSurfaceFlatnessThreshold({1 surface x}, {1 surface y}, 3)"},
    {"terrain", "getSurfaceFlatnessThreshold({1 surface x}, {1 surface y})"},
    {"terrain", "setSurfaceDiffuseTextureName({1 surface x}, {1 surface y}, \"none.png\")"},
    {"terrain", "getSurfaceDiffuseTextureName({1 surface x}, {1 surface y})"},
    {"terrain", "setSurfaceDiffuseTextureImage({1 surface x}, {1 surface y}, {@image image})"},
    {"terrain", "getSurfaceDiffuseTextureImage({1 surface x}, {1 surface y}, {@image image})"},
    {"terrain", "setSurfaceNormalTextureName({1 surface x}, {1 surface y}, \"none.png\")"},
    {"terrain", "getSurfaceNormalTextureName({1 surface x}, {1 surface y})"},
    {"terrain", "setSurfaceNormalTextureImage({1 surface x}, {1 surface y}, {@image image})"},
    {"terrain", "getSurfaceNormalTextureImage({1 surface x}, {1 surface y}, {@image image})"},
    {"terrain", "setSurfaceMaskTextureName({1 surface x}, {1 surface y}, \"none.png\")"},
    {"terrain", "getSurfaceMaskTextureName({1 surface x}, {1 surface y})"},
    {"terrain", "setSurfaceMaskTextureImage({1 surface x}, {1 surface y}, {@image image})"},
    {"terrain", "getSurfaceMaskTextureImage({1 surface x}, {1 surface y}, {@image image})"},
    {"terrain", "clearSurfaceMaterials({1 surface x}, {1 surface y})"},
    {"terrain", "addSurfaceMaterial({1 surface x}, {1 surface y}, {2 material number})"},
    {"terrain", "removeSurfaceMaterial({1 surface x}, {1 surface y}, {1 material position})"},
    {"terrain", "getNumSurfaceMaterials({1 surface x}, {1 surface y})"},
    {"terrain", "getSurfaceMaterial({1 surface x}, {1 surface y}, {1 material position})"},
    {"terrain", "getSurfaceBoundMin({1 surface x}, {1 surface y})"},
    {"terrain", "getSurfaceBoundMax({1 surface x}, {1 surface y})"},
    {"terrain", "getSurfaceBoundCenter({1 surface x}, {1 surface y})"},
    {"terrain", "getSurfaceBoundRadius({1 surface x}, {1 surface y})"},
    {"grass", "setShadowRadius({~1})"},
    {"grass", "setSizeX({~1})"},
    {"grass", "setSizeY({~1})"},
    {"grass", "setStep({~1})"},
    {"grass", "setDensity({~1})"},
    {"grass", "setThreshold({~1})"},
    {"grass", "setAngle({~1})"},
    {"grass", "setProbability(vec4({~1}))"},
    {"grass", "setMinHeight(vec4({~1}), vec4(0.0f, {~2}, 0.0f, 0.0f))"},
    {"grass", "setMaxHeight(vec4({~1}), vec4({~2}))"},
    {"grass", "setAspect(vec4({~1}), vec4({~2}))"},
    {"grass", "setOffset(vec4({~1}), vec4({~2}))"},
    {"grass", "setMaskImage({@image image})"},
    {"grass", "getMaskImage({@image image})"},
    {"particles", "setSpawnRate({~1})"},
    {"particles", "setSpawnScale({~1})"},
    {"particles", "setSpawnThreshold({~1})"},
    {"particles", "getParticlePosition({0 particle number})"},
    {"particles", "getParticleRadius({0 particle number})"},
    {"particles", "setPhysicalMass({~1})"},
    {"particles", "setLengthStretch({~1})"},
    {"particles", "setLinearDamping({~1})"},
    {"particles", "setAngularDamping({~1})"},
    {"particles", "setGrowthDamping({~1})"},
    {"particles", "setRestitution({~1})"},
    {"particles", "setRoughness({~1})"},
    {"particles", "setEmitterSize(vec3({~1}))"},
    {"particles", "setEmitterDirection(vec3({~1}))"},
    {"particles", "setEmitterSpread(vec3({~1}))"},
    {"particles", "setEmitterVelocity(vec3({~1}))"},
    {"particles", "addEmitterSpark(vec3({~1}), vec3({~2}), vec3(0.0f, 0.0f, {~3}))"},
    {"particles", "setDelay({~1}, {~2})"},
    {"particles", "setPeriod({~1}, {~2})"},
    {"particles", "setDuration({~1}, {~2})"},
    {"particles", "setLife({~1}, {~2})"},
    {"particles", "setVelocity({~1}, {~2})"},
    {"particles", "setAngle({~1}, {~2})"},
    {"particles", "setRotation({~1}, {~2})"},
    {"particles", "setRadius({~1}, {~2})"},
    {"particles", "setGrowth({~1}, {~2})"},
    {"particles", "setGravity(vec3({~1}))"},
    {"particles", "removeForce({3 force number})"},
    {"particles", "setForceAttached({3 force number}, 1)"},
    {"particles", "isForceAttached({3 force number})"},
    {"particles", "setForceTransform({3 force number}, translate(vec3({~2})))"},
    {"particles", "getForceTransform({3 force number})"},
    {"particles", "setForceRadius({3 force number}, {~2})"},
    {"particles", "getForceRadius({3 force number})"},
    {"particles", "setForceAttenuation({3 force number}, {~2})"},
    {"particles", "getForceAttenuation({3 force number})"},
    {"particles", "setForceAttractor({3 force number}, {~2})"},
    {"particles", "getForceAttractor({3 force number})"},
    {"particles", "setForceRotator({3 force number}, {~2})"},
    {"particles", "getForceRotator({3 force number})"},
    {"particles", "removeDeflector({2 deflector number})"},
    {"particles", "setDeflectorType({2 deflector number}, 1)"},
    {"particles", "getDeflectorType({2 deflector number})"},
    {"particles", "setDeflectorAttached({2 deflector number}, 1)"},
    {"particles", "isDeflectorAttached({2 deflector number})"},
    {"particles", "setDeflectorTransform({2 deflector number}, rotateZ({~2}))"},
    {"particles", "getDeflectorTransform({2 deflector number})"},
    {"particles", "setDeflectorSize({2 deflector number}, vec3({~2}))"},
    {"particles", "getDeflectorSize({2 deflector number})"},
    {"particles", "setDeflectorRestitution({2 deflector number}, {~2})"},
    {"particles", "getDeflectorRestitution({2 deflector number})"},
    {"particles", "setDeflectorRoughness({2 deflector number}, {~2})"},
    {"particles", "getDeflectorRoughness({2 deflector number})"},
    {"particles", "getContactPoint({0 contact number})"},
    {"particles", "getContactNormal({0 contact number})"},
    {"particles", "getContactVelocity({0 contact number})"},
    {"particles", "getContactObject({0 contact number})"},
    {"billboard", "setSize({~1}, {~2})"},
    {"billboard", "setOffset(vec3({~1}))"},
    {"billboard", "setTexCoord(vec4({~1}))"},
    {"billboards", "addBillboard({~1}, {~2})"},
    {"billboards", "removeBillboard({5 billboard number})"},
    {"billboards", "setPosition({5 billboard number}, vec3({~2}))"},
    {"billboards", "getPosition({5 billboard number})"},
    {"billboards", "setTexCoord({5 billboard number}, vec4({~2}))"},
    {"billboards", "getTexCoord({5 billboard number})"},
    {"billboards", "setWidth({5 billboard number}, {~2})"},
    {"billboards", "getWidth({5 billboard number})"},
    {"billboards", "setHeight({5 billboard number}, {~2})"},
    {"billboards", "getHeight({5 billboard number})"},
    {"billboards", "setAngle({5 billboard number}, {~2})"},
    {"billboards", "getAngle({5 billboard number})"},
    {"box", "setSize(vec3({~1}))"},
    {"sphere", "setRadius(vec3({~1}))"},
    {"proj", "setSize({~1})"},
    {"proj", "setRadius({~1})"},
    {"proj", "setFov({~1})"},
    {"proj", "setStep({~1})"},
    {"proj", "setVelocity({~1})"},
    {"proj", "setRotation({~1})"},
    {"omni", "setSize({~1}, {~2})"},
    {"omni", "setRadius({~1})"},
    {"omni", "setAttenuation({~1})"},
    {"gui", "setControlDistance({~1})"},
    {"gui", "setPolygonOffset({~1})"},
    {"gui", "setPhysicalSize({~1}, {~2})"},
    {"guimesh", "setControlDistance({~1})"},
    WATER_CALLS("water"),
    WATER_CALLS("watermesh"),
    {"sky", "setSize(vec3({~1}))"},
    {"sky", "setDistribute({~1})"},
    {"sky", "setHumidity({~1})"},
    {"sky", "setTransition({~1})"},
    {"sky", "setExtinction({~1})"},
    {"sky", "setDensityVelocity(vec3({~1}))"},
};

#undef MESH_GEOMETRY_CALLS
#undef WATER_CALLS

// Counts and objects of the method itself, written out: below 0, past what the machine has,
// and methods called on deleted objects.
struct PlainCall {
    // A whole statement, with its own object or declaration, as nothing is put before it. It is
    // placed in a function body followed by a semicolon, which is why a constructor row can
    // declare a variable.
    const char *call;
    // The full log text with its closing newline. It is compared as it stands: no {row} is
    // replaced here.
    const char *expected;
};
// The byte counts are products that must be formed in 64 bits. 2147483647 items of 64 bytes are
// 137438953408. A triangle takes 198 bytes, three 64-byte vertices (192) and 6 bytes more, so
// 2147483647 of them are 425201762106. The terrain has 1073741825 * 2147483647 =
// 2305843010287435775 samples of 5 bytes, 11529215051437178875 in all, which is past the signed
// 64-bit range and fits just the unsigned one. A change in the size of a vertex or sample changes
// these texts.
const PlainCall PLAIN_CALLS[] = {
    {"skinned.setNumLayers(-1)", "ObjectMeshSkinned::setNumLayers(): bad layer count -1\n"},
    {"skinned.setNumLayers(2147483647)",
     "ObjectMeshSkinned::setNumLayers(): can't allocate 137438953408 bytes\n"},
    {"skinned.setNumBuffers(-1)", "ObjectMeshSkinned::setNumBuffers(): bad buffer count -1\n"},
    {"skinned.setNumBuffers(2147483647)",
     "ObjectMeshSkinned::setNumBuffers(): can't allocate 137438953408 bytes\n"},
    {"dynamic.allocateVertex(-1)", "ObjectMeshDynamic::allocateVertex(): bad vertex count -1\n"},
    {"dynamic.allocateVertex(2147483647)",
     "ObjectMeshDynamic::allocateVertex(): can't allocate 137438953408 bytes\n"},
    {"dynamic.allocateIndices(-1)", "ObjectMeshDynamic::allocateIndices(): bad index count -1\n"},
    {"dynamic.addQuads(-1)", "ObjectMeshDynamic::addQuads(): bad quad count -1\n"},
    {"dynamic.addTriangles(2147483647)",
     "ObjectMeshDynamic::addTriangles(): can't allocate 425201762106 bytes\n"},
    {"dynamic.addTriangleFan(-1)",
     "ObjectMeshDynamic::addTriangleFan(): bad fan vertex count -1\n"},
    {"dynamic.addTriangleStrip(-1)",
     "ObjectMeshDynamic::addTriangleStrip(): bad strip vertex count -1\n"},
    {"dynamic.addLineStrip(-1)", "ObjectMeshDynamic::addLineStrip(): bad line vertex count -1\n"},
    {"dynamic.addPoints(-1)", "ObjectMeshDynamic::addPoints(): bad point count -1\n"},
    {"terrain.create(-1, 257, 2.0f, 50.0f)", "ObjectTerrain::create(): bad size x count -1\n"},
    {"terrain.create(257, -1, 2.0f, 50.0f)", "ObjectTerrain::create(): bad size y count -1\n"},
    {"terrain.create(1073741825, 2147483647, 2.0f, 50.0f)",
     "ObjectTerrain::create(): can't allocate 11529215051437178875 bytes\n"},
    {"billboards.allocateBillboards(-1)",
     "ObjectBillboards::allocateBillboards(): bad billboard count -1\n"},
    {"ObjectBillboard b = new ObjectBillboard(as_float(2143289344), 1.0f)",
     "ObjectBillboard::ObjectBillboard(): argument 1 is not finite\n"},
    {"ObjectVolumeBox b = new ObjectVolumeBox(vec3(1.0f, rcp(0.0f), 1.0f))",
     "ObjectVolumeBox::ObjectVolumeBox(): argument 1 is not finite\n"},
    {"ObjectVolumeProj v = new ObjectVolumeProj(1.0f, 2.0f, -rcp(0.0f))",
     "ObjectVolumeProj::ObjectVolumeProj(): argument 3 is not finite\n"},
    {"ObjectGui g = new ObjectGui(as_float(2143289344), 1.0f)",
     "ObjectGui::ObjectGui(): argument 1 is not finite\n"},
    {"gone_mesh.getNumVertex(0)",
     "ExternClass::run_function(): object is NULL in \"class ObjectMesh *\" class\n"},
    {"gone_skinned.getBoneTransform(0)",
     "ExternClass::run_function(): object is NULL in \"class ObjectMeshSkinned *\" class\n"},
};

// One mark of a call: its text in the call and the values it takes.
struct Mark {
    // Offset of the opening brace in the call.
    size_t begin = 0;
    // Offset one past the closing brace, so [begin, end) is the text to replace and end is where
    // the copying of the call goes on.
    size_t end = 0;
    // Script text that the checks accept for this argument, used while another mark of the call
    // takes its bad values.
    std::string good;
    // The bad values with the error each raises; {row} stands for "Class::name".
    std::vector<std::pair<std::string, std::string>> bad;
};

// The handles an object mark must refuse: a deleted one of its class and one of another.
struct ObjectHandles {
    // Name of a script global whose object init() created and then deleted. The variable still
    // holds the old handle, and the call must report it with the same "is NULL" text as a plain 0.
    const char *deleted;
    // Name of a script global with a live object of a different class. It fails earlier than a
    // null does, in the conversion of the handle, so its error does not name the method.
    const char *other_class;
    // The type as the conversion error spells it, with the word class and the pointer star.
    const char *class_type;
};
// Keyed by the variable written after '@' in a mark. marks() looks it up with at(), so a mark with
// a variable that is not listed here throws and does not pass unnoticed. The entry for a mesh
// takes the skinned mesh as its foreign handle and the other way round: neither of the two classes
// may convert to the other.
const std::map<std::string, ObjectHandles> OBJECT_HANDLES = {
    {"image", {"gone_image", "mesh", "class Image *"}},
    {"mesh", {"gone_mesh", "skinned", "class ObjectMesh *"}},
    {"other", {"gone_skinned", "mesh", "class ObjectMeshSkinned *"}},
};

// Splits the marks out of a call and works out, for each, the good text and the bad texts with
// their errors. The first character of a mark picks the kind: '~' is a float, '@' an object, and a
// digit an index. The result is in the order of the call, which withValue() depends on when it
// copies the text between the marks.
std::vector<Mark> marks(const std::string &call) {
    std::vector<Mark> found;
    // Marks are found by their braces alone, so a call can't hold a brace for another reason,
    // marks can't nest, and each needs its closing brace. The search goes on one past the last
    // opening brace, which is enough because no second one stands inside a mark.
    for (size_t at = call.find('{'); at != std::string::npos; at = call.find('{', at + 1)) {
        Mark mark;
        mark.begin = at;
        mark.end = call.find('}', at) + 1;
        // The text without its braces. In "getIndex({6 index number})" the mark begins at 9 and
        // ends at 25, so 25 - 9 - 2 = 14 characters are taken from offset 10: "6 index number".
        std::string text = call.substr(at + 1, mark.end - at - 2);
        if (text[0] == '~') {
            // What follows '~' goes into the message as it is, so {~4} expects "argument 4 is not
            // finite" and the number is never parsed. {row} stays in the text because the name of
            // the method is not known here; the test fills it in.
            std::string error = "{row}(): argument " + text.substr(1) + " is not finite\n";
            mark.good = "1.0f";
            for (const char *value : {"as_float(2143289344)", "rcp(0.0f)", "-rcp(0.0f)"})
                mark.bad.push_back({value, error});
        } else if (text[0] == '@') {
            // The part up to the space is the variable and the rest is the word of the message,
            // and the two can differ: "@other mesh" passes the global other and expects "mesh is
            // NULL".
            std::string var = text.substr(1, text.find(' ') - 1);
            std::string null = "{row}(): " + text.substr(text.find(' ') + 1) + " is NULL\n";
            const ObjectHandles &handles = OBJECT_HANDLES.at(var);
            std::string convert = "Variable::getExternClassObject(): can't convert ";
            mark.good = var;
            // Two layers refuse these. The 0 and the deleted handle convert to a null pointer,
            // which the method's row then reports under its own name. The foreign handle and the
            // string don't convert at all, so their text comes from the conversion and has no
            // {row} in it.
            mark.bad = {
                {"0", null},
                {handles.deleted, null},
                {handles.other_class, convert + "extern class to " + handles.class_type + "\n"},
                {"\"text\"", convert + "string to " + handles.class_type + "\n"}};
        } else {
            // The number before the first space is the count, and the words up to the '|' or the
            // end are what the error calls the argument. Without a '|' the length passed to substr
            // comes from npos and is huge, and substr cuts it at the end of the text, so "2
            // surface number" gives "surface number".
            size_t space = text.find(' ');
            int count = std::stoi(text.substr(0, space));
            std::string word = text.substr(space + 1, text.find('|') - space - 1);
            // Three cases: empty for a plain index, "-" when -1 means none, and otherwise the name
            // of the wrapper that reports an argument type it has no form for.
            std::string flag =
                text.find('|') == std::string::npos ? "" : text.substr(text.find('|') + 1);
            // The first value under the range. With the "-" flag -1 is accepted, so the test has
            // to go one lower: {2 layer number|-} is tried with -2 and 2, and {2 layer number}
            // with -1 and 2.
            std::string below = flag == "-" ? "-2" : "-1";
            // A vector where an index belongs is stopped before the range check. An ordinary
            // argument fails in the conversion to int, while one with a wrapper flag fails in the
            // choice of the form, so {257 sample x|object_terrain_get_height} expects
            // "object_terrain_get_height(): unknown type of argument (vec3)".
            std::string other_type = flag.empty() || flag == "-"
                                         ? "Variable::getIntSafe(): can't convert vec3 to int\n"
                                         : flag + "(): unknown type of argument (vec3)\n";
            // The first index is the good value, and the counts of the other marks are stated for
            // it: {4 vertex number} is right for surface 0, which has 4 vertices, though surface 1
            // has 3. With a count of 0 this value is itself out of range, so such a mark has to be
            // the sole one of its call, where its good value is never used.
            mark.good = "0";
            mark.bad = {{below, "{row}(): bad " + word + " " + below + "\n"},
                        {std::to_string(count),
                         "{row}(): bad " + word + " " + std::to_string(count) + "\n"},
                        {"vec3(1.0f)", other_type}};
        }
        found.push_back(mark);
    }
    return found;
}

// The call with mark bad (of the marks) given that value and every other mark its good one.
std::string withValue(const std::string &call, const std::vector<Mark> &all, size_t bad,
                      const std::string &value) {
    // Builds the call from left to right: the plain text before a mark, then the value for that
    // mark, then on from the mark's end. For "setSize({~1}, {~2})" with bad 1 and value
    // "rcp(0.0f)" it gives "setSize(1.0f, rcp(0.0f))". The marks must be those of this very call,
    // in order, as their offsets are used without a check.
    std::string text;
    size_t from = 0;
    for (size_t i = 0; i < all.size(); i++) {
        text += call.substr(from, all[i].begin - from) + (i == bad ? value : all[i].good);
        from = all[i].end;
    }
    // What follows the last mark, at least the closing bracket of the call.
    return text + call.substr(from);
}

// Changes the text in place, at every occurrence. The search goes on behind the inserted text, so
// a replacement that contains the searched word is not replaced again. The searched word must not
// be empty: it would be found at each position and the loop would not end.
void replaceAll(std::string &text, const std::string &what, const std::string &with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.replace(at, what.size(), with), at += with.size();
}

// Holds the interpreter that owns the script's globals and gives the test a view of the engine
// objects behind them. The log that the test reads comes from the base fixture.
class ObjectArguments : public BindingsFixture {
protected:
    // The interpreter goes first. Members are destroyed after TearDown() has returned, so without
    // this reset the script and its objects would still be there when the base class takes its own
    // set-up down.
    void TearDown() override {
        script.reset();
        BindingsFixture::TearDown();
    }

    // The engine object of a global of the script.
    Node *global(const char *name) {
        // Goes from the variable to its class and asks that class for the object by id and serial.
        // The cast to Node is not checked, so the name has to be a global that holds a node. The
        // pointer is borrowed from the script and may be null, which fixtureDigest() tests before
        // use.
        Interpreter *interpreter = script->getInterpreter();
        Variable value = interpreter->getVariable(name);
        return static_cast<Node *>(interpreter->getExternClass(value.getClassId())
                                       ->get_object(value.getObjectId(), value.getSerial()));
    }

    // What the fixtures hold: every object's saved state (as one save), the geometry of the
    // shared meshes and the terrain's heights.
    std::string fixtureDigest() {
        // One buffer takes the states of all the nodes one after another, in the fixed order of
        // the list below. Two digests can be compared because both are written in that order; a
        // new fixture object has to be added to the list to be covered.
        Buffer state;
        Editor::clearBuffers();
        for (const char *name :
             {"mesh",  "skinned",   "other",     "dynamic",    "cluster",   "clutter", "terrain",
              "grass", "particles", "billboard", "billboards", "box",       "sphere",  "proj",
              "omni",  "gui",       "guimesh",   "water",      "watermesh", "sky"}) {
            // Looked up anew for each digest and not kept from the first, so an object that one of
            // the calls had deleted shows up here by its name.
            Node *node = global(name);
            EXPECT_NE(node, nullptr) << name;
            if (node == nullptr || !node->saveState(state))
                return "";
        }
        // Built with an explicit size, since the saved state is binary and may have zero bytes in
        // it that would end a C string.
        std::string digest(reinterpret_cast<const char *>(state.getData()),
                           size_t(state.getSize()));
        // Appends the raw bytes of a value. The comparison is thus by bits and not by number: 0.0
        // and -0.0 count as different, and a NaN with the same bits as before counts as unchanged.
        // It is meant for plain values without pointers.
        auto add = [&digest](const auto &value) {
            digest.append(reinterpret_cast<const char *>(&value), sizeof(value));
        };
        // Unchecked casts that rely on init() having put exactly these classes into the two
        // globals. The pointers were found not null by the loop above.
        auto *mesh = static_cast<ObjectMesh *>(global("mesh"));
        auto *skinned = static_cast<ObjectMeshSkinned *>(global("skinned"));
        // Both meshes have 4 vertices in surface 0 and 3 in surface 1. The remainder keeps the
        // index in range for the smaller one: for i = 3 it is 3 % 3 = 0, so vertex 0 is added a
        // second time, which does no harm as both digests do the same.
        for (int s = 0; s < 2; s++) {
            for (int i = 0; i < 4; i++) {
                add(mesh->getVertex(i % mesh->getNumVertex(s), s));
                add(skinned->getWeights(i % skinned->getNumVertex(s), s));
                add(skinned->getBones(i % skinned->getNumVertex(s), s));
            }
            for (int i = 0; i < mesh->getNumIndices(s); i++)
                add(mesh->getIndex(i, s));
        }
        // The whole 257 x 257 height map is read back into an image through the terrain's own
        // method, so a single changed sample shows.
        Image heights;
        EXPECT_EQ(
            static_cast<ObjectTerrain *>(global("terrain"))->getHeights(0, 0, 257, 257, heights),
            1);
        // Two bytes for each sample, 257 * 257 * 2 = 132098 bytes in all.
        digest.append(reinterpret_cast<const char *>(heights.getPixels()), size_t(257 * 257 * 2));
        return digest;
    }

    // Made when the fixture object is constructed, before SetUp() runs, and released in
    // TearDown().
    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
};

// Runs in four steps: write the mesh files, turn the tables into a list of cases, compile one
// script with a function for each case, and run them all on the same objects between two digests.
// Because the objects are shared, a bad call that got through could also upset the cases after it,
// so the first failure in the output is the one to look at.
TEST_F(ObjectArguments, EveryCheckedArgumentRefusesItsBadValues) {
    // The files come first because init() in the script loads them by these names. An assertion
    // here stops the test before a missing file can show up as a long row of unrelated errors.
    ASSERT_TRUE(writeTwoSurfaceMesh("bindings/two.mesh"));
    ASSERT_TRUE(writeThreeBoneMesh("bindings/three.smesh"));
    // From the script global to the class name that its errors begin with. The global other has no
    // entry since no row calls a method on it; it is passed as an argument.
    const std::map<std::string, std::string> classes = {{"mesh", "ObjectMesh"},
                                                        {"skinned", "ObjectMeshSkinned"},
                                                        {"dynamic", "ObjectMeshDynamic"},
                                                        {"cluster", "ObjectMeshCluster"},
                                                        {"clutter", "ObjectMeshClutter"},
                                                        {"terrain", "ObjectTerrain"},
                                                        {"grass", "ObjectGrass"},
                                                        {"particles", "ObjectParticles"},
                                                        {"billboard", "ObjectBillboard"},
                                                        {"billboards", "ObjectBillboards"},
                                                        {"box", "ObjectVolumeBox"},
                                                        {"sphere", "ObjectVolumeSphere"},
                                                        {"proj", "ObjectVolumeProj"},
                                                        {"omni", "ObjectVolumeOmni"},
                                                        {"gui", "ObjectGui"},
                                                        {"guimesh", "ObjectGuiMesh"},
                                                        {"water", "ObjectWater"},
                                                        {"watermesh", "ObjectWaterMesh"},
                                                        {"sky", "ObjectSky"}};
    // A statement ready for the script and the exact log it must leave.
    struct Case {
        std::string call;
        std::string expected;
    };
    std::vector<Case> cases;
    for (const MarkedCall &marked : MARKED_CALLS) {
        const std::string call = marked.call;
        // For the row "getIndex(...)" on mesh this is "ObjectMesh::getIndex", the text that takes
        // the place of {row} in the errors.
        const std::string row = classes.at(marked.object) + "::" + call.substr(0, call.find('('));
        std::vector<Mark> all = marks(call);
        // A row without marks would give no cases and look as if it had passed, so it fails here.
        ASSERT_FALSE(all.empty()) << call;
        // One mark at a time is bad, so each error can be traced to one argument and the cases add
        // up instead of multiplying. For "getIndex({6 index number}, {2 surface number})" on mesh,
        // the first mark with the value 6 gives "mesh.getIndex(6, 0)" and expects
        // "ObjectMesh::getIndex(): bad index number 6".
        for (size_t i = 0; i < all.size(); i++) {
            for (const auto &[value, error] : all[i].bad) {
                std::string expected = error;
                // Conversion errors have no {row} and pass through unchanged.
                replaceAll(expected, "{row}", row);
                cases.push_back(
                    {std::string(marked.object) + "." + withValue(call, all, i, value), expected});
            }
        }
    }
    // These are whole statements already, so no object is put before them.
    for (const PlainCall &plain : PLAIN_CALLS)
        cases.push_back({plain.call, plain.expected});
    // Kept out of the table because its text depends on sizeof(Billboards::Billboard) and has to
    // be put together at run time. The ull suffix makes the product unsigned 64-bit, as the count
    // alone nearly fills an int.
    cases.push_back({"billboards.allocateBillboards(2147483647)",
                     "ObjectBillboards::allocateBillboards(): can't allocate " +
                         std::to_string(2147483647ull * sizeof(Billboards::Billboard)) +
                         " bytes\n"});
    std::string program = ARGUMENT_GLOBALS;
    // The raw string can't hold the constant itself, so the name stands in it as a mark. It occurs
    // twice, once for each GUI object, and both are replaced.
    replaceAll(program, "@SKIN@", GUI_SKIN);
    // A function for each case lets an error end just that call and leave the rest of the script
    // usable. The position in the list is the number in the name, which is how the loop below
    // finds the text to expect. The return 1 is reached when the statement raised no error.
    for (size_t i = 0; i < cases.size(); i++)
        program += "int case" + std::to_string(i) + "() { " + cases[i].call + "; return 1; }\n";
    Interpreter *interpreter = script->getInterpreter();
    // Whatever the set-up logged is dropped, so the checks on log.errors from here to the first
    // digest see the messages of the compile and the two set-up functions.
    log.clear();
    // All the cases are compiled together, so one call that does not compile stops the test. The
    // bad values therefore have to be ones that the compiler lets through and the run refuses.
    ASSERT_EQ(interpreter->compile(program.c_str(), "arguments.cpp"), 1) << log.errors;
    Variable ret;
    interpreter->runFunction(ret, "init");
    ASSERT_EQ(log.errors, "");
    // 3 vertices * 10 + 3 indices: the one triangle of the dynamic mesh. It shows that init() ran
    // to its end, and the {3 vertex number} and {3 index number} marks need these counts.
    ASSERT_EQ(ret.getInt(), 33);
    interpreter->runFunction(ret, "scenery");
    ASSERT_EQ(log.errors, "");
    // 3 forces * 10 + 5 billboards, the counts behind the {3 force number} and {5 billboard
    // number} marks.
    ASSERT_EQ(ret.getInt(), 35);
    // Taken after both set-up functions and before the first case, so that any difference at the
    // end comes from the cases.
    const std::string before = fixtureDigest();
    for (size_t i = 0; i < cases.size(); i++) {
        // Cleared for each case, so the comparison below sees the output of this one call. A
        // second message after the expected one fails it as well, since the whole text is
        // compared.
        log.clear();
        interpreter->runFunction(ret, ("case" + std::to_string(i)).c_str());
        EXPECT_EQ(log.errors, cases[i].expected) << cases[i].call;
        // A script error, not a member's log line: the call never returns to the script.
        EXPECT_EQ(typeInfo(ret), "int: 0") << cases[i].call;
        // An error has to unwind the interpreter completely. Values left on the stack would be
        // carried into the cases that follow, so the test stops here and does not go on with them.
        ASSERT_EQ(interpreter->getStackDepth(), 0) << cases[i].call;
    }
    // A lower bound on the number of cases. It fails if a large part of the table is lost or
    // marks() stops finding marks, when the loop above would still pass with less to do.
    EXPECT_GT(cases.size(), 1100u);
    // Compared inside EXPECT_TRUE so that a difference is reported as a plain false. EXPECT_EQ
    // would print both digests, each with more than 132098 bytes of binary data.
    EXPECT_TRUE(fixtureDigest() == before);
}

} // namespace
