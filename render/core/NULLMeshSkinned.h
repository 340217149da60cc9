/* NULLMeshSkinned: the skinned mesh of the null back end. Geometry, bones and animations stay
 * in the base; no graphics buffer is made and nothing is drawn.
 */

#pragma once

#include "render/resources/MeshSkinned.h"

class NULLMeshSkinned : public MeshSkinned {
public:
    using MeshSkinned::MeshSkinned;
};
