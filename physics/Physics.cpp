// Physics: the settings, the fixed-step loop, its job and the end of the frame.
//
// Settings and their clamps (a value that is not finite leaves the setting as it was):
//   enabled 1 (stored as given); ifps 1/60, at least 1e-6; scale 1, 0 to 16; time 0, at least
//   0; frame 0 (any int); distance 1e9, linear and angular damping 0.01, maximum linear and
//   angular velocity 100, frozen linear and angular velocity 0.01, penetration tolerance 0.01,
//   each at least 0; num_iterations 1 and num_frozen_frames 2, each at least 1; penetration
//   factor 0.1, 0 to 1; gravity (0, 0, -9.81) as given.

#include "physics/Physics.h"

#include "corelib/Log.h"
#include "math/BoundSphere.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/PhysicsConsoleVariables.h"
#include "physics/PhysicsHost.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "world/SpatialItem.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <limits>

namespace {

constexpr float PHYSICS_INFINITY = std::numeric_limits<float>::infinity();
// The reserved lengths of the single step's scratch lists.
constexpr int PHYSICS_JOINT_WORK = 1024;
constexpr int PHYSICS_ORDER = 3072;
constexpr int PHYSICS_CONTACT_BATCH = 2048;
// The step loop's budget in seconds: past it, the time left is cut to less than one step.
constexpr float PHYSICS_BUDGET = 0.04f;

// value * 0.9 + 0.1 * seconds, the smoothing of every timing.
void smooth(float &value, long long microseconds) {
    value = value * 0.9f + 0.1f * (float(microseconds) * 1e-6f);
}

void setClamped(float &field, float value, float low, float high) {
    if (std::isfinite(value))
        field = std::clamp(value, low, high);
}

} // namespace

Physics::Physics() {
    Log::message("---- Physics ----\n");
    if (PhysicsHost::get()->getNumCPUs() < 2) {
        Log::message("Physics: Single-threaded\n");
    } else {
        Log::message("Physics: Multi-threaded\n");
        update_job = new UpdateJob(this, &Physics::update_part);
        collide_work = new IslandJob(this, &Physics::collide_job);
        solve_work = new IslandJob(this, &Physics::solve_island);
    }
    clear();
    joint_work.reserve(PHYSICS_JOINT_WORK);
    order.reserve(PHYSICS_ORDER);
    contact_batch.reserve(PHYSICS_CONTACT_BATCH);
    contacts_init();
    Log::message("\n");
}

// A step still queued or running on a worker would call into the deleted job.
Physics::~Physics() {
    if (update_job != nullptr) {
        while (update_job->isRunning())
            _mm_pause();
    }
    contacts_shutdown();
    delete update_job;
    delete collide_work;
    delete solve_work;
}

void Physics::clear() {
    enabled = 1;
    ifps = 1.0f / 60.0f;
    scale = 1.0f;
    time = 0.0f;
    frame = 0;
    distance = 1e9f;
    num_iterations = 1;
    linear_damping = 0.01f;
    angular_damping = 0.01f;
    max_linear_velocity = 100.0f;
    max_angular_velocity = 100.0f;
    frozen_linear_velocity = 0.01f;
    frozen_angular_velocity = 0.01f;
    num_frozen_frames = 2;
    penetration_factor = 0.1f;
    penetration_tolerance = 0.01f;
    gravity = vec3(0.0f, 0.0f, -9.81f);
    busy = 0;
    broad_time = 0.0f;
    narrow_time = 0.0f;
    update_time = 0.0f;
    response_time = 0.0f;
    integrate_time = 0.0f;
    simulation_time = 0.0f;
    total_time = 0.0f;
    scene.clear();
}

/******************************************************************************\
 *
 * Settings
 *
\******************************************************************************/

void Physics::setIFps(float value) {
    setClamped(ifps, value, 1e-6f, PHYSICS_INFINITY);
}

void Physics::setScale(float value) {
    setClamped(scale, value, 0.0f, 16.0f);
}

void Physics::setTime(float value) {
    setClamped(time, value, 0.0f, PHYSICS_INFINITY);
}

void Physics::setDistance(float value) {
    setClamped(distance, value, 0.0f, PHYSICS_INFINITY);
}

void Physics::setLinearDamping(float value) {
    setClamped(linear_damping, value, 0.0f, PHYSICS_INFINITY);
}

void Physics::setAngularDamping(float value) {
    setClamped(angular_damping, value, 0.0f, PHYSICS_INFINITY);
}

void Physics::setMaxLinearVelocity(float value) {
    setClamped(max_linear_velocity, value, 0.0f, PHYSICS_INFINITY);
}

void Physics::setMaxAngularVelocity(float value) {
    setClamped(max_angular_velocity, value, 0.0f, PHYSICS_INFINITY);
}

void Physics::setFrozenLinearVelocity(float value) {
    setClamped(frozen_linear_velocity, value, 0.0f, PHYSICS_INFINITY);
}

void Physics::setFrozenAngularVelocity(float value) {
    setClamped(frozen_angular_velocity, value, 0.0f, PHYSICS_INFINITY);
}

void Physics::setPenetrationFactor(float value) {
    setClamped(penetration_factor, value, 0.0f, 1.0f);
}

void Physics::setPenetrationTolerance(float value) {
    setClamped(penetration_tolerance, value, 0.0f, PHYSICS_INFINITY);
}

void Physics::setGravity(const vec3 &value) {
    if (std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z))
        gravity = value;
}

/******************************************************************************\
 *
 * Fixed-step loop
 *
\******************************************************************************/

int Physics::is_multi_step() const {
    return PhysicsHost::get()->getNumCPUs() > 2 && getPhysicsThreaded() == 2;
}

/* Each pass takes one step of ifps seconds while that much time is accumulated. The budget
 * counts, as of the end of the last step, both the time since the loop started and the time
 * since this pass's islands were built; when it is exceeded the time left is cut below one step
 * so that a slow machine does not fall further and further behind.
 */
void Physics::update() {
    PhysicsHost *host = PhysicsHost::get();
    vec3 camera;
    if (!host->getCameraPosition(camera)) {
        if (!warned_without_player && Body::getNumBodies() > 0) {
            Log::warning("Physics::update(): can't find player: bodies are not simulated "
                         "until there is one\n");
            warned_without_player = 1;
        }
        return;
    }
    warned_without_player = 0;
    if (enabled)
        time += host->getFrameTime() * scale;
    if (time < ifps)
        return;
    long long loop_start = host->getClock();
    for (;;) {
        long long island_start = 0, step_end = 0;
        step(camera, island_start, step_end);
        time -= ifps;
        if (time < ifps)
            break;
        if (float(step_end - island_start + step_end - loop_start) * 1e-6f > PHYSICS_BUDGET) {
            time = std::fmod(time, ifps);
            break;
        }
    }
    scene.clearUpdateNodes();
    smooth(total_time, host->getClock() - loop_start);
}

void Physics::step(const vec3 &camera, long long &island_start, long long &step_end) {
    PhysicsHost *host = PhysicsHost::get();
    for (float *timing : {&broad_time, &narrow_time, &update_time, &response_time, &integrate_time,
                          &simulation_time})
        *timing *= 0.9f;
    update_bodies();
    host->flushPlugins();
    if (job_running)
        job_steps++;
    else
        host->flushWorld();

    island_start = host->getClock();
    scene.create_islands(BoundSphere(camera, std::min(distance, host->getWorldDistance())));
    long long step_start = host->getClock();
    broad_time += 0.1f * (float(step_start - island_start) * 1e-6f);

    frame = int(unsigned(frame) + 1u);
    if (is_multi_step())
        update_multi(ifps);
    else
        update_single(ifps);
    step_end = host->getClock();
    simulation_time += 0.1f * (float(step_end - step_start) * 1e-6f);
    flush_callbacks();
}

// The bodies moved by the last step sweep their bounds over the next one. Their objects are
// only recorded with the spatial index: the world moves them in its trees on the main thread.
void Physics::update_bodies() {
    scene.forEachIslandBody([this](Body *body) {
        if (body->isFrozen())
            return;
        body->update_bounds_swept(ifps);
        if (Object *object = body->getObject())
            object->getSpatialItem()->update_bounds();
    });
}

void Physics::update_part(int, int) {
    update();
}

// A frame whose swap did not wait (an update run on its own) leaves its step running: it ends
// before the next one starts, since a job must not run twice at once.
void Physics::runAsync() {
    if (update_job == nullptr)
        return;
    wait();
    job_running = 1;
    job_steps = 0;
    update_job->runAsync(1);
}

void Physics::wait() {
    if (update_job == nullptr || !job_running)
        return;
    while (update_job->isRunning())
        _mm_pause();
    job_running = 0;
    if (job_steps > 0)
        PhysicsHost::get()->flushWorld();
}

/******************************************************************************\
 *
 * End of the frame
 *
\******************************************************************************/

void Physics::flush() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer != nullptr && visualizer->isEnabled() && PhysicsHost::get()->isEditorLoaded())
        render_bodies();
    busy = 1;
    scene.forEachIslandBody([this](Body *body) {
        if (!body->isFrozen())
            body->flush_object(time);
    });
    busy = 0;
}

int Physics::saveScene() {
    return scene.saveScene();
}

int Physics::restoreScene(int id) {
    busy = 1;
    int restored = scene.restoreScene(id, time);
    busy = 0;
    return restored;
}

int Physics::removeScene(int id) {
    return scene.removeScene(id);
}

void Physics::render_bodies() {
    if (isPhysicsShowShapes())
        scene.forEachIslandBody([](Body *body) { body->renderShapes(); });
    if (isPhysicsShowContacts())
        scene.forEachIslandBody([](Body *body) { body->renderContacts(); });
    if (isPhysicsShowJoints())
        scene.forEachIslandBody([](Body *body) { body->renderJoints(); });
}

/******************************************************************************\
 *
 * Callback queues
 *
\******************************************************************************/

// While an island's pass of a step runs on this thread, what it raises goes to its buffer.
template <class Entry>
void Physics::queue(PhysicsCallbackQueue<Entry> &queue, Vector<Entry> IslandBuffer::*list,
                    const Entry &entry) {
    if (entry.callback == nullptr)
        return;
    if (IslandBuffer *buffer = current_island_buffer) {
        (buffer->*list).append(entry);
        return;
    }
    SpinLockGuard guard(lock);
    queue.append(entry);
}

void Physics::queueFrozenCallback(BodyFrozenCallbackBase *callback, Body *body) {
    queue(frozen_queue, &IslandBuffer::frozen, {callback, body});
}

void Physics::queuePositionCallback(BodyPositionCallbackBase *callback, Body *body) {
    queue(position_queue, &IslandBuffer::position, {callback, body});
}

void Physics::queueContactCallback(BodyContactCallbackBase *callback, Body *body, int contact) {
    queue(contact_queue, &IslandBuffer::contact, {callback, body, contact});
}

void Physics::queueJointCallback(JointBrokenCallbackBase *callback, Joint *joint) {
    queue(joint_queue, &IslandBuffer::joint, {callback, joint});
}

void Physics::queueEnterCallback(PhysicalTriggerCallbackBase *callback, PhysicalTrigger *trigger,
                                 Body *body) {
    queue(enter_queue, &IslandBuffer::enter, {callback, trigger, body});
}

void Physics::queueLeaveCallback(PhysicalTriggerCallbackBase *callback, PhysicalTrigger *trigger,
                                 Body *body) {
    queue(leave_queue, &IslandBuffer::leave, {callback, trigger, body});
}

void Physics::removeBodyCallbacks(Body *body) {
    SpinLockGuard guard(lock);
    frozen_queue.remove([body](const FrozenEntry &e) { return e.body == body; });
    position_queue.remove([body](const PositionEntry &e) { return e.body == body; });
    contact_queue.remove([body](const ContactEntry &e) { return e.body == body; });
    enter_queue.remove([body](const TriggerEntry &e) { return e.body == body; });
    leave_queue.remove([body](const TriggerEntry &e) { return e.body == body; });
}

void Physics::removeJointCallbacks(Joint *joint) {
    SpinLockGuard guard(lock);
    joint_queue.remove([joint](const JointEntry &e) { return e.joint == joint; });
}

void Physics::removeTriggerCallbacks(PhysicalTrigger *trigger) {
    SpinLockGuard guard(lock);
    enter_queue.remove([trigger](const TriggerEntry &e) { return e.trigger == trigger; });
    leave_queue.remove([trigger](const TriggerEntry &e) { return e.trigger == trigger; });
}

void Physics::removeCallback(const void *callback) {
    auto named = [callback](const auto &e) { return e.callback == callback; };
    SpinLockGuard guard(lock);
    frozen_queue.remove(named);
    position_queue.remove(named);
    contact_queue.remove(named);
    joint_queue.remove(named);
    enter_queue.remove(named);
    leave_queue.remove(named);
}

// A callback that goes takes its waiting entries with it.
static void withdrawCallback(const void *callback) {
    if (Physics *physics = engine_globals.physics)
        physics->removeCallback(callback);
}

BodyFrozenCallbackBase::~BodyFrozenCallbackBase() {
    withdrawCallback(this);
}

BodyPositionCallbackBase::~BodyPositionCallbackBase() {
    withdrawCallback(this);
}

BodyContactCallbackBase::~BodyContactCallbackBase() {
    withdrawCallback(this);
}

JointBrokenCallbackBase::~JointBrokenCallbackBase() {
    withdrawCallback(this);
}

PhysicalTriggerCallbackBase::~PhysicalTriggerCallbackBase() {
    withdrawCallback(this);
}

void Physics::flush_callbacks() {
    frozen_queue.deliver([](const FrozenEntry &e) { e.callback->queue(e.body); });
    position_queue.deliver([](const PositionEntry &e) { e.callback->queue(e.body); });
    contact_queue.deliver([](const ContactEntry &e) { e.callback->queue(e.body, e.contact); });
    joint_queue.deliver([](const JointEntry &e) { e.callback->queue(e.joint); });
    enter_queue.deliver([](const TriggerEntry &e) { e.callback->queue(e.body); });
    leave_queue.deliver([](const TriggerEntry &e) { e.callback->queue(e.body); });
}
