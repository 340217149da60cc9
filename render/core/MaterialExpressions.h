/* MaterialExpressions: how materials compile and run the expressions of their expression
 * parameters.
 *
 * The engine's expression service implements it and installs itself with
 * Material::setExpressions; without one, expression texts do not compile and nothing runs.
 *
 * Rules of use:
 * - Main thread only, like the materials that call it.
 * - runMaterialExpression runs with the given material as the one whose states and parameters
 *   the expression reads, and puts the previous context back afterwards.
 */

#pragma once

#include "math/Vec4.h"

class Material;

class MaterialExpressions {
public:
    virtual ~MaterialExpressions() = default;

    // The id of the compiled text; -1 (reported by the service) when it does not compile.
    virtual int addMaterialExpression(const char *src) = 0;
    virtual vec4 runMaterialExpression(int id, Material *material) = 0;
};
