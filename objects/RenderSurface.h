/* RenderSurface: the renderer's record of one surface of one object in one frame.
 *
 * The renderer keeps these records in its frame lists and links each to its neighbours in the
 * list it is drawn from (previous, next). An object's render hooks receive the first record of
 * a run, draw it and any records after it that can share the draw, and return the first record
 * they did not draw (null at the end of the list).
 *
 * The pass a record is drawn in is one of Material's pass numbers (Material::PASS_*).
 *
 * Rules of use:
 * - A default record names no surface (type and surface -1, pass 255, flags 0, pointers null,
 *   distance unset); set fills it from an object and a surface index, which it does not check.
 * - The material is the one the surface's material draws as (Material::getDataMaterial); null
 *   when the surface has none, and such a surface is never drawn. The record owns nothing.
 * - Records are rebuilt every frame: they must not outlive the objects they name.
 * - A copy (moves included, as when a list grows) names the same surface with an empty pass and
 *   shader cache and no links: the cache and the links belong to the list a record lives in.
 */

#pragma once

#include "render/core/Material.h"

#include <cstdint>

class Object;
class Shader;
struct mat4;

struct RenderSurface {
    int8_t type = -1;
    uint8_t pass = 255;
    int16_t surface = -1;
    int8_t fading = 0;
    int8_t prepare = 0;
    int8_t shadows = 0;
    Object *object = nullptr;
    Material *material = nullptr;
    float distance;
    int resource = 0;
    const mat4 *transform = nullptr;
    Shader *shader = nullptr;
    RenderSurface *previous = nullptr;
    RenderSurface *next = nullptr;

    RenderSurface() = default;
    RenderSurface(const RenderSurface &other) { *this = other; }
    RenderSurface &operator=(const RenderSurface &other) {
        type = other.type;
        pass = 255;
        surface = other.surface;
        fading = other.fading;
        prepare = other.prepare;
        shadows = other.shadows;
        object = other.object;
        material = other.material;
        distance = other.distance;
        resource = other.resource;
        transform = other.transform;
        shader = nullptr;
        previous = nullptr;
        next = nullptr;
        return *this;
    }

    RenderSurface &set(Object *object, int surface);
    // The material's shader for the pass and the object's type, cached for the last pass asked.
    Shader *getShader(int p) {
        if (p != pass) {
            pass = uint8_t(p);
            shader = material->getShader(p, type);
        }
        return shader;
    }
    // Draws the surface with the object's private material, made on first call.
    void setMaterialInherit();
    int isMaterialInherited() const;
};
