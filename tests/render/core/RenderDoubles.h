/* Test doubles of the render core: a render object with switchable limits, a render state that
 * keeps what it is given, a frame driver that records every entry point, textures and render
 * targets that record what is done to them, a shader that records its parameters, an engine
 * host with players, and a console that runs the commands it was given.
 *
 * Rules of use:
 * - RenderFixture installs the host, the console, the engine's render and visualizer globals
 *   and a frame number for each test, and removes them after it.
 * - A test that changes a console variable does it through ScopedVariable, and runs
 *   "render_restart" again when the render object took the change into its cache.
 * - Objects handed to the render object (built-in textures, render targets from the host)
 *   become its own and are deleted by it; their counters outlive them in the fixture.
 */

#pragma once

#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/core/Visualizer.h"
#include "render/resources/Shader.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"
#include "tests/render/core/FakeTexture.h"
#include "tests/support/ConsoleVariables.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Sets an int console variable for a test and puts the old value back after it.
class ScopedVariable {
public:
    // The members are initialised in the order of their declaration, so the reference is bound
    // before the old value is read through it. The old value must be read before the assignment in
    // the body.
    ScopedVariable(const char *name, int value)
        : variable(consoleVariable<ConsoleVariable<int>>(name)), saved(*variable.get()) {
        // The variable's own range still applies: 9 for render_show_number is kept as 8.
        variable.set(value);
    }
    // Runs when a test leaves early through a failed ASSERT as well. Two guards on one variable
    // unwind in reverse order, so the oldest value is the last one written.
    ~ScopedVariable() { restore(); }
    // A copy would put the old value back at the end of its own life, while the first guard's test
    // is still running.
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

    // Can be called before the end of the scope. The destructor then writes the same value again,
    // which also overwrites anything assigned in between.
    void restore() { variable.set(saved); }

private:
    // Has to stay declared ahead of saved, whose initialiser reads through it.
    ConsoleVariable<int> &variable;
    int saved;
};

// A render target with a single color texture, which it owns. Creation and completeness report
// success without making anything, and the calls whose order matters go into the event list.
class FakeTextureRender : public TextureRender {
public:
    // The list is borrowed and has to outlive the target, since the destructor still writes to it.
    // The color texture may be null: it is then reported as missing, and deleting it does nothing.
    FakeTextureRender(Events *events, Texture *color) : events(events), color(color) {}
    // The entry is added before the texture is deleted, so it stands ahead of anything the
    // texture's own destructor may record.
    ~FakeTextureRender() override {
        events->push_back("target deleted");
        delete color;
    }

    int create2D(int, int, int) override { return 1; }
    int create3D(int, int, int, int) override { return 1; }
    int createCube(int, int, int) override { return 1; }
    int create2DArray(int, int, int, int) override { return 1; }
    void clear() override {}
    void destroy() override {}
    void setColorTexture(int, Texture *) override {}
    // Answers for index 0 only, and with the texture given at construction, because
    // setColorTexture ignores its arguments.
    Texture *getColorTexture(int index) const override { return index == 0 ? color : nullptr; }
    void setDepthTexture(Texture *) override {}
    Texture *getDepthTexture() const override { return nullptr; }
    void setLayer(int) override {}
    int getLayer() const override { return 0; }
    // Stays 0 even between enable and disable; read the event list to learn which of them came
    // last.
    int isEnabled() const override { return 0; }
    int isCompleted() override { return 1; }
    void flush() override { events->push_back("flush"); }
    void enable() override { events->push_back("enable"); }
    void disable() override { events->push_back("disable"); }
    void resolve(int) override {}

private:
    Events *events;
    Texture *color;
};

// A shader whose parameters are found by the names it was given, in that order.
class FakeShader : public Shader {
public:
    // One setter call in a form that can be compared, whatever the setter's argument type was.
    struct Call {
        std::string kind;
        int location;
        // Integers and switches are stored as floats too, which is exact for whole numbers up to
        // 16777216.
        std::vector<float> values;
        // The unit depends on the kind: elements for "int" and "float", array entries for "array",
        // bytes for "rows", and 1 for "bool".
        int size;

        // Compares field by field, the floats exactly, so a test can hold a whole list of calls
        // against an expected one.
        bool operator==(const Call &) const = default;
    };

    // A name's place in this list is its location, so reordering the list changes the locations a
    // test sees.
    explicit FakeShader(std::vector<std::string> names) : names(std::move(names)) {}

    int compile() override { return 1; }
    void clear() override {}
    void destroy() override {}
    // Looks the name up on every call and overwrites the slot, so a slot follows the last name
    // asked through it. SlotShader keeps the first one instead.
    int findParameter(const char *name, int slot) override {
        slots[slot] = findParameter(name);
        return slots[slot];
    }
    // With the names {"a", "b"}, "b" gives 1 and "c" gives -1. If a name is listed twice, the
    // first place wins.
    int findParameter(const char *name) override {
        for (size_t i = 0; i < names.size(); i++) {
            if (names[i] == name)
                return int(i);
        }
        return -1;
    }
    // Checks for the slot first, because operator[] would insert an unknown one with 0, and 0 is a
    // valid location.
    int getParameter(int slot) override { return slots.count(slot) ? slots[slot] : -1; }
    void setParameterBool(int index, int value) override {
        calls.push_back({"bool", index, {float(value)}, 1});
    }
    // Copies the values at once, since the caller's array need not live longer than the call. The
    // pointer must lead to at least size elements.
    void setParameterInt(int index, const int *value, int size) override {
        calls.push_back({"int", index, std::vector<float>(value, value + size), size});
    }
    void setParameterFloat(int index, const float *value, int size) override {
        calls.push_back({"float", index, std::vector<float>(value, value + size), size});
    }
    // Reads size times count floats: 3 entries of 4 floats give 12 values, and the record's size
    // is 3.
    void setParameterFloatArray(int index, const float *value, int size, int count) override {
        calls.push_back({"array", index, std::vector<float>(value, value + size * count), count});
    }
    // Takes the bytes as 4-byte floats, so 48 bytes give 12 values. The size recorded is still the
    // 48.
    void setParameter(int index, const void *value, int bytes) override {
        const float *v = static_cast<const float *>(value);
        calls.push_back({"rows", index, std::vector<float>(v, v + bytes / 4), bytes});
    }

    // In order of arrival, repeats included. Nothing here empties it, so a test that looks at one
    // step only has to clear it first.
    std::vector<Call> calls;

private:
    std::vector<std::string> names;
    std::map<int, int> slots;
};

/* A shader that keeps one location per slot as a back end does (a wrong slot number shows as a
 * value at another name's location) and records the names asked through each slot.
 */
class SlotShader : public FakeShader {
public:
    // The base is built first and takes a copy of the parameter; only then is the parameter moved
    // into this class's own list. The second list is needed because the base's is private.
    explicit SlotShader(std::vector<std::string> names)
        : FakeShader(names), names(std::move(names)) {}

    // The first name asked through a slot fixes its location for good. With the names {"a", "b"},
    // asking "a" through slot 3 gives 0, and asking "b" through slot 3 then gives 0 as well, so
    // the value meant for "b" turns up at "a".
    int findParameter(const char *name, int slot) override {
        // Noted before the cache is consulted, so a name answered from the cache is recorded too.
        slot_names[slot].insert(name);
        // Looks with find and not operator[], to tell a slot never asked from one that holds 0. A
        // name that was not found is cached as well, as -1.
        auto found = slots.find(slot);
        if (found == slots.end())
            found = slots.emplace(slot, FakeShader::findParameter(name)).first;
        return found->second;
    }
    using FakeShader::findParameter;

    // The values of the last call at the name's location; empty when none came.
    std::vector<float> last(const std::string &name) const {
        // An unknown name gives the length of the list, one past the last real location, so no
        // looked-up location matches it and the result is empty.
        int location = int(std::find(names.begin(), names.end(), name) - names.begin());
        // Walks from the newest call to the oldest, so the first match is the value that was sent
        // last.
        for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
            if (call->location == location)
                return call->values;
        }
        return {};
    }
    // The names that received a value.
    std::set<std::string> sent() const {
        // A set, so a name sent twice appears once and the order of sending is lost; calls keeps
        // both.
        std::set<std::string> ret;
        for (const Call &call : calls)
            ret.insert(names[call.location]);
        return ret;
    }

    // More than one name under a slot means that the slot was shared, which the locations alone
    // might not show.
    std::map<int, std::set<std::string>> slot_names;

private:
    std::vector<std::string> names;
    // Separate from the base's map, which is private and which this class's lookup does not fill.
    std::map<int, int> slots;
};

// The lines of a trace that start with one of the prefixes, in order.
inline std::vector<std::string> traceLines(const std::vector<std::string> &trace,
                                           const std::vector<std::string> &prefixes) {
    std::vector<std::string> ret;
    for (const std::string &line : trace) {
        for (const std::string &prefix : prefixes) {
            // Compares only the start of the line. A line shorter than the prefix counts as
            // different and raises no error.
            if (line.compare(0, prefix.size(), prefix) == 0) {
                ret.push_back(line);
                // Stops at the first match, so a line that fits two prefixes, such as "draw" and
                // "draw mesh", is returned once.
                break;
            }
        }
    }
    return ret;
}

// Keeps every value like a back end (equal requests change nothing) and records the draws'
// side: textures bound, clears, waits for the GPU and resets.
class RecordingRenderState : public RenderState {
public:
    // One setTexture call. Unbinding through a null texture is recorded as well.
    struct Binding {
        int stage;
        int unit;
        Texture *texture;

        bool operator==(const Binding &) const = default;
    };
    struct Clear {
        int mask;
        vec4 color;
        float depth;
        int stencil;
    };

    // Ends in reset, so one restore also raises the resets counter by one.
    void restore() override {
        clearTextures();
        reset();
    }
    // Writes the table directly and not through setTexture, so a mass unbinding leaves no trace in
    // bindings.
    void clearTextures() override {
        for (int stage = 0; stage < NUM_STAGES; stage++) {
            for (int unit = 0; unit < NUM_UNITS; unit++)
                textures[stage][unit] = nullptr;
        }
    }
    void clear(int mask, const vec4 *color, float depth, int stencil) override {
        // The color is copied, as the pointer may lead to a temporary. A null color is recorded as
        // four zeros, so a test cannot tell the two apart here.
        clears.push_back({mask, color ? *color : vec4(0.0f), depth, stencil});
    }
    void flushShader() override {}
    void finish() override { finishes++; }
    // Keeps the size for getWidth and getHeight and drops the position.
    void setViewport(int, int, int w, int h) override {
        width = w;
        height = h;
    }
    void setScissor(float, float, float, float) override {}
    void setBufferMask(int target, int mask) override { buffer_masks[target] = mask; }
    void setDepthFunc(int func) override { depth_func = func; }
    void setBlendFunc(int src, int dest) override {
        blend_src = src;
        blend_dest = dest;
    }
    void setAlphaToCoverage(int enable) override { alpha_to_coverage = enable; }
    void setFrontFace(int face) override { front_face = face; }
    void setCullFace(int face) override { cull_face = face; }
    void setPolygonMode(int mode) override { polygon_mode = mode; }
    void setPolygonOffset(float bias, float slope, Texture *) override {
        polygon_offset_bias = bias;
        polygon_offset_slope = slope;
    }
    void setShader(Shader *value) override { shader = value; }
    // Updates the table and appends to the log on every call, even when the texture was bound
    // already. The table tells what is bound now, the log how it came about.
    void setTexture(int stage, int unit, Texture *texture) override {
        textures[stage][unit] = texture;
        bindings.push_back({stage, unit, texture});
    }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    // Counts and then runs the base's reset, so the inherited state really is put back.
    void reset() override {
        resets++;
        RenderState::reset();
    }

    // These getters open inherited fields to the tests for reading.
    int getFrontFace() const { return front_face; }
    Material *getMaterial() const { return material; }
    int getPolygonMode() const { return polygon_mode; }

    // The size reported until the first setViewport. It is not zero, so code that divides by it
    // has something to work with.
    int width = 1280;
    int height = 720;
    int finishes = 0;
    int resets = 0;
    std::vector<Binding> bindings;
    std::vector<Clear> clears;
};

// Records each entry point with the view it was given.
class RecordingRenderer : public RenderRenderer {
public:
    // One entry point call with the view that was current at that moment. The matrices are copies,
    // so later changes to the renderer do not alter a record.
    struct Call {
        std::string kind;
        mat4 projection;
        mat4 modelview;
        // Holds two matrices after a stereo call and none after the others.
        std::vector<mat4> eye_projections;
        std::vector<mat4> eye_modelviews;
        // Empty both for a null argument and for the entry points that take no such list.
        std::string materials;
        int viewport;
        int reflection;
        int shadows;
        // The render state's textures were unbound and its deferred textures cleared.
        bool bracketed;
        // What the node and material entry points were given.
        Node *node = nullptr;
        // Set by the "material" call alone, together with mesh; null in the other records.
        Material *material = nullptr;
        Mesh *mesh = nullptr;
    };

    using RenderRenderer::RenderRenderer;

    // Only counts; the base's reset is not run, unlike begin and end, which count and then do the
    // base's work.
    void reset() override { resets++; }
    void begin() override {
        begins++;
        RenderRenderer::begin();
    }
    void end() override {
        ends++;
        RenderRenderer::end();
    }
    // Both pointers must lead to two matrices, one for each eye.
    void renderWorldStereo(const mat4 *projections, const mat4 *modelviews, const char *materials,
                           int viewport, int reflection, int shadows) override {
        record("world stereo", projections, modelviews, materials, viewport, reflection, shadows);
    }
    // Passes null for the eye matrices, which record takes as a view without stereo. The view
    // itself is read from the renderer.
    void renderWorld(const char *materials, int viewport, int reflection, int shadows) override {
        record("world", nullptr, nullptr, materials, viewport, reflection, shadows);
    }
    void renderViewStereo(const mat4 *projections, const mat4 *modelviews, const char *materials,
                          int viewport, int reflection, int shadows) override {
        record("view stereo", projections, modelviews, materials, viewport, reflection, shadows);
    }
    void renderView(const char *materials, int viewport, int reflection, int shadows) override {
        record("view", nullptr, nullptr, materials, viewport, reflection, shadows);
    }
    void renderNode(Node *node, const char *materials, int viewport, int reflection,
                    int shadows) override {
        record("node", nullptr, nullptr, materials, viewport, reflection, shadows, node);
    }
    void renderMaterial(Material *material, Mesh *mesh) override {
        record("material", nullptr, nullptr, "", 0, 0, 0, nullptr, material, mesh);
    }
    // Notes that the call came, not which materials it was given.
    void renderProcedurals(Vector<Material *> &) override {
        record("procedurals", nullptr, nullptr, "", 0, 0, 0);
    }

    std::vector<Call> calls;
    int begins = 0;
    int ends = 0;
    int resets = 0;
    // Runs inside every entry point, to look at the engine while the view renders.
    std::function<void()> during;

private:
    // The single place where records are made; each entry point above ends here and draws nothing.
    void record(const char *kind, const mat4 *projections, const mat4 *modelviews,
                const char *materials, int viewport, int reflection, int shadows,
                Node *node = nullptr, Material *material = nullptr, Mesh *mesh = nullptr) {
        // The bracket flag is true while exactly one begin is still open: 3 begins and 2 ends give
        // true, 3 and 3 give false. It therefore depends on begin and end counting every call.
        Call call{kind,
                  getProjection(),
                  getModelview(),
                  {},
                  {},
                  materials ? materials : "",
                  viewport,
                  reflection,
                  shadows,
                  begins == ends + 1,
                  node,
                  material,
                  mesh};
        // The first pointer answers for both, so the eye matrices must be given together or not at
        // all.
        if (projections) {
            call.eye_projections = {projections[0], projections[1]};
            call.eye_modelviews = {modelviews[0], modelviews[1]};
        }
        // Stored before the callback runs, so the callback already finds this call at the end of
        // the list, and the calls it causes itself come after it.
        calls.push_back(call);
        if (during)
            during();
    }
};

// Counts resets in place of the base's work.
class RecordingLights : public RenderLights {
public:
    using RenderLights::RenderLights;
    void reset() override { resets++; }
    int resets = 0;
};

// Makes three inherited members public so that tests can call them directly. destroyResources is
// only counted, and the base's version does not run.
class RecordingPost : public RenderPost {
public:
    using RenderPost::RenderPost;
    using RenderPost::bind_textures;
    using RenderPost::get_light_position;
    using RenderPost::get_material;
    void destroyResources() override { destroys++; }
    int destroys = 0;
};

/* A render object over the recording doubles. Its limits are those given to it, every creator
 * makes nothing, and restart can play a back end with a quality setting of its own.
 */
class TestRender : public Render {
public:
    struct Limits {
        int instancing;
        int max_texture_renders;
    };

    // Builds the four parts first and then initialises them, so each can reach the others through
    // the render. By the time the body runs, the overrides and the field defaults below are in
    // effect, and virtual calls reach this class.
    explicit TestRender(Limits limits = {0, 0}) : limits(limits) {
        // The same object goes into the base's pointer and into one of its recording type, which
        // spares the tests a cast. The second pointer is only a view of it, and nothing in this
        // class deletes through it.
        state = recording_state = new RecordingRenderState();
        renderer = recording_renderer = new RecordingRenderer(this);
        lights = recording_lights = new RecordingLights(this);
        post = recording_post = new RecordingPost(this);
        renderer->init();
        lights->init();
        // Reaches the override below while own_setting_changed is still 0, so the first start goes
        // straight to the base.
        restart();
    }

    void restart() override {
        // Plays a back end whose own setting was changed. The mark is cleared so that it works for
        // one restart only, and the shaders are invalidated before the base restarts, so that the
        // base already meets them in that state.
        if (own_setting_changed) {
            own_setting_changed = 0;
            invalidate_shaders();
        }
        Render::restart();
    }

    // Answered from the limits given to makeRender, so a test picks the hardware without a back
    // end.
    int getInstancing() const override { return limits.instancing; }
    int getMaxTextureRenders() const override { return limits.max_texture_renders; }
    // 0 (the start): no largest texture size.
    int getMaxTextureSize() const override { return max_texture_size; }
    void setMaxTextureSize(int size) { max_texture_size = size; }
    int getTexture3D() const override { return texture_3d; }
    // A test may play a shader quality without going through the console variable.
    int getShaders() const override { return shaders >= 0 ? shaders : Render::getShaders(); }

    void setGPU(int code) { gpu = code; }
    // Built-in textures the render then owns.
    void setBuiltins(Texture *black_2d, Texture *black_cube, Texture *white_2d) {
        // Plain assignments: whatever the pointers held before is not deleted here.
        black_texture_2d = black_2d;
        black_texture_cube = black_cube;
        white_texture_2d = white_2d;
    }
    void setWhiteCube(Texture *white_cube) { white_texture_cube = white_cube; }
    void setGeneratedTextures(Texture *alpha_fade, Texture *environment, Texture *noise,
                              Texture *vcube) {
        alpha_fade_texture = alpha_fade;
        environment_texture = environment;
        light_noise_texture = noise;
        light_vcube_texture = vcube;
    }

    // This creator and those below return null, so a test gets just the textures it hands over
    // through the setters above, or the targets the fake host makes.
    Texture *createOccluderTexture(const Image &) override { return nullptr; }
    Texture *createAlphaFadeTexture(const Image &) override { return nullptr; }
    Texture *createEnvironmentTexture(const Image &) override { return nullptr; }
    Texture *createLightNoiseTexture(const Image &) override { return nullptr; }
    Texture *createLightVCubeTexture(const Image &) override { return nullptr; }
    Texture *createColorTexture(const Image &) override { return nullptr; }
    Texture *createTextureDeferred(int, int) override { return nullptr; }
    Texture *createTextureDeferredAmbient(int, int) override { return nullptr; }
    Texture *createTextureDeferredLight(int, int) override { return nullptr; }
    TextureRender *createTextureRenderDeferred(int, int) override { return nullptr; }
    TextureRender *createTextureRenderScreen(int, int) override { return nullptr; }
    // Deferred rendering counts as supported even though its creators return null, so the choice
    // is left to the console variables.
    int isDeferredUnsupported() const override { return 0; }
    Texture *createTextureScreenLDR(int, int) override { return nullptr; }
    Texture *createTextureScreenHDR(int, int) override { return nullptr; }
    Texture *createTextureOcclusionSample(int, int) override { return nullptr; }
    Texture *createTextureOcclusionAmbient(int, int) override { return nullptr; }
    Texture *createTextureOcclusionLight(int, int) override { return nullptr; }
    Texture *createTextureTransparent(int, int) override { return nullptr; }
    Texture *createTextureVolumetric(int, int) override { return nullptr; }
    Texture *createTextureGlow(int, int) override { return nullptr; }
    Texture *createTextureDOF(int, int) override { return nullptr; }
    Texture *createTextureHDR(int, int) override { return nullptr; }
    TextureRender *createTextureRenderPost(int, int) override { return nullptr; }
    Texture *createTextureShadowDepthOmni(int) override { return nullptr; }
    Texture *createTextureShadowDepthProj(int) override { return nullptr; }
    TextureRender *createTextureRenderShadowDepthOmni(int) override { return nullptr; }
    TextureRender *createTextureRenderShadowDepthProj(int) override { return nullptr; }
    Texture *createTextureShadowColorOmni(int) override { return nullptr; }
    Texture *createTextureShadowColorProj(int) override { return nullptr; }
    TextureRender *createTextureRenderShadowColorOmni(int) override { return nullptr; }
    TextureRender *createTextureRenderShadowColorProj(int) override { return nullptr; }
    Texture *createTextureReflection2D(int) override { return nullptr; }
    Texture *createTextureReflectionCube(int) override { return nullptr; }
    TextureRender *createTextureRenderReflection2D(int) override { return nullptr; }
    TextureRender *createTextureRenderReflectionCube(int) override { return nullptr; }
    Texture *createTextureProcedural(int, int, int) override { return nullptr; }
    TextureRender *createTextureRenderProcedural(int, int) override { return nullptr; }

    RecordingRenderState *recording_state;
    RecordingRenderer *recording_renderer;
    RecordingLights *recording_lights;
    RecordingPost *recording_post;
    // A test sets this to 1 and calls restart; the restart puts it back to 0.
    int own_setting_changed = 0;
    int texture_3d = 0;
    // Below 0 the base's answer is used. From 0 up this number replaces it, so the lowest quality,
    // 0, can be played too.
    int shaders = -1;

private:
    Limits limits;
    int max_texture_size = 0;
};

// A player of the fake host: its view as the render object reads it.
struct TestPlayer {
    RenderPlayerView view;
};

// An engine without an engine: the plain fields are the answers a test prepares, and the counters
// and lists record what the render asked for.
class FakeHost : public RenderHost {
public:
    int isGameEnabled() const override { return game_enabled; }
    float getGameIFps() const override { return game_ifps; }
    float getGameTime() const override { return game_time; }
    int getGameFrame() const override { return game_frame; }
    // The pointer really leads to a TestPlayer and serves only as a handle. It may be passed back
    // to getPlayerView, but nothing may use it as a Player. A null player stays null.
    Player *getGamePlayer() const override { return reinterpret_cast<Player *>(game_player); }
    int isEditorLoaded() const override { return editor_loaded; }
    Player *getEditorPlayer() const override { return reinterpret_cast<Player *>(editor_player); }
    // Undoes the cast of the two player getters, so it accepts only pointers that came from them,
    // and not null. The view is copied out, and a test's later change shows at the next call.
    void getPlayerView(const Player *player, RenderPlayerView &view) const override {
        view = reinterpret_cast<const TestPlayer *>(player)->view;
    }
    int isWorldLoaded() const override { return world_loaded; }
    int isSplashEnabled() const override { return splash; }
    int isProfilerEnabled() const override { return profiler; }
    // Sections open with "+" and their name and close with "-", so a section "b" inside "a" reads
    // "+a", "+b", "-", "-".
    void beginProfiler(const char *name) override { sections.push_back(std::string("+") + name); }
    void endProfiler() override { sections.push_back("-"); }
    void createShaders() override { shader_builds++; }
    void reloadTextures() override { texture_reloads++; }
    // The request is recorded before the factory is asked, so it can be checked even when no
    // factory is set and the result is null.
    TextureRender *createTextureRender2D(int width, int height, int flags) override {
        targets.push_back({width, height, flags});
        return make_target ? make_target() : nullptr;
    }
    void clearMaterialReflections() override { material_reflection_clears++; }
    // Uses find, as operator[] is not available on a const map and would add an entry. An unknown
    // name gives null.
    Material *findMaterial(const char *name) const override {
        auto found = materials.find(name);
        return found != materials.end() ? found->second : nullptr;
    }
    // Keeps the line without running it.
    void runConsole(const char *line) override { console_lines.push_back(line); }

    struct Target {
        int width;
        int height;
        int flags;
    };

    int game_enabled = 0;
    float game_ifps = 0.0f;
    float game_time = 0.0f;
    int game_frame = 0;
    int world_loaded = 0;
    TestPlayer *game_player = nullptr;
    int editor_loaded = 0;
    TestPlayer *editor_player = nullptr;
    int splash = 0;
    int profiler = 0;
    std::vector<std::string> sections;
    int shader_builds = 0;
    int texture_reloads = 0;
    int material_reflection_clears = 0;
    std::vector<Target> targets;
    // Empty at first, which means no target. It must return a new object each time, because the
    // render deletes what it gets.
    std::function<TextureRender *()> make_target;
    std::map<std::string, Material *> materials;
    std::vector<std::string> console_lines;
};

// Gives each test its own host, log and console, and leaves the engine's globals as they were. The
// render is not made by SetUp; a test calls makeRender when its variables and host are ready.
class RenderFixture : public testing::Test {
protected:
    void SetUp() override {
        // Copies the whole structure first, so the single assignment in TearDown undoes every
        // change, those made by a test included.
        saved_globals = engine_globals;
        // Kept as a std::string, because the characters behind the pointer belong to the variable
        // and change when a frame writes new defines.
        saved_defines = shaderDefines().get()->get();
        engine_globals.frame = 100;
        engine_globals.visualizer = &visualizer;
        RenderHost::set(&host);
    }
    // The render goes first, while the host and the globals it may use in its destructor are still
    // in place. A derived fixture with its own TearDown has to call this one.
    void TearDown() override {
        destroyRender();
        RenderHost::set(nullptr);
        // Also takes the pointer to this fixture's visualizer out of the globals before the
        // visualizer is destroyed.
        engine_globals = saved_globals;
        // Every frame of a render writes its defines there.
        shaderDefines().set(saved_defines.c_str());
    }

    TestRender &makeRender(TestRender::Limits limits = {0, 0}) {
        // Removes the old render before the new one is built. Assigning the new pointer alone
        // would build first and delete afterwards, with both alive for a while.
        destroyRender();
        render = std::make_unique<TestRender>(limits);
        // Set only after the constructor has finished, so the global is null while the render is
        // being built. The reference returned below is valid until the next makeRender or
        // destroyRender.
        engine_globals.render = render.get();
        return *render;
    }
    // Does no harm when there is no render, so makeRender and TearDown call it without asking.
    void destroyRender() {
        // The global still points at the render while its destructor runs and becomes null only
        // afterwards.
        render.reset();
        engine_globals.render = nullptr;
    }

    LogRecorder log;
    RecordingConsole console;
    FakeHost host;
    Visualizer visualizer;
    std::unique_ptr<TestRender> render;
    // Destroyed before the render would be, as members go in reverse order. Textures and targets
    // that write here while being deleted therefore rely on TearDown having removed the render
    // already.
    Events events;

private:
    // Looks the variable up at each use, for saving the text in SetUp and for putting it back in
    // TearDown.
    static ConsoleVariableString &shaderDefines() {
        return consoleVariable<ConsoleVariableString>("render_shader_defines");
    }

    EngineGlobals saved_globals;
    std::string saved_defines;
};
