/*
 * Samples a mask image over the grass field and finds the ground under a point of it, both in the
 * owner's local space. setImage decides whether an image may serve as the mask, and the two
 * getMask forms then read it through the owner's size and the flip flags. beginIntersection picks
 * the ground node and caches its matrices, radius and terrain, and getIntersection works from that
 * cache alone to choose between a mesh ray, a terrain lookup and a flat plane. The material class
 * at the end sends a position to the current shader.
 */
#include "objects/ObjectGrassWorld.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "objects/ObjectGrass.h"
#include "objects/ObjectTerrain.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderState.h"
#include "render/resources/Terrain.h"
#include "world/NodeReference.h"

#include <algorithm>
#include <cmath>

namespace {

// The 0 for any other format doubles as "not supported": setImage refuses such an image, so a kept
// mask has 1 to 4 channels.
int grass_world_channels(int format) {
    switch (format) {
    case Image::IMAGE_FORMAT_R8:
        return 1;
    case Image::IMAGE_FORMAT_RG8:
        return 2;
    case Image::IMAGE_FORMAT_RGB8:
        return 3;
    case Image::IMAGE_FORMAT_RGBA8:
        return 4;
    default:
        return 0;
    }
}

// The nodes that group grass without being ground themselves.
int grass_world_is_group(const Node *node) {
    switch (node->getType()) {
    case Node::NODE_DUMMY:
    case Node::WORLD_CLUTTER:
    case Node::OBJECT_MESH_CLUTTER:
    case Node::OBJECT_GRASS:
        return 1;
    default:
        return 0;
    }
}

// The pixel rectangle of a grass-space interval over one image axis. A field of size 0 (not a
// number) or a rectangle far outside the field is held within three copies of the image, so
// that the conversion stays defined and the loops short.
int grass_world_pixel(int size, float position, float extent) {
    // With 256 pixels over an extent of 100, position 25 lands on pixel 64.
    float pixel = float(size) * position / extent;
    // This test has to come before the clamp, since std::clamp hands a NaN back unchanged and
    // converting that to int is undefined.
    if (std::isnan(pixel))
        return 0;
    return int(std::clamp(pixel, float(-size), float(2 * size)));
}

// Wraps like the image's own sampling, for any sign.
int grass_world_wrap(int value, int size) {
    // The C++ remainder takes the sign of the value: -1 % 256 is -1, which becomes 255, the last
    // pixel.
    int wrapped = value % size;
    return wrapped < 0 ? wrapped + size : wrapped;
}

} // namespace

// The old mask is dropped first, so each refusal below leaves the object with no mask rather than
// with the previous one.
int ObjectGrassWorld::setImage(const Image *image, const char *name) {
    mask = nullptr;
    if (image == nullptr)
        return 1;
    if (!image->isLoaded()) {
        Log::error("ObjectGrassWorld::setImage(): can't load \"%s\" file\n", name);
        return 0;
    }
    if (image->getType() != Image::IMAGE_2D) {
        Log::error("ObjectGrassWorld::setImage(): bad image type \"%s\" in \"%s\" file\n",
                   image->getTypeName(), name);
        return 0;
    }
    if (grass_world_channels(image->getFormat()) == 0) {
        Log::error("ObjectGrassWorld::setImage(): bad image format \"%s\" in \"%s\" file\n",
                   image->getFormatName(), name);
        return 0;
    }
    // Only the pointer is kept, so the image has to outlive its use as the mask.
    mask = image;
    return 1;
}

int ObjectGrassWorld::getNumChannels() {
    return mask != nullptr ? grass_world_channels(mask->getFormat()) : 4;
}

// Averages the pixels under the rectangle from min to max, each channel scaled to 0..1.
vec4 &ObjectGrassWorld::getMask(vec4 &result, const vec2 &min, const vec2 &max) {
    if (mask == nullptr) {
        result = vec4(1.0f);
        return result;
    }
    int width = mask->getWidth(), height = mask->getHeight();
    float size_x = owner->getSizeX(), size_y = owner->getSizeY();
    int x0 = grass_world_pixel(width, min.x, size_x), x1 = grass_world_pixel(width, max.x, size_x);
    int y0 = grass_world_pixel(height, min.y, size_y);
    int y1 = grass_world_pixel(height, max.y, size_y);
    result = vec4(0.0f);
    // A rectangle that covers no whole pixel step returns zeros here and so never reaches the
    // division by its area.
    if (x0 >= x1 || y0 >= y1)
        return result;
    int channels = grass_world_channels(mask->getFormat());
    for (int y = y0; y < y1; y++) {
        // The flip comes before the wrap, so repeated copies are mirrored too: with height 256,
        // row 0 reads 255 and row -1 becomes 256, which wraps to 0.
        int row = grass_world_wrap(flip_y ? height - 1 - y : y, height);
        for (int x = x0; x < x1; x++) {
            int column = grass_world_wrap(flip_x ? width - 1 - x : x, width);
            Image::Pixel p = mask->get2D(column, row);
            // Channels the image lacks keep the 0 set above, which agrees with the point form of
            // getMask.
            for (int c = 0; c < channels; c++)
                result[c] += float(p.i[c]);
        }
    }
    // Divides by the pixel count and the 8-bit maximum together: a full 2 by 2 block sums to 1020,
    // and 1020 / (255 * 2 * 2) is 1.
    result *= 1.0f / (255.0f * float(x1 - x0) * float(y1 - y0));
    return result;
}

float ObjectGrassWorld::getMask(const vec2 &point, int channel) {
    if (mask == nullptr)
        return 1.0f;
    // Without a mask any channel gives 1, but with one a channel outside the image gives 0.
    if (channel < 0 || channel >= grass_world_channels(mask->getFormat()))
        return 0.0f;
    float u = point.x / owner->getSizeX(), v = point.y / owner->getSizeY();
    Image::Pixel p = mask->get2D(flip_x ? 1.0f - u : u, flip_y ? 1.0f - v : v);
    return float(p.i[channel]) / 255.0f;
}

void ObjectGrassWorld::beginIntersection() {
    Node *node = owner->getParent();
    // Several grouping nodes may be nested, so the climb goes on until a node of another type or
    // the top of the tree.
    while (node != nullptr && grass_world_is_group(node))
        node = node->getParent();
    if (node != nullptr && node->getType() == Node::NODE_REFERENCE)
        node = static_cast<NodeReference *>(node)->getNode();
    parent = node;
    // Everything cached is reset before the early return, so nothing from an earlier ground
    // survives when the new one is missing or is not an object.
    parent_to_grass.setIdentity();
    grass_to_parent.setIdentity();
    terrain = nullptr;
    radius = 0.0f;
    if (node == nullptr || !node->isObject())
        return;
    radius = node->getBoundSphere().getRadius();
    // Grass space goes to world space and then into the ground's own space; the next line builds
    // the way back.
    mul(grass_to_parent, node->getIWorldTransform(), owner->getWorldTransform());
    mul(parent_to_grass, owner->getIWorldTransform(), node->getWorldTransform());
    if (node->getType() == Node::OBJECT_TERRAIN)
        terrain = static_cast<ObjectTerrain *>(node)->getTerrain();
}

// A ground that is neither a mesh nor a terrain with data counts as the plane z = 0 with its
// normal up, and this always succeeds. Only the mesh and terrain paths can return 0.
int ObjectGrassWorld::getIntersection(const vec2 &point, Intersection &result) {
    int type = parent != nullptr ? parent->getType() : -1;
    if (type == Node::OBJECT_MESH || type == Node::OBJECT_MESH_DYNAMIC)
        return getMeshIntersection(point, result);
    if (type == Node::OBJECT_TERRAIN && terrain != nullptr)
        return getTerrainIntersection(point, result);
    result.point = vec3(point.x, point.y, 0.0f);
    result.normal = vec3(0.0f, 0.0f, 1.0f);
    return 1;
}

int ObjectGrassWorld::getMeshIntersection(const vec2 &point, Intersection &result) const {
    // The ray runs down the grass's z axis from +radius to -radius, the ground's bounding radius
    // on either side of the grass plane, and is cast in the ground's space.
    vec3 p0 = grass_to_parent * vec3(point.x, point.y, radius);
    vec3 p1 = grass_to_parent * vec3(point.x, point.y, -radius);
    vec3 hit;
    vec4 plane;
    int triangle = -1, surface = -1;
    const Object *object = dynamic_cast<const Object *>(parent);
    if (object == nullptr)
        return 0;
    if (!object->getIntersection(p0, p1, owner->getIntersectionMask(0), hit, plane, triangle,
                                 surface))
        return 0;
    toGrass(hit, vec3(plane.x, plane.y, plane.z), result);
    return 1;
}

int ObjectGrassWorld::getTerrainIntersection(const vec2 &point, Intersection &result) const {
    // Only x and y of the converted point matter, because the terrain supplies the height that
    // replaces z.
    vec3 p = grass_to_parent * vec3(point.x, point.y, 0.0f);
    float height = 0.0f;
    vec4 normal;
    if (!terrain->getHeightNormal(p.x, p.y, height, normal))
        return 0;
    toGrass(vec3(p.x, p.y, height), vec3(normal.x, normal.y, normal.z), result);
    return 1;
}

void ObjectGrassWorld::toGrass(const vec3 &point, const vec3 &normal, Intersection &result) const {
    result.point = parent_to_grass * point;
    // The 3x3 part leaves out the translation, which applies to points but not to directions.
    result.normal = mat3(parent_to_grass) * normal;
}

void ObjectGrassMaterial::setPosition(const vec3 &center) {
    Render *render = engine_globals.render;
    RenderState *state = render != nullptr ? render->getState() : nullptr;
    if (state == nullptr || state->getShader() == nullptr)
        return;
    int location = state->findShaderParameter("s_grass_position");
    // A shader without this parameter is no error: the value is skipped and the flush below still
    // runs. The call reads three floats in a row starting at center.x.
    if (location != -1)
        state->setShaderParameterFloat(location, &center.x, 3);
    state->flushShader();
}
