// The lookup physics makes on every contact: a parameter found by name through the cache of a
// surface property and its float read through a four-level chain (the instance inherits
// everything, the value is owned three levels up), next to a std::unordered_map of the same 32
// names to floats, measured in the same run. The uncached name search shows what the cache saves.

#include "corelib/Xml.h"
#include "world/Property.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int NUM_PARAMETERS = 32;

// root defines p0 .. p30 and then friction; level1 overrides friction, level2 and level3 one
// other parameter each, so that every level holds a list of its own.
class Chain : public PropertyFinder {
public:
    Chain() {
        std::string text = "<properties><property name=\"root\">";
        for (int i = 0; i < NUM_PARAMETERS - 1; i++) {
            text += "<parameter name=\"p" + std::to_string(i) + "\" type=\"float\">" +
                    std::to_string(i) + "</parameter>";
        }
        text += "<parameter name=\"friction\" type=\"float\">0.5</parameter></property>"
                "<property name=\"level1\" parent=\"root\">"
                "<parameter name=\"friction\">0.75</parameter></property>"
                "<property name=\"level2\" parent=\"level1\">"
                "<parameter name=\"p3\">3.5</parameter></property>"
                "<property name=\"level3\" parent=\"level2\">"
                "<parameter name=\"p5\">5.5</parameter></property></properties>";
        Xml xml;
        xml.parse(text.c_str());
        for (int i = 0; i < xml.getNumChilds(); i++) {
            Property *property = new Property();
            property->load(xml.getChild(i), this);
            levels.push_back(property);
        }
        instance = levels.back()->inherit();
    }
    ~Chain() override {
        delete instance;
        for (auto it = levels.rbegin(); it != levels.rend(); ++it)
            delete *it;
    }

    Property *findProperty(const char *name) override {
        for (Property *property : levels) {
            if (std::string(property->getName()) == name)
                return property;
        }
        return nullptr;
    }

    std::vector<Property *> levels;
    Property *instance = nullptr;
};

void BM_PropertyCachedFloat(benchmark::State &state) {
    Chain chain;
    Property *property = chain.instance;
    if (property->getParameterFloat(property->findParameter("friction")) != 0.75f)
        state.SkipWithError("the chain does not give level1's friction");
    for (auto _ : state) {
        int num = property->find_parameter_cached("friction", Property::SLOT_FRICTION);
        benchmark::DoNotOptimize(num >= 0 ? property->getParameterFloat(num) : 0.0f);
    }
}

void BM_PropertySearchedFloat(benchmark::State &state) {
    Chain chain;
    Property *property = chain.instance;
    for (auto _ : state) {
        int num = property->findParameter("friction");
        benchmark::DoNotOptimize(num >= 0 ? property->getParameterFloat(num) : 0.0f);
    }
}

void BM_UnorderedMapFloat(benchmark::State &state) {
    std::unordered_map<std::string, float> map;
    for (int i = 0; i < NUM_PARAMETERS - 1; i++)
        map["p" + std::to_string(i)] = float(i);
    map["friction"] = 0.75f;
    const std::string key = "friction";
    for (auto _ : state) {
        auto it = map.find(key);
        benchmark::DoNotOptimize(it != map.end() ? it->second : 0.0f);
    }
}

} // namespace

BENCHMARK(BM_PropertyCachedFloat);
BENCHMARK(BM_PropertySearchedFloat);
BENCHMARK(BM_UnorderedMapFloat);

BENCHMARK_MAIN();
