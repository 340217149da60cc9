// Frames, evaluation at a time, and the closest queries over the segment tree.
#include "render/resources/Spline.h"

#include "corelib/Log.h"
#include "math/Intersection.h"
#include "math/Transform.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The distance of a point outside a sphere; 1e9 for an empty sphere.
float sphereDistance(const BoundSphere &bs, const vec3 &point) {
    if (!(bs.getRadius() > 0.0f))
        return 1e9f;
    return length(point - bs.getCenter()) - bs.getRadius();
}

// The walk's stack: 128 entries inside the call, growing on the heap beyond.
class WalkStack {
public:
    bool empty() const { return size == 0; }
    void push(int node) {
        if (size < INLINE)
            local[size] = node;
        else
            heap.push_back(node);
        size++;
    }
    int pop() {
        size--;
        if (size < INLINE)
            return local[size];
        int node = heap.back();
        heap.pop_back();
        return node;
    }

private:
    static constexpr int INLINE = 128;
    int local[INLINE];
    std::vector<int> heap;
    int size = 0;
};

}  // namespace

Spline::Spline() = default;

Spline::Spline(const char *name) {
    load(name);
}

Spline::~Spline() {
    clear();
}

void Spline::copy(const Spline *spline) {
    clear();
    if (spline) {
        times = spline->times;
        frames = spline->frames;
    }
}

/******************************************************************************\
*
* Frames
*
\******************************************************************************/

void Spline::invalidate() {
    SpinLockGuard guard(lock);
    nodes.clear();
    segments.clear();
}

void Spline::clear() {
    invalidate();
    times.clear();
    frames.clear();
}

int Spline::addFrame() {
    invalidate();
    times.push_back(0.0f);
    frames.emplace_back();
    return getNumFrames() - 1;
}

int Spline::check_frame(int num, const char *function) const {
    if (num >= 0 && num < getNumFrames())
        return 1;
    Log::error("Spline::%s(): bad frame number %d\n", function, num);
    return 0;
}

const SplineFrame &Spline::frame(int num, const char *function) const {
    static const SplineFrame default_frame;
    return check_frame(num, function) ? frames[num] : default_frame;
}

void Spline::removeFrame(int num) {
    if (!check_frame(num, "removeFrame"))
        return;
    invalidate();
    times.erase(times.begin() + num);
    frames.erase(frames.begin() + num);
}

void Spline::setNumFrames(int num) {
    if (num < 0) {
        Log::error("Spline::setNumFrames(): bad number of frames %d\n", num);
        return;
    }
    invalidate();
    times.assign(size_t(num), 0.0f);
    frames.assign(size_t(num), SplineFrame());
}

void Spline::setFrameTime(int num, float time) {
    if (!check_frame(num, "setFrameTime"))
        return;
    invalidate();
    times[num] = time;
}

float Spline::getFrameTime(int num) const {
    return check_frame(num, "getFrameTime") ? times[num] : 0.0f;
}

void Spline::setFramePosition(int num, const vec3 &position) {
    if (!check_frame(num, "setFramePosition"))
        return;
    invalidate();
    frames[num].position = position;
}

const vec3 &Spline::getFramePosition(int num) const {
    return frame(num, "getFramePosition").position;
}

void Spline::setFrameRotation(int num, const quat &rotation) {
    if (check_frame(num, "setFrameRotation"))
        frames[num].rotation = rotation;
}

const quat &Spline::getFrameRotation(int num) const {
    return frame(num, "getFrameRotation").rotation;
}

void Spline::setFrameScale(int num, const vec3 &scale) {
    if (check_frame(num, "setFrameScale"))
        frames[num].scale = scale;
}

const vec3 &Spline::getFrameScale(int num) const {
    return frame(num, "getFrameScale").scale;
}

void Spline::setFrameTransform(int num, const mat4 &transform) {
    if (!check_frame(num, "setFrameTransform"))
        return;
    invalidate();
    SplineFrame &f = frames[num];
    decomposeTransform(transform, f.position, f.rotation, f.scale);
}

mat4 Spline::getFrameTransform(int num) const {
    const SplineFrame &f = frame(num, "getFrameTransform");
    return composeTransform(f.position, f.rotation, f.scale);
}

/******************************************************************************\
*
* Evaluation
*
\******************************************************************************/

// Needs at least two frames. A zero time range neither wraps nor divides: k is 0 there.
Spline::Segment Spline::find_segment(float time, int loop) const {
    int n = getNumFrames();
    float t0 = times[0];
    float tn = times[n - 1];
    float period = tn - t0;
    if (loop && period != 0.0f) {
        if (time < t0)
            time -= period * std::ceil((time - t0) / period - 1.0f);
        if (time > tn)
            time -= period * std::floor((time - t0) / period);
    }
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        int mid = (lo + hi) >> 1;
        if (time > times[mid])
            lo = mid;
        else
            hi = mid;
    }
    float duration = times[hi] - times[lo];
    float k = duration != 0.0f ? std::clamp((time - times[lo]) / duration, 0.0f, 1.0f) : 0.0f;
    return {lo, hi, k};
}

vec3 Spline::getPosition(float time, int loop) const {
    if (frames.empty())
        return vec3(0.0f);
    if (frames.size() == 1)
        return frames[0].position;
    Segment s = find_segment(time, loop);
    return lerp(frames[s.lo].position, frames[s.hi].position, s.k);
}

quat Spline::getRotation(float time, int loop) const {
    if (frames.empty())
        return SplineFrame::identity();
    if (frames.size() == 1)
        return frames[0].rotation;
    Segment s = find_segment(time, loop);
    return slerp(frames[s.lo].rotation, frames[s.hi].rotation, s.k);
}

vec3 Spline::getScale(float time, int loop) const {
    if (frames.empty())
        return vec3(1.0f);
    if (frames.size() == 1)
        return frames[0].scale;
    Segment s = find_segment(time, loop);
    return lerp(frames[s.lo].scale, frames[s.hi].scale, s.k);
}

mat4 Spline::getTransform(float time, int loop) const {
    if (frames.empty())
        return composeTransform(vec3(0.0f), SplineFrame::identity(), vec3(1.0f));
    if (frames.size() == 1)
        return getFrameTransform(0);
    Segment s = find_segment(time, loop);
    const SplineFrame &a = frames[s.lo];
    const SplineFrame &b = frames[s.hi];
    return composeTransform(lerp(a.position, b.position, s.k),
                            slerp(a.rotation, b.rotation, s.k), lerp(a.scale, b.scale, s.k));
}

// The segment around the time and its duration, 0 (no velocity) below two frames.
float Spline::velocity_segment(float time, int loop, Segment &s) const {
    if (frames.size() < 2)
        return 0.0f;
    s = find_segment(time, loop);
    return times[s.hi] - times[s.lo];
}

vec3 Spline::getLinearVelocity(float time, int loop) const {
    Segment s;
    float duration = velocity_segment(time, loop, s);
    if (duration == 0.0f)
        return vec3(0.0f);
    return (frames[s.hi].position - frames[s.lo].position) * (1.0f / duration);
}

vec3 Spline::getAngularVelocity(float time, int loop) const {
    Segment s;
    float duration = velocity_segment(time, loop, s);
    if (duration == 0.0f)
        return vec3(0.0f);
    quat delta = frames[s.lo].rotation * inverse(frames[s.hi].rotation);
    vec3 axis;
    float angle;
    delta.getAxisAngle(axis, angle);
    return axis * (angle / duration);
}

/******************************************************************************\
*
* Segment tree
*
\******************************************************************************/

// Builds the tree depth-first with a heap stack of pending node builds, so that no path can
// exhaust the call stack. Leaves append their segments in the same depth-first order.
void Spline::build_tree() {
    SpinLockGuard guard(lock);
    if (!nodes.empty() || frames.size() < 2)
        return;
    segments.clear();
    std::vector<int> work(frames.size() - 1);
    std::iota(work.begin(), work.end(), 0);
    struct Task {
        int begin, end, parent;
        bool right;
    };
    std::vector<Task> pending = {{0, int(work.size()), -1, false}};
    while (!pending.empty()) {
        Task task = pending.back();
        pending.pop_back();
        int index = int(nodes.size());
        if (task.parent >= 0)
            (task.right ? nodes[task.parent].right : nodes[task.parent].left) = index;

        vec3 lo(1e30f), hi(-1e30f);
        for (int i = task.begin; i < task.end; i++) {
            for (int end = 0; end < 2; end++) {
                lo = min(lo, frames[work[i] + end].position);
                hi = max(hi, frames[work[i] + end].position);
            }
        }
        vec3 center = (lo + hi) * 0.5f;
        float radius2 = 0.0f;
        for (int i = task.begin; i < task.end; i++) {
            for (int end = 0; end < 2; end++)
                radius2 = std::max(radius2, length2(frames[work[i] + end].position - center));
        }
        SplineNode node;
        node.sphere.set(center, std::sqrt(radius2));

        int count = task.end - task.begin;
        auto goes_left = [&](int axis) {
            return [&, axis](int s) {
                return 2.0f * center[axis] >
                       frames[s].position[axis] + frames[s + 1].position[axis];
            };
        };
        int best_axis = 0;
        int best_difference = 1000000;
        for (int axis = 0; count > 1 && axis < 3; axis++) {
            int left = int(std::count_if(work.begin() + task.begin, work.begin() + task.end,
                                         goes_left(axis)));
            int difference = std::abs(left - (count - left));
            if (difference < best_difference) {
                best_difference = difference;
                best_axis = axis;
            }
        }
        if (count > 1 && best_difference != count) {
            auto middle = std::stable_partition(work.begin() + task.begin,
                                                work.begin() + task.end, goes_left(best_axis));
            int split = int(middle - work.begin());
            pending.push_back({split, task.end, index, true});
            pending.push_back({task.begin, split, index, false});
        } else {
            node.first = int(segments.size());
            segments.insert(segments.end(), work.begin() + task.begin, work.begin() + task.end);
            node.last = int(segments.size());
        }
        nodes.push_back(node);
    }
}

// Visits the tree nearest first, skipping what cannot be closer. check_node examines a node's
// segments only when its own sphere is nearer than the best distance; visit(s, best) examines
// segment s and lowers best when it is closer.
template <class Visit>
void Spline::walk(const vec3 &point, int check_node, Visit visit) const {
    float best = 1e9f;
    WalkStack stack;
    int index = 0;
    while (true) {
        const SplineNode &node = nodes[index];
        if (!check_node || sphereDistance(node.sphere, point) < best) {
            for (int i = node.first; i < node.last; i++)
                visit(segments[i], best);
        }
        if (node.left < 0) {
            if (stack.empty())
                return;
            index = stack.pop();
            continue;
        }
        float d0 = sphereDistance(nodes[node.left].sphere, point);
        float d1 = sphereDistance(nodes[node.right].sphere, point);
        int nearer = d0 < d1 ? node.left : node.right;
        int farther = d0 < d1 ? node.right : node.left;
        if (d0 < best && d1 < best)
            stack.push(farther);
        index = nearer;
    }
}

int Spline::getClosestFrame(const vec3 &point) {
    if (frames.size() < 2)
        return 0;
    build_tree();
    int result = 0;
    walk(point, 0, [&](int s, float &best) {
        vec3 q;
        getClosestPointOnSegment(point, frames[s].position, frames[s + 1].position, q);
        float distance = length(q - point);
        if (distance < best) {
            best = distance;
            result = s;
        }
    });
    return result;
}

float Spline::getClosestTime(const vec3 &point) {
    if (frames.size() < 2)
        return 0.0f;
    build_tree();
    float result = 0.0f;
    walk(point, 1, [&](int s, float &best) {
        const vec3 &p0 = frames[s].position;
        vec3 d = frames[s + 1].position - p0;
        float d2 = length2(d);
        float g = d2 > 1e-6f ? std::clamp(dot(d, point - p0) / d2, 0.0f, 1.0f) : 0.0f;
        float distance = length(p0 + d * g - point);
        if (distance < best) {
            best = distance;
            result = times[s] + g * (times[s + 1] - times[s]);
        }
    });
    return result;
}
