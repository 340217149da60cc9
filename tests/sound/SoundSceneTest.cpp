// SoundScene: the selection by range, gain and masks, the group limits and the order of the
// reverb zones, by the examples, then against Python: a brute force over random worlds of
// sources (exact distances, the limit rule) and a transcription of the zones' sort over random
// nested and overlapping zones.

#include "sound/SoundScene.h"
#include "math/Transform.h"
#include "sound/SoundReverb.h"
#include "tests/sound/SoundNodeFixture.h"
#include "tests/support/NodeElement.h"
#include "world/WorldQueries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>

namespace {

using SoundSceneTest = SoundSpatialTest;

std::unique_ptr<SoundSource> sourceAt(const vec3 &position, float max_distance, int mask = 1) {
    auto source = std::make_unique<SoundSource>();
    source->setWorldTransform(translate(position));
    source->setMaxDistance(max_distance);
    source->setSourceMask(mask);
    return source;
}

std::unique_ptr<SoundReverb> zoneAt(const mat4 &transform, const vec3 &size, int mask = 1) {
    auto zone = std::make_unique<SoundReverb>(size);
    zone->setWorldTransform(transform);
    zone->setReverbMask(mask);
    return zone;
}

template <class Type>
std::vector<Type *> listOf(const Vector<Type *> &list) {
    return std::vector<Type *>(list.begin(), list.end());
}

TEST_F(SoundSceneTest, TheListenerMustBeInsideTheRangeOfAnAudibleSource) {
    auto quiet = sourceAt(vec3(0.0f), 10.0f);
    quiet->setGain(1e-6f);
    auto half = sourceAt(vec3(0.0f), 10.0f);
    half->setGain(0.5f);
    index();
    SoundScene scene;
    scene.update(vec3(9.0f, 0.0f, 0.0f), 1, 1);
    EXPECT_EQ(listOf(scene.getSources()), std::vector<SoundSource *>{half.get()});
    EXPECT_EQ(scene.getNumSources(), 1);
    EXPECT_EQ(scene.getSource(0), half.get());
    scene.update(vec3(0.0f, 0.0f, -11.0f), 1, 1);
    EXPECT_EQ(scene.getNumSources(), 0);
    // Nothing at all with both masks 0.
    auto zone = zoneAt(mat4_identity, vec3(100.0f));
    index();
    scene.update(vec3(1.0f, 0.0f, 0.0f), 0, 0);
    EXPECT_EQ(scene.getNumSources(), 0);
    EXPECT_EQ(scene.getNumReverbs(), 0);
    scene.update(vec3(1.0f, 0.0f, 0.0f), 1, 1);
    EXPECT_EQ(scene.getNumSources(), 1);
    EXPECT_EQ(scene.getNumReverbs(), 1);
    EXPECT_EQ(scene.getReverb(0), zone.get());
    scene.clear();
    EXPECT_EQ(scene.getNumReverbs(), 0);
    EXPECT_GE(scene.getSources().capacity(), 128);
    EXPECT_GE(scene.getReverbs().capacity(), 128);
}

TEST_F(SoundSceneTest, MasksOfTheListenerChooseSourcesAndZones) {
    auto one = sourceAt(vec3(0.0f), 10.0f, 1);
    auto three = sourceAt(vec3(0.0f), 10.0f, 3);
    auto zone_one = zoneAt(mat4_identity, vec3(4.0f), 1);
    auto zone_two = zoneAt(mat4_identity, vec3(6.0f), 2);
    index();
    SoundScene scene;
    scene.update(vec3(1.0f, 0.0f, 0.0f), 2, 2);
    EXPECT_EQ(listOf(scene.getSources()), std::vector<SoundSource *>{three.get()});
    EXPECT_EQ(listOf(scene.getReverbs()), std::vector<SoundReverb *>{zone_two.get()});
}

// Sources come deepest first; each group keeps its limit, and a source stays while any of its
// groups has room. Every source counts in its groups, kept or not.
TEST_F(SoundSceneTest, GroupLimitsKeepTheDeepestSources) {
    auto deep = sourceAt(vec3(1.0f, 0.0f, 0.0f), 10.0f, 1);
    auto shallow = sourceAt(vec3(5.0f, 0.0f, 0.0f), 10.0f, 1);
    auto shared = sourceAt(vec3(6.0f, 0.0f, 0.0f), 10.0f, 3);
    auto late = sourceAt(vec3(7.0f, 0.0f, 0.0f), 10.0f, 3);
    auto only_two = sourceAt(vec3(2.0f, 0.0f, 0.0f), 10.0f, 4);
    auto both = sourceAt(vec3(3.0f, 0.0f, 0.0f), 10.0f, 5);
    index();
    sound.setSourceLimit(0, 1);
    sound.setSourceLimit(1, 1);
    sound.setSourceLimit(2, 0);
    SoundScene scene;
    scene.update(vec3(0.0f), -1, 1);
    // Group 0 holds deep; both (groups 0 and 2) finds neither room; shared finds room in
    // group 1, which late then finds full, like group 0.
    EXPECT_EQ(listOf(scene.getSources()), (std::vector<SoundSource *>{deep.get(), shared.get()}));
    sound.setSourceLimit(1, 128);
    scene.update(vec3(0.0f), -1, 1);
    EXPECT_EQ(listOf(scene.getSources()),
              (std::vector<SoundSource *>{deep.get(), shared.get(), late.get()}));
    // Without limits: by depth.
    for (int group : {0, 2})
        sound.setSourceLimit(group, 128);
    scene.update(vec3(0.0f), -1, 1);
    EXPECT_EQ(listOf(scene.getSources()),
              (std::vector<SoundSource *>{deep.get(), only_two.get(), both.get(), shallow.get(),
                                          shared.get(), late.get()}));
}

// Nested zones come innermost first whatever order they were made in; only zones that weigh
// something at the listener count.
TEST_F(SoundSceneTest, NestedZonesComeInnerFirst) {
    for (int order = 0; order < 2; order++) {
        mat4 turned = rotate(vec3(0.0f, 0.0f, 1.0f), 30.0f);
        auto outer = zoneAt(turned, vec3(10.0f));
        auto inner = zoneAt(turned * translate(vec3(1.0f, 0.0f, 0.0f)), vec3(4.0f));
        auto elsewhere = zoneAt(translate(vec3(20.0f, 0.0f, 0.0f)), vec3(4.0f));
        if (order == 1)
            std::swap(outer, inner);
        index();
        SoundScene scene;
        scene.update(vec3(0.5f, 0.5f, 0.0f), 0, 1);
        std::vector<SoundReverb *> expected = {inner.get(), outer.get()};
        if (order == 1)
            std::swap(expected[0], expected[1]);
        EXPECT_EQ(listOf(scene.getReverbs()), expected) << order;
    }
}

/******************************************************************************\
*
* Against Python
*
\******************************************************************************/

constexpr int NUM_WORLDS = 1000;
constexpr int NUM_SOURCES = 200;
constexpr int NUM_GROUPS = 4;

// The world's sources by exact distance: selected within range and with mask and gain, sorted
// by distance less range, then the group limits walked in that order.
const char *const SELECTION_ORACLE = R"(
import sys, math
lines = sys.stdin.read().split('\n')
at = 0
while at < len(lines) and lines[at]:
    head = lines[at].split()
    at += 1
    x, y, z = (float(v) for v in head[0:3])
    mask = int(head[3])
    limits = [int(v) for v in head[4:]]
    chosen = []
    count = int(lines[at]); at += 1
    for index in range(count):
        f = lines[at].split(); at += 1
        sx, sy, sz, radius, gain = (float(v) for v in f[0:5])
        smask = int(f[5])
        distance = math.sqrt((sx - x) ** 2 + (sy - y) ** 2 + (sz - z) ** 2)
        if distance <= radius and (smask & mask) != 0 and gain > 1e-6:
            chosen.append((distance - radius, index, smask))
    chosen.sort()
    counts = [0] * 32
    kept = []
    for key, index, smask in chosen:
        full = room = False
        for group in range(32):
            if smask & (1 << group):
                limit = limits[group] if group < len(limits) else 128
                if counts[group] >= limit:
                    full = True
                else:
                    room = True
                counts[group] += 1
        if room or not full:
            kept.append(index)
    print(' '.join(str(i) for i in kept))
)";

// A source of the random worlds: away from the edge of its range, and with a key far enough
// from every other one that the fast length estimate cannot swap them.
struct RandomSource {
    vec3 position;
    float radius, gain;
    int mask;
};

bool farFromTheOthers(const RandomSource &s, const vec3 &listener,
                      const std::vector<RandomSource> &others) {
    double d = length(s.position - listener);
    double margin = 2e-3 * std::max(1.0, d);
    if (std::fabs(d - s.radius) < margin)
        return false;
    for (const RandomSource &o : others) {
        double od = length(o.position - listener);
        if (std::fabs((d - s.radius) - (od - o.radius)) < 2e-3 * std::max({1.0, d, od}))
            return false;
    }
    return true;
}

TEST_F(SoundSceneTest, SelectionAgreesWithABruteForceInPython) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f), near(-5.0f, 5.0f),
        reach(1.0f, 30.0f), loud(0.01f, 1.0f);
    std::vector<std::unique_ptr<SoundSource>> sources;
    std::map<const SoundSource *, int> numbers;
    for (int i = 0; i < NUM_SOURCES; i++) {
        sources.push_back(std::make_unique<SoundSource>());
        numbers[sources.back().get()] = i;
    }
    SoundScene scene;
    std::string input;
    std::vector<std::string> results;
    char line[160];
    for (int w = 0; w < NUM_WORLDS; w++) {
        vec3 listener(near(random), near(random), near(random));
        int mask = 1 + int(random() % 15);
        std::snprintf(line, sizeof(line), "%.9g %.9g %.9g %d", listener.x, listener.y, listener.z,
                      mask);
        input += line;
        for (int g = 0; g < NUM_GROUPS; g++) {
            int limit = int(random() % 7);
            sound.setSourceLimit(g, limit);
            input += " " + std::to_string(limit);
        }
        input += "\n" + std::to_string(NUM_SOURCES) + "\n";
        std::vector<RandomSource> made;
        while (int(made.size()) < NUM_SOURCES) {
            RandomSource s = {vec3(place(random), place(random), place(random)), reach(random),
                              random() % 10 == 0 ? float(random() % 2) * 1e-6f : loud(random),
                              int(random() % 16)};
            if (!farFromTheOthers(s, listener, made))
                continue;
            SoundSource &source = *sources[made.size()];
            source.setWorldTransform(translate(s.position));
            source.setMaxDistance(s.radius);
            source.setGain(s.gain);
            source.setSourceMask(s.mask);
            std::snprintf(line, sizeof(line), "%.9g %.9g %.9g %.9g %.9g %d\n", s.position.x,
                          s.position.y, s.position.z, s.radius, s.gain, s.mask);
            input += line;
            made.push_back(s);
        }
        index();
        scene.update(listener, mask, 0);
        std::string kept;
        for (SoundSource *source : scene.getSources())
            kept += (kept.empty() ? "" : " ") + std::to_string(numbers[source]);
        results.push_back(kept);
    }
    std::vector<std::string> expected = pythonLines(SELECTION_ORACLE, input);
    ASSERT_EQ(expected.size(), results.size());
    size_t selected = 0;
    for (int w = 0; w < NUM_WORLDS; w++) {
        EXPECT_EQ(results[w], expected[w]) << "world " << w;
        selected += std::count(results[w].begin(), results[w].end(), ' ') + !results[w].empty();
    }
    // The limits leave a few sources per world, not none.
    EXPECT_GT(selected, size_t(NUM_WORLDS));
}

// The zones that hold the listener (mask and fade), filtered and sorted as the scene's scheme
// says; the input order is the index's. A set in which any corner of a zone or the listener lies
// within 1e-4 of a face is reported "skip" (which side it falls on is a matter of rounding).
const char *const REVERB_ORACLE = R"(
import sys
import numpy as np
def matrix(values):
    return np.array([float(v) for v in values], dtype=np.float64).reshape(4, 4).T
class Ambiguous(Exception):
    pass
def depth(to_local, point, size):
    d = size * 0.5 - np.abs((to_local @ point)[:3])
    if np.min(np.abs(d)) < 1e-4:
        raise Ambiguous()
    return np.min(d)
def corners(size):
    h = size * 0.5
    return [np.array([sx * h[0], sy * h[1], sz * h[2], 1.0])
            for sz in (-1, 1) for sy in (-1, 1) for sx in (-1, 1)]
def scheme(items, before):
    stack = [(0, len(items) - 1)]
    while stack:
        low, high = stack.pop()
        pivot = (low + high) // 2
        i, j = low, high
        swapped = False
        while True:
            while i < high and before(items[i], items[pivot]):
                i += 1
            while j > low and before(items[pivot], items[j]):
                j -= 1
            if i < j:
                items[i], items[j] = items[j], items[i]
                swapped = True
                if pivot == i:
                    pivot = j
                elif pivot == j:
                    pivot = i
                i += 1
                j -= 1
            elif i == j:
                i += 1
                j -= 1
            if j < i:
                break
        if swapped:
            if j - low >= 1:
                stack.append((low, j))
            if high - i >= 1:
                stack.append((i, high))
        else:
            for k in range(low + 1, high + 1):
                m = k
                while m > low and before(items[m], items[m - 1]):
                    items[m], items[m - 1] = items[m - 1], items[m]
                    m -= 1
    return items
for line in sys.stdin:
    f = line.split()
    listener = np.array([float(v) for v in f[0:3]] + [1.0])
    mask = int(f[3])
    count = int(f[4])
    zones = []
    at = 5
    for n in range(count):
        world = matrix(f[at:at + 16])
        iworld = matrix(f[at + 16:at + 32])
        size = np.array([float(v) for v in f[at + 32:at + 35]])
        zones.append((world, iworld, size, int(f[at + 35])))
        at += 36
    order = [int(v) for v in f[at:]]
    try:
        inside = {}
        for a in range(count):
            for b in range(count):
                if a != b:
                    to_local = zones[b][1] @ zones[a][0]
                    inside[(a, b)] = min(depth(to_local, c, zones[b][2])
                                         for c in corners(zones[a][2])) > 0
        listed = list(order)
        kept = len(listed)
        k = 0
        while k < kept:
            z = zones[listed[k]]
            if (mask & z[3]) == 0 or depth(z[1], listener, z[2]) <= 0:
                kept -= 1
                listed[k] = listed[kept]
            else:
                k += 1
        listed = listed[:kept]
        if len(listed) >= 2:
            listed = scheme(listed, lambda a, b: a != b and inside[(a, b)])
        print(' '.join(str(v) for v in listed))
    except Ambiguous:
        print('skip')
)";

// A zone around the listener at the origin: a random size in [low, high] on each axis, turned
// at random, its centre within a fifth of its inscribed radius.
struct ZonePlan {
    mat4 transform;
    vec3 size;
};

ZonePlan randomZone(std::mt19937 &random, float low, float high) {
    std::uniform_real_distribution<float> extent(low, high), unit(-1.0f, 1.0f), angle(0.0f, 360.0f);
    vec3 size(extent(random), extent(random), extent(random));
    float inscribed = std::min({size.x, size.y, size.z}) * 0.5f;
    vec3 offset = vec3(unit(random), unit(random), unit(random)) * (inscribed * 0.2f / 1.7320508f);
    vec3 axis = normalize(vec3(unit(random), unit(random), unit(random) + 1.5f));
    return {translate(offset) * rotate(axis, angle(random)), size};
}

// Within the parent's inscribed sphere, whatever the turns: the child's circumscribed sphere
// and its centre's distance from the parent's fit inside it.
bool fitsInside(const ZonePlan &child, const ZonePlan &parent) {
    float inscribed = std::min({parent.size.x, parent.size.y, parent.size.z}) * 0.5f;
    float reach = length(child.size) * 0.5f +
                  length(child.transform.getColumn3(3) - parent.transform.getColumn3(3));
    return reach < inscribed - 0.05f;
}

std::string matrixText(const mat4 &m) {
    std::string text;
    char number[32];
    for (float value : m.mat) {
        std::snprintf(number, sizeof(number), " %.9g", value);
        text += number;
    }
    return text;
}

TEST_F(SoundSceneTest, ZoneOrderAgreesWithTheSchemeInPython) {
    std::mt19937 random(9);
    SoundScene scene;
    std::string input;
    std::vector<std::string> results;
    int chains = 0;
    for (int set = 0; set < 1000; set++) {
        // A chain of nested zones, each inside the last, and zones that overlap them.
        std::vector<ZonePlan> plans = {randomZone(random, 6.0f, 10.0f)};
        int depth = 1 + int(random() % 4);
        for (int tries = 0; int(plans.size()) < depth && tries < 100; tries++) {
            float inscribed =
                std::min({plans.back().size.x, plans.back().size.y, plans.back().size.z}) * 0.5f;
            ZonePlan child = randomZone(random, inscribed * 0.3f, inscribed * 0.9f);
            if (fitsInside(child, plans.back()))
                plans.push_back(child);
        }
        int nested = int(plans.size());
        int overlapping = set % 4 == 0 ? 0 : int(random() % 5);
        for (int i = 0; i < overlapping; i++)
            plans.push_back(randomZone(random, 1.0f, 8.0f));
        std::vector<int> made_order(plans.size());
        for (size_t i = 0; i < plans.size(); i++)
            made_order[i] = int(i);
        std::shuffle(made_order.begin(), made_order.end(), random);
        std::vector<std::unique_ptr<SoundReverb>> zones(plans.size());
        for (int i : made_order)
            zones[i] =
                zoneAt(plans[i].transform, plans[i].size, overlapping ? 1 + int(random() % 3) : 1);
        int mask = overlapping ? 1 + int(random() % 3) : 1;
        index();
        scene.update(vec3(0.0f), 0, mask);
        std::map<const Node *, int> numbers;
        input += "0 0 0 " + std::to_string(mask) + " " + std::to_string(zones.size());
        for (size_t i = 0; i < zones.size(); i++) {
            numbers[zones[i].get()] = int(i);
            input += matrixText(zones[i]->getWorldTransform()) +
                     matrixText(zones[i]->getIWorldTransform());
            char text[96];
            std::snprintf(text, sizeof(text), " %.9g %.9g %.9g %d", zones[i]->getSize().x,
                          zones[i]->getSize().y, zones[i]->getSize().z, zones[i]->getReverbMask());
            input += text;
        }
        Vector<Node *> found;
        WorldQueries(WorldSpatial::get())
            .getIntersectionNodes(BoundSphere(vec3(0.0f), 1e-6f), Node::SOUND_REVERB, found);
        for (Node *node : found)
            input += " " + std::to_string(numbers[node]);
        input += "\n";
        std::string order;
        for (SoundReverb *zone : scene.getReverbs())
            order += (order.empty() ? "" : " ") + std::to_string(numbers[zone]);
        results.push_back(order);
        // One chain alone comes out innermost first.
        if (overlapping == 0 && nested >= 2) {
            chains++;
            std::vector<SoundReverb *> innermost_first;
            for (int i = nested - 1; i >= 0; i--)
                innermost_first.push_back(zones[i].get());
            EXPECT_EQ(listOf(scene.getReverbs()), innermost_first) << "set " << set;
        }
    }
    std::vector<std::string> expected = pythonLines(REVERB_ORACLE, input);
    ASSERT_EQ(expected.size(), results.size());
    int compared = 0;
    for (size_t set = 0; set < results.size(); set++) {
        if (expected[set] == "skip")
            continue;
        compared++;
        EXPECT_EQ(results[set], expected[set]) << "set " << set;
    }
    EXPECT_GT(compared, 900);
    EXPECT_GT(chains, 150);
}

} // namespace
