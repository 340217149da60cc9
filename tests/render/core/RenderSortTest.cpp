// quick_sort against std::sort under the same comparator, and the orders of the list sorts.

#include "render/core/RenderScene.h"
#include "render/core/RenderSort.h"
#include "tests/render/core/FakeScene.h"
#include "tests/render/core/RenderDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<int>;

Keys random_keys(int n) {
    // Seeding with the size makes the keys the same in each run, so a failure can be repeated.
    std::mt19937 random(n);
    // Few distinct values give many equal keys.
    std::uniform_int_distribution<int> value(0, std::max(1, n / 4));
    Keys keys(n);
    for (int &key : keys)
        key = value(random);
    return keys;
}

Keys sorted_keys(int n) {
    Keys keys(n);
    for (int i = 0; i < n; i++)
        keys[i] = i;
    return keys;
}

Keys reversed_keys(int n) {
    Keys keys = sorted_keys(n);
    std::reverse(keys.begin(), keys.end());
    return keys;
}

// No key is less than another here, which tests how a partition deals with elements equal to its
// pivot.
Keys equal_keys(int n) {
    return Keys(n, 7);
}

// Rises to the middle and falls again.
Keys organ_pipe_keys(int n) {
    // For n = 5 the keys are 0 1 2 1 0, so all values but the peak come in pairs.
    Keys keys(n);
    for (int i = 0; i < n; i++)
        keys[i] = std::min(i, n - 1 - i);
    return keys;
}

// Musser's sequence that drives a median-of-three quicksort into its worst case.
Keys median_killer_keys(int n) {
    Keys keys(n);
    // For n = 8, k is 4: odd i write the pairs 1 5 and 3 7 into the lower half, and each i writes
    // 2 * i into the upper half, which gives 1 5 3 7 2 4 6 8.
    int k = n / 2;
    for (int i = 1; i <= k; i++) {
        if (i % 2 == 1) {
            keys[i - 1] = i;
            keys[i] = k + i;
        }
        keys[k + i - 1] = 2 * i;
    }
    // The loop fills 2 * k places, so an odd n leaves the last one, which takes the largest key.
    if (n % 2 == 1)
        keys[n - 1] = n;
    return keys;
}

// The middle element is pushed to an end of every range it partitions.
Keys middle_max_keys(int n) {
    Keys keys = sorted_keys(n);
    for (int hi = n - 1; hi > 0; hi--)
        std::swap(keys[hi / 2], keys[hi]);
    return keys;
}

// Two reversed halves around the middle: the middle pivot partitions them without a swap.
Keys reversed_halves_keys(int n) {
    // For n = 6 the keys are 2 1 0 8 7 6. The values in between are skipped; what counts is that
    // each key of the upper half is greater than those of the lower half.
    Keys keys(n);
    int half = n / 2;
    for (int i = 0; i < half; i++)
        keys[i] = half - 1 - i;
    for (int i = half; i < n; i++)
        keys[i] = n - 1 - (i - half) + half;
    return keys;
}

// A case holds the maker and the size instead of the keys, so the large inputs are built when
// their test runs and not when the suite is registered.
struct SortCase {
    const char *name;
    std::function<Keys(int)> make;
    int n;
};

// GoogleTest wants unique names made of letters, digits and underscores. "random" occurs with
// three sizes, so the size is added, as in random_17.
std::string sort_case_name(const testing::TestParamInfo<SortCase> &info) {
    return std::string(info.param.name) + "_" + std::to_string(info.param.n);
}

class QuickSortTest : public testing::TestWithParam<SortCase> {};

TEST_P(QuickSortTest, GivesTheKeysOfStdSortWithEachPayloadBesideItsKey) {
    Keys keys = GetParam().make(GetParam().n);
    int n = int(keys.size());
    // The payload names the key it started beside.
    std::vector<int> payload(n);
    for (int i = 0; i < n; i++)
        payload[i] = i;
    // The unsorted keys are kept because the payload check below looks up where each key came
    // from.
    Keys original = keys;
    Keys expected = keys;
    std::sort(expected.begin(), expected.end(), std::less<int>());

    // The comparator sees keys only; the payload has to be moved along with them.
    quick_sort(keys.data(), payload.data(), n, std::less<int>());

    ASSERT_EQ(keys, expected);
    // Among equal keys a payload could be copied twice and another lost, and the lookup would
    // still match. Counting shows that each index occurs exactly once. The order of payloads
    // within equal keys is left open.
    std::vector<int> seen(n, 0);
    for (int i = 0; i < n; i++) {
        ASSERT_EQ(original[payload[i]], keys[i]) << "at " << i;
        seen[payload[i]]++;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);
}

// Sizes 0, 1 and 2 cover the ends of the range. At a million elements a pattern that turned the
// sort quadratic would cost about 10^12 comparisons, so the test would in effect never finish.
INSTANTIATE_TEST_SUITE_P(
    Inputs, QuickSortTest,
    testing::Values(SortCase{"empty", sorted_keys, 0}, SortCase{"one", sorted_keys, 1},
                    SortCase{"two", reversed_keys, 2}, SortCase{"random", random_keys, 17},
                    SortCase{"random", random_keys, 1000}, SortCase{"random", random_keys, 1000000},
                    SortCase{"sorted", sorted_keys, 1000000},
                    SortCase{"reversed", reversed_keys, 1000000},
                    SortCase{"equal", equal_keys, 1000000},
                    SortCase{"organ_pipe", organ_pipe_keys, 1000000},
                    SortCase{"median_killer", median_killer_keys, 1000000},
                    SortCase{"middle_max", middle_max_keys, 1000000},
                    SortCase{"reversed_halves", reversed_halves_keys, 1000000}),
    sort_case_name);

// This is the overload without a payload, run with std::greater so that a built-in ascending order
// would fail.
TEST(QuickSort, SortsWithoutPayloadUnderAnyComparator) {
    Keys keys = random_keys(5000);
    Keys expected = keys;
    std::sort(expected.begin(), expected.end(), std::greater<int>());
    quick_sort(keys.data(), int(keys.size()), std::greater<int>());
    EXPECT_EQ(keys, expected);
}

// The list sorts over a fake world.
class RenderSortTest : public RenderFixture {
protected:
    // The scene functions reach the fake world through RenderSceneHost, so the host is set before
    // any sort runs, and the keys the sorts work with are reserved.
    void SetUp() override {
        RenderFixture::SetUp();
        RenderSceneHost::set(&world);
        RenderScene::reserveKeys();
    }
    // Undone in reverse order. The host holds a pointer to a member of this fixture, so it is
    // cleared before the fixture goes away.
    void TearDown() override {
        RenderScene::freeKeys();
        RenderSceneHost::set(nullptr);
        RenderFixture::TearDown();
    }

    // The vector owns the materials through unique_ptr, so the returned pointers stay valid while
    // it grows. A blend_dest of 0 leaves the blend function as the material was created.
    Material *material(int order = 0, int blend_dest = 0) {
        Material *m = materials.emplace_back(std::make_unique<Material>()).get();
        m->setOrder(order);
        if (blend_dest != 0)
            m->setBlendFunc(Material::BLEND_SRC_ALPHA, blend_dest);
        return m;
    }
    // Each call makes a node of its own with one surface. The surface is added before setSurface()
    // refers to it by index 0, and `resource` is set last, by hand, to give the test control over
    // the geometry key.
    RenderSurface *surface(Material *m, int resource = 0) {
        FakeNode &node = world.add(Node::OBJECT_DUMMY);
        node.surfaces.emplace_back().material = m;
        RenderSurface &record = records.emplace_back();
        world.setSurface(record, reinterpret_cast<Object *>(&node), 0);
        record.resource = resource;
        return &record;
    }
    // The box is centred on the node's own origin; `position` places it in the world. The node is
    // passed off as a Light, and node() turns the pointer back into the fake, so it must not be
    // used as a real Light.
    Light *light(int type, const vec3 &position, float radius = 1.0f, int mask = 1) {
        FakeNode &node = world.add(type, position);
        node.box = BoundBox(vec3(-radius), vec3(radius));
        node.light_mask = mask;
        return reinterpret_cast<Light *>(&node);
    }
    static const FakeNode &node(const Light *l) { return FakeWorld::of(l); }

    FakeWorld world;
    std::vector<std::unique_ptr<Material>> materials;
    // A deque does not move its elements when it grows at the end, so the pointers given out by
    // surface() stay valid. A vector would break them.
    std::deque<RenderSurface> records;
};

TEST_F(RenderSortTest, NegativeMaterialOrderSortsFirst) {
    Vector<RenderSurface *> list;
    RenderSurface *zero = surface(material(0));
    RenderSurface *negative = surface(material(-1));
    // The surfaces go in against the expected order, so a sort that did nothing would fail.
    list.append(zero);
    list.append(negative);
    RenderScene::sortSurfaces(list, Material::PASS_AMBIENT);
    EXPECT_EQ(list[0], negative);
    EXPECT_EQ(list[1], zero);
}

TEST_F(RenderSortTest, MaterialIdentifiersCompareByTheirLow12Bits) {
    Material *first = material();
    Material *alias = nullptr;
    Material *other = material();
    // Materials are created until one repeats the low 12 bits of `first`. Such identifiers differ
    // by a multiple of 4096: 5 and 4101 both give 5.
    while (alias == nullptr) {
        Material *m = material();
        if ((m->getID() & 0xfff) == (first->getID() & 0xfff))
            alias = m;
    }
    // Equal material keys leave the geometry to decide.
    Vector<RenderSurface *> list;
    // `other` has the lowest resource and still ends last, so the material key weighs more than
    // the geometry. Between the two materials with equal keys, resource 1 comes before resource 2.
    list.append(surface(other, 0));
    list.append(surface(alias, 1));
    list.append(surface(first, 2));
    RenderScene::sortSurfaces(list, Material::PASS_AMBIENT);
    EXPECT_EQ(list[0]->material, alias);
    EXPECT_EQ(list[1]->material, first);
    EXPECT_EQ(list[2]->material, other);
}

struct TransparentCase {
    float near_distance;
    float far_distance;
    int near_group;
    int far_group;
    int near_blend;
    int far_blend;
    // 1 when the nearer surface is drawn first.
    int near_first;
};

class TransparentOrderTest : public RenderSortTest,
                             public testing::WithParamInterface<TransparentCase> {};

TEST_P(TransparentOrderTest, FarthestFirstUnlessNearlyEqual) {
    const TransparentCase &c = GetParam();
    // The names give the role in the case; the distances are written into the fakes below, so
    // nothing depends on where the nodes stand.
    RenderSurface *near = surface(material(0, c.near_blend));
    RenderSurface *far = surface(material(0, c.far_blend));
    FakeWorld::of(near->object).surfaces[0].box_distance = c.near_distance;
    FakeWorld::of(near->object).surfaces[0].transparent_group = c.near_group;
    FakeWorld::of(far->object).surfaces[0].box_distance = c.far_distance;
    FakeWorld::of(far->object).surfaces[0].transparent_group = c.far_group;
    Vector<RenderSurface *> list;
    list.append(far);
    list.append(near);
    RenderScene::sortTransparentSurfaces(list, vec3(0.0f));
    EXPECT_EQ(list[0], c.near_first ? near : far);
}

// The destination factors used in the cases. ADD keeps the destination in full, which makes the
// surface additive.
constexpr int ALPHA = Material::BLEND_ONE_MINUS_SRC_ALPHA;
constexpr int ADD = Material::BLEND_ONE;

// The tie rules are tried in both directions, group 0 against 1 and then 1 against 0, and the same
// with the blend functions. A sort that ignored the column would fail one of the two.
INSTANTIATE_TEST_SUITE_P(Cases, TransparentOrderTest,
                         testing::Values(
                             // 100.5 is farther than the tolerance of 0.2015.
                             TransparentCase{100.0f, 100.5f, 0, 0, ALPHA, ALPHA, 0},
                             // 100.05 counts as equally far: the group decides.
                             TransparentCase{100.0f, 100.05f, 0, 1, ALPHA, ALPHA, 1},
                             TransparentCase{100.0f, 100.05f, 1, 0, ALPHA, ALPHA, 0},
                             // Then the non-additive one first.
                             TransparentCase{100.0f, 100.05f, 0, 0, ALPHA, ADD, 1},
                             TransparentCase{100.0f, 100.05f, 0, 0, ADD, ALPHA, 0}));

TEST_F(RenderSortTest, TransparentOrderComesBeforeDistance) {
    RenderSurface *near = surface(material(-1, ALPHA));
    RenderSurface *far = surface(material(0, ALPHA));
    // By distance the surface at 500 would be drawn first; the material order of -1 has to
    // override that.
    FakeWorld::of(far->object).surfaces[0].box_distance = 500.0f;
    Vector<RenderSurface *> list;
    list.append(far);
    list.append(near);
    RenderScene::sortTransparentSurfaces(list, vec3(0.0f));
    EXPECT_EQ(list[0], near);
}

TEST_F(RenderSortTest, LightsByTypeDescendingThenMaskThenX) {
    Light *spot = light(Node::LIGHT_SPOT, vec3(0.0f));
    Light *omni_b = light(Node::LIGHT_OMNI, vec3(5.0f, 0.0f, 0.0f));
    Light *omni_a = light(Node::LIGHT_OMNI, vec3(-5.0f, 0.0f, 0.0f));
    // This light has the lowest x of the omni lights, yet its mask of 2 puts it behind both lights
    // of mask 1. Those two then follow x, -5 before 5.
    Light *omni_mask = light(Node::LIGHT_OMNI, vec3(-9.0f, 0.0f, 0.0f), 1.0f, 2);
    Light *proj = light(Node::LIGHT_PROJ, vec3(0.0f));
    Light *world_light = light(Node::LIGHT_WORLD, vec3(0.0f));
    Vector<Light *> list;
    for (Light *l : {spot, omni_b, omni_a, omni_mask, proj, world_light})
        list.append(l);
    RenderScene::sortLights(list);
    std::vector<Light *> got(list.begin(), list.end());
    EXPECT_EQ(got, (std::vector<Light *>{world_light, proj, omni_a, omni_b, omni_mask, spot}));
}

// Spot lights of one mask: the sizes of the runs that the scene reports after the sort.
std::vector<int> spot_runs(const Vector<Light *> &sorted) {
    RenderScene scene;
    for (Light *l : sorted)
        scene.lights.append(l);
    std::vector<int> runs;
    for (int i = 0; i < sorted.size();) {
        // The count is raised to at least 1 so that the loop moves on even where the scene reports
        // no group.
        int run = std::max(1, scene.getNumSpotLights(i));
        runs.push_back(run);
        i += run;
    }
    return runs;
}

// Each group is the lowest-x light left, preceded by its three nearest remaining neighbours,
// nearest first.
TEST_F(RenderSortTest, NineNearbySpotLightsFormGroupsOfFourFourAndOne) {
    // `remaining` models the expected result: lights are taken out of it as they are assigned to a
    // group.
    std::vector<Light *> remaining;
    Vector<Light *> list;
    for (int i = 0; i < 9; i++) {
        // The products stay below 300 up to i = 8 (296), so x rises with i and the lights stand on
        // a line. Numbered by i, the sorted list is 1 2 3 0, 5 6 7 4, 8.
        Light *l = light(Node::LIGHT_SPOT, vec3(float(i * 37 % 300), float(i * 11), 0.0f));
        remaining.push_back(l);
        list.append(l);
    }
    RenderScene::sortLights(list);
    ASSERT_EQ(list.size(), 9);
    auto x = [&](Light *l) { return node(l).worldSphere().getCenter().x; };
    for (int group : {0, 4}) {
        Light *lead = *std::min_element(remaining.begin(), remaining.end(),
                                        [&](Light *a, Light *b) { return x(a) < x(b); });
        vec3 center = node(lead).worldSphere().getCenter();
        // The lead is taken out before the sort by distance; at distance 0 it would otherwise be
        // its own nearest neighbour.
        std::erase(remaining, lead);
        std::sort(remaining.begin(), remaining.end(), [&](Light *a, Light *b) {
            return length(node(a).worldSphere().getCenter() - center) <
                   length(node(b).worldSphere().getCenter() - center);
        });
        // The lead closes its group, behind its three neighbours.
        EXPECT_EQ(list[group + 3], lead);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(list[group + k], remaining[k]) << group << " " << k;
        // Dropping the three neighbours as well leaves five lights after the first group and one
        // after the second.
        remaining.erase(remaining.begin(), remaining.begin() + 3);
    }
    EXPECT_EQ(list[8], remaining[0]);
    EXPECT_EQ(spot_runs(list), (std::vector<int>{4, 4, 1}));
}

TEST_F(RenderSortTest, OverlappingSpotLightsOfOneMaskEndUpAdjacentTheLaterFirst) {
    // `a` and `b` are 3 apart with a radius of 2 each, so they overlap. The light between them has
    // another mask, so it does not join them and sorts behind both.
    Light *a = light(Node::LIGHT_SPOT, vec3(0.0f), 2.0f);
    Light *other_mask = light(Node::LIGHT_SPOT, vec3(1.0f, 0.0f, 0.0f), 2.0f, 2);
    Light *b = light(Node::LIGHT_SPOT, vec3(3.0f, 0.0f, 0.0f), 2.0f);
    Vector<Light *> list;
    for (Light *l : {b, other_mask, a})
        list.append(l);
    RenderScene::sortLights(list);
    std::vector<Light *> got(list.begin(), list.end());
    EXPECT_EQ(got, (std::vector<Light *>{b, a, other_mask}));
    EXPECT_EQ(spot_runs(list), (std::vector<int>{2, 1}));
}

struct PartnerCase {
    float distance;
    int partners;
};

class SpotPartnerTest : public RenderSortTest, public testing::WithParamInterface<PartnerCase> {};

// A partner is put in front of the light it joins; without one the order by x stays.
TEST_P(SpotPartnerTest, NeighboursBeyondTheSquareRootOf1e9GetNoPartner) {
    Light *origin = light(Node::LIGHT_SPOT, vec3(0.0f));
    Light *neighbour = light(Node::LIGHT_SPOT, vec3(GetParam().distance, 0.0f, 0.0f));
    Vector<Light *> list;
    // By x the origin comes first, so finding the neighbour in front after the sort means that it
    // was joined as a partner.
    list.append(neighbour);
    list.append(origin);
    RenderScene::sortLights(list);
    EXPECT_EQ(list[0], GetParam().partners ? neighbour : origin);
}

// The limit lies near 31622.8. 31620 squared is 999824400, just below 1e9, and 31625 squared is
// 1000140625, just above it.
INSTANTIATE_TEST_SUITE_P(Distances, SpotPartnerTest,
                         testing::Values(PartnerCase{300.0f, 1}, PartnerCase{31620.0f, 1},
                                         PartnerCase{31625.0f, 0}, PartnerCase{40000.0f, 0}));

TEST_F(RenderSortTest, LargestLightProbesFirst) {
    // The references are kept across further calls of add(), so the fake world must not move its
    // nodes. The radii differ in x alone, which ranks the probes 4, 2, 1.
    FakeNode &small = world.add(Node::LIGHT_PROB);
    small.prob_radius = vec3(1.0f, 1.0f, 1.0f);
    FakeNode &large = world.add(Node::LIGHT_PROB);
    large.prob_radius = vec3(4.0f, 1.0f, 1.0f);
    FakeNode &middle = world.add(Node::LIGHT_PROB);
    middle.prob_radius = vec3(2.0f, 1.0f, 1.0f);
    Vector<LightProb *> list;
    for (FakeNode *n : {&small, &large, &middle})
        list.append(reinterpret_cast<LightProb *>(n));
    RenderScene::sortLightProbs(list);
    EXPECT_EQ(list[0], reinterpret_cast<LightProb *>(&large));
    EXPECT_EQ(list[1], reinterpret_cast<LightProb *>(&middle));
    EXPECT_EQ(list[2], reinterpret_cast<LightProb *>(&small));
}

TEST_F(RenderSortTest, DecalsByMaterialThenObjectThenOldestFirst) {
    Material *m = material();
    FakeNode &object = world.add(Node::OBJECT_DUMMY);
    object.surfaces.emplace_back();
    FakeDecal &young = world.decal(object, 0, m);
    young.init_time = 5.0f;
    FakeDecal &old = world.decal(object, 0, m);
    old.init_time = 1.0f;
    FakeDecal &other_object = world.decal(object, 0, m);
    // Setting the identifier by hand fixes the order between objects. With -3 this decal precedes
    // `old` and `young` although it is the latest of the three.
    other_object.object_id = -3;
    other_object.init_time = 9.0f;
    FakeDecal &negative = world.decal(object, 0, material(-1));
    // The material order decides first, so this decal leads the list in spite of its late time.
    negative.init_time = 9.0f;
    Vector<ObjectDecal *> list;
    for (FakeDecal *d : {&young, &old, &other_object, &negative})
        list.append(reinterpret_cast<ObjectDecal *>(d));
    RenderScene::sortDecals(list, Material::PASS_AMBIENT);
    // The list holds the fakes under the type of real decals; they are turned back so that the
    // whole order can be compared at once.
    std::vector<FakeDecal *> got;
    for (ObjectDecal *d : list)
        got.push_back(&FakeWorld::decalOf(d));
    EXPECT_EQ(got, (std::vector<FakeDecal *>{&negative, &other_object, &old, &young}));
}

TEST_F(RenderSortTest, ListsOfNoneOrOneAreLeftAlone) {
    // An empty list must come through both surface sorts, and a single light must not be lost or
    // doubled by the grouping.
    Vector<RenderSurface *> none;
    RenderScene::sortSurfaces(none, Material::PASS_AMBIENT);
    RenderScene::sortTransparentSurfaces(none, vec3(0.0f));
    EXPECT_EQ(none.size(), 0);
    Vector<Light *> one;
    one.append(light(Node::LIGHT_SPOT, vec3(0.0f)));
    RenderScene::sortLights(one);
    EXPECT_EQ(one.size(), 1);
}

} // namespace
