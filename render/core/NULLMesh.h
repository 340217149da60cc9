/* NULLMesh: the static mesh of the null back end. All geometry stays in the base's arrays; no
 * graphics buffer is made and nothing is drawn.
 */

#pragma once

#include "render/resources/Mesh.h"

class NULLMesh : public Mesh {
public:
    using Mesh::Mesh;
};
