// A material's saved state: the bytes checked by a parser written from the record's definition
// (tests/render/core/scripts/material_state.py), restoring into a fresh child, and damaged
// records.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "render/core/Material.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A root with two states and three parameters of different kinds. The tests address them by the
// order added here: states detail 0 and glow 1, parameters color 0, gloss 1 and weights 2.
// Children are declared after the chain, so they are destroyed before their root.
struct MaterialStateChain {
    MaterialStateChain() {
        root.setName("root");
        root.addState("detail", 1);
        Material::State toggle;
        toggle.name = "glow";
        root.addState(toggle);
        root.addParameter("color", vec4(1.0f, 0.5f, 0.25f, 1.0f));
        Material::Parameter slider;
        slider.name = "gloss";
        slider.type = Material::PARAMETER_SLIDER;
        root.addParameter(slider);
        Material::Parameter array;
        array.name = "weights";
        array.type = Material::PARAMETER_ARRAY;
        root.addParameter(array);
    }
    Material root;
};

std::string materialState(const Material &material) {
    Buffer buffer;
    EXPECT_EQ(material.saveState(buffer), 1);
    // The length is passed explicitly because the record contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

// The same settings as XML text, a second way to compare two materials that doesn't go through the
// binary record.
std::string worldElement(const Material &material) {
    Xml xml("material");
    material.saveWorld(&xml);
    return xml.getSubTree().get();
}

std::vector<std::string> parsedState(const std::string &bytes) {
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    std::string path = testing::TempDir() + "material_state_" + std::to_string(getpid());
    // The stream is a temporary that closes at the end of the statement, so all bytes are in the
    // file before the parser starts.
    std::ofstream(path, std::ios::binary) << bytes;
    ProcessResult result = runProgram(
        {"/usr/bin/python3",
         std::string(VELORIN_SOURCE_DIR) + "/tests/render/core/scripts/material_state.py", path},
        {.errors_too = true});
    std::remove(path.c_str());
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> lines;
    std::istringstream in(result.output);
    // No output gives an empty vector, which is what a record without items is expected to
    // produce.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int restoreBytes(Material &material, const std::string &bytes) {
    Buffer buffer;
    buffer.write(bytes.data(), 1, bytes.size());
    // Writing leaves the position behind the last byte; restoring has to start at the first.
    buffer.seekSet(0);
    return material.restoreState(buffer);
}

} // namespace

TEST(MaterialState, AChildWithoutOverridesSavesFiveZeroBytes) {
    MaterialStateChain chain;
    std::unique_ptr<Material> child(chain.root.inherit());
    EXPECT_EQ(materialState(*child), std::string(5, '\0'));
    EXPECT_EQ(parsedState(materialState(*child)), std::vector<std::string>{});
}

TEST(MaterialState, EveryItemIsWrittenAsDefinedAndRestored) {
    MaterialStateChain chain;
    std::unique_ptr<Material> child(chain.root.inherit());
    child->setBlendFunc(Material::BLEND_SRC_ALPHA, Material::BLEND_ONE_MINUS_SRC_ALPHA);
    child->setDownsize(Material::DOWNSIZE_FILTER);
    // The negative order and viewport mask and an offset above 255 would come back changed if a
    // field lost its sign or were cut to one byte.
    child->setOrder(-3);
    child->setOffset(300);
    child->setLightMask(6);
    child->setViewportMask(-2);
    child->setOption(Material::OPTION_TWO_SIDED, 1);
    child->setState(0, 4);
    child->setState(1, 1);
    // These fractions are exact in binary floating point, so the parser's text can be compared
    // without rounding.
    child->setParameterValue(0, vec4(0.0f, 0.25f, 2.0f, -1.0f));
    child->setParameterSlider(1, 0.75f);
    ShortVector<vec4> weights;
    weights.append(vec4(1.0f, 2.0f, 3.0f, 4.0f));
    weights.append(vec4(-5.0f, 6.5f, 0.0f, 8.0f));
    child->setParameterArray(2, weights);

    std::string bytes = materialState(*child);
    // Blend, downsize and option appear as raw enumerator values, 13 for OPTION_TWO_SIDED, so
    // renumbering an enum changes what saved records mean. States and parameters appear by name.
    EXPECT_EQ(parsedState(bytes), (std::vector<std::string>{
                                      "blend 5 6",
                                      "downsize 2",
                                      "order -3",
                                      "offset 300",
                                      "light_mask 6",
                                      "viewport_mask -2",
                                      "option 13 1",
                                      "state detail 4",
                                      "state glow 1",
                                      "parameter color 0 0.25 2 -1",
                                      "parameter gloss 0.75",
                                      "parameter weights 1 2 3 4 -5 6.5 0 8",
                                  }));

    std::unique_ptr<Material> restored(chain.root.inherit());
    EXPECT_EQ(restoreBytes(*restored, bytes), 1);
    EXPECT_EQ(worldElement(*restored), worldElement(*child));
    // Saving the restored child must give the same bytes, so no item was lost, added or reordered
    // on the way.
    EXPECT_EQ(materialState(*restored), bytes);
}

// Each record is cut short, or carries a count or a byte no writer makes: the restore fails
// with a logged error.
TEST(MaterialState, DamagedRecordsFail) {
    LogRecorder log;
    MaterialStateChain chain;
    std::unique_ptr<Material> child(chain.root.inherit());
    child->setOrder(2);
    child->setState(0, 3);
    ShortVector<vec4> weights;
    weights.append(vec4(1.0f));
    child->setParameterArray(2, weights);
    std::string bytes = materialState(*child);
    // Tries every proper prefix, from empty to one byte short. The full length is left out because
    // it restores successfully.
    for (size_t size = 0; size < bytes.size(); size++) {
        // A new child each round, since a restore that fails may already have applied the items
        // before the damage.
        std::unique_ptr<Material> restored(chain.root.inherit());
        EXPECT_EQ(restoreBytes(*restored, bytes.substr(0, size)), 0) << size;
    }

    // The length 14 is needed because of the zero bytes inside: 1 + 1 + 4 bytes, then "weights"
    // with its terminator, 8 bytes.
    const std::string weights_count = std::string("\x01\x04\x08\0\0\0weights\0", 14);
    // The four 0xff bytes read as a count of -1. The bytes e8 03 00 00, lowest first, are a count
    // of 1000, while only one vec4 of 16 bytes and a final byte follow.
    const struct {
        const char *name;
        std::string bytes;
        const char *error;
    } cases[] = {
        {"a negative array count", std::string(4, '\0') + weights_count + "\xff\xff\xff\xff",
         "can't restore material parameters"},
        {"an array count past the end",
         std::string(4, '\0') + weights_count + std::string("\xe8\x03\0\0", 4) +
             std::string(16, '\0') + std::string(1, '\0'),
         "can't restore material parameters"},
        {"an option number out of range", std::string("\0\x01\0\0\0\0\0\x01\x02\x01\0", 11),
         "can't restore material options"},
        {"a blend byte of 2", std::string("\x02\0\0\0\0", 5), "can't restore material blend"},
    };
    for (const auto &c : cases) {
        // Otherwise an error logged by an earlier case could satisfy this one; two cases share the
        // same message.
        log.clear();
        std::unique_ptr<Material> restored(chain.root.inherit());
        EXPECT_EQ(restoreBytes(*restored, c.bytes), 0) << c.name;
        EXPECT_TRUE(log.has(c.error)) << c.name << ": " << log.errors;
    }
}

TEST(MaterialState, AMissingParameterStopsAfterTheItemsBeforeIt) {
    LogRecorder log;
    MaterialStateChain chain;
    std::unique_ptr<Material> child(chain.root.inherit());
    child->setBlendFunc(Material::BLEND_ONE, Material::BLEND_ONE);
    child->setState(0, 7);
    child->setParameterValue(0, vec4(3.0f));
    std::string bytes = materialState(*child);

    Material other;
    other.setName("other");
    other.addState("detail", 0);
    // Sits at index 0 like color in the saved material, so the restore fails only if parameters
    // are matched by name and not by position.
    other.addParameter("shine", vec4(0.0f));
    EXPECT_EQ(restoreBytes(other, bytes), 0);
    // Compares the whole log, so the missing parameter is reported once and nothing else is
    // logged.
    EXPECT_EQ(log.errors, "Material::restoreState(): can't find material parameter\n");
    EXPECT_EQ(other.getBlendSrcFunc(), Material::BLEND_ONE);
    // The state comes before the parameter in the record, so its 7 has already replaced the 0 when
    // the restore stops. A failed restore doesn't roll back.
    EXPECT_EQ(other.getStateValue(0), 7);
}
