// MeshSkinned: skeleton and bind frame against assimp's models, surface bone lists and boxes,
// welding, copies between meshes by bone name, and the GPU layouts against Python's struct and
// F16C.
#include "render/resources/MeshSkinned.h"

#include "math/Half.h"
#include "math/Mat4.h"
#include "math/Transform.h"
#include "tests/render/resources/MeshTestUtil.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MeshSkinnedImporter.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sets only the position and rotation.w, so the other members rely on the default constructor of
// MeshSkinnedTransform.
MeshSkinnedTransform identity() {
    MeshSkinnedTransform t;
    t.position = vec4(0.0f, 0.0f, 0.0f, 1.0f);
    t.rotation.w = 1.0f;
    return t;
}

// Nothing checks the number of weights against the room in ret.weights, so a caller must keep to
// what the array holds. The tests here pass at most four.
MeshSkinnedVertex skinnedVertex(vec3 position, vec3 normal, float u, float v,
                                std::vector<MeshSkinnedWeight> weights) {
    MeshSkinnedVertex ret;
    // Assigning through a MeshVertex reference fills only the base part. The weight members are
    // set separately below.
    static_cast<MeshVertex &>(ret) = meshVertex(position, normal, u, v);
    ret.num_weights = int(weights.size());
    for (size_t i = 0; i < weights.size(); i++)
        ret.weights[i] = weights[i];
    return ret;
}

// A chain of bones "b0" .. "bN-1", bone i translated by (1, 0, 0) from its parent i - 1.
void addChain(MeshSkinned &mesh, int num_bones, const char *prefix = "b") {
    // Collects one transform per bone. addFrame() gets a bare pointer without a count, so the list
    // has to match the bones added by then, and the call has to follow the loop.
    std::vector<MeshSkinnedTransform> frame;
    for (int i = 0; i < num_bones; i++) {
        // For i = 0 the parent is -1, which makes the first bone a root.
        mesh.addBone((prefix + std::to_string(i)).c_str(), i - 1);
        frame.push_back(identity());
        if (i > 0)
            frame.back().position.x = 1.0f;
    }
    mesh.addFrame(frame.data());
}

// The triangle list of a unit quad in the xy plane, both triangles sharing two corners.
std::vector<MeshSkinnedVertex> quadList(int bone) {
    // The texture coordinates repeat x and y, so u grows along +x and the expected tangent is (1,
    // 0, 0). Entries 0 and 3 are the same corner (0, 0), entries 2 and 4 the corner (1, 1); the
    // welding test relies on both pairs.
    vec3 n(0, 0, 1);
    auto v = [&](float x, float y) { return skinnedVertex(vec3(x, y, 0), n, x, y, {{bone, 1}}); };
    return {v(0, 0), v(1, 0), v(1, 1), v(0, 0), v(1, 1), v(0, 1)};
}

// Bone i's bind pose in mesh space: a new instance shows frame 0.
std::vector<mat4> bindPose(MeshSkinned &mesh) {
    // Each call leaves its new instance in the mesh; nothing here removes it.
    int id = mesh.addInstance();
    std::vector<mat4> world(mesh.getNumBones());
    for (int i = 0; i < mesh.getNumBones(); i++)
        world[i] = mesh.getBoneTransform(i, id);
    return world;
}

// The largest magnitude in the matrix, but at least 1, for scaling a tolerance. With a translation
// of 250 the 1e-4 used below becomes 0.025, while a pure rotation keeps 1e-4.
float maxAbs(const mat4 &m) {
    float ret = 1.0f;
    for (float f : m.mat)
        ret = std::max(ret, std::fabs(f));
    return ret;
}

// One model file and the fewest bones it has to yield, so that an import which finds almost no
// skeleton fails instead of passing the loops below with nothing to compare.
struct SkinnedModelCase {
    const char *path;
    int min_bones;
};

class MeshSkinnedModel : public testing::TestWithParam<SkinnedModelCase> {};

// Checks the hierarchy first, then the inverse bind matrices, then their combined effect on the
// vertices. A failure in an early part usually explains failures in the later ones.
TEST_P(MeshSkinnedModel, SkeletonAndBindPoseMatchAssimp) {
    MeshSkinnedImporter importer(GetParam().path);
    const aiScene *scene = importer.getScene();
    ASSERT_NE(scene, nullptr) << GetParam().path;
    MeshSkinned mesh;
    ASSERT_GT(importer.load(mesh), 0);
    ASSERT_GE(mesh.getNumBones(), GetParam().min_bones);

    // Names and parents: the nearest ancestor node that is a bone.
    for (int i = 0; i < mesh.getNumBones(); i++) {
        // The mesh keeps only the name of a bone, so the name is the link back to assimp's node.
        const aiNode *node = scene->mRootNode->FindNode(mesh.getBoneName(i));
        ASSERT_NE(node, nullptr) << mesh.getBoneName(i);
        const aiNode *up = node->mParent;
        // Nodes between two bones that are not bones themselves are skipped. When the walk runs
        // off the root, up is null and the bone is expected to be a root with parent -1.
        while (up && mesh.findBone(up->mName.C_Str()) == -1)
            up = up->mParent;
        EXPECT_EQ(mesh.getBoneParent(i), up ? mesh.findBone(up->mName.C_Str()) : -1);
        // The child lists have to agree with the parent indices: each listed child names bone i as
        // its parent.
        for (int c = 0; c < mesh.getNumBoneChilds(i); c++)
            EXPECT_EQ(mesh.getBoneParent(mesh.getBoneChild(i, c)), i);
    }
    // Only bones for which the importer has an offset matrix are compared; the others are covered
    // through names and parents alone.
    for (const auto &[name, offset] : importer.offsets()) {
        const mat4 &inverse_bind = mesh.getBoneInverseBind(mesh.findBone(name.c_str()));
        float scale = maxAbs(offset);
        for (int k = 0; k < 16; k++)
            ASSERT_NEAR(inverse_bind.mat[k], offset.mat[k], 1e-4f * scale) << name << " " << k;
    }

    // Skinned with the bind pose, every vertex stays where assimp has it.
    std::vector<mat4> world = bindPose(mesh);
    for (int s = 0; s < mesh.getNumSurfaces(); s++) {
        const MeshSkinnedSurface &surface = mesh.getSurface(s);
        // The name carries the index of the assimp mesh after an 8 character prefix. Reading it
        // from there keeps the pairing right even if surfaces and assimp meshes come in a
        // different order.
        const aiMesh *m = scene->mMeshes[std::stoi(surface.name + 8)];
        // Equal counts are needed before comparing vertex i with vertex i; a welded surface would
        // have fewer vertices and another numbering.
        ASSERT_EQ(unsigned(surface.num_vertex), m->mNumVertices);
        for (int i = 0; i < surface.num_vertex; i++) {
            const MeshSkinnedVertex &v = surface.vertex[i];
            vec3 p(0.0f);
            for (int k = 0; k < v.num_weights; k++) {
                // Inverse bind takes the vertex from mesh space to bone space and the bind pose
                // takes it back, so each product is close to the identity. The sum then returns
                // the position only if the weights add up to 1; weights adding up to 0.9 would
                // pull the vertex a tenth of the way to the origin.
                mat4 skin;
                mul4(skin, world[v.weights[k].bone], mesh.getBoneInverseBind(v.weights[k].bone));
                p += (skin * v.position) * v.weights[k].weight;
            }
            const aiVector3D &q = m->mVertices[i];
            // The tolerance grows with the largest coordinate, as float error does: 0.0001 near
            // the origin, 0.005 for a coordinate of 50.
            float tolerance = 1e-4f * std::max({1.0f, std::fabs(q.x), std::fabs(q.y),
                                                std::fabs(q.z)});
            ASSERT_NEAR(p.x, q.x, tolerance) << "surface " << s << " vertex " << i;
            ASSERT_NEAR(p.y, q.y, tolerance) << "surface " << s << " vertex " << i;
            ASSERT_NEAR(p.z, q.z, tolerance) << "surface " << s << " vertex " << i;
        }
    }
}

// The models are read from the system's assimp directory and not from the test tree. The last two
// ask for at least 10 bones, the small glTF skin for 2.
INSTANTIATE_TEST_SUITE_P(
    Models, MeshSkinnedModel,
    testing::Values(SkinnedModelCase{"/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf", 2},
                    SkinnedModelCase{"/usr/share/assimp/models/X/BCN_Epileptic.X", 10},
                    SkinnedModelCase{"/usr/share/assimp/models/X/Testwuson.X", 10}));

TEST(MeshSkinned, BonesFramesAndLookups) {
    MeshSkinned mesh;
    addChain(mesh, 3);
    // Added after the frame on purpose of two checks: the 200 character name is cut to 127, and
    // the child count of bone 0 below stays at 1 although this bone names it as parent.
    mesh.addBone(std::string(200, 'x').c_str(), 0);
    EXPECT_EQ(mesh.getNumBones(), 4);
    EXPECT_EQ(std::strlen(mesh.getBoneName(3)), 127u);
    EXPECT_EQ(mesh.findBone("b2"), 2);
    // Bone names are compared with their case, and a null or unknown name gives -1 as well.
    EXPECT_EQ(mesh.findBone("B2"), -1);
    EXPECT_EQ(mesh.findBone(nullptr), -1);
    EXPECT_EQ(mesh.findBone("missing"), -1);
    ASSERT_EQ(mesh.getNumBoneChilds(0), 1);
    EXPECT_EQ(mesh.getBoneChild(0, 0), 1);
    EXPECT_EQ(mesh.getNumBoneChilds(2), 0);
    // Bone 2 lies at x = 2 in the bind pose: its inverse bind moves it back to the origin.
    vec3 p = mesh.getBoneInverseBind(2) * vec3(2.0f, 0.5f, 0.0f);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 0.5f, 1e-6f);

    // Surface lookup follows the same rules as bone lookup. It is tried on a mesh without surfaces
    // first, then with one.
    EXPECT_EQ(mesh.findSurface(nullptr), -1);
    EXPECT_EQ(mesh.findSurface("quad"), -1);
    std::vector<MeshSkinnedVertex> quad = quadList(1);
    mesh.addSurface("quad", quad.data(), 6, 0);
    EXPECT_EQ(mesh.findSurface("quad"), 0);
    EXPECT_EQ(mesh.findSurface("Quad"), -1);
}

// A bone's parent must already be there: a later or unknown parent is refused, and nothing is
// added, so the hierarchy stays walkable in bone order.
TEST(MeshSkinned, AddBoneRefusesAParentNotYetAdded) {
    // The recorder has to exist before the first addBone() call to catch its errors.
    LogRecorder log;
    MeshSkinned mesh;
    mesh.addBone("root", -1);
    // One bone exists here, so the only valid parents are -1 and 0. Parent 1 is the index the new
    // bone itself would get.
    mesh.addBone("ahead", 1);
    mesh.addBone("self", 1);
    mesh.addBone("below", -2);
    mesh.addBone("child", 0);
    // Refused bones use up no index, which is why "child" becomes bone 1 right after "root".
    ASSERT_EQ(mesh.getNumBones(), 2);
    EXPECT_STREQ(mesh.getBoneName(1), "child");
    EXPECT_EQ(log.errors, "MeshSkinned::addBone(): bad parent 1 of \"ahead\" bone\n"
                          "MeshSkinned::addBone(): bad parent 1 of \"self\" bone\n"
                          "MeshSkinned::addBone(): bad parent -2 of \"below\" bone\n");
}

// The base class keeps the dual quaternion flag but ignores the patches flag, and its skinning and
// drawing calls return 0 with a surface present.
TEST(MeshSkinned, BaseSlotsKeepFlagsAndDrawNothing) {
    MeshSkinned mesh;
    addChain(mesh, 1);
    std::vector<MeshSkinnedVertex> quad = quadList(0);
    mesh.addSurface("quad", quad.data(), 6, 1);
    EXPECT_EQ(mesh.isDualQuaternions(), 0);
    // Any nonzero value would do as input; the getter has to give exactly 1, not the 5 passed in.
    mesh.setDualQuaternions(5);
    EXPECT_EQ(mesh.isDualQuaternions(), 1);
    mesh.setPatches(1);
    EXPECT_EQ(mesh.isPatches(), 0);
    // No instance was added to this mesh, so these numbers refer to nothing. The base
    // skinSurface() returns 0 for them all the same.
    int instances[2] = {0, 1};
    EXPECT_EQ(mesh.skinSurface(0, 0, instances, 2), 0);
    EXPECT_EQ(mesh.skinSurface(0, 0, 0), 0);
    EXPECT_EQ(mesh.render(0, 0), 0);
    EXPECT_EQ(mesh.renderInstanced(4, 0, 0), 0);
    EXPECT_EQ(mesh.getMemoryUsage(), 0u);
    mesh.create();
    mesh.destroy();
    mesh.clear();
    EXPECT_EQ(mesh.getNumBones(), 0);
    EXPECT_EQ(mesh.getNumSurfaces(), 0);
}

// A back end that records the slots the base calls, in order.
class RecordingSkinnedMesh : public MeshSkinned {
public:
    // One string for all calls, each entry ending in a space. The expected strings therefore end
    // in a space too.
    std::string calls;
    void bind() override { calls += "bind "; }
    void unbind() override { calls += "unbind "; }
    void enable() override { calls += "enable "; }
    void disable() override { calls += "disable "; }
    // The fixed result of 2 differs from the 0 of the base class, so the test can see that
    // render() hands back what the slot returned.
    int renderSurface(int surface, int instance) override {
        calls += "draw" + std::to_string(surface) + "." + std::to_string(instance) + " ";
        return 2;
    }
    // The result depends on num, so a lost or swapped argument shows in the total: 5 instances
    // give 10.
    int renderInstancedSurface(int num, int surface, int instance) override {
        calls += "draw" + std::to_string(num) + "x" + std::to_string(surface) + "." +
                 std::to_string(instance) + " ";
        return 2 * num;
    }

protected:
    // Calls the base first, because the number recorded is its result. In the test below that is
    // the vertex count of the new surface.
    int add_surface(MeshSkinnedSurface &s) override {
        int ret = MeshSkinned::add_surface(s);
        calls += "add" + std::to_string(ret) + " ";
        return ret;
    }
};

TEST(MeshSkinned, DrawsAndAddsThroughTheSlots) {
    RecordingSkinnedMesh mesh;
    addChain(mesh, 1);
    std::vector<MeshSkinnedVertex> quad = quadList(0);
    // The six list entries weld to four vertices before the slot is called, hence "add4". The
    // indexed surface below keeps its three vertices as given.
    mesh.addSurface("welded", quad.data(), 6, 0);
    int indices[] = {0, 1, 2};
    mesh.addSurface("indexed", quad.data(), 3, indices, 3);
    mesh.addMeshSurface("copy", &mesh, 0);
    // Appending to surface 0 goes past the add_surface slot, so four calls leave only three
    // entries. Source and target are the same mesh here, but different surfaces.
    mesh.addMeshSurface(0, &mesh, 1);
    EXPECT_EQ(mesh.calls, "add4 add3 add4 ");
    mesh.calls.clear();
    // Surface 1, instance 3. The mesh has no such instance; the base passes the number on to the
    // slot unchanged.
    EXPECT_EQ(mesh.render(1, 3), 2);
    EXPECT_EQ(mesh.renderInstanced(5, 0, 2), 10);
    EXPECT_EQ(mesh.calls, "bind enable draw1.3 disable unbind bind enable draw5x0.2 disable unbind ");
    mesh.calls.clear();
    // The mesh has surfaces 0 to 2. Here -1 is just another bad index, while Mesh::render() takes
    // -1 as all surfaces.
    for (int surface : {-1, 4, 1 << 30}) {
        EXPECT_EQ(mesh.render(surface, 0), 0) << surface;
        EXPECT_EQ(mesh.renderInstanced(2, surface, 0), 0) << surface;
    }
    EXPECT_EQ(mesh.calls, "") << "a surface the mesh does not have reaches no slot";
}

// Bone i of the chain sits at (i, 0, 0), so moving a vertex into the space of bone i subtracts i
// from its x.
TEST(MeshSkinned, SurfaceBoneListsAndBoxesInBindSpace) {
    MeshSkinned mesh;
    addChain(mesh, 10);
    vec3 n(0, 0, 1);
    std::vector<MeshSkinnedVertex> vertices = {
        skinnedVertex(vec3(7, 0, 0), n, 0, 0, {{7, 1.0f}}),
        skinnedVertex(vec3(8, 1, 0), n, 1, 0, {{3, 0.5f}, {7, 0.5f}}),
        skinnedVertex(vec3(9, 0, 1), n, 0, 1, {{9, 1.0f}, {3, 0.0f}}),
    };
    int indices[] = {0, 1, 2};
    mesh.addSurface("s", vertices.data(), 3, indices, 3);
    // The list holds each bone once, in the order the vertices first use it: 7, then 3, then 9. It
    // is not sorted by bone index.
    ASSERT_EQ(mesh.getNumSurfaceBones(0), 3);
    EXPECT_EQ(mesh.getSurfaceBone(0, 0), 7);
    EXPECT_EQ(mesh.getSurfaceBone(1, 0), 3);
    EXPECT_EQ(mesh.getSurfaceBone(2, 0), 9);
    // Two vectors per bone, so three bones take six.
    EXPECT_EQ(mesh.getNumSurfaceBoneVectors(0), 6);
    const MeshSkinnedSurface &s = mesh.getSurface(0);
    EXPECT_EQ(MeshSkinned::findSurfaceBone(s, 9), 2);
    // A bone missing from the list gives 0, the same answer as for the first entry. The result
    // alone does not tell the two cases apart.
    EXPECT_EQ(MeshSkinned::findSurfaceBone(s, 5), 0);
    // Bone 7 sits at x = 7: its box holds vertices 0 and 1 moved by -7.
    EXPECT_EQ(s.bone_boxes[0].getMin(), vec3(0, 0, 0));
    // Vertex 0 at (7, 0, 0) becomes (0, 0, 0) and vertex 1 at (8, 1, 0) becomes (1, 1, 0).
    EXPECT_EQ(s.bone_boxes[0].getMax(), vec3(1, 1, 0));
    // A weight of 0 still counts: bone 3 (at x = 3) holds vertices 1 and 2.
    EXPECT_EQ(s.bone_boxes[1].getMin(), vec3(5, 0, 0));
    // Vertex 1 becomes (5, 1, 0) and vertex 2, whose weight for this bone is 0, becomes (6, 0, 1).
    // Without vertex 2 the maximum would be (5, 1, 0).
    EXPECT_EQ(s.bone_boxes[1].getMax(), vec3(6, 1, 1));
}

TEST(MeshSkinned, WeldsAFlatQuadAndComputesTangents) {
    MeshSkinned mesh;
    addChain(mesh, 2);
    std::vector<MeshSkinnedVertex> quad = quadList(1);
    mesh.addSurface("quad", quad.data(), 6, 0);
    const MeshSkinnedSurface &s = mesh.getSurface(0);
    // Six corners with two repeated leave four vertices, while the index count stays at six.
    ASSERT_EQ(s.num_vertex, 4);
    ASSERT_EQ(s.num_indices, 6);
    for (int i = 0; i < 6; i++) {
        // Goes through the indices, so the check holds for whatever order welding gives the
        // vertices.
        const MeshSkinnedVertex &v = s.vertex[s.indices[i]];
        EXPECT_EQ(v.position, quad[i].position);
        EXPECT_EQ(v.weights[0].bone, 1);
        EXPECT_NEAR(v.tangent.x, 1.0f, 1e-6f);
        EXPECT_EQ(v.tangent.w, 1.0f);
    }
    // Different weights keep otherwise equal vertices apart.
    quad[3].weights[0] = {0, 1.0f};
    // Entries 0 and 3 now differ in their bone and stay separate, while 2 and 4 still weld: 6 - 1
    // = 5 vertices. The surface uses bones 0 and 1.
    mesh.addSurface("split", quad.data(), 6, 1);
    EXPECT_EQ(mesh.getSurface(1).num_vertex, 5);
    EXPECT_EQ(mesh.getNumSurfaceBones(1), 2);

    // Identical texture coordinates: the tangent is perpendicular to the normal, w = +1.
    vec3 n(0, 0, 1);
    std::vector<MeshSkinnedVertex> flat = {skinnedVertex(vec3(0, 0, 0), n, 0.5f, 0.5f, {}),
                                           skinnedVertex(vec3(1, 0, 0), n, 0.5f, 0.5f, {}),
                                           skinnedVertex(vec3(0, 1, 0), n, 0.5f, 0.5f, {})};
    mesh.addSurface("flat", flat.data(), 3, 0);
    const MeshSkinnedVertex &v = mesh.getSurface(2).vertex[0];
    // With no texture direction to follow, the exact tangent is left open. Only its right angle to
    // the normal, its unit length and its sign are checked.
    EXPECT_NEAR(dot(vec3(v.tangent.x, v.tangent.y, v.tangent.z), n), 0.0f, 1e-6f);
    EXPECT_NEAR(length(vec3(v.tangent.x, v.tangent.y, v.tangent.z)), 1.0f, 1e-6f);
    EXPECT_EQ(v.tangent.w, 1.0f);
}

// A vertex without weights is accepted and bound fully to bone 0, while a weight on a bone the
// mesh lacks makes addSurface() refuse the whole surface.
TEST(MeshSkinned, MendsVerticesWithoutWeightsAndRefusesUnknownBones) {
    MeshSkinned mesh;
    addChain(mesh, 2);
    vec3 n(0, 0, 1);
    std::vector<MeshSkinnedVertex> vertices = {skinnedVertex(vec3(0, 0, 0), n, 0, 0, {}),
                                               skinnedVertex(vec3(1, 0, 0), n, 1, 0, {{1, 1}}),
                                               skinnedVertex(vec3(0, 1, 0), n, 0, 1, {{1, 1}})};
    int indices[] = {0, 1, 2};
    mesh.addSurface("unweighted", vertices.data(), 3, indices, 3);
    const MeshSkinnedVertex &v = mesh.getSurface(0).vertex[0];
    EXPECT_EQ(v.num_weights, 1);
    EXPECT_EQ(v.weights[0].bone, 0);
    EXPECT_EQ(v.weights[0].weight, 1.0f);
    // Bone 0 appears in the surface's list though no vertex named it, so the mending comes before
    // the list is gathered.
    EXPECT_EQ(mesh.getSurfaceBone(0, 0), 0);
    EXPECT_EQ(mesh.getSurfaceBone(1, 0), 1);

    LogRecorder log;
    // The mesh has bones 0 and 1, so 2 and -1 are the nearest bad values on either side.
    for (int bone : {2, -1}) {
        vertices[2].weights[0].bone = bone;
        // Both overloads are tried, with indices and as a plain triangle list. Two bad bones times
        // two overloads give the four errors counted below.
        mesh.addSurface("bad", vertices.data(), 3, indices, 3);
        mesh.addSurface("bad", vertices.data(), 3, 0);
    }
    EXPECT_EQ(mesh.getNumSurfaces(), 1);
    std::vector<std::string> errors = log.texts("e");
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "MeshSkinned::addSurface(): bad bone 2 in \"bad\" surface\n");
}

// Weights are carried over by the name of their bone, since the same index means different bones
// in the two meshes.
TEST(MeshSkinned, CopiesSurfacesByBoneName) {
    MeshSkinned source;
    // The source ends up with s0 to s3 as bones 0 to 3, b1 as 4 and b0 as 5. In the target b0 is 0
    // and b1 is 1, so a copy of plain indices could not pass.
    addChain(source, 4, "s");
    source.addBone("b1", -1);
    source.addBone("b0", -1);
    vec3 n(0, 0, 1);
    std::vector<MeshSkinnedVertex> vertices = {
        skinnedVertex(vec3(0, 0, 0), n, 0, 0, {{5, 0.5f}, {3, 0.5f}}),
        skinnedVertex(vec3(1, 0, 0), n, 1, 0, {{4, 1.0f}}),
        skinnedVertex(vec3(0, 1, 0), n, 0, 1, {{2, 0.25f}, {3, 0.75f}}),
    };
    int indices[] = {0, 1, 2};
    source.addSurface("source", vertices.data(), 3, indices, 3);

    MeshSkinned mesh;
    addChain(mesh, 2);
    LogRecorder log;
    mesh.addMeshSurface("copy", &source, 0);
    // Each missing bone is reported once, although s3 is used by two vertices. The order is that
    // of first use: s3 in vertex 0, s2 in vertex 2.
    EXPECT_EQ(log.texts("e"), (std::vector<std::string>{
                                  "MeshSkinned::addMeshSurface(): can't find \"s3\" bone\n",
                                  "MeshSkinned::addMeshSurface(): can't find \"s2\" bone\n"}));
    const MeshSkinnedSurface &copy = mesh.getSurface(0);
    EXPECT_STREQ(copy.name, "copy");
    // Source bone 5 is b0, which is bone 0 here. The second weight was on s3, which this mesh
    // lacks, and falls back to bone 0.
    EXPECT_EQ(copy.vertex[0].weights[0].bone, 0);
    EXPECT_EQ(copy.vertex[0].weights[1].bone, 0);
    EXPECT_EQ(copy.vertex[1].weights[0].bone, 1);
    // A weight keeps its value even when its bone was replaced by the fallback.
    EXPECT_EQ(copy.vertex[2].weights[1].weight, 0.75f);

    // Appending to it: indices move past the former vertices, boxes grow, tangents stay.
    vec4 tangent = copy.vertex[0].tangent;
    // A tangent that the geometry would not give. If appending computed the tangents of the former
    // vertices again, this value would be lost.
    mesh.getSurface(0).vertex[0].tangent = vec4(0, 1, 0, -1);
    mesh.addMeshSurface(0, &source, 0);
    const MeshSkinnedSurface &joined = mesh.getSurface(0);
    // The append reports s3 and s2 again, which makes four errors in total.
    EXPECT_EQ(log.texts("e").size(), 4u);
    ASSERT_EQ(joined.num_vertex, 6);
    ASSERT_EQ(joined.num_indices, 6);
    // The surface had three vertices, so the appended indices 0, 1, 2 become 3, 4, 5.
    EXPECT_EQ(joined.indices[3], 3);
    EXPECT_EQ(joined.indices[5], 5);
    EXPECT_EQ(joined.vertex[0].tangent, vec4(0, 1, 0, -1));
    EXPECT_EQ(joined.vertex[3].tangent, tangent);
    EXPECT_EQ(joined.vertex[4].weights[0].bone, 1);

    MeshSkinned grown;
    addChain(grown, 2);
    // Placed away from the source's vertices, so that the box of bone 0 has to grow when they are
    // joined.
    std::vector<MeshSkinnedVertex> far = {
        skinnedVertex(vec3(5, 5, 5), n, 0, 0, {{0, 1.0f}}),
        skinnedVertex(vec3(6, 5, 5), n, 1, 0, {{0, 1.0f}}),
        skinnedVertex(vec3(5, 6, 5), n, 0, 1, {{0, 1.0f}}),
    };
    grown.addSurface("far", far.data(), 3, indices, 3);
    grown.addMeshSurface(0, &source, 0);
    // The box of bone 0 was (5, 5, 5) to (6, 6, 5). The source vertex at the origin pulls the
    // minimum down, and the maximum stays. Bone 1 joins the list through source vertex 1.
    EXPECT_EQ(grown.getSurface(0).bone_boxes[0].getMin(), vec3(0, 0, 0));
    EXPECT_EQ(grown.getSurface(0).bone_boxes[0].getMax(), vec3(6, 6, 5));
    EXPECT_EQ(grown.getNumSurfaceBones(0), 2);
}

// The packed records of both layouts as Python's struct reads them, one line per vertex of the
// half file, then of the float file: the values as their bits (two floats and 20 halves, or 22
// floats). One run of Python reads both, as starting a process is the slow part.
std::string pythonRecords(const std::string &half_path, const std::string &float_path) {
    // "<" means little-endian without padding, so a half record is 2 * 4 + 20 * 2 = 48 bytes and a
    // float record 22 * 4 = 88. Reading unsigned integers prints the exact bits, free of decimal
    // rounding. The assert rejects a file that ends within a record.
    std::string script =
        "import struct, sys\n"
        "for path, f in (sys.argv[1], \"<2I20H\"), (sys.argv[2], \"<22I\"):\n"
        "    d = open(path, \"rb\").read()\n"
        "    assert len(d) % struct.calcsize(f) == 0\n"
        "    for r in struct.iter_unpack(f, d):\n"
        "        print(*r)\n";
    return runProgram({"python3", "-c", script, half_path, float_path}).output;
}

// Comparing bits tells -0 from 0 and lets a NaN equal itself, neither of which a float comparison
// does. memcpy reads the bits without breaking the aliasing rules.
uint32_t bitsOf(float f) {
    uint32_t ret;
    std::memcpy(&ret, &f, sizeof(ret));
    return ret;
}

// The 22 values of a vertex in layout order.
std::vector<float> layoutValues(const MeshSkinnedSurface &s, const MeshSkinnedVertex &v) {
    // Position z is not next to x and y but follows the normal. The order is 2 position values, 4
    // bones, 4 weights, 4 texture coordinates, 3 normal values, z and 4 tangent values, 22 in all.
    std::vector<float> ret = {v.position.x, v.position.y};
    // Works on a copy, so a vertex without weights can get bone 0 with weight 1 in its first entry
    // while the surface stays untouched. The other three entries are kept as they are.
    MeshSkinnedWeight weights[4];
    std::copy(v.weights, v.weights + 4, weights);
    if (v.num_weights == 0)
        weights[0] = {0, 1.0f};
    // All four entries are written, whatever num_weights says. The value is the place in the
    // surface's bone list times 2, as each bone takes two vectors: place 3 gives 6.
    for (const MeshSkinnedWeight &w : weights)
        ret.push_back(float(MeshSkinned::findSurfaceBone(s, w.bone) * 2));
    for (const MeshSkinnedWeight &w : weights)
        ret.push_back(w.weight);
    for (float f : {v.texcoord.x, v.texcoord.y, v.texcoord.z, v.texcoord.w, v.normal.x,
                    v.normal.y, v.normal.z, v.position.z, v.tangent.x, v.tangent.y, v.tangent.z,
                    v.tangent.w})
        ret.push_back(f);
    return ret;
}

// Surfaces of many vertices (blocks of them, and a remainder), every weight count, values a
// half cannot hold, and a bone list both within a lookup table's reach and beyond it: each
// packed value as layoutValues gives it, narrowed one at a time by float_to_half.
TEST(MeshSkinned, PacksManyVerticesAsLayoutValues) {
    // The first pass leaves the bone list as built; the second adds a bone number far above the
    // others.
    for (int far_bone : {0, 70000}) {
        MeshSkinned mesh;
        addChain(mesh, 6);
        std::vector<MeshSkinnedVertex> vertices;
        for (int i = 0; i < 150; i++) {
            std::vector<MeshSkinnedWeight> weights;
            // Gives 0 to 4 weights in turn. Vertex 9 gets bones 3, 5, 1 and 3 again with weights
            // 0.1 to 0.4, so a repeated bone occurs, and sums other than 1 have to be packed as
            // they are.
            for (int k = 0; k < i % 5; k++)
                weights.push_back({(i + 2 * k) % 6, 0.1f * float(k + 1)});
            vec3 n = normalize(vec3(0.3f, -0.2f, 0.9f + 0.01f * float(i)));
            // The second texture coordinate passes 65504, the largest half, from vertex 22 on,
            // where it is 66000.
            vertices.push_back(skinnedVertex(vec3(float(i), -0.37f * float(i), 0.5f), n,
                                             1e-3f * float(i), 3e3f * float(i), weights));
        }
        std::vector<int> indices(vertices.size());
        for (size_t i = 0; i < indices.size(); i++)
            indices[i] = int(i);
        mesh.addSurface("s", vertices.data(), int(vertices.size()), indices.data(),
                        int(indices.size()));
        MeshSkinnedSurface &s = mesh.getSurface(0);
        // Written after addSurface(), so these values reach only the packers and not the tangent
        // and box computations. 1e-30 is far below the smallest half above zero, about 6e-8.
        s.vertex[7].tangent.w = NAN;
        s.vertex[8].position.z = -INFINITY;
        s.vertex[9].normal.y = 1e-30f;
        if (far_bone != 0) {
            // The number goes straight into the surface's list; the mesh has no such bone. Vertex
            // 10 has no weights, as 10 % 5 is 0, but its second entry is still packed, so the
            // number is looked up.
            s.bones.append(far_bone);
            s.vertex[10].weights[1].bone = far_bone;
        }

        std::vector<unsigned char> halves(size_t(s.num_vertex) * MeshSkinned::HALF_VERTEX_SIZE);
        std::vector<unsigned char> floats(size_t(s.num_vertex) * MeshSkinned::FLOAT_VERTEX_SIZE);
        std::vector<int> out_indices(size_t(s.num_indices));
        // The last argument is added to each index, as the next check shows for 7.
        mesh.pack_half_vertices(s, halves.data(), out_indices.data(), 7);
        EXPECT_EQ(out_indices.back(), 7 + s.indices[s.num_indices - 1]);
        // The index output may be null, and only the vertices are written then.
        mesh.pack_float_vertices(s, floats.data(), nullptr, 0);
        for (int i = 0; i < s.num_vertex; i++) {
            std::vector<float> values = layoutValues(s, s.vertex[i]);
            const unsigned char *half = &halves[size_t(i) * MeshSkinned::HALF_VERTEX_SIZE];
            const unsigned char *single = &floats[size_t(i) * MeshSkinned::FLOAT_VERTEX_SIZE];
            for (int k = 0; k < 22; k++) {
                uint32_t packed_float = 0;
                std::memcpy(&packed_float, single + 4 * k, 4);
                ASSERT_EQ(packed_float, bitsOf(values[size_t(k)]))
                    << far_bone << " " << i << " " << k;
                uint32_t packed_half = 0, expected = bitsOf(values[size_t(k)]);
                // The first two values stay floats in the half layout and fill bytes 0 to 7. Value
                // k after them is at 8 + 2 * (k - 2), so the last, k = 21, is at byte 46.
                if (k < 2) {
                    std::memcpy(&packed_half, half + 4 * k, 4);
                } else {
                    std::memcpy(&packed_half, half + 8 + 2 * (k - 2), 2);
                    expected = float_to_half(values[size_t(k)]);
                }
                ASSERT_EQ(packed_half, expected) << far_bone << " " << i << " " << k;
            }
        }
        // Value 3 is the second bone entry. The added bone is last in the list, so this confirms
        // that the reference itself found it instead of falling back to 0.
        if (far_bone != 0)
            EXPECT_EQ(layoutValues(s, s.vertex[10])[3], float(2 * (s.bones.size() - 1)));
    }
}

TEST(MeshSkinned, PacksLayoutsReadByPythonStruct) {
    // Fails instead of skipping on a processor without F16C, because the expected halves below are
    // computed with it.
    ASSERT_TRUE(__builtin_cpu_supports("f16c")) << "the reference conversion needs F16C";
    MeshSkinned mesh;
    addChain(mesh, 6);
    vec3 n = normalize(vec3(0.3f, -0.2f, 0.9f));
    // The bones are first used in the order 5, 2, 4, 3, so list places differ from bone numbers.
    // The z of 70000 is beyond the largest half, and z is one of the values stored as a half.
    std::vector<MeshSkinnedVertex> vertices = {
        skinnedVertex(vec3(1234.567f, -0.333f, 70000.0f), n, 0.1f, 0.7f,
                      {{5, 0.6f}, {2, 0.3f}, {4, 0.1f}}),
        skinnedVertex(vec3(1e-3f, 2.5f, -3.14159f), n, 1.3f, -2.2f, {{2, 1.0f}}),
        skinnedVertex(vec3(-7.1f, 6.02e-5f, 0.1f), n, 0.4f, 0.4f,
                      {{4, 0.25f}, {5, 0.25f}, {2, 0.25f}, {3, 0.25f}}),
    };
    int indices[] = {0, 1, 2};
    mesh.addSurface("s", vertices.data(), 3, indices, 3);
    // The mended weightless case as a packer may meet it in a record filled by hand.
    mesh.getSurface(0).vertex[1].num_weights = 0;
    // Vertex 1 still has bone 2 in its first entry, but with a count of 0 it has to be packed as
    // bone 0 with weight 1.
    const MeshSkinnedSurface &s = mesh.getSurface(0);

    std::string paths[2] = {tempPath("skinned_half.bin"), tempPath("skinned_float.bin")};
    const int sizes[2] = {MeshSkinned::HALF_VERTEX_SIZE, MeshSkinned::FLOAT_VERTEX_SIZE};
    for (int f = 0; f < 2; f++) {
        // One byte more than three records need, filled with 0xcd, shows a packer that writes past
        // the end.
        std::vector<unsigned char> bytes(size_t(sizes[f]) * 3 + 1, 0xcd);
        int out_indices[3];
        if (f == 0)
            mesh.pack_half_vertices(s, bytes.data(), out_indices, 100);
        else
            mesh.pack_float_vertices(s, bytes.data(), out_indices, 100);
        EXPECT_EQ(bytes.back(), 0xcd);
        // Index 2 plus the base of 100.
        EXPECT_EQ(out_indices[2], 102);
        // The extra byte must not reach the file, or its length would no longer be a multiple of
        // the record size and the Python script would stop.
        bytes.pop_back();
        writeBytes(paths[f], bytes);
    }
    std::istringstream lines(pythonRecords(paths[0], paths[1]));
    // The files are removed before the checks, since a failing ASSERT leaves the test at once.
    for (const std::string &path : paths)
        std::remove(path.c_str());
    // The loops have to follow the order of the output: the half file first, then the float file,
    // vertex by vertex. The stream has no other marks to find a value by.
    for (int f = 0; f < 2; f++) {
        for (int i = 0; i < 3; i++) {
            std::vector<float> values = layoutValues(s, s.vertex[i]);
            for (int k = 0; k < 22; k++) {
                uint32_t read = 0;
                // An ASSERT, because after one missing value nothing further can be read. This is
                // also where a failed Python run shows.
                ASSERT_TRUE(lines >> read) << sizes[f] << " vertex " << i << " value " << k;
                uint32_t expected = f == 1 || k < 2 ? bitsOf(values[k]) : f16cTruncate(values[k]);
                EXPECT_EQ(read, expected) << sizes[f] << " vertex " << i << " value " << k;
            }
        }
    }
    // Checks the reference against a known number. Bone 4 is at place 2 of the list, giving 4.0,
    // whose half has exponent 15 + 2 = 17 and no fraction: 17 << 10 is 0x4400.
    EXPECT_EQ(f16cTruncate(2.0f * MeshSkinned::findSurfaceBone(s, 4)), 0x4400);
}

}  // namespace
