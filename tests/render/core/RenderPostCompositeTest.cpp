// The final composite, its motion-blur parameters (against glm) and the fade: the states each
// frame's effects choose, the textures given back, the composite material's fallback, and
// when the fade draws.

#include "tests/render/core/PostFixture.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

// Checks what the final composite and the fade set up for a draw and what they leave behind. The
// fixture builds a composite material from text, with the states and parameters listed here, and
// the tests read back the values that the post-processing code writes into it. Things that hold
// only during a draw, such as the current material or blend mode, are captured by a hook that runs
// at each full-screen draw. The order of this list matters: the expected states of a case are
// matched to it by index.
const char *const composite_states[] = {"auxiliary", "refraction", "motion_blur", "glow",
                                        "dof",       "hdr",        "lut"};
// Each is declared as a four-component zero vector. The projection has no z row here, and the
// motion-blur test skips row 2 to match.
const char *const composite_parameters[] = {"projection",
                                            "old_imodelview_x",
                                            "old_imodelview_y",
                                            "old_imodelview_z",
                                            "modelviewprojection_x",
                                            "modelviewprojection_y",
                                            "modelviewprojection_w",
                                            "motion_blur_scale",
                                            "far_blur_range",
                                            "near_blur_range"};

// Supplies a composite material with known states and parameters, and a white built-in texture
// that can be recognised by its address when it is bound.
class CompositeTest : public RenderPostPoolTest {
protected:
    void SetUp() override {
        RenderPostPoolTest::SetUp();
        // The dirt texture is procedural and nothing fills it, so it stays unset. That is what
        // makes the render bind its white texture in its place.
        std::string content = "<texture name=\"dirt\" type=\"procedural\"/>";
        for (const char *state : composite_states)
            content += std::string("<state name=\"") + state + "\">0</state>";
        for (const char *parameter : composite_parameters)
            content += std::string("<parameter name=\"") + parameter + "\">0 0 0 0</parameter>";
        composite = &addPostMaterial("render_composite", content);
        white = new FakeTexture();
        render->setBuiltins(nullptr, nullptr, white);
    }
    vec4 parameter(const char *name) const {
        return composite->getParameterValue(composite->findParameter(name));
    }
    int stateOf(const char *name) const {
        return composite->getStateValue(composite->findState(name));
    }
    // Which materials the composites drew with, one per draw.
    std::vector<Material *> drawComposites(int frames, Texture *const *effects) {
        std::vector<Material *> drawn;
        // The material is read at the moment of the draw, since the render state may hold
        // something else by the time renderComposite returns.
        ffp.on_screen = [&] { drawn.push_back(state->getMaterial()); };
        for (int i = 0; i < frames; i++)
            post->renderComposite(&deferred, &screen, effects);
        // The hook refers to the local vector, so it must be removed before the function returns;
        // a later draw would otherwise write to a vector that no longer exists.
        ffp.on_screen = nullptr;
        return drawn;
    }

    Material *composite = nullptr;
    FakeTexture *white = nullptr;
};

TEST_F(CompositeTest, StatesFollowTheEffectsOfTheFrame) {
    // Bit i stands for entry i of the effects array: AUX = 1 fills entry 0 and LENS = 128 fills
    // entry 7. The values must follow the order of the render's effect textures.
    enum { AUX = 1, REFR = 2, VEL = 4, GLOW = 8, DOF = 16, LUM = 32, BLOOM = 64, LENS = 128 };
    struct Case {
        const char *name;
        int motion_blur; // the quality
        int skip_motion_blur;
        int effects;
        int lut;
        std::vector<int> states; // in the order of composite_states
        int dirt;
    };
    // Two states have more than two values. Motion blur is 1 without a velocity buffer and 2 with
    // one; hdr is 1 with bloom and 2 when a lens texture comes with it. A lens without bloom
    // leaves hdr at 0, yet the dirt texture is still bound.
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0}, 0},
        {"every buffer", 1, 0, AUX | REFR | VEL | GLOW | DOF, 0, {1, 1, 2, 1, 1, 0, 0}, 0},
        {"motion blur without velocity", 1, 0, 0, 0, {0, 0, 1, 0, 0, 0, 0}, 0},
        {"motion blur skipped", 1, 1, VEL, 0, {0, 0, 0, 0, 0, 0, 0}, 0},
        {"motion blur off", 0, 0, VEL, 0, {0, 0, 0, 0, 0, 0, 0}, 0},
        {"bloom", 0, 0, LUM | BLOOM, 0, {0, 0, 0, 0, 0, 1, 0}, 0},
        {"bloom and lens", 0, 0, LUM | BLOOM | LENS, 1, {0, 0, 0, 0, 0, 2, 1}, 1},
        {"lens without bloom", 0, 0, LENS, 0, {0, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setQuality("render_motion_blur", c.motion_blur);
        ScopedVariable skip("render_skip_motion_blur", c.skip_motion_blur);
        // The two settings change together, so the lut state is expected to be 1 when 3D textures
        // are on and the brightness is not 0, and 0 when neither holds.
        render->texture_3d = c.lut;
        render->setColorBrightness(c.lut ? 0.5f : 0.0f);
        Texture *effects[RenderPost::NUM_EFFECT_TEXTURES] = {};
        for (int i = 0; i < RenderPost::NUM_EFFECT_TEXTURES; i++) {
            // Textures are taken from the render's pool, so they count as taken until the
            // composite gives them back. Widths run from 8 for bit 0 to 1024 for bit 7, so no two
            // buffers have the same size.
            if (c.effects & (1 << i))
                effects[i] = render->getTextureHDR(8 << i, 8);
        }
        // Bindings pile up across draws; without this, a white texture bound in an earlier case
        // would count for the present one.
        state->bindings.clear();
        EXPECT_EQ(drawComposites(1, effects), std::vector<Material *>{composite});
        for (size_t i = 0; i < std::size(composite_states); i++)
            EXPECT_EQ(stateOf(composite_states[i]), c.states[i]) << composite_states[i];
        // Becomes 1 if any binding is the white texture, however many there are, so it can be
        // compared directly with the case's 0 or 1.
        int dirt_bound = 0;
        for (const RecordingRenderState::Binding &binding : state->bindings)
            dirt_bound |= binding.texture == white;
        EXPECT_EQ(dirt_bound, c.dirt) << "the white texture stands in for an unset lens dirt";
        EXPECT_EQ(render->getNumTakenTextures(), 0) << "every effect texture is given back";
        EXPECT_EQ(render->getNumTakenTargets(), 0);
    }
}

// A composite name that names no material draws the built-in composite, reporting it once;
// only without the built-in one do frames stay empty, reported once too.
TEST_F(CompositeTest, MissingCompositeMaterialsAreReportedOnce) {
    Material &own = addPostMaterial("own_composite");
    struct Case {
        const char *name;
        const char *setting;
        bool builtin;
        std::vector<Material *> drawn;
        std::vector<std::string> errors;
    };
    // The cases depend on their order, because what has been reported is remembered from one to
    // the next: the same misspelt name is silent the second time, while a different one is
    // reported afresh. Every case draws three frames, so a single expected error also means once
    // per three frames.
    const Case cases[] = {
        {"built-in", "", true, {composite, composite, composite}, {}},
        {"own", "own_composite", true, {&own, &own, &own}, {}},
        {"misspelt",
         "own_compsite",
         true,
         {composite, composite, composite},
         {"RenderPost::renderComposite(): can't find \"own_compsite\" material, drawing with "
          "\"render_composite\"\n"}},
        {"misspelt again", "own_compsite", true, {composite, composite, composite}, {}},
        {"another misspelling",
         "owncomposite",
         true,
         {composite, composite, composite},
         {"RenderPost::renderComposite(): can't find \"owncomposite\" material, drawing with "
          "\"render_composite\"\n"}},
        {"built-in missing",
         "",
         false,
         {},
         {"RenderPost::renderComposite(): can't find \"render_composite\" material\n"}},
        {"built-in still missing", "", false, {}, {}},
        {"own without the built-in", "own_composite", false, {&own, &own, &own}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        render->setCompositeMaterial(c.setting);
        // The map holds plain pointers, so erasing the entry hides the built-in material from
        // lookup without deleting it.
        if (c.builtin)
            host.materials["render_composite"] = composite;
        else
            host.materials.erase("render_composite");
        log.clear();
        Texture *effects[RenderPost::NUM_EFFECT_TEXTURES] = {render->getTextureGlow(4, 4)};
        EXPECT_EQ(drawComposites(3, effects), c.drawn);
        EXPECT_EQ(log.texts("e"), c.errors);
        // Frames that draw nothing must give their effect texture back too; in the case without
        // the built-in material an early return that skipped this would leave it taken.
        EXPECT_EQ(render->getNumTakenTextures(), 0);
    }
}

// The camera's travel and turn since the previous frame, as glm computes them.
TEST_F(CompositeTest, MotionBlurParametersMatchGlm) {
    const glm::mat4 projection = glm::perspective(glm::radians(70.0f), 1.6f, 0.25f, 900.0f);
    // Between the two views the eye moves from (1.5, -3.5, 1.4) to (2, -3, 1.5) and its target
    // moves as well, so both travel and turn are present.
    const glm::mat4 modelview =
        glm::lookAt(glm::vec3(2.0f, -3.0f, 1.5f), glm::vec3(6.0f, 5.0f, 1.0f), glm::vec3(0, 0, 1));
    const glm::mat4 old_modelview =
        glm::lookAt(glm::vec3(1.5f, -3.5f, 1.4f), glm::vec3(6.0f, 5.5f, 1.2f), glm::vec3(0, 0, 1));
    // A small shift and a turn of 0.05 radians. With an identity offset, leaving it out or
    // applying it on the wrong side would go unnoticed.
    const glm::mat4 offset = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, 0, 0.2f)),
                                         0.05f, glm::vec3(0, 1, 0));
    struct Case {
        const char *name;
        int editor; // the editor's player takes the place of the game's
        int player;
        int frame;
        float dt;
        int flipped;
        bool moving;
    };
    // Without a player, or in frame 0, there is no previous view to compare with, so no motion is
    // expected. A paused game still has one: its matrices are computed as usual and only the time
    // step is 0.
    const Case cases[] = {
        {"game player", 0, 1, 5, 1.0f / 30.0f, 0, true},
        {"editor player, flipped", 1, 1, 7, 1.0f / 120.0f, 1, true},
        {"first frame", 0, 1, 0, 1.0f / 60.0f, 0, false},
        {"no player", 0, 0, 9, 1.0f / 60.0f, 1, false},
        {"paused game", 0, 1, 3, 0.0f, 0, true},
    };
    render->setMotionBlurLinearScale(0.75f);
    render->setMotionBlurAngularScale(1.25f);
    render->setMotionBlurVelocityScale(2.0f);
    render->setMotionBlurMaxVelocity(0.05f);
    // The renderer's view is the player's: its offset applied in front of its modelview.
    const glm::mat4 view = offset * modelview;
    renderer->setProjection(mat4(glm::value_ptr(projection)));
    renderer->setModelview(mat4(glm::value_ptr(view)));
    // The player holds its matrices without the offset applied, whereas the renderer's modelview
    // above already contains it.
    TestPlayer player;
    player.view.modelview = mat4(glm::value_ptr(modelview));
    player.view.old_modelview = mat4(glm::value_ptr(old_modelview));
    player.view.offset = mat4(glm::value_ptr(offset));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // At most one of the two players is set, so a result that came from the wrong one would
        // show up as a camera that did not move.
        host.game_player = c.player && !c.editor ? &player : nullptr;
        host.editor_player = c.player && c.editor ? &player : nullptr;
        host.game_frame = c.frame;
        host.game_ifps = c.dt;
        NamedTexture reference("screen", 1280, 720);
        reference.flipped = c.flipped;
        post->setMotionBlurParameters(composite, &reference);

        // Scales are given for 60 frames a second and adjusted to the time step: at 1/30 s k is
        // 0.5 and the angular scale 0.625, at 1/120 s k is 2 and it is 2.5. A step of 0 takes the
        // small constant instead of dividing by zero.
        float k = c.dt > 1e-6f ? (1.0f / 60.0f) / c.dt : 1e-6f;
        float linear = 0.75f * k, angular = 1.25f * k, velocity = 2.0f * k;
        // The starting values mean no motion: the old camera is the current one and the travel is
        // zero.
        glm::mat4 h = glm::inverse(view);
        glm::vec3 t(0.0f);
        if (c.moving) {
            // The view equals offset * modelview here, so the first two factors cancel and h is
            // the inverse of offset * old_modelview: the previous camera seen with the present
            // offset.
            h = glm::inverse(view * glm::inverse(offset * modelview) * offset * old_modelview);
            glm::vec3 camera = glm::vec3(glm::inverse(view)[3]);
            // The travel carries the ratio of the two scales because motion_blur_scale.x holds the
            // angular one. k cancels out, so the ratio is 0.75 / 1.25 = 0.6 even in the paused
            // case, where both scales are tiny but not zero.
            t = (camera - glm::vec3(h[3])) * linear / angular;
        }
        for (int row = 0; row < 3; row++) {
            const char *name[] = {"old_imodelview_x", "old_imodelview_y", "old_imodelview_z"};
            // glm indexes by column first, so h[0][row], h[1][row] and h[2][row] form one row of
            // the matrix. The fourth component carries the negated travel in place of the matrix's
            // own translation.
            glm::vec4 expected(h[0][row], h[1][row], h[2][row], -t[row]);
            vec4 actual = parameter(name[row]);
            for (int i = 0; i < 4; i++)
                EXPECT_NEAR(actual[i], expected[i], 1e-5f) << name[row] << " " << i;
        }
        // Halving and shifting by 0.5 takes clip coordinates from -1..1 to 0..1; a flipped
        // reference negates y, so -1 lands on 1 instead of 0. Going through mat3 drops the view's
        // translation and keeps its rotation.
        glm::mat4 v = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                      glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, c.flipped ? -0.5f : 0.5f, 0.5f)) *
                      projection * glm::mat4(glm::mat3(view));
        const char *rows[] = {"modelviewprojection_x", "modelviewprojection_y", nullptr,
                              "modelviewprojection_w"};
        for (int row : {0, 1, 3}) {
            vec4 actual = parameter(rows[row]);
            for (int i = 0; i < 4; i++)
                EXPECT_NEAR(actual[i], v[i][row], 1e-5f) << rows[row] << " " << i;
        }
        vec4 scale = parameter("motion_blur_scale");
        // The tolerance is relative because the angular scale runs from 2.5 down to 1.25e-6 in the
        // paused case, where a fixed 1e-5 would accept almost anything.
        EXPECT_NEAR(scale.x, angular, 1e-5f * angular);
        // k times the time step is 1/60 at any running frame rate, so the limit comes to 2 * 0.05
        // * 2 / 60, about 0.0033, at both 30 and 120 frames a second. In a paused game it is 0.
        EXPECT_NEAR(scale.y, 2.0f * 0.05f * velocity * c.dt, 1e-7f);
        EXPECT_EQ(scale.z, 0.0f);
    }
}

TEST_F(CompositeTest, FadeDrawsOnlyAVisibleColour) {
    struct Case {
        const char *name;
        vec4 color;
        const char *material; // null: none
        int screens;
        const char *error;
    };
    // The material column picks which variant is built below. The three failing variants use an
    // opaque colour, so that the fade is wanted and gets as far as looking for its material, its
    // post shader and its colour parameter in turn.
    const Case cases[] = {
        {"transparent", vec4(1.0f, 0.0f, 0.0f, 0.0f), "post", 0, nullptr},
        {"below 1e-6", vec4(1.0f, 0.0f, 0.0f, 5e-7f), "post", 0, nullptr},
        {"half", vec4(0.25f, 0.5f, 0.75f, 0.5f), "post", 1, nullptr},
        {"opaque", vec4(0.0f, 0.0f, 0.0f, 1.0f), "post", 1, nullptr},
        {"missing", vec4(0.0f, 0.0f, 0.0f, 1.0f), nullptr, 0,
         "RenderPost::get_material(): can't find \"render_fade\" material\n"},
        {"without post shader", vec4(0.0f, 0.0f, 0.0f, 1.0f), "ambient", 0,
         "RenderPost::render_fade(): can't find post shader in \"render_fade\" material\n"},
        {"without colour", vec4(0.0f, 0.0f, 0.0f, 1.0f), "no colour", 0,
         "RenderPost::render_fade(): can't find \"fade_color\" parameter in post shader of "
         "\"render_fade\" material\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's material is removed first, so that the \"missing\" case really finds
        // none and the others find their own.
        host.materials.erase("render_fade");
        Material *fade = nullptr;
        // Each faulty variant lacks one thing: the ambient one has the parameter but no post
        // shader, and the last has the post shader but no parameter. The error can then come from
        // one check alone.
        if (c.material != nullptr && std::string(c.material) == "post")
            fade = &addPostMaterial("render_fade", "<parameter name=\"color\">0 0 0 0</parameter>");
        else if (c.material != nullptr && std::string(c.material) == "ambient")
            fade = &addMaterial("render_fade", "<shader pass=\"ambient\" vertex=\"a.vert\"/>"
                                               "<parameter name=\"color\">0 0 0 0</parameter>");
        else if (c.material != nullptr)
            fade = &addPostMaterial("render_fade");
        render->setFadeColor(c.color);
        log.clear();
        int blend_src = -1;
        int blend_dest = -1;
        mat4 drawn_projection;
        // Blend mode and projection are sampled during the draw because the fade undoes both
        // afterwards. The -1 values stay in place if nothing is drawn.
        ffp.on_screen = [&] {
            blend_src = state->getBlendSrc();
            blend_dest = state->getBlendDest();
            drawn_projection = renderer->getProjection();
        };
        const mat4 projection = renderer->getProjection();
        // Both counters run on over the cases, so the checks below use differences. An undrawn
        // fade must add nothing to either.
        int screens = ffp.screens;
        int dips = counter(Render::STATISTICS_DIPS);
        post->render_fade();
        EXPECT_EQ(ffp.screens - screens, c.screens);
        EXPECT_EQ(counter(Render::STATISTICS_DIPS) - dips, c.screens);
        EXPECT_EQ(log.texts("e"),
                  c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
        EXPECT_EQ(renderer->getProjection(), projection) << "the view comes back";
        // Where nothing was drawn there is nothing more to compare, and in the \"missing\" case
        // the fade pointer is null and must not be reached below.
        if (c.screens == 0)
            continue;
        EXPECT_EQ(fade->getParameterValue(fade->findParameter("color")), c.color);
        // The colour's alpha weighs it against the picture: the \"half\" case over white gives a
        // red of 0.5 * 0.25 + 0.5 * 1 = 0.625, and alpha 1 covers the picture completely.
        EXPECT_EQ(blend_src, RenderState::BLEND_SRC_ALPHA);
        EXPECT_EQ(blend_dest, RenderState::BLEND_ONE_MINUS_SRC_ALPHA);
        expectMatrix(drawn_projection, glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
        // Blending must be off again after the fade, or whatever draws next would be mixed with
        // the picture by mistake.
        EXPECT_EQ(state->getBlendSrc(), RenderState::BLEND_NONE);
    }
    // The last hook still refers to variables of a finished loop pass, so it is removed before
    // anything else can draw.
    ffp.on_screen = nullptr;
}

} // namespace
