/* WorldOccluderTerrain: a height field that hides what lies behind it (type 15).
 *
 * The height field covers the node's box from (0, 0, 0) to size: column c of the heights image
 * covers x from c * size.x / width to (c + 1) * size.x / width, row r the same in y, and a red
 * value h stands for a column of ground up to z = h * size.z / 255. It is never drawn: when the
 * renderer uses it, renderOccluder casts one ray per cell of the occlusion buffer from the
 * camera through the height field, on the CPU workers in eight parts of 16 columns, and each
 * cell keeps the nearer of its depth and the depth of the first hit.
 *
 * To trace quickly every texel carries, in green and blue, a cone of free space above it: the
 * distance in texels (green) and the height (blue, in the units of red) of the neighbour within
 * 255 texels that rises most steeply over it. A ray above a texel may then jump to where it
 * would meet that cone instead of stepping one texel at a time. A texel without a higher
 * neighbour keeps 0 and 0 and is stepped over one texel at a time.
 *
 * Rules of use:
 * - The heights image is read through the world manager's image cache, which shares one image
 *   per file name with other users (masks of grass and clutter among them). The occluder keeps
 *   its own copy in RGB8 with the cones computed, so the shared image stays as its file gave
 *   it. An image that already is RGB8 is taken to hold its cones in green and blue.
 * - A heights image that does not load, is not 2D or does not convert to RGB8 is logged and
 *   leaves the occluder without an image; then renderOccluder does nothing.
 * - renderOccluder takes the camera's projection and modelview; it marks the buffer as holding
 *   occlusion (clearing it when it is dirty) and leaves the buffer's transform the identity.
 *   A box flat along any axis hides nothing and writes nothing.
 * - The size is clamped to at least 0 per component, radius and distance to at least 0. The
 *   radius bounds how far a ray looks, besides the projection's far plane.
 */

#pragma once

#include "corelib/String.h"
#include "image/Image.h"
#include "world/Node.h"

#include <memory>

class CPUShaderBase;
class Occluder;

class WorldOccluderTerrain : public Node {
public:
    // The occlusion rays per frame: one per cell of the buffer, run in this many parts.
    static constexpr int NUM_COLUMNS = 128;
    static constexpr int NUM_ROWS = 64;
    static constexpr int NUM_PARTS = 8;

    WorldOccluderTerrain();
    explicit WorldOccluderTerrain(const vec3 &size);
    ~WorldOccluderTerrain() override;

    void setSize(const vec3 &size);
    const vec3 &getSize() const { return size; }
    void setRadius(float radius);
    float getRadius() const { return radius; }
    void setDistance(float distance);
    float getDistance() const { return distance; }

    // 1 when the image is set (an empty name just clears it), 0 after a logged error.
    int setHeightsImageName(const char *name);
    const char *getHeightsImageName() const { return heights_name.get(); }
    // The occluder's RGB8 copy with its cones, null without an image.
    const Image *getHeightsImage() const;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }

    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void renderOccluder(const mat4 &projection, const mat4 &modelview, Occluder *occluder);

    // The cones of an RGB8 height field, written into its green and blue channels.
    static void computeCones(unsigned char *pixels, int width, int height);
    // How far along the segment (texel space of the image: scale maps the node's space to
    // columns, rows and red units) it first meets the ground, as a fraction of delta; 1e9 for
    // no hit. The number of steps taken is added to steps when it is not null.
    float traceHeights(const vec3 &start, const vec3 &delta, const vec3 &scale,
                       int *steps = nullptr) const;

private:
    void render_job(int part, int num_parts, const mat4 *projection, const mat4 *itransform,
                    const vec3 *rows, Occluder *occluder);
    void clear_heights();

    vec3 size;
    float radius = 1e9f;
    float distance = 1e9f;
    String heights_name;
    Image heights;
    std::unique_ptr<CPUShaderBase> job;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
