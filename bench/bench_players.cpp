// 10,000 frames of a spectator driven by scripted controls (forward, run and a mouse turn):
// its updateControls (turn, impulse, one 1/60 s sub-step, collision off) and flushTransform
// (setTo, the node's world transform and its inverse, the view matrices), against the same
// arithmetic written with glm: the angles through quaternions, the same sub-step, and the
// camera's world matrix, its inverse and the view.
#include "math/MathConstants.h"
#include "platform/EngineGlobals.h"
#include "players/Controls.h"
#include "players/PlayerSpectator.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace {

constexpr int FRAMES = 10000;
constexpr float IFPS = 1.0f / 60.0f;

void BM_SpectatorFrames(benchmark::State &state) {
    engine_globals.frame = 1;
    ControlsDummy controls;
    controls.setState(Controls::CONTROLS_STATE_FORWARD, 1);
    controls.setState(Controls::CONTROLS_STATE_RUN, 1);
    controls.setMouseDX(0.5f);
    controls.setMouseDY(0.01f);
    PlayerSpectator spectator;
    spectator.setCollision(0);
    spectator.setControls(&controls);
    for (auto _ : state) {
        for (int frame = 0; frame < FRAMES; frame++) {
            engine_globals.frame++;
            spectator.updateControls(IFPS);
            spectator.flushTransform();
        }
        benchmark::DoNotOptimize(spectator.getModelview());
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
}
BENCHMARK(BM_SpectatorFrames)->Unit(benchmark::kMicrosecond);

// The peer: the spectator's frame as a glm program.
struct GlmSpectator {
    glm::vec3 up{0.0f, 0.0f, 1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 direction{1.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};
    float phi = 0.0f, theta = 0.0f;
    glm::mat4 world{1.0f}, iworld{1.0f}, modelview{1.0f}, imodelview{1.0f}, old{1.0f};

    // The states the controls hold: forward and run.
    void update(const bool *states, float dx, float dy) {
        glm::vec3 t(0.0f, -up.z, up.y), b = glm::cross(up, t);
        phi += dx;
        theta = glm::clamp(theta + dy, -89.9f, 89.9f);
        glm::quat q = glm::angleAxis(glm::radians(-phi), up) * glm::angleAxis(glm::radians(-theta), t);
        direction = q * b;
        glm::vec3 x = glm::normalize(glm::cross(up, direction));
        glm::vec3 y = glm::normalize(glm::cross(direction, x));
        const glm::vec3 moves[] = {direction, -direction, x, -x, -y, y};
        glm::vec3 impulse(0.0f);
        for (int i = 0; i < 6; i++) {
            if (states[i])
                impulse += moves[i];
        }
        float length2 = glm::dot(impulse, impulse);
        impulse *= (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2)) * (states[6] ? 4.0f : 2.0f);
        float target = glm::length(impulse);
        float old_speed = glm::length(velocity);
        velocity += impulse * (4.0f * IFPS);
        if (target < 1e-6f || glm::length(velocity) > target)
            velocity *= std::exp(-8.0f * IFPS);
        float speed = glm::length(velocity);
        if (speed > old_speed && speed > target)
            velocity *= target / speed;
        if (speed < 1e-6f)
            velocity = glm::vec3(0.0f);
        position += velocity * IFPS;
    }

    void flush() {
        world = glm::inverse(glm::lookAt(position, position + direction, up));
        iworld = glm::inverse(world);
        old = modelview;
        modelview = iworld;
        imodelview = world;
    }
};

void BM_GlmSpectatorFrames(benchmark::State &state) {
    GlmSpectator spectator;
    // Forward, backward, left, right, crouch, jump, run.
    volatile bool held[7] = {true, false, false, false, false, false, true};
    bool states[7];
    for (int i = 0; i < 7; i++)
        states[i] = held[i];
    for (auto _ : state) {
        for (int frame = 0; frame < FRAMES; frame++) {
            spectator.update(states, 0.5f, 0.01f);
            spectator.flush();
        }
        benchmark::DoNotOptimize(spectator.modelview);
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
}
BENCHMARK(BM_GlmSpectatorFrames)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
