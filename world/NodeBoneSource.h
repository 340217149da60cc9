/* NodeBoneSource: the bones of a skinned object, as a bone transform node reads them.
 *
 * A bone transform node (WorldTransformBone) follows a named bone of its parent. The skinned
 * mesh object derives from this interface beside its node base, so that the world subsystem
 * needs no header of the object types above it.
 *
 * Rules of use:
 * - findBone answers -1 for a null or unknown name.
 * - getBoneTransform takes a bone from 0 to getNumBones() - 1 and gives it in the object's
 *   space; the caller checks the range, since the object's mesh (and so its bones) may change
 *   between two frames.
 */

#pragma once

#include "math/Mat4.h"

class NodeBoneSource {
public:
    virtual ~NodeBoneSource() = default;

    virtual int getNumBones() const = 0;
    virtual int findBone(const char *name) const = 0;
    virtual const mat4 &getBoneTransform(int bone) const = 0;
};
