/* GrassWorldBase and GrassMaterialBase: what a grass field asks of its owner. The grass scene
 * object implements both and hands them over with Grass::setWorld and Grass::setMaterial.
 *
 * GrassWorldBase answers for the ground: the mask image that says where each blade kind
 * (layer) grows, and the surface the blades stand on. GrassMaterialBase receives the centre of
 * each cell just before the cell is drawn, for the shader parameter "s_grass_position".
 *
 * Rules of use:
 * - Every point and rectangle is in the field's frame: x and y from 0 to the field size on the
 *   ground, z up.
 * - Masks are factors in [0, 1]; an owner without a mask image answers 1 everywhere and four
 *   channels.
 * - getNumChannels answers 1 to 4; the field generates at most four layers whatever it says.
 * - The callbacks run synchronously on the thread that renders the field; the field does not
 *   own them, so the owner keeps them alive while set.
 */

#pragma once

#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class GrassWorldBase {
public:
    // The surface under a point: where it is and which way it faces.
    struct Intersection {
        vec3 point;
        vec3 normal;
    };

    virtual ~GrassWorldBase() = default;

    virtual int getNumChannels() = 0;
    // The mask of every channel over the rectangle from min to max; returns result.
    virtual vec4 &getMask(vec4 &result, const vec2 &min, const vec2 &max) = 0;
    // The mask value of one channel at a point.
    virtual float getMask(const vec2 &point, int channel) = 0;
    // Around the placing of one cell's blades on the surface.
    virtual void beginIntersection() = 0;
    virtual void endIntersection() = 0;
    // Nonzero on a hit, with the surface point and normal filled in.
    virtual int getIntersection(const vec2 &point, Intersection &result) = 0;
};

class GrassMaterialBase {
public:
    virtual ~GrassMaterialBase() = default;

    // Called before each cell is drawn, with the cell centre.
    virtual void setPosition(const vec3 &center) = 0;
};
