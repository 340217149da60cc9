// Random chains of materials with random overrides, compared with a resolver written here that
// keeps what each material was told and walks every ancestor for each value.

#include "render/core/Material.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int CHAIN_STATES = 3;
constexpr int CHAIN_PARAMETERS = 2;

// Single values by kind, in the resolver's own numbering.
enum {
    CHAIN_BLEND,
    CHAIN_DOWNSIZE,
    CHAIN_ORDER,
    CHAIN_OFFSET,
    CHAIN_LIGHT,
    CHAIN_VIEWPORT,
    NUM_CHAIN_VALUES
};

// What one material was told, after the narrowing that the model documents.
struct ChainTold {
    std::map<int, int> values;
    std::map<int, int> options;
    std::map<int, int> states;
    std::map<int, vec4> parameters;
};

struct MaterialChainModel {
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<ChainTold> told;

    ~MaterialChainModel() {
        while (!materials.empty())
            materials.pop_back();
    }

    // The value of the nearest material, itself first, that was told one.
    template <class Map>
    std::optional<typename Map::mapped_type> resolve(int m, Map ChainTold::*kind, int key) const {
        for (int i = m; i >= 0; i--) {
            auto it = (told[i].*kind).find(key);
            if (it != (told[i].*kind).end())
                return it->second;
        }
        return std::nullopt;
    }

    int value(int m, int kind) const {
        static const int defaults[NUM_CHAIN_VALUES] = {0, 0, 0, 0, -1, -1};
        return resolve(m, &ChainTold::values, kind).value_or(defaults[kind]);
    }
    int option(int m, int bit) const {
        return resolve(m, &ChainTold::options, bit)
            .value_or((Material::DEFAULT_OPTIONS >> bit) & 1);
    }
    int state(int m, int num) const { return *resolve(m, &ChainTold::states, num); }
    vec4 parameter(int m, int num) const { return *resolve(m, &ChainTold::parameters, num); }

    // A material shows its own data when it was told anything its parent did not already show.
    bool differs(int m) const {
        if (m == 0)
            return true;
        const ChainTold &t = told[m];
        auto any = [](const auto &map, auto &&pred) {
            return std::any_of(map.begin(), map.end(), pred);
        };
        return any(t.values, [&](auto &kv) { return value(m - 1, kv.first) != kv.second; }) ||
               any(t.options, [&](auto &kv) { return option(m - 1, kv.first) != kv.second; }) ||
               any(t.states, [&](auto &kv) { return state(m - 1, kv.first) != kv.second; }) ||
               any(t.parameters,
                   [&](auto &kv) { return !(parameter(m - 1, kv.first) == kv.second); });
    }
    int dataMaterial(int m) const {
        while (!differs(m))
            m--;
        return m;
    }
};

// One random setter call on material m, told to the resolver as the model narrows it.
void chainSet(MaterialChainModel &chain, int m, std::mt19937 &random) {
    auto pick = [&](std::initializer_list<int> values) {
        return *(values.begin() + random() % values.size());
    };
    Material &material = *chain.materials[m];
    ChainTold &told = chain.told[m];
    switch (random() % 9) {
    case 0: {
        int src = pick({0, 2, 5, 6, 15}), dest = pick({0, 2, 6, -1});
        material.setBlendFunc(src, dest);
        if (src >= 0 && src <= 14 && dest >= 0 && dest <= 14)
            told.values[CHAIN_BLEND] = src * 256 + dest;
        break;
    }
    case 1: {
        int downsize = pick({0, 1, 2, 4, 7, 258});
        material.setDownsize(downsize);
        if (downsize <= 4)
            told.values[CHAIN_DOWNSIZE] = downsize;
        break;
    }
    case 2: {
        int order = pick({-200, -5, 0, 3, 127, 300});
        material.setOrder(order);
        told.values[CHAIN_ORDER] = std::clamp(order, -128, 127);
        break;
    }
    case 3: {
        int offset = pick({-5, 0, 10, 70000});
        material.setOffset(offset);
        told.values[CHAIN_OFFSET] = std::clamp(offset, 0, 65535);
        break;
    }
    case 4:
    case 5: {
        int mask = pick({-1, 0, 1, 6});
        int kind = random() % 2 ? CHAIN_LIGHT : CHAIN_VIEWPORT;
        (material.*
         (kind == CHAIN_LIGHT ? &Material::setLightMask : &Material::setViewportMask))(mask);
        told.values[kind] = mask;
        break;
    }
    case 6: {
        int bit = 6 + random() % 14, value = random() % 2;
        material.setOption(bit, value);
        told.options[bit] = value;
        break;
    }
    case 7: {
        int num = random() % CHAIN_STATES, value = random() % 3;
        material.setState(num, value);
        told.states[num] = value;
        break;
    }
    default: {
        int num = random() % CHAIN_PARAMETERS;
        float v = pick({0, 1, 2}) * 0.5f;
        material.setParameterValue(num, vec4(v, v, 1.0f, v));
        told.parameters[num] = vec4(v, v, 1.0f, v);
        break;
    }
    }
}

void expectChain(const MaterialChainModel &chain, int trial) {
    for (int m = 0; m < static_cast<int>(chain.materials.size()); m++) {
        SCOPED_TRACE("trial " + std::to_string(trial) + " material " + std::to_string(m));
        const Material &material = *chain.materials[m];
        int blend = chain.value(m, CHAIN_BLEND);
        EXPECT_EQ(material.getBlendSrcFunc(), blend / 256);
        EXPECT_EQ(material.getBlendDestFunc(), blend % 256);
        EXPECT_EQ(material.isTransparent(), blend / 256 != 0 && blend % 256 != 0);
        EXPECT_EQ(material.getDownsize(), chain.value(m, CHAIN_DOWNSIZE));
        EXPECT_EQ(material.getOrder(), chain.value(m, CHAIN_ORDER));
        EXPECT_EQ(material.getOffset(), chain.value(m, CHAIN_OFFSET));
        EXPECT_EQ(material.getLightMask(), chain.value(m, CHAIN_LIGHT));
        EXPECT_EQ(material.getViewportMask(), chain.value(m, CHAIN_VIEWPORT));
        for (int bit = Material::FIRST_OPTION; bit < Material::NUM_OPTIONS; bit++)
            EXPECT_EQ(material.getOption(bit), chain.option(m, bit)) << "option " << bit;
        EXPECT_EQ(material.getNumStates(), CHAIN_STATES);
        for (int i = 0; i < CHAIN_STATES; i++)
            EXPECT_EQ(material.getStateValue(i), chain.state(m, i)) << "state " << i;
        EXPECT_EQ(material.getNumParameters(), CHAIN_PARAMETERS);
        for (int i = 0; i < CHAIN_PARAMETERS; i++)
            EXPECT_EQ(material.getParameterValue(i), chain.parameter(m, i)) << "parameter " << i;
        EXPECT_EQ(const_cast<Material &>(material).getDataMaterial(),
                  chain.materials[chain.dataMaterial(m)].get());
        EXPECT_STREQ(material.getName(), "root");
    }
}

} // namespace

// Parents are told their values before their children, so each child's decision is taken
// against its parent's final values, as when a library is loaded and objects change it.
TEST(MaterialChain, EveryGetterMatchesAWalkOfTheAncestors) {
    LogRecorder log;
    std::mt19937 random(20261217);
    for (int trial = 0; trial < 400; trial++) {
        MaterialChainModel chain;
        int length = 1 + random() % 5;
        chain.materials.emplace_back(new Material());
        chain.told.resize(length);
        Material &root = *chain.materials[0];
        root.setName("root");
        for (int i = 0; i < CHAIN_STATES; i++) {
            int value = random() % 3;
            root.addState(("state" + std::to_string(i)).c_str(), value);
            chain.told[0].states[i] = value;
        }
        for (int i = 0; i < CHAIN_PARAMETERS; i++) {
            vec4 value(0.5f * i, 0.0f, 1.0f, 0.0f);
            root.addParameter(("parameter" + std::to_string(i)).c_str(), value);
            chain.told[0].parameters[i] = value;
        }
        for (int m = 1; m < length; m++)
            chain.materials.emplace_back(chain.materials[m - 1]->inherit());
        for (int m = 0; m < length; m++) {
            for (int calls = random() % 7; calls > 0; calls--)
                chainSet(chain, m, random);
        }
        expectChain(chain, trial);
        if (testing::Test::HasFailure())
            break;
    }
}
