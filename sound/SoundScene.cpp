#include "sound/SoundScene.h"

#include "math/BoundBox.h"
#include "math/QuickSort.h"
#include "platform/EngineGlobals.h"
#include "sound/Sound.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <xmmintrin.h>

#include <utility>

namespace {

constexpr int RESERVED = 128;
// The listener's point, as a sphere the spatial index can test.
constexpr float LISTENER_RADIUS = 1e-6f;
constexpr float MIN_GAIN = 1e-6f;

// The nodes of exactly that type whose bounds meet the sphere, as their own class.
template <class Type>
void scene_query(const BoundSphere &sphere, int type, Vector<Node *> &nodes, Vector<Type *> &out) {
    WorldQueries(WorldSpatial::get()).getIntersectionNodes(sphere, type, nodes);
    for (Node *node : nodes)
        out.append(static_cast<Type *>(node));
}

// Drops every entry the test rejects: the last entry moves into the freed place, which is
// examined again, so the order of the others is not kept.
template <class Type, class Reject>
void scene_filter(Vector<Type *> &list, Reject reject) {
    int num = list.size();
    for (int i = 0; i < num;) {
        if (reject(list[i]))
            list[i] = list[--num];
        else
            i++;
    }
    list.resize(num);
}

// The distance estimate the key is taken from: the reciprocal of the reciprocal square root,
// both the processor's fast estimates (about 12 bits each).
float scene_length(const vec3 &v) {
    float length2 = v.x * v.x + v.y * v.y + v.z * v.z;
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_rsqrt_ss(_mm_set_ss(length2))));
}

// Zone a goes before zone b when b holds a's box wholly. The relation need not be transitive.
// A zone never goes before itself, whatever the rounding of its corners on its own faces: the
// partition's scans stop on the pivot.
int scene_reverb_before(SoundReverb *a, SoundReverb *b) {
    return a != b && b->getFade(a->getBoundBox(), a->getWorldTransform()) > 0.0f;
}

// Moves each element, from lo + 1 to hi, down while it goes before its predecessor.
void scene_insertion_pass(SoundReverb **array, int lo, int hi) {
    for (int i = lo + 1; i <= hi; i++) {
        for (int j = i; j > lo && scene_reverb_before(array[j], array[j - 1]); j--)
            std::swap(array[j], array[j - 1]);
    }
}

} // namespace

SoundScene::SoundScene() {
    clear();
}

SoundScene::~SoundScene() = default;

void SoundScene::clear() {
    sources.clear();
    sources.reserve(RESERVED);
    reverbs.clear();
    reverbs.reserve(RESERVED);
}

void SoundScene::update(const vec3 &position, int source_mask, int reverb_mask) {
    clear();
    if (source_mask != 0) {
        select_sources(position, source_mask);
        if (sources.size() >= 2)
            sort_sources(position);
        limit_sources();
    }
    if (reverb_mask != 0) {
        select_reverbs(position, reverb_mask);
        if (reverbs.size() >= 2)
            sort_reverbs();
    }
}

/******************************************************************************\
*
* Sources
*
\******************************************************************************/

void SoundScene::select_sources(const vec3 &position, int source_mask) {
    scene_query(BoundSphere(position, LISTENER_RADIUS), Node::SOUND_SOURCE, nodes, sources);
    scene_filter(sources, [source_mask](const SoundSource *source) {
        return (source_mask & source->getSourceMask()) == 0 || !(source->getGain() > MIN_GAIN);
    });
}

// The key is negative inside the range, and the smaller the deeper the listener is inside.
void SoundScene::sort_sources(const vec3 &position) {
    distances.resize(sources.size());
    for (int i = 0; i < sources.size(); i++) {
        const BoundSphere &sphere = sources[i]->getWorldBoundSphere();
        distances[i] = scene_length(sphere.getCenter() - position) - sphere.getRadius();
    }
    quickSort(distances.get(), sources.get(), sources.size(),
              [](float a, float b) { return a < b ? 1 : (a > b ? -1 : 0); });
}

// A group counts every source that belongs to it, kept or not. Without a Sound there are no
// limits.
void SoundScene::limit_sources() {
    const Sound *sound = engine_globals.sound;
    if (sound == nullptr)
        return;
    int counts[Sound::NUM_SOURCES] = {};
    int limits[Sound::NUM_SOURCES];
    for (int group = 0; group < Sound::NUM_SOURCES; group++)
        limits[group] = sound->getSourceLimit(group);
    int num = 0;
    for (SoundSource *source : sources) {
        int full = 0, room = 0;
        unsigned bits = static_cast<unsigned>(source->getSourceMask());
        for (int group = 0; bits != 0; group++, bits >>= 1) {
            if ((bits & 1u) == 0)
                continue;
            if (counts[group]++ >= limits[group])
                full = 1;
            else
                room = 1;
        }
        if (room || !full)
            sources[num++] = source;
    }
    sources.resize(num);
}

/******************************************************************************\
*
* Reverb zones
*
\******************************************************************************/

void SoundScene::select_reverbs(const vec3 &position, int reverb_mask) {
    scene_query(BoundSphere(position, LISTENER_RADIUS), Node::SOUND_REVERB, nodes, reverbs);
    scene_filter(reverbs, [&](const SoundReverb *reverb) {
        return (reverb_mask & reverb->getReverbMask()) == 0 || !(reverb->getFade(position) > 0.0f);
    });
}

// A quick sort whose partition pass finishes a range by insertion when it exchanged nothing.
// Under the nesting relation, which is not an order, the result depends on every step: so the
// steps are fixed (middle pivot, both scans stopping on it) and nothing else (no budget, no
// heap sort) may take over. The larger part waits while the smaller is sorted: the parts are
// disjoint, so the order of work changes nothing, and at most log2(num) ranges wait.
void SoundScene::sort_reverbs() {
    struct Range {
        int lo, hi;
    };
    Range waiting[32];
    int num_waiting = 0;
    SoundReverb **array = reverbs.get();
    auto before = [](SoundReverb *a, SoundReverb *b) { return scene_reverb_before(a, b); };
    auto exchange = [array](int i, int j) { std::swap(array[i], array[j]); };
    Range range = {0, reverbs.size() - 1};
    for (;;) {
        if (range.lo < range.hi) {
            int left_hi, right_lo, pivot;
            if (QuickSortDetail::partition(array, range.lo, range.hi, before, exchange, left_hi,
                                           right_lo, pivot)) {
                Range left = {range.lo, left_hi}, right = {right_lo, range.hi};
                if (left.hi - left.lo < right.hi - right.lo)
                    std::swap(left, right);
                if (left.lo < left.hi)
                    waiting[num_waiting++] = left;
                range = right;
                continue;
            }
            scene_insertion_pass(array, range.lo, range.hi);
        }
        if (num_waiting == 0)
            return;
        range = waiting[--num_waiting];
    }
}
