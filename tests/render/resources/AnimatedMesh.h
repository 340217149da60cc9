/* AnimatedMesh: a MeshSkinned to which tests and benchmarks attach animation records built in
 * memory, as the file loader does for records read from files.
 *
 * Rules of use:
 * - attach takes the record; it returns the animation id, or -1 (and deletes the record) when
 *   none of its bones is a mesh bone.
 * - chainAnimation builds a record over bones "b0" .. "bN-1" (each the child of the one before)
 *   whose frame f gives every bone the translation (f, 0, 0) and the rotation of 10 f degrees
 *   about z, with scale 1 + f / 10.
 */

#pragma once

#include "render/resources/MeshSkinned.h"

#include <cstring>
#include <string>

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
