// The material model: what a child inherits and when a setter makes a value its own, the
// checks on values and indices, conditions, cached names, expressions, variants and the
// render helpers.

#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/MaterialExpressions.h"
#include "tests/render/core/FakeTexture.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Expressions that read the context material's "level" state: id n gives level + 10 n in
// every component. The text "bad" does not compile.
class MaterialLevelExpressions : public MaterialExpressions {
public:
    // The id is the text's index in texts, so the first accepted text gets 0 and the next 1. The
    // same text added twice gets two ids, and a refused one takes none.
    int addMaterialExpression(const char *src) override {
        if (strcmp(src, "bad") == 0)
            return -1;
        texts.push_back(src);
        return static_cast<int>(texts.size()) - 1;
    }
    // The material is recorded before anything is computed, so contexts shows which material an
    // expression ran for and in which order. With level 3, id 0 gives 3 and id 1 gives 13; a
    // material without the state counts as level 0.
    vec4 runMaterialExpression(int id, Material *material) override {
        contexts.push_back(material);
        int level = material->findState("level");
        float value = (level != -1 ? material->getStateValue(level) : 0) + 10.0f * id;
        return vec4(value, value, value, value);
    }
    std::vector<std::string> texts;
    std::vector<Material *> contexts;
};

// The int arguments are narrowed to the small fields of the entry here, which lets the tests pass
// the enum values without casts of their own.
Material::Parameter modelParameter(const char *name, int type, const vec4 &value, int flags = 0) {
    Material::Parameter p;
    p.name = name;
    p.type = static_cast<signed char>(type);
    p.value = value;
    p.flags = static_cast<unsigned char>(flags);
    return p;
}

// A state made here is a switch without items, which the bad index test relies on when it asks for
// item 0.
Material::State modelState(const char *name, int value, int flags = 0) {
    Material::State s;
    s.name = name;
    s.type = Material::STATE_SWITCH;
    s.value = value;
    s.flags = static_cast<unsigned char>(flags);
    return s;
}

vec4 modelSplat(float v) {
    return vec4(v, v, v, v);
}

// A named root with states, parameters and non-default single values, and a private child.
class MaterialModel : public testing::Test {
protected:
    // EdgeCases also calls this by hand, so it has to start from a cleared root and undo nothing
    // itself. The order of the add calls fixes the indices used as plain numbers in the tests:
    // level is state 0, detail state 1, tint parameter 0 and glow parameter 1.
    void SetUp() override {
        Material::setExpressions(&expressions);
        saved_render = engine_globals.render;
        // The tests run without a renderer; the pointer found here is put back in TearDown.
        engine_globals.render = nullptr;
        root.setName("stone");
        root.setBlendFunc(Material::BLEND_SRC_ALPHA, Material::BLEND_ONE_MINUS_SRC_ALPHA);
        root.setDownsize(Material::DOWNSIZE_FILTER);
        root.setOrder(5);
        root.setOffset(12);
        root.setLightMask(6);
        root.setViewportMask(3);
        root.setOption(Material::OPTION_TWO_SIDED, 1);
        root.addState(modelState("level", 1));
        root.addState(modelState("detail", 0));
        root.addParameter(
            modelParameter("tint", Material::PARAMETER_COLOR, vec4(0.5f, 0.25f, 1, 1)));
        root.addParameter(modelParameter("glow", Material::PARAMETER_EXPRESSION, modelSplat(0),
                                         Material::PARAMETER_COMBINED));
        // The child is given nothing of its own here, so whatever it answers at the start of a
        // test comes from the root.
        child.reset(root.inherit());
    }
    // The child goes first, while its parent is still intact. The expressions pointer is shared by
    // all materials and would otherwise outlive the fixture member it points to.
    void TearDown() override {
        child.reset();
        Material::setExpressions(nullptr);
        engine_globals.render = saved_render;
    }

public:
    // These members are public because the case bodies reach them through a MaterialModel
    // reference, and protected access would not allow that even inside a test class derived from
    // it. root stands before child, so that members are destroyed in the safe order, child first.
    LogRecorder log;
    MaterialLevelExpressions expressions;
    Render *saved_render = nullptr;
    Material root;
    std::unique_ptr<Material> child;
};

// One row of the EdgeCases table. The root and child are passed beside the fixture only to keep
// the bodies short; they are the fixture's own.
struct MaterialModelCase {
    const char *name;
    std::function<void(MaterialModel &, Material &root, Material &child)> run;
};

} // namespace

TEST_F(MaterialModel, EdgeCases) {
    // The lambdas capture nothing and work on what they are handed. An ASSERT that fails inside
    // one returns from that lambda alone, so the remaining cases still run.
    const MaterialModelCase cases[] = {
        {"a child overrides nothing and shows its parent",
         [](MaterialModel &, Material &root, Material &child) {
             EXPECT_EQ(child.getBlendSrcFunc(), Material::BLEND_SRC_ALPHA);
             EXPECT_EQ(child.getBlendDestFunc(), Material::BLEND_ONE_MINUS_SRC_ALPHA);
             EXPECT_TRUE(child.isTransparent());
             EXPECT_EQ(child.getDownsize(), Material::DOWNSIZE_FILTER);
             EXPECT_EQ(child.getOffset(), 12);
             EXPECT_EQ(child.getLightMask(), 6);
             EXPECT_EQ(child.getViewportMask(), 3);
             EXPECT_EQ(child.getTwoSided(), 1);
             // getDataMaterial() tells which material's lists are in use: the parent while the
             // child has no list of its own, the child itself once it has. Many checks below use
             // it to detect an unwanted override.
             EXPECT_EQ(child.getDataMaterial(), &root);
             // The root's order is 5 already, so nothing is stored. Had the child kept its own 5,
             // it would not show the -7 that the root gets next.
             child.setOrder(5);
             EXPECT_EQ(child.getDataMaterial(), &root) << "the parent's order is no override";
             root.setOrder(-7);
             EXPECT_EQ(child.getOrder(), -7);
         }},
        {"setting a state back to the parent's value drops the list",
         [](MaterialModel &, Material &root, Material &child) {
             // Level is 1 in the root, so 4 gives the child a list of its own and the following 1
             // makes that list equal to the parent's again.
             child.setState(0, 4);
             EXPECT_EQ(child.getDataMaterial(), &child);
             child.setState(0, 1);
             EXPECT_EQ(child.getDataMaterial(), &root);
             EXPECT_EQ(child.getNumStates(), 2);
             // The value 9 can reach the child only if the list really went away; a leftover copy
             // would still answer 1.
             root.setState(0, 9);
             EXPECT_EQ(child.getStateValue(0), 9);
         }},
        {"parameter values within 1e-6 of the parent's are no override",
         [](MaterialModel &, Material &root, Material &child) {
             // The difference of about 5e-7 in each component is under the limit, so the call
             // stores nothing and the root's later 2 shows through.
             vec4 near = root.getParameterValue(0) + modelSplat(5e-7f);
             child.setParameterValue(0, near);
             root.setParameterValue(0, modelSplat(2));
             EXPECT_EQ(child.getParameterValue(0), modelSplat(2)) << "the child follows";
             vec4 far = modelSplat(2);
             // A single component that is off by about 2e-6 is enough to make the whole value the
             // child's own, and the root's later 3 no longer reaches it.
             far.z += 2e-6f;
             child.setParameterValue(0, far);
             root.setParameterValue(0, modelSplat(3));
             EXPECT_EQ(child.getParameterValue(0), far);
         }},
        {"order and offset are clamped, a bad downsize is refused",
         [](MaterialModel &model, Material &, Material &child) {
             // Order is limited to -128 through 127 and offset to 0 through 65535. A value outside
             // is moved to the nearest end, so 300 becomes 127 and does not wrap around.
             child.setOrder(300);
             EXPECT_EQ(child.getOrder(), 127);
             child.setOrder(-300);
             EXPECT_EQ(child.getOrder(), -128);
             child.setOffset(-5);
             EXPECT_EQ(child.getOffset(), 0);
             child.setOffset(70000);
             EXPECT_EQ(child.getOffset(), 65535);
             // The value 258 would turn into 2 if it were cut to a byte before the check, so this
             // also shows that the test is made on the full int. The child goes on showing the
             // root's downsize.
             child.setDownsize(258);
             EXPECT_EQ(child.getDownsize(), Material::DOWNSIZE_FILTER);
             // The comparison covers the whole log, so it proves as well that the four clamped
             // calls above reported nothing.
             EXPECT_EQ(model.log.errors, "Material::setDownsize(): bad downsize 258\n");
             child.setDownsize(Material::DOWNSIZE_BACKGROUND_FILTER);
             EXPECT_EQ(child.getDownsize(), Material::DOWNSIZE_BACKGROUND_FILTER);
         }},
        {"blend factors outside the vocabulary are refused",
         [](MaterialModel &model, Material &, Material &child) {
             child.setBlendFunc(Material::BLEND_ONE_MINUS_SRC1_ALPHA, Material::BLEND_ONE);
             EXPECT_EQ(child.getBlendSrcFunc(), Material::BLEND_ONE_MINUS_SRC1_ALPHA);
             // One bad factor refuses the pair. In the second call the source is valid, yet the
             // earlier source stays, so neither half is stored before both are checked.
             child.setBlendFunc(15, Material::BLEND_ONE);
             child.setBlendFunc(Material::BLEND_ONE, -1);
             EXPECT_EQ(child.getBlendSrcFunc(), Material::BLEND_ONE_MINUS_SRC1_ALPHA);
             EXPECT_EQ(model.log.errors, "Material::setBlendFunc(): bad blend functions 15 2\n"
                                         "Material::setBlendFunc(): bad blend functions 2 -1\n");
             // A source of BLEND_NONE makes the material opaque here although the destination is
             // BLEND_ONE.
             child.setBlendFunc(Material::BLEND_NONE, Material::BLEND_ONE);
             EXPECT_TRUE(child.isOpacity());
         }},
        {"a private child answers its parent's name",
         [](MaterialModel &, Material &, Material &child) {
             EXPECT_STREQ(child.getName(), "stone");
             // A name given to inherit() makes the new material answer for itself and be editable,
             // even though its parent is a private child.
             std::unique_ptr<Material> named(child.inherit("brick"));
             EXPECT_STREQ(named->getName(), "brick");
             EXPECT_EQ(named->isEditable(), 1);
             EXPECT_EQ(child.getNumChilds(), 1);
             // Destroying a child removes it from its parent's count, so a parent holds no trace
             // of it afterwards.
             named.reset();
             EXPECT_EQ(child.getNumChilds(), 0);
         }},
        {"a light pass that clears forced bit 15 wins over the material",
         [](MaterialModel &, Material &, Material &child) {
             child.setReceiveShadow(1);
             // Writing the omni pass also changes what the spot pass answers, while the world pass
             // keeps its own setting. The material's own value of 1 is hidden as long as the light
             // pass says 0.
             child.setLightReceiveShadow(Material::PASS_LIGHT_OMNI, 0);
             EXPECT_EQ(child.getReceiveShadow(), 0);
             EXPECT_EQ(child.getLightReceiveShadow(Material::PASS_LIGHT_SPOT), 0);
             EXPECT_EQ(child.getLightReceiveShadow(Material::PASS_LIGHT_WORLD), 1);
             child.setLightReceiveShadow(Material::PASS_LIGHT_OMNI, 1);
             EXPECT_EQ(child.getReceiveShadow(), 1);
             // The opposite direction: switching off the world pass shows in
             // getReceiveWorldShadow() and leaves the general answer at 1.
             child.setLightReceiveShadow(Material::PASS_LIGHT_WORLD, 0);
             EXPECT_EQ(child.getReceiveWorldShadow(), 0);
             EXPECT_EQ(child.getReceiveShadow(), 1);
         }},
        {"a combined parameter is evaluated per child, its text stays with the parent",
         [](MaterialModel &model, Material &root, Material &child) {
             ASSERT_EQ(root.setParameterExpression(1, "level"), 1);
             // The child needs a level that differs from the root's, or the two results could not
             // be told apart.
             child.setState(0, 3);
             // With a changed parameter the child has values of its own, yet the expression text
             // is still answered by the root alone.
             child.setParameterValue(0, modelSplat(2));
             EXPECT_STREQ(child.getParameterExpression(1), "");
             EXPECT_STREQ(root.getParameterExpression(1), "level");
             // Evaluation is tied to the frame number, so the test moves it by hand instead of
             // running frames.
             engine_globals.frame = 500;
             child.update_expressions();
             // The expression has id 0 and so yields the level itself: 3 for the child and 1 for
             // the root.
             EXPECT_EQ(child.getParameterValue(1), modelSplat(3));
             EXPECT_EQ(root.getParameterValue(1), modelSplat(1));
             // Updating the child brings the root up to date too, child first. That is why the
             // root has its value although its own update has not been called yet.
             EXPECT_EQ(model.expressions.contexts, (std::vector<Material *>{&child, &root}));
             child.update_expressions();
             root.update_expressions();
             EXPECT_EQ(model.expressions.contexts.size(), 2u) << "once per frame";
             // A new frame number makes the root due again, and updating it adds one evaluation,
             // its own; the child is not run along with it.
             engine_globals.frame = 501;
             EXPECT_EQ(root.need_update(), 1);
             root.update_expressions();
             EXPECT_EQ(model.expressions.contexts.size(), 3u);
         }},
        {"an expression that does not compile changes nothing",
         [](MaterialModel &, Material &root, Material &child) {
             ASSERT_EQ(root.setParameterExpression(1, "level"), 1);
             EXPECT_EQ(child.setParameterExpression(1, "bad"), 0);
             // The text equals the one in the parent, so the call succeeds without giving the
             // child anything of its own.
             EXPECT_EQ(child.setParameterExpression(1, "level"), 1);
             EXPECT_EQ(child.getDataMaterial(), &root);
         }},
        {"the alpha-fade variant is made once; without the state the material is its own",
         [](MaterialModel &, Material &root, Material &child) {
             EXPECT_EQ(child.getAlphaFadeMaterial(), &child);
             EXPECT_EQ(child.getTessellationMaterial(), &child);
             FakeTexture texture;
             Texture *reflection = &texture;
             root.addState(modelState("alpha_fade", 0));
             // This child is made after the state was added, while the one from the fixture was
             // already asked without it.
             std::unique_ptr<Material> other(root.inherit());
             // One texture is set before the variant exists and the other one after, at the cube
             // setter below. Both must arrive, so the variant takes over what is there when it is
             // made and also follows later changes.
             other->setReflectionTexture2D(reflection);
             Material *variant = other->getAlphaFadeMaterial();
             ASSERT_NE(variant, other.get());
             EXPECT_EQ(other->getAlphaFadeMaterial(), variant);
             EXPECT_EQ(variant->isAlphaFade(), 1);
             // A variant is its own variant; otherwise asking again would build a chain of them.
             EXPECT_EQ(variant->getAlphaFadeMaterial(), variant);
             EXPECT_EQ(variant->getReflectionTexture2D(), reflection);
             other->setReflectionTextureCube(reflection);
             EXPECT_EQ(variant->getReflectionTextureCube(), reflection);
         }},
        {"tessellation distance needs both parameters",
         [](MaterialModel &, Material &root, Material &child) {
             // With no parameter in the list the factor falls back to 1.
             EXPECT_EQ(child.getTessellationFactor(), 1.0f);
             root.addParameter(modelParameter("tessellation_factor", 0, modelSplat(3)));
             root.addParameter(modelParameter("tessellation_distance", 0, modelSplat(40)));
             EXPECT_EQ(child.getTessellationFactor(), 3.0f);
             // The distance parameter exists, but the threshold is still missing, and -1e9 is the
             // answer for an incomplete pair.
             EXPECT_EQ(child.getTessellationDistance(), -1e9f);
             std::unique_ptr<Material> other(root.inherit());
             root.addParameter(modelParameter("tessellation_threshold", 0, modelSplat(2)));
             // Distance plus threshold: 40 + 2 = 42. The question goes to a material that has not
             // been asked before the threshold was added.
             EXPECT_EQ(other->getTessellationDistance(), 42.0f);
         }},
        {"emission needs the state set and a glow scale above 1e-6",
         [](MaterialModel &, Material &root, Material &) {
             root.addState(modelState("emission", 1));
             // The scale sits exactly on the limit, which does not count as above it, so the first
             // child has no emission although its state is set.
             root.addParameter(modelParameter("glow_scale", 0, modelSplat(1e-6f)));
             std::unique_ptr<Material> first(root.inherit()), second(root.inherit());
             EXPECT_EQ(first->hasEmission(), 0);
             second->setParameterValue(second->findParameter("glow_scale"), modelSplat(0.5f));
             EXPECT_EQ(second->hasEmission(), 1);
             second->setState(second->findState("emission"), 0);
             EXPECT_EQ(second->hasEmission(), 0);
         }},
    };
    // All cases share one fixture object, so each starts by rebuilding it.
    for (const MaterialModelCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp once. Without this call first, the next SetUp
        // would save the null renderer as the one to restore, and the real pointer would be lost.
        TearDown();
        // SetUp adds entries and does not replace them, so without clearing, the root would
        // collect a second level state and the indices would no longer match.
        root.clear();
        log.clear();
        SetUp();
        // The cases compare the whole log, so anything reported while the fixture was rebuilt must
        // be gone.
        log.clear();
        c.run(*this, root, *child);
    }
}

// Indices outside the list give the empty list's answers, each reported once, and setters
// change nothing.
TEST_F(MaterialModel, BadIndicesAreReported) {
    struct Case {
        const char *error;
        std::function<void()> call;
    };
    // The child has two states and two parameters, all seen through the root, so index 2 is the
    // first one past the end.
    Material &m = *child;
    // State 0 is valid in the getStateSwitchItem row, and the bad number there is the item. Note
    // the differing defaults: types give -1, names null and the slider maximum 1.
    const Case cases[] = {
        {"getStateName(): bad state number 2", [&] { EXPECT_EQ(m.getStateName(2), nullptr); }},
        {"getStateType(): bad state number -1", [&] { EXPECT_EQ(m.getStateType(-1), -1); }},
        {"getStateValue(): bad state number 9", [&] { EXPECT_EQ(m.getStateValue(9), 0); }},
        {"setState(): bad state number 2", [&] { m.setState(2, 5); }},
        {"getStateSwitchNumItems(): bad state number 2",
         [&] { EXPECT_EQ(m.getStateSwitchNumItems(2), 0); }},
        {"getStateSwitchItem(): bad item number 0",
         [&] { EXPECT_EQ(m.getStateSwitchItem(0, 0), nullptr); }},
        {"getParameterName(): bad parameter number 2",
         [&] { EXPECT_EQ(m.getParameterName(2), nullptr); }},
        {"getParameterType(): bad parameter number 127",
         [&] { EXPECT_EQ(m.getParameterType(127), -1); }},
        {"getParameterValue(): bad parameter number -3",
         [&] { EXPECT_EQ(m.getParameterValue(-3), modelSplat(0)); }},
        {"setParameterValue(): bad parameter number 2",
         [&] { m.setParameterValue(2, modelSplat(1)); }},
        {"getParameterSliderMaxValue(): bad parameter number 2",
         [&] { EXPECT_EQ(m.getParameterSliderMaxValue(2), 1.0f); }},
        {"setParameterArray(): bad parameter number 2", [&] { m.setParameterArray(2, {}); }},
        {"isParameterHidden(): bad parameter number 2",
         [&] { EXPECT_EQ(m.isParameterHidden(2), 0); }},
        {"getOption(): bad option 5", [&] { EXPECT_EQ(m.getOption(5), 0); }},
        {"setOption(): bad option 20", [&] { m.setOption(20, 1); }},
    };
    for (const Case &c : cases) {
        log.clear();
        c.call();
        // An exact match on a log cleared before the call fails on a second report as well as on a
        // missing one.
        EXPECT_EQ(log.errors, std::string("Material::") + c.error + "\n");
    }
    EXPECT_EQ(m.getDataMaterial(), &root) << "no setter changed the child";
}

TEST_F(MaterialModel, ListsHoldAtMost127Entries) {
    Material fresh;
    // The add calls return the new entry's index, here 0 through 126.
    for (int i = 0; i < Material::MAX_ENTRIES; i++) {
        std::string name = "s" + std::to_string(i);
        ASSERT_EQ(fresh.addState(name.c_str(), i), i);
        ASSERT_EQ(fresh.addParameter(name.c_str(), modelSplat(i)), i);
    }
    // All 127 entries must go in silently, so that the two messages checked below can only come
    // from the one entry too many.
    EXPECT_TRUE(log.errors.empty()) << log.errors;
    EXPECT_EQ(fresh.addState("one more", 0), -1);
    EXPECT_EQ(fresh.addParameter("one more", modelSplat(0)), -1);
    EXPECT_EQ(fresh.getNumStates(), 127);
    EXPECT_EQ(fresh.getNumParameters(), 127);
    EXPECT_EQ(fresh.findStateCached("s126", 0), 126);
    EXPECT_EQ(log.errors, "Material::addState(): too many entries in \"\" material\n"
                          "Material::addParameter(): too many entries in \"\" material\n");
}

// Conditions are evaluated against the material asked: a parameter shown by a child is enabled
// or hidden by the child's own option and state values.
TEST_F(MaterialModel, ConditionsFollowTheMaterialAsked) {
    Material::Condition on_two_sided;
    // A condition names an option or a state by index and lists the values that satisfy it; count
    // says how many of values are in use.
    on_two_sided.option = Material::OPTION_TWO_SIDED;
    on_two_sided.count = 1;
    on_two_sided.values[0] = 1;
    Material::Condition detail_high;
    // State 1 is detail, and either 2 or 3 will do.
    detail_high.state = 1;
    detail_high.count = 2;
    detail_high.values[0] = 2;
    detail_high.values[1] = 3;
    Material::Parameter shared = modelParameter("sheen", 0, modelSplat(1), Material::ENTRY_SHARED);
    shared.conditions.append(on_two_sided);
    shared.conditions.append(detail_high);
    int sheen = root.addParameter(shared);
    Material::State gated = modelState("gated", 0, Material::ENTRY_SHARED);
    gated.conditions.append(on_two_sided);
    int gate = root.addState(gated);

    // All conditions of an entry must hold. The root is two-sided, but its detail is 0, so the
    // second condition hides sheen.
    EXPECT_EQ(root.isParameterHidden(sheen), 1);
    // A hidden entry is left out of the shared list even though it carries the shared flag.
    EXPECT_EQ(root.getSharedParameters().size(), 0);
    child->setState(1, 3);
    EXPECT_EQ(child->isParameterHidden(sheen), 0);
    EXPECT_EQ(child->getSharedParameters().size(), 1);
    EXPECT_EQ(root.isParameterHidden(sheen), 1);
    // Now detail still matches and the option does not, which hides sheen again and, in the child
    // alone, the gated state.
    child->setTwoSided(0);
    EXPECT_EQ(child->isParameterHidden(sheen), 1);
    EXPECT_EQ(child->isStateHidden(gate), 1);
    EXPECT_EQ(root.isStateHidden(gate), 0);
    Vector<unsigned char> shared_states;
    root.getSharedStates(shared_states);
    EXPECT_EQ(shared_states.size(), 1);
    // The vector still holds the root's one entry; a size of 0 afterwards shows that the call
    // replaces the contents and does not append.
    child->getSharedStates(shared_states);
    EXPECT_EQ(shared_states.size(), 0);

    // A condition that names neither an option nor a state is not met, and the same goes for a
    // state index beyond the list.
    Material::Condition neither;
    neither.count = 1;
    EXPECT_EQ(root.checkCondition(neither), 0);
    Material::Condition bad_state;
    bad_state.state = 40;
    bad_state.count = 1;
    EXPECT_EQ(root.checkCondition(bad_state), 0);
}

// Copies: clone keeps the settings and own lists beside the source; clear returns to a root.
TEST_F(MaterialModel, CloneAndClear) {
    child->setOrder(-2);
    child->setState(0, 7);
    std::unique_ptr<Material> copy(child->clone("copy"));
    // The copy becomes a sibling of its source under the same root, not a child of it, so the root
    // now counts two.
    EXPECT_EQ(copy->getParent(), &root);
    EXPECT_STREQ(copy->getName(), "copy");
    EXPECT_EQ(copy->getOrder(), -2);
    EXPECT_EQ(copy->getStateValue(0), 7);
    EXPECT_EQ(copy->getDataMaterial(), copy.get());
    EXPECT_EQ(root.getNumChilds(), 2);
    EXPECT_NE(copy->getID(), child->getID());

    // Clearing detaches the copy from the root, so names, lists and values no longer come from
    // there and the defaults appear. The name is null because no parent is left to answer it.
    copy->clear();
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(root.getNumChilds(), 1);
    EXPECT_EQ(copy->getName(), nullptr);
    EXPECT_EQ(copy->getNumStates(), 0);
    EXPECT_EQ(copy->getOption(Material::OPTION_DEPTH_MASK), 1);
    EXPECT_EQ(copy->getOption(Material::OPTION_TWO_SIDED), 0);
    EXPECT_EQ(copy->getLightMask(), -1);
    EXPECT_EQ(copy->getDataMaterial(), copy.get());
}

// Workers read the single values of a chain while the main thread fills the name caches and
// makes a variant.
TEST_F(MaterialModel, WorkersReadWhileTheCachesFill) {
    // A grandchild makes the inherited reads walk two levels up. It is local to the test and so is
    // gone before TearDown releases its parent.
    std::unique_ptr<Material> grandchild(child->inherit());
    grandchild->setViewportMask(9);
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; i++) {
        workers.emplace_back([&] {
            // Each worker reads at least once, however late it is scheduled.
            long sum = 0;
            do {
                // One pass adds the masks 3 and 9 besides the transparency answer, so a worker
                // that ran at all leaves a sum above zero.
                sum += grandchild->isTransparent() + child->getViewportMask();
                sum += grandchild->getViewportMask();
            } while (!done.load(std::memory_order_acquire));
            reads += sum;
        });
    }
    // A slot is used for one name per material: odd slots get the names at index 0, even ones
    // detail at index 1 or a missing parameter, whose answer must be -1.
    for (int slot = 0; slot < 64; slot++) {
        EXPECT_EQ(grandchild->findStateCached(slot % 2 ? "level" : "detail", slot),
                  slot % 2 ? 0 : 1);
        EXPECT_EQ(child->findParameterCached(slot % 2 ? "tint" : "missing", slot),
                  slot % 2 ? 0 : -1);
    }
    EXPECT_EQ(grandchild->isAlphaFade(), 0);
    // The store pairs with the acquire load in the workers, which finish their current pass and
    // leave.
    done.store(true, std::memory_order_release);
    // The workers hold references to locals, so they must be joined before the test returns. The
    // checks above are EXPECTs, which do not return early; leaving with a running thread object
    // would terminate the program.
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_GT(reads.load(), 0);
}
