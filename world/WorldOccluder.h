/* WorldOccluder: an oriented box that hides what lies behind it (type 13).
 *
 * The box is centred on the node, from -size/2 to +size/2. It is never drawn in the frame: the
 * renderer hands renderOccluder its modelview and its occlusion buffer (set with the camera's
 * projection alone, so the buffer takes geometry in view space), and the box sends the faces
 * that turn towards the camera (or, with the back-face flag, those that turn away) as quads.
 * A box that is flat along an axis is sent as its one quad, whatever the flag. The renderer
 * uses the occluder only while its distance is larger than the distance from the camera to
 * the surface of its world bound sphere.
 *
 * Rules of use:
 * - The size is clamped to at least 0 per component and the distance to at least 0; a size
 *   component that is not finite and a distance that is not a number count as 0.
 * - Corners are numbered with x varying fastest, then y, then z: bit 0 of a corner number
 *   picks the x end, bit 1 the y end and bit 2 the z end (0 the minimum, 1 the maximum).
 * - renderOccluder leaves the buffer's transform as it found it.
 *
 * The helpers below the class are shared by the occluder family's elements: each reads a child
 * only when present and refuses a value that is not a finite number with a logged error.
 */

#pragma once

#include "world/Node.h"

class Occluder;

class WorldOccluder : public Node {
public:
    WorldOccluder();
    explicit WorldOccluder(const vec3 &size);
    ~WorldOccluder() override;

    void setBackFace(int back_face);
    int isBackFace() const { return back_face; }
    void setSize(const vec3 &size);
    const vec3 &getSize() const { return size; }
    void setDistance(float distance);
    float getDistance() const { return distance; }

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }

    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void renderOccluder(const mat4 &modelview, Occluder *occluder) const;
    // What renderOccluder sends: the eight corners in view space and the indices of the quads
    // (a, b, c, c, d, a each); returns the number of indices.
    int getOccluderTriangles(const mat4 &modelview, vec3 points[8],
                             unsigned short indices[36]) const;

private:
    unsigned char back_face = 0;
    vec3 size;
    float distance = 1e9f;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};

// The default visibility distance of every occluder: the renderer always uses it.
constexpr float OCCLUDER_DISTANCE = 1e9f;

// A distance at least 0; NaN gives 0.
float occluder_clamp_distance(float distance);
// Each component at least 0; a component that is not finite gives 0.
vec3 occluder_clamp_size(const vec3 &size);

// The child's single float or three floats into value: 1 when the child is absent or holds a
// finite value, 0 after "function: bad \"name\" value" (value unchanged).
int occluder_load_float(const Xml *xml, const char *name, float &value, const char *function);
int occluder_load_vec3(const Xml *xml, const char *name, vec3 &value, const char *function);
// The "size" child when a component differs from 1 by at least 1e-6, the "distance" child
// when it is not the default.
void occluder_save_size(Xml *xml, const vec3 &size);
void occluder_save_distance(Xml *xml, float distance);
