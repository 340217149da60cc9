// The render state's cache, the binding of a material's textures and the shader parameters.

#include "render/core/Material.h"
#include "tests/render/core/RenderDoubles.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Binding = RecordingRenderState::Binding;

constexpr int FRAGMENT = 4;
constexpr int AMBIENT = 5;

// The defaults describe an enabled entry for the fragment stage: unit -1 takes the next free unit,
// and a pass_mask of -1 has all bits set, so no pass is left out. The values are narrowed to the
// small fields of the struct, in the order in which it declares them.
Material::TextureBinding binding(int type, int unit = -1, int pass_mask = -1,
                                 int flags = Material::BINDING_ENABLED, int stage = FRAGMENT) {
    return Material::TextureBinding{static_cast<unsigned char>(flags),
                                    static_cast<signed char>(type), static_cast<signed char>(stage),
                                    static_cast<signed char>(unit), pass_mask};
}

// The state under test records the bindings it makes. The fixture lends its own fake textures to
// the render, so a test can tell by address which texture was chosen.
class RenderStateTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        makeRender();
        // The render owns the state and this is a plain pointer to it, so it is fetched after
        // makeRender() and is of no use once the render is gone.
        state = render->recording_state;
        render->setBuiltins(&black_2d, &black_cube, &white_2d);
        render->setGeneratedTextures(&alpha_fade, &environment, &noise, &vcube);
        // The light noise is there only with 3D textures at the high shader quality.
        render->texture_3d = 1;
        render->shaders = 2;
    }
    void TearDown() override {
        // The textures are the test's: take them back before the render deletes its own.
        render->setBuiltins(nullptr, nullptr, nullptr);
        render->setGeneratedTextures(nullptr, nullptr, nullptr, nullptr);
        RenderFixture::TearDown();
    }

    // The record is emptied first, so the result holds the bindings of this call alone, in the
    // order in which they were made.
    std::vector<Binding> bind(int pass, Material *material) {
        state->bindings.clear();
        state->setMaterialTextures(pass, material);
        return state->bindings;
    }

    RecordingRenderState *state = nullptr;
    FakeTexture black_2d, black_cube, white_2d, alpha_fade, environment, noise, vcube;
};

TEST_F(RenderStateTest, UnitsRunOnFromTheLastNamedOne) {
    // The first entry takes unit 0, the second names unit 5, and the third carries on from there
    // with 6.
    FakeTexture a, b, c;
    Material material;
    material.addTexture(binding(Material::TEXTURE_IMAGE), &a);
    material.addTexture(binding(Material::TEXTURE_IMAGE, 5), &b);
    material.addTexture(binding(Material::TEXTURE_IMAGE), &c);
    EXPECT_EQ(bind(AMBIENT, &material),
              (std::vector<Binding>{{FRAGMENT, 0, &a}, {FRAGMENT, 5, &b}, {FRAGMENT, 6, &c}}));
}

// An entry that is not bound in the pass keeps the unit; one bound with no texture uses it up.
TEST_F(RenderStateTest, AbsentEntriesKeepTheUnitEmptyOnesUseItUp) {
    FakeTexture a, b, c, earlier;
    Material material;
    // The mask has bit 1 alone and the pass is 5, so this entry is absent and takes no unit. The
    // next one is absent because its flags are 0.
    material.addTexture(binding(Material::TEXTURE_IMAGE, -1, 1 << 1), &a);
    material.addTexture(binding(Material::TEXTURE_IMAGE, -1, -1, 0), &b);
    // A null texture uses up unit 0 and the unknown type after it uses up unit 1, which leaves
    // unit 2 for `c`.
    material.addTexture(binding(Material::TEXTURE_IMAGE), nullptr);
    material.addTexture(binding(Material::NUM_TEXTURE_TYPES + 3), &b);
    material.addTexture(binding(Material::TEXTURE_IMAGE), &c);
    EXPECT_EQ(bind(AMBIENT, &material), (std::vector<Binding>{{FRAGMENT, 2, &c}}));

    Material hidden;
    hidden.addTexture(binding(Material::TEXTURE_IMAGE, -1, 1 << 1), &a);
    // An absent entry must not clear its unit either: the texture set here is still in place after
    // the material is bound.
    state->setTexture(FRAGMENT, 0, &earlier);
    EXPECT_TRUE(bind(AMBIENT, &hidden).empty());
    EXPECT_EQ(state->getTexture(FRAGMENT, 0), &earlier);
}

// What the passes gave a material for the draws that follow.
struct PassTextures {
    Texture *light_image;
    Texture *light_color;
    Texture *light_depth;
    Texture *reflection_2d;
    Texture *reflection_cube;
};

// Each texture type resolves to its texture; missing inputs take the render's class textures.
TEST_F(RenderStateTest, EachTypeResolvesToItsTexture) {
    FakeTexture image, light_image, light_color, light_depth, reflection_2d, reflection_cube;
    FakeTexture depth, color, normal, parallax, ambient, light, screen_depth, screen_color;
    // Each call builds a material with a single entry of the given type, so the one binding, or
    // none, is the answer for that type. Null stands for "nothing bound".
    auto resolve = [&](int type, const PassTextures &given) {
        Material material;
        material.addTexture(binding(type), &image);
        material.setLightImage(given.light_image);
        material.setLightColor(given.light_color);
        material.setLightDepth(given.light_depth);
        material.setReflectionTexture2D(given.reflection_2d);
        material.setReflectionTextureCube(given.reflection_cube);
        std::vector<Binding> bound = bind(AMBIENT, &material);
        // The material is local to this lambda. Making null current keeps the state from holding a
        // pointer to it after it is destroyed.
        state->setMaterial(nullptr);
        EXPECT_LE(bound.size(), 1u);
        return bound.empty() ? nullptr : bound[0].texture;
    };

    std::vector<Texture *> expected(Material::NUM_TEXTURE_TYPES, nullptr);
    expected[Material::TEXTURE_IMAGE] = &image;
    expected[Material::TEXTURE_ALPHA_FADE] = &alpha_fade;
    expected[Material::TEXTURE_ENVIRONMENT] = &environment;
    // The two deferred inputs fall back to different textures, ambient to white and light to
    // black, so the two cannot be swapped unnoticed.
    expected[Material::TEXTURE_DEFERRED_AMBIENT] = &white_2d;
    expected[Material::TEXTURE_DEFERRED_LIGHT] = &black_2d;
    expected[Material::TEXTURE_LIGHT_NOISE] = &noise;
    expected[Material::TEXTURE_LIGHT_VCUBE] = &vcube;
    expected[Material::TEXTURE_REFLECTION_2D] = &black_2d;
    expected[Material::TEXTURE_REFLECTION_CUBE] = &black_cube;
    // The empty braces make all five pass textures null.
    for (int type = 0; type < Material::NUM_TEXTURE_TYPES; type++)
        EXPECT_EQ(resolve(type, {}), expected[type]) << "nothing installed, type " << type;

    RenderDeferredTextures deferred = {&depth,   &color, &normal, &parallax,
                                       &ambient, &light, nullptr};
    RenderScreenTextures screen = {&screen_depth, &screen_color, nullptr};
    state->setDeferredTextures(&deferred);
    state->setScreenTextures(&screen);
    const PassTextures given = {&light_image, &light_color, &light_depth, &reflection_2d,
                                &reflection_cube};
    // These entries now replace the fallbacks. The image, alpha fade, environment, noise and vcube
    // entries keep their values from the first round, as they do not depend on the view or the
    // pass.
    expected[Material::TEXTURE_DEFERRED_DEPTH] = &depth;
    expected[Material::TEXTURE_DEFERRED_COLOR] = &color;
    expected[Material::TEXTURE_DEFERRED_NORMAL] = &normal;
    expected[Material::TEXTURE_DEFERRED_PARALLAX] = &parallax;
    expected[Material::TEXTURE_DEFERRED_AMBIENT] = &ambient;
    expected[Material::TEXTURE_DEFERRED_LIGHT] = &light;
    expected[Material::TEXTURE_SCREEN_DEPTH] = &screen_depth;
    expected[Material::TEXTURE_SCREEN_COLOR] = &screen_color;
    expected[Material::TEXTURE_LIGHT_IMAGE] = &light_image;
    expected[Material::TEXTURE_LIGHT_COLOR] = &light_color;
    expected[Material::TEXTURE_LIGHT_DEPTH] = &light_depth;
    expected[Material::TEXTURE_REFLECTION_2D] = &reflection_2d;
    expected[Material::TEXTURE_REFLECTION_CUBE] = &reflection_cube;
    for (int type = 0; type < Material::NUM_TEXTURE_TYPES; type++)
        EXPECT_EQ(resolve(type, given), expected[type]) << "all installed, type " << type;

    // The beginning and the end of a render forget the view's buffers.
    state->begin();
    EXPECT_EQ(resolve(Material::TEXTURE_DEFERRED_DEPTH, {}), nullptr);
    EXPECT_EQ(resolve(Material::TEXTURE_DEFERRED_AMBIENT, {}), &white_2d);
    // The screen textures are installed again because begin() has just dropped them; otherwise the
    // check after end() would prove nothing.
    state->setScreenTextures(&screen);
    state->end();
    EXPECT_EQ(resolve(Material::TEXTURE_SCREEN_COLOR, {}), nullptr);
    // Passing null withdraws the buffers as well, without begin() or end(), and the light falls
    // back to black.
    state->setDeferredTextures(&deferred);
    state->setDeferredTextures(nullptr);
    EXPECT_EQ(resolve(Material::TEXTURE_DEFERRED_LIGHT, {}), &black_2d);
}

// A child without textures binds its ancestor's; one that adds a texture binds the inherited
// ones and then its own.
TEST_F(RenderStateTest, ImagesComeFromTheFirstMaterialWithTextures) {
    FakeTexture base, own;
    Material root;
    root.addTexture(binding(Material::TEXTURE_IMAGE, 2), &base);
    // inherit() hands over a new material that the caller must delete. The children are declared
    // after `root`, so they are destroyed before it.
    std::unique_ptr<Material> inheriting(root.inherit()), grandchild(inheriting->inherit()),
        overriding(root.inherit());
    overriding->addTexture(binding(Material::TEXTURE_IMAGE, 3), &own);
    // Neither the grandchild nor its parent has textures, so the search goes up two levels to
    // `root`.
    EXPECT_EQ(bind(AMBIENT, grandchild.get()), (std::vector<Binding>{{FRAGMENT, 2, &base}}));
    EXPECT_EQ(bind(AMBIENT, overriding.get()),
              (std::vector<Binding>{{FRAGMENT, 2, &base}, {FRAGMENT, 3, &own}}));
}

// A procedural texture is bound while it was rendered in the last 64 frames; an unbound one
// still takes its unit.
TEST_F(RenderStateTest, ProceduralTexturesAreBoundWhileRecent) {
    FakeTexture procedural, after;
    Material material;
    // The entry itself has no texture; the procedural one is attached below. The image after it
    // shows whether the unit was taken.
    material.addTexture(binding(Material::TEXTURE_PROCEDURAL), nullptr);
    material.addTexture(binding(Material::TEXTURE_IMAGE), &after);
    material.setProceduralTexture(0, &procedural);
    struct Case {
        int rendered;
        int now;
        bool bound;
    };
    // Ages 0 and 63 are bound, 64 and 200 are not. In the last case the current frame is lower
    // than the recorded one, as after the counter has started over, and the texture still counts
    // as recent.
    const Case cases[] = {{100, 100, true},
                          {100, 163, true},
                          {100, 164, false},
                          {100, 300, false},
                          {0x3fffffff, 10, true}};
    for (const Case &c : cases) {
        // setProceduralRendered() takes the frame from the global counter, so the counter is set
        // to the time of rendering first and moved to the time of binding afterwards.
        engine_globals.frame = c.rendered;
        render->setProceduralRendered(&procedural);
        engine_globals.frame = c.now;
        std::vector<Binding> expected;
        if (c.bound)
            expected.push_back({FRAGMENT, 0, &procedural});
        expected.push_back({FRAGMENT, 1, &after});
        EXPECT_EQ(bind(AMBIENT, &material), expected) << c.rendered << " " << c.now;
        // A material that is already current is not made current again, so it is dropped here to
        // give the next case a fresh start.
        state->setMaterial(nullptr);
    }
    // The texture was still bound in the last case; after its removal the frame no longer matters,
    // and its unit stays reserved.
    render->removeProcedural(&procedural);
    EXPECT_EQ(bind(AMBIENT, &material), (std::vector<Binding>{{FRAGMENT, 1, &after}}));
}

// Units past the last one, and stages outside the table, bind nothing and are reported once per
// material; the entries around them bind as usual.
TEST_F(RenderStateTest, UnitsPastTheTableBindNothing) {
    // The vector gets its full size at once, so the addresses given to the material do not change.
    std::vector<FakeTexture> textures(20);
    Material material;
    for (FakeTexture &texture : textures)
        material.addTexture(binding(Material::TEXTURE_IMAGE), &texture);
    // Stage 6 lies just past the table: the reset test uses stage 5 as a valid one. This entry is
    // dropped, but the one after it must still be bound.
    material.addTexture(binding(Material::TEXTURE_IMAGE, 3, -1, Material::BINDING_ENABLED, 6),
                        &textures[0]);
    material.addTexture(binding(Material::TEXTURE_IMAGE, 2), &textures[1]);
    std::vector<Binding> expected;
    // Units 0 to 15 are bound and the last four of the 20 textures find no place. Unit 2 then
    // appears a second time, from the entry that names it.
    for (int unit = 0; unit < RenderState::NUM_UNITS; unit++)
        expected.push_back({FRAGMENT, unit, &textures[unit]});
    expected.push_back({FRAGMENT, 2, &textures[1]});
    EXPECT_EQ(bind(AMBIENT, &material), expected);
    // Four units too many and one wrong stage give a single line, about the first of them.
    EXPECT_EQ(log.errors, "RenderState::setMaterialTextures(): no texture unit 16 in stage 4\n");
    log.clear();
    // Dropping the material and binding it again must not bring the report back, so the material
    // itself has to remember that it was made.
    state->setMaterial(nullptr);
    EXPECT_EQ(bind(AMBIENT, &material), expected);
    EXPECT_EQ(log.errors, "");
}

TEST_F(RenderStateTest, NullMaterialsBindNothing) {
    FakeTexture a;
    Material material;
    material.addTexture(binding(Material::TEXTURE_IMAGE), &a);
    // A real material is current first, so the test shows that null replaces it and not merely
    // that nothing was set.
    state->setMaterial(&material);
    EXPECT_TRUE(bind(AMBIENT, nullptr).empty());
    EXPECT_EQ(state->getMaterial(), nullptr);
}

// Expressions of a material and its ancestors are refreshed once per engine frame, when the
// material becomes current.
TEST_F(RenderStateTest, MakingAMaterialCurrentRefreshesItsChainOncePerFrame) {
    Material root;
    std::unique_ptr<Material> parent(root.inherit()), child(parent->inherit()),
        other(root.inherit());
    // Making the child current refreshes the child, its parent and `root`. `other` shares the root
    // but is not on that path, so it still waits.
    state->setMaterial(child.get());
    EXPECT_EQ(state->getMaterial(), child.get());
    for (Material *m : {&root, parent.get(), child.get()})
        EXPECT_EQ(m->need_update(), 0);
    EXPECT_EQ(other->need_update(), 1);
    state->setMaterial(other.get());
    EXPECT_EQ(other->need_update(), 0);

    // The new frame makes all of them due again, but setting the material that is already current
    // does nothing.
    engine_globals.frame++;
    state->setMaterial(other.get());
    EXPECT_EQ(other->need_update(), 1) << "the current material is not made current again";
    // The refresh runs from the given material up to the root and not downwards, so the child
    // stays due.
    state->setMaterial(parent.get());
    EXPECT_EQ(parent->need_update(), 0);
    EXPECT_EQ(root.need_update(), 0);
    EXPECT_EQ(child->need_update(), 1);
}

TEST_F(RenderStateTest, ResetForgetsTheCacheButNotTheWinding) {
    FakeTexture texture;
    FakeShader shader({});
    Material material;
    state->setFrontFace(RenderState::FRONT_CW);
    state->setBufferMask(2, RenderState::BUFFER_RED);
    state->setShader(&shader);
    state->setMaterial(&material);
    // These are the highest stage and unit that the table holds, so a reset that stopped short of
    // the end would show here.
    state->setTexture(5, 15, &texture);
    state->reset();
    EXPECT_EQ(state->getFrontFace(), RenderState::FRONT_CW);
    EXPECT_EQ(state->getBufferMask(2), RenderState::BUFFER_ALL);
    EXPECT_EQ(state->getMaterial(), nullptr);
    EXPECT_EQ(state->getTexture(5, 15), nullptr);
    EXPECT_EQ(state->findShaderParameter("s_color"), -1);
}

TEST_F(RenderStateTest, ParametersGoToTheCurrentShader) {
    // Without a shader both forms answer -1 and do not fail.
    EXPECT_EQ(state->findShaderParameter("s_a"), -1);
    EXPECT_EQ(state->findShaderParameter("s_a", 3), -1);
    FakeShader shader({"s_a", "s_b"});
    state->setShader(&shader);
    EXPECT_EQ(state->findShaderParameter("s_b"), 1);
    EXPECT_EQ(state->findShaderParameter("s_missing"), -1);
    // The second form also stores the index found in the shader's slot 3, where getParameter(3)
    // reads it back.
    EXPECT_EQ(state->findShaderParameter("s_b", 3), 1);
    EXPECT_EQ(shader.getParameter(3), 1);

    const int ints[] = {7, 8, 9};
    const float floats[] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f};
    // Parameter 0 or 1 is the index within the shader. Single values and the Vec and IVec forms
    // must arrive as the same int and float calls as the pointer forms, with the number of
    // components as the count.
    state->setShaderParameterBool(0, 1);
    state->setShaderParameterInt(0, ints, 3);
    state->setShaderParameterInt(1, 4);
    state->setShaderParameterIVec2(1, 1, 2);
    state->setShaderParameterIVec3(1, 1, 2, 3);
    state->setShaderParameterIVec4(1, 1, 2, 3, 4);
    state->setShaderParameterFloat(0, floats, 2);
    state->setShaderParameterFloat(0, 0.25f);
    state->setShaderParameterVec2(1, 1.0f, 2.0f);
    state->setShaderParameterVec3(1, 1.0f, 2.0f, 3.0f);
    state->setShaderParameterVec4(1, 1.0f, 2.0f, 3.0f, 4.0f);
    // Three elements of two components each read six floats, while the recorded count is 3, the
    // number of elements.
    state->setShaderParameterFloatArray(0, floats, 2, 3);
    // The size here is in bytes: 32 bytes are the eight floats of the array.
    state->setShaderParameterArray(1, floats, 32);
    const std::vector<FakeShader::Call> expected = {
        {"bool", 0, {1}, 1},
        {"int", 0, {7, 8, 9}, 3},
        {"int", 1, {4}, 1},
        {"int", 1, {1, 2}, 2},
        {"int", 1, {1, 2, 3}, 3},
        {"int", 1, {1, 2, 3, 4}, 4},
        {"float", 0, {1.5f, 2.5f}, 2},
        {"float", 0, {0.25f}, 1},
        {"float", 1, {1, 2}, 2},
        {"float", 1, {1, 2, 3}, 3},
        {"float", 1, {1, 2, 3, 4}, 4},
        {"array", 0, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}, 3},
        {"rows", 1, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f}, 32},
    };
    // The calls are compared as a whole, so their order, their values and the absence of extra
    // calls are all checked.
    EXPECT_EQ(shader.calls, expected);
}

} // namespace
