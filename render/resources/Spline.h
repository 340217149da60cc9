/* Spline: a keyframed path. Each frame has a time, a position, a rotation and a scale; the
 * path is evaluated at any time by linear interpolation of position and scale and spherical
 * interpolation of rotation between the two frames around that time, optionally looping over
 * the frames' time range. Closest queries (which frame, which time lies nearest to a point)
 * walk a sphere tree over the straight segments between consecutive frame positions.
 *
 * The ".spline" file (magic "sp02", little-endian) stores per frame a 16-bit field mask, the
 * time, and only the fields that changed since the previous frame; rotation components are
 * quantised to 16 bits and the rotation is normalised again on reading.
 *
 * Rules of use:
 * - Times are expected non-decreasing; nothing sorts them. A segment of zero duration (and a
 *   loop over a zero time range) evaluates at its first frame (k = 0) and its velocities are
 *   zero, never NaN.
 * - A frame index outside 0 .. count - 1 and a negative count are reported as errors and
 *   change nothing; getters then return the default frame's value.
 * - load always starts from an empty spline; a failed load (wrong name, missing, damaged or
 *   truncated file) is logged as an error and leaves it empty. save reports a file it could
 *   not write completely.
 * - File names select the format by their extension, exactly ".spline" or ".SPLINE".
 * - The segment tree is built lazily under the lock by the first closest query after a change
 *   of positions or times; rotation and scale changes keep it. Frames are edited only while no
 *   query runs; any number of closest queries may run at once.
 * - Velocities are per unit of time; the angular one is the axis of rot[lo] * inverse(rot[hi])
 *   times its angle in degrees.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Quat.h"

#include <vector>

class File;

struct SplineFrame {
    vec3 position = vec3(0.0f);
    quat rotation = identity();
    vec3 scale = vec3(1.0f);

    static quat identity() {
        quat q;
        q.w = 1.0f;
        return q;
    }
};

// A node of the segment tree: inner nodes have two children, leaves (left = right = -1) own
// the range [first, last) of the tree's segment list. The root is node 0, nodes are stored
// depth-first.
struct SplineNode {
    BoundSphere sphere;
    int left = -1;
    int right = -1;
    int first = 0;
    int last = 0;
};

class Spline {
public:
    Spline();
    explicit Spline(const char *name);
    virtual ~Spline();
    Spline(const Spline &) = delete;
    Spline &operator=(const Spline &) = delete;

    int load(const char *name);
    int save(const char *name) const;
    void copy(const Spline *spline);

    void clear();
    int getNumFrames() const { return int(times.size()); }
    int addFrame();
    void removeFrame(int num);
    void setNumFrames(int num);

    void setFrameTime(int num, float time);
    float getFrameTime(int num) const;
    void setFramePosition(int num, const vec3 &position);
    const vec3 &getFramePosition(int num) const;
    void setFrameRotation(int num, const quat &rotation);
    const quat &getFrameRotation(int num) const;
    void setFrameScale(int num, const vec3 &scale);
    const vec3 &getFrameScale(int num) const;
    void setFrameTransform(int num, const mat4 &transform);
    mat4 getFrameTransform(int num) const;

    vec3 getPosition(float time, int loop) const;
    quat getRotation(float time, int loop) const;
    vec3 getScale(float time, int loop) const;
    mat4 getTransform(float time, int loop) const;
    vec3 getLinearVelocity(float time, int loop) const;
    vec3 getAngularVelocity(float time, int loop) const;

    int getClosestFrame(const vec3 &point);
    float getClosestTime(const vec3 &point);

    // The segment tree as built by the last closest query (empty when invalid).
    const std::vector<SplineNode> &getNodes() const { return nodes; }

protected:
    int load_spline(const char *name);
    int save_spline(const char *name) const;

private:
    struct Segment {
        int lo = 0;
        int hi = 0;
        float k = 0.0f;
    };
    Segment find_segment(float time, int loop) const;
    float velocity_segment(float time, int loop, Segment &s) const;
    int check_frame(int num, const char *function) const;
    const SplineFrame &frame(int num, const char *function) const;
    void invalidate();
    void build_tree();
    template <class Visit>
    void walk(const vec3 &point, int check_node, Visit visit) const;
    int read_frames(File &file);
    int write_frames(File &file) const;

    mutable SpinLock lock;
    std::vector<float> times;
    std::vector<SplineFrame> frames;
    std::vector<SplineNode> nodes;
    std::vector<int> segments;
};
