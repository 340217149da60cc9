/* ObjectGrassWorld and ObjectGrassMaterial: what the grass object answers to its grass field.
 *
 * ObjectGrassWorld reads the object's mask image, one layer per channel of an 8-bit image (R8
 * to RGBA8), with optional mirroring in x and y, and finds the ground the blades stand on: the
 * terrain or mesh object above the grass (past dummies, clutters and other grass fields, with
 * a reference replaced by the node it holds). ObjectGrassMaterial passes each cell's origin to
 * the grass shader.
 *
 * Rules of use:
 * - setImage is given the resolved mask each render; it keeps only a loaded 2D image of a raw
 *   8-bit unsigned format and reports any other once, as an error naming the file.
 * - Without a mask every layer is 1 and there are four layers.
 * - beginIntersection must run before getIntersection for the current placement of the nodes.
 * - Render thread only.
 */

#pragma once

#include "math/Mat4.h"
#include "render/resources/GrassWorldBase.h"

class Image;
class Node;
class ObjectGrass;
class Terrain;

class ObjectGrassWorld : public GrassWorldBase {
public:
    explicit ObjectGrassWorld(ObjectGrass *owner) : owner(owner) {}

    // 1 when the image is kept as the mask; null clears the mask without a report.
    int setImage(const Image *image, const char *name);
    const Image *getImage() const { return mask; }

    void setFlipX(int flip) { flip_x = flip != 0; }
    int getFlipX() const { return flip_x; }
    void setFlipY(int flip) { flip_y = flip != 0; }
    int getFlipY() const { return flip_y; }

    int getNumChannels() override;
    vec4 &getMask(vec4 &result, const vec2 &min, const vec2 &max) override;
    float getMask(const vec2 &point, int channel) override;
    void beginIntersection() override;
    void endIntersection() override {}
    int getIntersection(const vec2 &point, Intersection &result) override;

    // The node the grass stands on, as beginIntersection found it.
    Node *getGround() const { return parent; }

private:
    int getMeshIntersection(const vec2 &point, Intersection &result) const;
    int getTerrainIntersection(const vec2 &point, Intersection &result) const;
    void toGrass(const vec3 &point, const vec3 &normal, Intersection &result) const;

    ObjectGrass *owner;
    const Image *mask = nullptr;
    int flip_x = 0;
    int flip_y = 0;
    Node *parent = nullptr;
    Terrain *terrain = nullptr;
    float radius = 0.0f;
    mat4 parent_to_grass;
    mat4 grass_to_parent;
};

class ObjectGrassMaterial : public GrassMaterialBase {
public:
    void setPosition(const vec3 &center) override;
};
