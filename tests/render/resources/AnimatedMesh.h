/* AnimatedMesh: a MeshSkinned to which tests and benchmarks attach animation records built in
 * memory, as the file loader does for records read from files.
 *
 * Rules of use:
 * - attach takes the record; it returns the animation id, or -1 (and deletes the record) when
 *   none of its bones is a mesh bone.
 * - buildChain gives an empty mesh bones "b0" .. "bN-1", bone i at (1, 0, 0) from its parent
 *   in the bind pose, and one triangle "tip" weighted to the last bone.
 * - chainAnimation builds a record over bones "b0" .. "bN-1" (each the child of the one before)
 *   whose frame f gives every bone the translation (f, 0, 0) and the rotation of 10 f degrees
 *   about z, with scale 1 + f / 10.
 */

#pragma once

#include "render/resources/MeshSkinned.h"

#include <cstring>
#include <string>
#include <vector>

class AnimatedMesh : public MeshSkinned {
public:
    int attach(MeshSkinnedAnimation *animation) {
        int id = attach_animation(animation);
        if (id == -1) {
            for (MeshSkinnedTransform *frame : animation->frames)
                delete[] frame;
            delete animation;
        }
        return id;
    }

    static void buildChain(MeshSkinned &mesh, int num_bones) {
        std::vector<MeshSkinnedTransform> frame;
        for (int i = 0; i < num_bones; i++) {
            mesh.addBone(("b" + std::to_string(i)).c_str(), i - 1);
            frame.push_back(MeshSkinnedTransform::identity());
            if (i > 0)
                frame.back().position.x = 1.0f;
        }
        mesh.addFrame(frame.data());
        MeshSkinnedVertex v[3];
        for (int i = 0; i < 3; i++) {
            v[i].position = vec3(float(i), float(i % 2), 0.0f);
            v[i].normal = vec3(0.0f, 0.0f, 1.0f);
            v[i].num_weights = 1;
            v[i].weights[0] = {num_bones - 1, 1.0f};
        }
        int indices[3] = {0, 1, 2};
        mesh.addSurface("tip", v, 3, indices, 3);
    }

    static MeshSkinnedTransform chainTransform(int frame) {
        MeshSkinnedTransform t;
        t.position = vec4(float(frame), 0.0f, 0.0f, 1.0f + frame / 10.0f);
        t.rotation = quat(vec3(0.0f, 0.0f, 1.0f), 10.0f * frame);
        return t;
    }

    static MeshSkinnedAnimation *chainAnimation(const char *name, int num_bones, int num_frames,
                                                const char *prefix = "b") {
        MeshSkinnedAnimation *ret = new MeshSkinnedAnimation();
        std::strncpy(ret->name, name, sizeof(ret->name) - 1);
        for (int i = 0; i < num_bones; i++) {
            MeshSkinnedBone bone;
            std::strncpy(bone.name, (prefix + std::to_string(i)).c_str(), sizeof(bone.name) - 1);
            bone.parent = i - 1;
            ret->bones.append(bone);
        }
        for (int f = 0; f < num_frames; f++) {
            MeshSkinnedTransform *frame = new MeshSkinnedTransform[num_bones];
            for (int i = 0; i < num_bones; i++)
                frame[i] = chainTransform(f);
            ret->frames.append(frame);
        }
        return ret;
    }
};
