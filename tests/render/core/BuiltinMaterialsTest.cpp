// Built-in materials are looked up at every use; a missing one is reported once while it stays
// missing, and again after it has turned up and gone once more.

#include "render/core/BuiltinMaterials.h"
#include "render/core/Material.h"
#include "tests/render/core/RenderDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using BuiltinMaterialsTest = RenderFixture;

TEST_F(BuiltinMaterialsTest, AMissingMaterialIsReportedOncePerLoss) {
    BuiltinMaterials builtin("Owner::get_material");
    Material material;
    const std::string lost_a = "Owner::get_material(): can't find \"a\" material\n";
    const std::string lost_b = "Owner::get_material(): can't find \"b\" material\n";
    struct Step {
        const char *name;
        Material *present; // what the libraries hold under the name "a" meanwhile
        bool found;
        std::vector<std::string> errors;
    };
    const Step steps[] = {
        {"a", nullptr, false, {lost_a}},   {"a", nullptr, false, {}},
        {"b", nullptr, false, {lost_b}},   {"a", &material, true, {}},
        {"a", &material, true, {}},        {"a", nullptr, false, {lost_a}},
        {"b", nullptr, false, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        host.materials.erase("a");
        if (step.present != nullptr)
            host.materials["a"] = step.present;
        log.clear();
        EXPECT_EQ(builtin.find(step.name), step.found ? &material : nullptr);
        EXPECT_EQ(log.texts("e"), step.errors);
    }
}

} // namespace
