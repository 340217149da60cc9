// What a material's child keeps of its own: options, order and states that differ from the
// parent, their element in a surface's "material" child and their saved state.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "render/core/Material.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Detail is state 0 and layers state 1. The tests declare their children after the chain, so these
// are destroyed before the root they point to.
struct MaterialChain {
    MaterialChain() {
        root.setName("root");
        root.setOption(Material::OPTION_CAST_SHADOW, 1);
        root.addState("detail", 1);
        root.addState("layers", 2);
    }
    Material root;
};

// An empty element means that the child has no override to save. The check is an EXPECT because an
// ASSERT cannot be used in a function that returns a value.
std::string materialElement(const Material &material) {
    Xml xml("material");
    EXPECT_EQ(material.saveWorld(&xml), 1);
    return xml.getSubTree().get();
}

} // namespace

TEST(MaterialOverride, AChildFollowsItsParentUntilItDiffers) {
    MaterialChain chain;
    std::unique_ptr<Material> child(chain.root.inherit());
    EXPECT_STREQ(child->getName(), "root");
    EXPECT_EQ(child->getParent(), &chain.root);
    EXPECT_EQ(child->getOption(Material::OPTION_CAST_SHADOW), 1);
    EXPECT_EQ(materialElement(*child), "<material/>");

    child->setOption(Material::OPTION_CAST_SHADOW, 0);
    EXPECT_EQ(materialElement(*child), "<material><options cast_shadow=\"0\"/></material>");
    // Setting the option back to the root's 1 removes the override, so the element is empty again
    // and not a written 1.
    child->setOption(Material::OPTION_CAST_SHADOW, 1);
    EXPECT_EQ(materialElement(*child), "<material/>");

    child->setState(child->findState("layers"), 2);
    EXPECT_EQ(materialElement(*child), "<material/>");
    child->setState(child->findState("layers"), 4);
    // The override counts per state: layers stays at the child's 4, while detail is still taken
    // from the root and follows it to 9.
    chain.root.setState(0, 9);
    EXPECT_EQ(child->getStateValue(0), 9);
    EXPECT_EQ(child->getStateValue(1), 4);
    EXPECT_EQ(materialElement(*child), "<material><state name=\"layers\">4</state></material>");
}

TEST(MaterialOverride, ElementsAndStatesCarryTheOverrides) {
    MaterialChain chain;
    std::unique_ptr<Material> child(chain.root.inherit());
    child->setOrder(-3);
    child->setOption(Material::OPTION_TWO_SIDED, 1);
    child->setState(0, 6);
    std::string element = materialElement(*child);
    EXPECT_EQ(element, "<material><options order=\"-3\" two_sided=\"1\"/>"
                       "<state name=\"detail\">6</state></material>");

    // The text is loaded into a fresh child and written out again. Comparing the two texts covers
    // all the overrides at once.
    Xml xml;
    ASSERT_TRUE(xml.parse(element.c_str()));
    std::unique_ptr<Material> loaded(chain.root.inherit());
    EXPECT_EQ(loaded->loadWorld(&xml), 1);
    EXPECT_EQ(materialElement(*loaded), element);

    Buffer state;
    ASSERT_EQ(child->saveState(state), 1);
    // Writing leaves the position at the end of the buffer, so it must go back to the start before
    // the read.
    state.seekSet(0);
    std::unique_ptr<Material> restored(chain.root.inherit());
    ASSERT_EQ(restored->restoreState(state), 1);
    EXPECT_EQ(materialElement(*restored), element);

    // The clone hangs under the same root as its source, so the same values count as overrides and
    // the element is identical.
    std::unique_ptr<Material> copy(child->clone());
    EXPECT_EQ(copy->getParent(), &chain.root);
    EXPECT_EQ(materialElement(*copy), element);
}

TEST(MaterialOverride, UnknownNamesAreReportedAndSkipped) {
    LogRecorder log;
    MaterialChain chain;
    std::unique_ptr<Material> child(chain.root.inherit());
    Xml xml;
    // The valid detail state comes last on purpose: it is still applied, which shows that a bad
    // entry does not end the loading.
    ASSERT_TRUE(xml.parse("<material><state name=\"gloss\">1</state><state>1</state>"
                          "<shade/><state name=\"detail\">5</state></material>"));
    EXPECT_EQ(child->loadWorld(&xml), 1);
    // The messages name the root because the child has no name of its own and answers with its
    // parent's.
    EXPECT_EQ(log.errors, "Material::loadWorld(): can't find \"gloss\" state in \"root\" material\n"
                          "Material::loadWorld(): can't find state name in \"root\" material\n"
                          "Material::loadWorld(): unknown node \"shade\" in \"root\" material\n");
    EXPECT_EQ(child->getStateValue(0), 5);

    // The buffer is filled by hand, since saving a real child could not produce a state that its
    // material does not have.
    Buffer state;
    for (int value : {0, 0, 1, 1}) // no blend, no options, a state the material lacks
        state.writeUChar(value);
    state.writeString("gloss");
    state.writeInt(1);
    state.seekSet(0);
    log.clear();
    std::unique_ptr<Material> restored(chain.root.inherit());
    // Here an unknown state makes the whole call fail, unlike in loadWorld(), which reports it,
    // goes on and returns 1.
    EXPECT_EQ(restored->restoreState(state), 0);
    EXPECT_EQ(log.errors, "Material::restoreState(): can't find material state\n");
}

// Every kind of world override is read back as it was written; a value that cannot be read is
// reported and left out.
TEST(MaterialOverride, WorldElementsCarryEveryKind) {
    LogRecorder log;
    MaterialChain chain;
    chain.root.addParameter("color", vec4(1.0f));
    Material::Parameter slider;
    slider.name = "gloss";
    slider.type = Material::PARAMETER_SLIDER;
    chain.root.addParameter(slider);
    Material::Parameter array;
    array.name = "weights";
    array.type = Material::PARAMETER_ARRAY;
    chain.root.addParameter(array);
    // The parts stand in the order in which saveWorld() writes them, because the result is
    // compared as text. The color takes four numbers, the slider one, and the eight weights form
    // two groups of four.
    const std::string element =
        "<material><blend src=\"one\" dest=\"src_alpha\"/>"
        "<options downsize=\"1\" order=\"-2\" offset=\"9\" light_mask=\"3\" viewport_mask=\"5\" "
        "alpha_test=\"1\"/><state name=\"layers\">4</state>"
        "<parameter name=\"color\">0.5 0.25 1 2</parameter>"
        "<parameter name=\"gloss\">0.75</parameter>"
        "<parameter name=\"weights\">1 2 3 4 5 6 7 8</parameter></material>";
    Xml xml;
    ASSERT_TRUE(xml.parse(element.c_str()));
    std::unique_ptr<Material> child(chain.root.inherit());
    EXPECT_EQ(child->loadWorld(&xml), 1);
    EXPECT_EQ(materialElement(*child), element);
    EXPECT_EQ(log.errors, "");

    Xml faulty;
    // The color has two of its four numbers and is dropped. Of the five weights the first full
    // group of four is kept and the fifth is left out. The blend pair is refused as a whole,
    // although its source is a known name.
    ASSERT_TRUE(faulty.parse("<material><parameter name=\"color\">1 2</parameter>"
                             "<parameter name=\"weights\">1 2 3 4 5</parameter>"
                             "<blend src=\"one\" dest=\"plenty\"/></material>"));
    std::unique_ptr<Material> other(chain.root.inherit());
    // Values that cannot be read are reported but do not make the load fail.
    EXPECT_EQ(other->loadWorld(&faulty), 1);
    EXPECT_TRUE(log.has("Material::loadWorld(): can't read \"color\" parameter in \"root\""));
    EXPECT_TRUE(log.has("Material::loadWorld(): can't read \"weights\" parameter in \"root\""));
    EXPECT_TRUE(log.has("unknown blend function \"one\" \"plenty\" in \"root\" material"));
    EXPECT_EQ(materialElement(*other),
              "<material><parameter name=\"weights\">1 2 3 4</parameter></material>");
}
