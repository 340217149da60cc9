// MeshSkinned files: ".smesh" and ".sanim" written from assimp's models and read back, their
// bytes as Python's struct reads them, animations attached from files, and damaged files.
#include "render/resources/MeshSkinned.h"

#include "corelib/File.h"
#include "math/Transform.h"
#include "tests/render/resources/AnimatedMesh.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MeshSkinnedImporter.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <pthread.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string skinnedTempPath(const std::string &name) {
    return testing::TempDir() + "velorin_skinned_" + name;
}

std::string pythonRecords(const std::string &path) {
    // Appended rather than added: GCC 12's -O2 warns falsely about the sum's copy.
    std::string script = VELORIN_SOURCE_DIR;
    script += "/tests/render/resources/scripts/skinned_files.py";
    ProcessResult result = runProgram({"python3", script, path}, {.errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

std::vector<char> readCharBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeCharBytes(const std::string &path, const std::vector<char> &bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void expectSameSkeleton(const MeshSkinned &a, const MeshSkinned &b) {
    ASSERT_EQ(a.getNumBones(), b.getNumBones());
    for (int i = 0; i < a.getNumBones(); i++) {
        EXPECT_STREQ(a.getBoneName(i), b.getBoneName(i));
        EXPECT_EQ(a.getBoneParent(i), b.getBoneParent(i));
        ASSERT_EQ(a.getNumBoneChilds(i), b.getNumBoneChilds(i));
    }
}

class SkinnedModelFile : public testing::TestWithParam<const char *> {};

TEST_P(SkinnedModelFile, SmeshKeepsSkeletonFramesAndSurfaces) {
    MeshSkinnedImporter importer(GetParam());
    MeshSkinned mesh;
    ASSERT_GT(importer.load(mesh), 0);
    std::string path = skinnedTempPath("model.smesh");
    ASSERT_EQ(mesh.save(path.c_str()), 1);
    MeshSkinned loaded(path.c_str());
    expectSameSkeleton(mesh, loaded);
    EXPECT_STREQ(loaded.getAnimation(0), path.c_str());
    ASSERT_EQ(loaded.getNumInstances(), 1);
    for (int i = 0; i < mesh.getNumBones(); i++) {
        for (int k = 0; k < 16; k++)
            ASSERT_EQ(loaded.getBoneInverseBind(i).mat[k], mesh.getBoneInverseBind(i).mat[k]);
    }
    ASSERT_EQ(loaded.getNumSurfaces(), mesh.getNumSurfaces());
    for (int s = 0; s < mesh.getNumSurfaces(); s++) {
        const MeshSkinnedSurface &a = mesh.getSurface(s), &b = loaded.getSurface(s);
        EXPECT_STREQ(a.name, b.name);
        ASSERT_EQ(a.num_vertex, b.num_vertex);
        ASSERT_EQ(a.num_indices, b.num_indices);
        EXPECT_TRUE(std::equal(a.indices, a.indices + a.num_indices, b.indices));
        for (int i = 0; i < a.num_vertex; i++) {
            const MeshSkinnedVertex &va = a.vertex[i], &vb = b.vertex[i];
            ASSERT_EQ(va.position, vb.position);
            ASSERT_EQ(va.texcoord, vb.texcoord);
            // Normals are 16-bit per component, weights 8-bit relative to the largest.
            ASSERT_NEAR(length(va.normal - vb.normal), 0.0f, 1e-4f);
            ASSERT_EQ(va.num_weights, vb.num_weights);
            for (int j = 0; j < va.num_weights; j++) {
                ASSERT_EQ(va.weights[j].bone, vb.weights[j].bone);
                ASSERT_NEAR(va.weights[j].weight, vb.weights[j].weight, 1.0f / 128.0f);
            }
        }
    }
    std::remove(path.c_str());
}

// The model's animation saved as the frames of a skeleton-only ".sanim", then attached to the
// model by name: every frame within the 16-bit steps of its range.
TEST_P(SkinnedModelFile, SanimKeepsFramesWithinTheirQuantisation) {
    MeshSkinnedImporter importer(GetParam());
    AnimatedMesh mesh;
    ASSERT_GT(importer.load(mesh), 0);
    if (!importer.getScene()->mNumAnimations)
        return;
    std::unique_ptr<MeshSkinnedAnimation> animation(importer.animation(mesh, 0, "take"));
    MeshSkinned skeleton;
    for (int i = 0; i < mesh.getNumBones(); i++)
        skeleton.addBone(mesh.getBoneName(i), mesh.getBoneParent(i));
    for (MeshSkinnedTransform *frame : animation->frames)
        skeleton.addFrame(frame);
    std::string path = skinnedTempPath("take.sanim");
    ASSERT_EQ(skeleton.save(path.c_str()), 1);

    int id = mesh.addInstance();
    ASSERT_EQ(mesh.setAnimation(path.c_str(), id), 1);
    ASSERT_EQ(mesh.getNumFrames(id), animation->frames.size());
    vec4 lo(1e9f), hi(-1e9f);
    for (MeshSkinnedTransform *frame : animation->frames) {
        for (int i = 0; i < mesh.getNumBones(); i++) {
            lo = min(lo, frame[i].position);
            hi = max(hi, frame[i].position);
        }
    }
    vec4 step = (hi - lo + vec4(1.0f)) * (1.0f / 65535.0f);
    for (int f = 0; f < animation->frames.size(); f += 7) {
        std::unique_ptr<MeshSkinnedTransform[]> read(mesh.getAnimationFrame(f, id));
        for (int i = 0; i < mesh.getNumBones(); i++) {
            const MeshSkinnedTransform &t = animation->frames[f][i];
            for (int c = 0; c < 4; c++) {
                ASSERT_NEAR(read[i].position[c], t.position[c], step[c] * 1.01f) << f;
                // Unit rotations: the sign is free, each component within two steps.
                const quat &q = read[i].rotation;
                float d = q.x * t.rotation.x + q.y * t.rotation.y + q.z * t.rotation.z +
                          q.w * t.rotation.w;
                float sign = d < 0.0f ? -1.0f : 1.0f;
                ASSERT_NEAR(sign * read[i].rotation[c], t.rotation[c], 3.0f / 65535.0f) << f;
            }
        }
    }
    for (MeshSkinnedTransform *frame : animation->frames)
        delete[] frame;
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Models, SkinnedModelFile,
    testing::Values("/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf",
                    "/usr/share/assimp/models/X/BCN_Epileptic.X",
                    "/usr/share/assimp/models/X/Testwuson.X",
                    "/usr/share/assimp/models/BVH/01_01.bvh"));

TEST(MeshSkinnedFile, LayoutAsPythonReadsIt) {
    MeshSkinned mesh;
    mesh.addBone("root", -1);
    mesh.addBone("arm", 0);
    MeshSkinnedTransform frame[2] = {MeshSkinnedTransform::identity(),
                                     MeshSkinnedTransform::identity()};
    for (int f = 0; f <= 10; f++) {
        // The root moves along x from 0 to 10, the arm stays.
        frame[0].position.x = float(f);
        mesh.addFrame(frame);
    }
    MeshSkinnedVertex v[3];
    for (int i = 0; i < 3; i++) {
        v[i].position = vec3(float(i), float(i & 1), 0.0f);
        v[i].normal = vec3(0.0f, 0.0f, 1.0f);
        v[i].num_weights = 2;
        v[i].weights[0] = {0, 0.25f};
        v[i].weights[1] = {1, 0.75f};
    }
    v[2].num_weights = 1;
    v[2].weights[0] = {1, 0.4f};
    int indices[3] = {0, 1, 2};
    mesh.addSurface("skin", v, 3, indices, 3);

    std::string smesh = skinnedTempPath("layout.smesh"), sanim = skinnedTempPath("layout.sanim");
    ASSERT_EQ(mesh.save(smesh.c_str()), 1);
    ASSERT_EQ(mesh.save(sanim.c_str()), 1);
    std::string records = pythonRecords(smesh);
    EXPECT_NE(records.find("bones 2\nbone root -1\nbone arm 0\nframes 11\n"), std::string::npos);
    EXPECT_NE(records.find("surface skin 3\nweights 0 0 85 1 255\n"), std::string::npos);
    EXPECT_NE(records.find("weights 2 1 255\ntexcoords 0 0\ntexcoords 1 0\ntriangles 1\n"),
              std::string::npos);
    records = pythonRecords(sanim);
    EXPECT_NE(records.find("min 0.0 0.0 0.0 1.0\nrange 11.0 1.0 1.0 1.0\nframes 11\n"),
              std::string::npos);
    EXPECT_NE(records.find("mask 0 0 255\nmask 0 1 255\nmask 1 0 1\nmask 1 1 0\n"),
              std::string::npos);

    // Read back: (0.25, 0.75) within a byte, a single 0.4 as 1.
    MeshSkinned loaded(smesh.c_str());
    const MeshSkinnedVertex *read = loaded.getSurface(0).vertex;
    EXPECT_NEAR(read[0].weights[0].weight, 0.25f, 1.0f / 255.0f);
    EXPECT_NEAR(read[0].weights[1].weight, 0.75f, 1.0f / 255.0f);
    EXPECT_EQ(read[2].weights[0].weight, 1.0f);
    // A ".sanim" as the mesh: bones, frames and one instance, no surfaces.
    MeshSkinned animation(sanim.c_str());
    EXPECT_EQ(animation.getNumBones(), 2);
    EXPECT_EQ(animation.getNumSurfaces(), 0);
    ASSERT_EQ(animation.getNumInstances(), 1);
    EXPECT_EQ(animation.getNumFrames(0), 11);
    animation.setFrame(7.0f, -1, -1, 0);
    EXPECT_NEAR(animation.getBoneTransform(0, 0).m03, 7.0f, 11.0f / 65535.0f);
    std::remove(smesh.c_str());
    std::remove(sanim.c_str());
}

TEST(MeshSkinnedFile, NamesSelectTheFormatByExactExtension) {
    MeshSkinned mesh;
    mesh.addBone("root", -1);
    MeshSkinnedTransform t = MeshSkinnedTransform::identity();
    mesh.addFrame(&t);
    LogRecorder log;
    for (const char *name : {"model.Smesh", "model.smesh.bak", "model", "model.SAnim"}) {
        EXPECT_EQ(mesh.save(name), 0) << name;
        EXPECT_TRUE(log.has("MeshSkinned::save(): unknown format of \"" + std::string(name) +
                            "\" file\n"));
        MeshSkinnedAnimation record;
        EXPECT_EQ(mesh.load(name, record), 0);
        MeshSkinned other;
        EXPECT_EQ(other.load(name), 0);
        EXPECT_TRUE(log.has("MeshSkinned::load(): unknown format of \"" + std::string(name) +
                            "\" file\n"));
    }
    std::string upper = skinnedTempPath("UPPER.SMESH");
    EXPECT_EQ(mesh.save(upper.c_str()), 1);
    MeshSkinned loaded;
    EXPECT_EQ(loaded.load(upper.c_str()), 1);
    EXPECT_EQ(loaded.getNumBones(), 1);
    EXPECT_EQ(loaded.load("missing.smesh"), 0);
    EXPECT_TRUE(log.has("MeshSkinned::load_smesh(): can't open \"missing.smesh\" file\n"));
    EXPECT_EQ(loaded.getNumBones(), 0);
    std::remove(upper.c_str());
}

// A small mesh and animation, cut at every length and with every byte flipped: a damaged file
// is reported and leaves nothing behind, and nothing reads out of bounds.
TEST(MeshSkinnedFile, DamagedFilesAreReportedNeverRead) {
    AnimatedMesh mesh;
    AnimatedMesh::buildChain(mesh, 3);
    mesh.addFrame(std::vector<MeshSkinnedTransform>(3, AnimatedMesh::chainTransform(2)).data());
    for (const char *extension : {"smesh", "sanim"}) {
        std::string path = skinnedTempPath(std::string("good.") + extension);
        ASSERT_EQ(mesh.save(path.c_str()), 1);
        std::vector<char> bytes = readCharBytes(path);
        std::string damaged = skinnedTempPath(std::string("damaged.") + extension);
        for (size_t cut = 0; cut < bytes.size(); cut++) {
            writeCharBytes(damaged, std::vector<char>(bytes.begin(), bytes.begin() + cut));
            LogRecorder log;
            MeshSkinned loaded;
            EXPECT_EQ(loaded.load(damaged.c_str()), 0) << extension << " cut at " << cut;
            EXPECT_EQ(log.texts("e").size(), 1u) << extension << " cut at " << cut;
            EXPECT_EQ(loaded.getNumBones(), 0);
            EXPECT_EQ(loaded.getNumInstances(), 0);
        }
        for (size_t i = 0; i < bytes.size(); i++) {
            std::vector<char> flipped = bytes;
            flipped[i] = char(~flipped[i]);
            writeCharBytes(damaged, flipped);
            LogRecorder log;
            MeshSkinned loaded;
            if (!loaded.load(damaged.c_str())) {
                EXPECT_EQ(loaded.getNumBones(), 0);
                EXPECT_FALSE(log.texts("e").empty());
            }
        }
        std::remove(path.c_str());
        std::remove(damaged.c_str());
    }
}

TEST(MeshSkinnedFile, AbsurdCountsWeightsAndBones) {
    // The layout test's bytes with one field replaced: (offset from the first vertex, value).
    AnimatedMesh mesh;
    AnimatedMesh::buildChain(mesh, 2);
    std::string path = skinnedTempPath("absurd.smesh");
    ASSERT_EQ(mesh.save(path.c_str()), 1);
    std::vector<char> bytes = readCharBytes(path);
    // Bones: "b0" and "b1" (4 + 3 + 4 bytes each) after the magic and the count; one frame of
    // two transforms; one surface name "tip"; the vertex count, then the first vertex.
    size_t vertex = 4 + 4 + 2 * 11 + 4 + 2 * 32 + 4 + 8 + 4;
    struct Case {
        size_t offset;
        std::vector<unsigned char> value;
        const char *error;
    } cases[] = {
        {4, {0xff, 0xff, 0xff, 0x7f}, "bad number of bones"},
        {4 + 4 + 11 + 7, {5, 0, 0, 0}, "bad bone parent"},
        {4 + 4 + 11 + 7, {1, 0, 0, 0}, "bad bone parent"},
        // The first bone's parent after it: the two bones would be each other's parent.
        {4 + 4 + 7, {1, 0, 0, 0}, "bad bone parent"},
        {4 + 4 + 22, {0, 0, 0, 0}, "bad number of frames"},
        {4 + 4 + 22 + 4 + 64, {0, 0, 0, 0x40}, "bad number of surfaces"},
        {vertex - 4, {0xff, 0xff, 0xff, 0x0f}, "bad number of vertices"},
        {vertex + 18, {5}, "bad number of weights"},
        {vertex + 19, {2, 0}, "bad bone index"},
    };
    for (const Case &c : cases) {
        std::vector<char> changed = bytes;
        std::copy(c.value.begin(), c.value.end(), changed.begin() + long(c.offset));
        writeCharBytes(path, changed);
        LogRecorder log;
        MeshSkinned loaded;
        EXPECT_EQ(loaded.load(path.c_str()), 0) << c.error;
        EXPECT_TRUE(log.has(std::string("MeshSkinned::load_smesh(): ") + c.error + " in \"" +
                            path + "\" file\n"))
            << c.error;
    }
    // A vertex whose weights are all 0 follows its first bone.
    std::vector<char> zero = bytes;
    zero[vertex + 21] = 0;
    writeCharBytes(path, zero);
    MeshSkinned loaded(path.c_str());
    ASSERT_EQ(loaded.getNumSurfaces(), 1);
    EXPECT_EQ(loaded.getSurface(0).vertex[0].num_weights, 1);
    EXPECT_EQ(loaded.getSurface(0).vertex[0].weights[0].weight, 1.0f);
    std::remove(path.c_str());
}

// A parent must come before its bone: parents that form a cycle are refused by both readers,
// whether the file is loaded as a mesh or attached as an animation.
TEST(MeshSkinnedFile, ParentsAfterTheirBonesAreRefused) {
    AnimatedMesh chain;
    AnimatedMesh::buildChain(chain, 3);
    for (const char *extension : {"smesh", "sanim"}) {
        std::string path = skinnedTempPath(std::string("cycle.") + extension);
        ASSERT_EQ(chain.save(path.c_str()), 1);
        std::vector<char> bytes = readCharBytes(path);
        // Bones "b0", "b1", "b2" of 11 bytes each after the magic and the count, the parent
        // last: -1, 2, 1.
        for (int bone : {1, 2}) {
            int parent = 3 - bone;
            std::memcpy(&bytes[size_t(4 + 4 + 11 * bone + 7)], &parent, 4);
        }
        writeCharBytes(path, bytes);
        std::string error = std::string("MeshSkinned::load_") + extension +
                            "(): bad bone parent in \"" + path + "\" file\n";
        LogRecorder log;
        MeshSkinned loaded;
        EXPECT_EQ(loaded.load(path.c_str()), 0);
        EXPECT_EQ(loaded.getNumBones(), 0);
        EXPECT_EQ(log.errors, error);
        log.clear();
        AnimatedMesh mesh;
        AnimatedMesh::buildChain(mesh, 3);
        EXPECT_EQ(mesh.setAnimation(path.c_str(), mesh.addInstance()), 0);
        EXPECT_TRUE(log.has(error)) << log.errors;
        std::remove(path.c_str());
    }
}

// The hierarchy is walked in bone order, never by recursion: a 6000-bone chain loads, poses and
// moves as a subtree on a 1 MiB stack, as the file system's loader thread has.
TEST(MeshSkinnedFile, LongChainOnASmallStack) {
    constexpr int BONES = 6000;
    std::string path = skinnedTempPath("long.smesh");
    {
        AnimatedMesh chain;
        AnimatedMesh::buildChain(chain, BONES);
        ASSERT_EQ(chain.save(path.c_str()), 1);
    }
    struct Work {
        std::string path;
        int bones = 0;
        mat4 tip;
        mat4 moved_tip;
    } work;
    work.path = path;
    auto run = [](void *argument) -> void * {
        Work &work = *static_cast<Work *>(argument);
        MeshSkinned mesh(work.path.c_str());
        work.bones = mesh.getNumBones();
        if (work.bones != BONES)
            return nullptr;
        work.tip = mesh.getBoneTransform(BONES - 1, 0);
        mesh.setBoneChildsTransform(1, translate(0.0f, 5.0f, 0.0f), 0);
        work.moved_tip = mesh.getBoneTransform(BONES - 1, 0);
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    std::remove(path.c_str());
    ASSERT_EQ(work.bones, BONES);
    // Bone i stands at (i, 0, 0); moving bone 1 to (0, 5, 0) moves its subtree by (-1, 5, 0).
    EXPECT_NEAR(work.tip.m03, float(BONES - 1), 1e-2f);
    EXPECT_NEAR(work.moved_tip.m03, float(BONES - 2), 1e-2f);
    EXPECT_NEAR(work.moved_tip.m13, 5.0f, 1e-2f);
}

}  // namespace
