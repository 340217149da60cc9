#include "world/WorldOccluderTerrain.h"

#include "corelib/CPUShader.h"
#include "corelib/Clamp.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "platform/EngineGlobals.h"
#include "render/resources/StateStream.h"
#include "world/WorldManager.h"
#include "world/WorldOccluder.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, WorldOccluderTerrain> occluder_terrain_creator(Node::WORLD_OCCLUDER_TERRAIN);

using OccluderTerrainJob =
    CPUShaderObject4<WorldOccluderTerrain,
                     void (WorldOccluderTerrain::*)(int, int, const mat4 *, const mat4 *,
                                                    const vec3 *, Occluder *),
                     const mat4 *, const mat4 *, const vec3 *, Occluder *>;

// The farthest texel whose rise a cone takes into account.
constexpr int OCCLUDER_TERRAIN_REACH = 255;

int occluder_terrain_finite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The segment start .. start + delta cut to the box from 0 to max: 0 when it misses the box
// (or is not finite), else start and delta become the part inside.
int occluder_terrain_clip(vec3 &start, vec3 &delta, const vec3 &max) {
    if (!occluder_terrain_finite(start) || !occluder_terrain_finite(delta))
        return 0;
    float t0 = 0.0f, t1 = 1.0f;
    for (int axis = 0; axis < 3; axis++) {
        float s = (&start.x)[axis], d = (&delta.x)[axis], high = (&max.x)[axis];
        if (d == 0.0f) {
            if (s < 0.0f || s > high)
                return 0;
            continue;
        }
        float ta = -s / d, tb = (high - s) / d;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1)
        return 0;
    start += delta * t0;
    delta *= t1 - t0;
    return 1;
}

/* One search of the cone pass: over the texels of columns x0..x1 and rows y0..y1 but the texel
 * (j, i) itself, the higher texel within reach that rises most steeply over it, by the ratio
 * distance * 255 / rise in integers. Its distance goes to green and its rise to blue (0 and 0
 * without one); returns the distance.
 */
struct OccluderTerrainCones {
    unsigned char *pixels;
    int width;

    int red(int x, int y) const { return pixels[(size_t(y) * width + x) * 3]; }

    int search(int j, int i, int x0, int x1, int y0, int y1) const {
        unsigned char *texel = pixels + (size_t(i) * width + j) * 3;
        int own = texel[0];
        int green = 0, blue = 0, best = 65536;
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                int rise = red(x, y) - own;
                if (rise <= 0 || (x == j && y == i))
                    continue;
                int dx = x - j, dy = y - i;
                int m = int(std::sqrt(float(dx * dx + dy * dy)));
                int ratio = m * 255 / rise;
                if (m <= OCCLUDER_TERRAIN_REACH && ratio < best) {
                    best = ratio;
                    green = m;
                    blue = rise;
                }
            }
        }
        texel[1] = (unsigned char)green;
        texel[2] = (unsigned char)blue;
        return green;
    }
};

} // namespace

WorldOccluderTerrain::WorldOccluderTerrain() : WorldOccluderTerrain(vec3(1.0f)) {}

WorldOccluderTerrain::WorldOccluderTerrain(const vec3 &size) : Node(WORLD_OCCLUDER_TERRAIN) {
    setSize(size);
}

WorldOccluderTerrain::~WorldOccluderTerrain() = default;

void WorldOccluderTerrain::setSize(const vec3 &value) {
    size = occluder_clamp_size(value);
    bound_box.set(vec3(0.0f), size);
    bound_sphere.set(bound_box);
    update_spatial();
}

void WorldOccluderTerrain::setRadius(float value) {
    radius = occluder_clamp_distance(value);
}

void WorldOccluderTerrain::setDistance(float value) {
    distance = occluder_clamp_distance(value);
}

Node *WorldOccluderTerrain::clone() const {
    WorldOccluderTerrain *node = new WorldOccluderTerrain(size);
    node->radius = radius;
    node->distance = distance;
    node->heights_name = heights_name;
    node->heights = heights;
    copy(node);
    return node;
}

/******************************************************************************\
*
* Heights image
*
\******************************************************************************/

void WorldOccluderTerrain::clear_heights() {
    heights_name.clear();
    heights.clear();
}

const Image *WorldOccluderTerrain::getHeightsImage() const {
    return heights.isLoaded() ? &heights : nullptr;
}

// The shared image is copied before it is converted: other users of the same file read it as
// the file gave it.
int WorldOccluderTerrain::setHeightsImageName(const char *name) {
    clear_heights();
    if (name == nullptr || name[0] == '\0')
        return 1;
    WorldManager *manager = engine_globals.world_manager;
    WorldSharedPtr<Image> handle;
    if (manager != nullptr)
        handle = manager->loadImage(name);
    const Image *shared = handle.get();
    if (shared == nullptr || !shared->isLoaded()) {
        Log::error("WorldOccluderTerrain::setHeightsImageName(): can't load \"%s\" file\n", name);
        return 0;
    }
    if (shared->getType() != Image::IMAGE_2D) {
        Log::error("WorldOccluderTerrain::setHeightsImageName(): bad image type \"%s\" in \"%s\" "
                   "file\n",
                   shared->getTypeName(), name);
        return 0;
    }
    Image image(*shared);
    if (image.getFormat() != Image::IMAGE_FORMAT_RGB8) {
        if (!image.convertToFormat(Image::IMAGE_FORMAT_RGB8)) {
            Log::error("WorldOccluderTerrain::setHeightsImageName(): bad image format \"%s\" in "
                       "\"%s\" file\n",
                       shared->getFormatName(), name);
            return 0;
        }
        computeCones(image.getPixels(), image.getWidth(), image.getHeight());
    }
    heights_name = name;
    heights = image;
    return 1;
}

/* Four line searches bound the rectangle of the fifth: left and right along the row, up and
 * down along the column, each giving the distance of its steepest rise. Only red is read from
 * other texels, so the order of the texels does not matter.
 */
void WorldOccluderTerrain::computeCones(unsigned char *pixels, int width, int height) {
    OccluderTerrainCones cones{pixels, width};
    const int reach = OCCLUDER_TERRAIN_REACH;
    for (int i = 0; i < height; i++) {
        for (int j = 0; j < width; j++) {
            int left = cones.search(j, i, std::max(j - reach, 0), j, i, i);
            int right = cones.search(j, i, j, std::min(j + reach, width - 1), i, i);
            int up = cones.search(j, i, j, j, std::max(i - reach, 0), i);
            int down = cones.search(j, i, j, j, i, std::min(i + reach, height - 1));
            cones.search(j, i, j - left, j + right, i - up, i + down);
        }
    }
}

/******************************************************************************\
*
* Elements and state
*
\******************************************************************************/

int WorldOccluderTerrain::loadWorld(const Xml *xml) {
    const char *function = "WorldOccluderTerrain::loadWorld()";
    vec3 new_size = size;
    float new_radius = radius, new_distance = distance;
    if (!occluder_load_vec3(xml, "size", new_size, function) ||
        !occluder_load_float(xml, "radius", new_radius, function) ||
        !occluder_load_float(xml, "distance", new_distance, function))
        return 0;
    setSize(new_size);
    setRadius(new_radius);
    setDistance(new_distance);
    if (xml->isChild("heights_image"))
        setHeightsImageName(xml->getChild("heights_image")->getData().get());
    return Node::loadWorld(xml);
}

int WorldOccluderTerrain::saveWorld(Xml *xml) const {
    occluder_save_size(xml, size);
    if (radius != OCCLUDER_DISTANCE)
        xml->addChild("radius")->setFloatData(radius);
    occluder_save_distance(xml, distance);
    if (!heights_name.empty())
        xml->addChild("heights_image")->setData(heights_name.get());
    return Node::saveWorld(xml);
}

int WorldOccluderTerrain::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(size);
    out.f32(radius);
    out.f32(distance);
    out.byte(!heights_name.empty());
    if (!heights_name.empty())
        out.text(heights_name.get());
    return out.ok && Node::saveState(stream);
}

int WorldOccluderTerrain::restoreState(Stream &stream) {
    StateReader in(stream);
    vec3 saved_size;
    float saved_radius = 0.0f, saved_distance = 0.0f;
    unsigned char named = 0;
    String saved_name;
    in.v3(saved_size);
    in.f32(saved_radius);
    in.f32(saved_distance);
    in.byte(named);
    if (named)
        in.text(saved_name);
    if (!in.ok) {
        Log::error("WorldOccluderTerrain::restoreState(): unexpected end of stream\n");
        return 0;
    }
    setSize(saved_size);
    setRadius(saved_radius);
    setDistance(saved_distance);
    setHeightsImageName(saved_name.get());
    return Node::restoreState(stream);
}

/******************************************************************************\
*
* Occlusion
*
\******************************************************************************/

/* IM's columns 0, 1 and 2 are the camera's right, up and back axes in the node's space and
 * column 3 the camera's position there; a ray through the lower corner of a cell in normalised
 * device coordinates runs along X[column] + Y[row] - back.
 */
void WorldOccluderTerrain::renderOccluder(const mat4 &projection, const mat4 &modelview,
                                          Occluder *occluder) {
    if (!heights.isLoaded() || size.x < 1e-6f || size.y < 1e-6f || size.z < 1e-6f)
        return;
    mat4 m = modelview * getWorldTransform();
    mat4 im;
    inverse(im, m);
    occluder->enable();
    occluder->setTransform(m);
    const float *p = projection.mat;
    vec3 rows[NUM_ROWS];
    for (int y = 0; y < NUM_ROWS; y++)
        rows[y] = im.getColumn3(1) * (((float(y) / 32.0f - 1.0f) + p[9]) / p[5]);
    if (job == nullptr)
        job = std::make_unique<OccluderTerrainJob>(this, &WorldOccluderTerrain::render_job);
    job->setArgument(0, &projection);
    job->setArgument(1, static_cast<const mat4 *>(&im));
    job->setArgument(2, static_cast<const vec3 *>(rows));
    job->setArgument(3, occluder);
    job->runSync(NUM_PARTS, 0);
    occluder->setTransform(mat4_identity);
}

// Each part writes only the cells of its own columns.
void WorldOccluderTerrain::render_job(int part, int num_parts, const mat4 *projection,
                                      const mat4 *itransform, const vec3 *rows,
                                      Occluder *occluder) {
    int chunk = NUM_COLUMNS / num_parts + (NUM_COLUMNS % num_parts != 0);
    int begin = part * chunk, end = std::min(begin + chunk, NUM_COLUMNS);
    float znear = 1.0f, zfar = 1.0f;
    decomposeProjection(*projection, znear, zfar);
    float reach = std::min(zfar - 2.0f * znear, radius);
    vec3 scale(float(heights.getWidth()) / size.x, float(heights.getHeight()) / size.y,
               255.0f / size.z);
    const float *p = projection->mat;
    const mat4 &combined = occluder->getTransformedProjection();
    float *buffer = occluder->getBuffer();
    vec3 back = itransform->getColumn3(2), camera = itransform->getColumn3(3);
    for (int x = begin; x < end; x++) {
        vec3 column = itransform->getColumn3(0) * (((float(x) / 64.0f - 1.0f) + p[8]) / p[0]);
        for (int y = 0; y < NUM_ROWS; y++) {
            vec3 dir = column + rows[y] - back;
            vec3 start = camera + dir * (2.0f * znear);
            vec3 delta = dir * reach;
            if (!occluder_terrain_clip(start, delta, size))
                continue;
            float t = traceHeights(start, delta, scale);
            if (t > 1.0f)
                continue;
            vec3 hit;
            proj(hit, combined, start + delta * t);
            if (!std::isfinite(hit.z))
                continue;
            float &cell = buffer[y * NUM_COLUMNS + x];
            cell = std::max(cell, hit.z);
        }
    }
}

/* The ray advances in texel steps of unit length in x and y, or by k texels where the cone of
 * the texel under it says that the first k texels are free. A texel is hit when the ray is not
 * above its red value.
 */
float WorldOccluderTerrain::traceHeights(const vec3 &start, const vec3 &delta, const vec3 &scale,
                                         int *steps) const {
    const unsigned char *pixels = heights.getPixels();
    int width = heights.getWidth(), height = heights.getHeight();
    float u = start.x * scale.x - 0.5f, v = start.y * scale.y - 0.5f, h = start.z * scale.z;
    float dx = delta.x * scale.x, dy = delta.y * scale.y, dz = delta.z * scale.z;
    float l = std::sqrt(dx * dx + dy * dy);
    if (!(l >= 1.0f) || !std::isfinite(l) || !std::isfinite(u) || !std::isfinite(v) ||
        !std::isfinite(h) || !std::isfinite(dz))
        return 1e9f;
    float sx = dx / l, sy = dy / l, sz = dz / l;
    float sum = 0.0f;
    for (;;) {
        int tx = int(clampRange(std::floor(u + 0.5f), 0.0f, float(width - 1)));
        int ty = int(clampRange(std::floor(v + 0.5f), 0.0f, float(height - 1)));
        const unsigned char *texel = pixels + (size_t(ty) * width + tx) * 3;
        float diff = h - float(texel[0]);
        if (diff <= 0.0f)
            return sum / l;
        float green = float(texel[1]);
        float cone = float(texel[2]) - green * sz;
        float k = cone < 1e-6f ? 1.0f : std::max(diff * green / cone, 1.0f);
        u += sx * k;
        v += sy * k;
        h += sz * k;
        sum += k;
        if (steps != nullptr)
            (*steps)++;
        if (sum > l)
            return 1e9f;
    }
}
