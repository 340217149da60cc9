// The frame-0 pose a ragdoll binds its bones in, held for the lifetime of a scope.

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Mat4.h"
#include "objects/ObjectMeshSkinned.h"

// Puts the skinned object at frame 0 of no range for as long as it lives, then gives it back
// its animation, frame and bone transforms.
class RagDollBindPose {
public:
    explicit RagDollBindPose(ObjectMeshSkinned *mesh)
        : mesh(mesh), time(mesh->getFrameTime()), from(mesh->getFrameFrom()),
          to(mesh->getFrameTo()) {
        if (mesh->getAnimation() != nullptr)
            animation = mesh->getAnimation();
        for (int i = 0; i < mesh->getNumBones(); i++)
            saved.append(mesh->getBoneTransform(i));
        mesh->setFrame(0.0f, -1, -1);
    }
    ~RagDollBindPose() {
        mesh->setAnimation(animation.empty() ? nullptr : animation.get());
        mesh->setFrame(time, from, to);
        for (int i = 0; i < saved.size(); i++)
            mesh->setBoneTransform(i, saved[i]);
    }
    RagDollBindPose(const RagDollBindPose &) = delete;
    RagDollBindPose &operator=(const RagDollBindPose &) = delete;

private:
    ObjectMeshSkinned *mesh;
    String animation;
    float time;
    int from, to;
    Vector<mat4> saved;
};
