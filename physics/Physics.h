/* Physics: the engine's physics object. It holds the simulation settings, steps the simulation
 * in fixed steps of ifps seconds fed by the game's frame time, queues the callbacks a step
 * raises and delivers them after it, writes the simulated transforms back into the scene at the
 * end of the frame, and answers ray queries against body shapes and object surfaces.
 *
 * Settings: each setter clamps (table in Physics.cpp) and keeps the current value for a number
 * that is not finite. The same settings are the "physics" element of world files and of the
 * settings file (root "settings", version "1.00"), written only where they differ from their
 * defaults (an element left empty is removed), and the start of the binary state.
 *
 * The fixed-step loop (update): without a player nothing happens (the islands are built around
 * the player's camera), which the first such update while bodies exist says in a warning, once
 * until a player is found again; otherwise time accumulates
 * frame time times scale while enabled, and each whole ifps is one step: the bodies that moved
 * in the last step sweep their bounds, the plugins' hook and (on the main thread) the world's
 * flush run, the islands around the player's camera are built, the step runs on this thread or
 * spread over the workers, and the queued callbacks are delivered. When the loop overruns its
 * 0.04 second budget the remaining time is cut to what is left of one step. The update runs
 * either on the main thread or as one background job (runAsync, then wait), never touching
 * script code or the spatial trees itself: moved objects are only recorded with the index, and
 * the world's flush then runs once after the job, on the main thread.
 *
 * flush ends the frame: the debug drawing of the island bodies (shapes, contacts, joints) while
 * the visualizer and an editor are on, then each island body that is not frozen hands its
 * transform to its object; busy is 1 during that write-back only, and body transform setters
 * and node moves then leave bodies alone.
 *
 * The six callback queues (frozen, position, contact, joint broken, trigger enter and leave) are
 * the only state several threads write; one spin lock guards them.
 *
 * Rules of use:
 * - One object, made by the engine after the visualizer; reached through engine_globals.
 * - Between runAsync and wait nothing else may touch bodies, shapes or joints.
 * - The queue operations may be called from any thread; everything else from the main thread,
 *   or from the thread running the update while it runs.
 * - The ray queries read the world's index and may run on any thread that may query it.
 */

#pragma once

#include "corelib/CPUShader.h"
#include "corelib/SpinLock.h"
#include "corelib/Vector.h"
#include "math/Vec3.h"
#include "physics/PhysicsCallbackQueue.h"
#include "physics/PhysicsCallbacks.h"
#include "physics/PhysicsScene.h"

class Body;
class BodyRigid;
class Joint;
class Node;
class ObjectBase;
class PhysicalTrigger;
class Shape;
class Stream;
class Xml;

class Physics {
public:
    Physics();
    virtual ~Physics();
    Physics(const Physics &) = delete;
    Physics &operator=(const Physics &) = delete;

    // Every setting back to its default, the timings and the scene's islands and snapshots
    // emptied.
    void clear();

    void setEnabled(int enable) { enabled = enable; }
    int isEnabled() const { return enabled; }
    void setIFps(float value);
    float getIFps() const { return ifps; }
    void setScale(float value);
    float getScale() const { return scale; }
    // The accumulated time that no step has taken yet.
    void setTime(float value);
    float getTime() const { return time; }
    void setFrame(int value) { frame = value; }
    int getFrame() const { return frame; }
    void setDistance(float value);
    float getDistance() const { return distance; }
    void setNumIterations(int value) { num_iterations = value > 1 ? value : 1; }
    int getNumIterations() const { return num_iterations; }
    void setLinearDamping(float value);
    float getLinearDamping() const { return linear_damping; }
    void setAngularDamping(float value);
    float getAngularDamping() const { return angular_damping; }
    void setMaxLinearVelocity(float value);
    float getMaxLinearVelocity() const { return max_linear_velocity; }
    void setMaxAngularVelocity(float value);
    float getMaxAngularVelocity() const { return max_angular_velocity; }
    void setFrozenLinearVelocity(float value);
    float getFrozenLinearVelocity() const { return frozen_linear_velocity; }
    void setFrozenAngularVelocity(float value);
    float getFrozenAngularVelocity() const { return frozen_angular_velocity; }
    void setNumFrozenFrames(int value) { num_frozen_frames = value > 1 ? value : 1; }
    int getNumFrozenFrames() const { return num_frozen_frames; }
    void setPenetrationFactor(float value);
    float getPenetrationFactor() const { return penetration_factor; }
    void setPenetrationTolerance(float value);
    float getPenetrationTolerance() const { return penetration_tolerance; }
    void setGravity(const vec3 &value);
    const vec3 &getGravity() const { return gravity; }

    // The settings as child elements of a "physics" element; both always 1. saveNode removes
    // the element from its parent when every setting has its default.
    int loadNode(const Xml *xml);
    int saveNode(Xml *xml) const;
    // The settings file, only while a world is loaded: 1, or 0 after a logged message.
    int loadSettings(const char *path);
    int saveSettings(const char *path) const;
    // The binary state: the settings, then the scene's snapshots. A restore reads everything
    // before it applies anything: a short or damaged state changes nothing.
    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

    // The fixed-step loop on the calling thread.
    void update();
    // The update as a background job, when the processors allow one (hasWorker); wait spins
    // until it is done and then flushes the world once, on the main thread.
    void runAsync();
    void wait();
    int hasWorker() const { return update_job != nullptr; }
    // The end of the frame: debug drawing and the write-back of the island bodies.
    void flush();
    // 1 during the write-back of flush.
    int isBusy() const { return busy; }

    /* Snapshots of the bodies and joints of the last step (PhysicsScene): the new id or -1,
     * and 1 or 0 after a logged error. A restore sets the frame to the snapshot's and places
     * the restored bodies' objects at the unstepped time, busy all along.
     */
    int saveScene();
    int restoreScene(int id);
    int removeScene(int id);

    /* An impulse one body gives a rigid body at a world point. During a step a body of another
     * island (or of none) takes it only after every island has ended the step, in island order,
     * so that islands solved at once never write each other's bodies; otherwise at once.
     */
    void addWorldImpulse(const Body *from, BodyRigid *to, const vec3 &point, const vec3 &impulse);

    // Nodes simulated in the next step even outside the player's sphere.
    void addUpdateNode(Node *node) { scene.addUpdateNode(node); }
    void addUpdateNodes(const Vector<Node *> &nodes) { scene.addUpdateNodes(nodes); }

    // Destructors: a body or joint leaves the current islands and the queues; a trigger's
    // entries leave the enter and leave queues.
    void removeBody(Body *body) { scene.removeBody(body); }
    void removeJoint(Joint *joint) { scene.removeJoint(joint); }
    void removeBodyCallbacks(Body *body);
    void removeJointCallbacks(Joint *joint);
    void removeTriggerCallbacks(PhysicalTrigger *trigger);
    // The entries of a callback object that goes (its base's destructor).
    void removeCallback(const void *callback);

    // The queues; any thread. A null callback queues nothing; an entry equal to a queued one
    // (the table in Physics.cpp) is dropped. The enter and leave queues compare the callback and
    // the body, not the trigger.
    void queueFrozenCallback(BodyFrozenCallbackBase *callback, Body *body);
    void queuePositionCallback(BodyPositionCallbackBase *callback, Body *body);
    void queueContactCallback(BodyContactCallbackBase *callback, Body *body, int contact);
    void queueJointCallback(JointBrokenCallbackBase *callback, Joint *joint);
    void queueEnterCallback(PhysicalTriggerCallbackBase *callback, PhysicalTrigger *trigger,
                            Body *body);
    void queueLeaveCallback(PhysicalTriggerCallbackBase *callback, PhysicalTrigger *trigger,
                            Body *body);
    // Runs the queues in the order frozen, position, contact, joint, enter, leave, each in the
    // order it was filled, and empties them. Not locked: the thread of the step, after it.
    void flush_callbacks();

    /* Ray queries from p0 to p1, leaving out the objects in exclude. The first form takes the
     * first hit among the objects whose bounds the segment meets: a body's shape (surface -1)
     * or, for an object without a body, a surface. The second takes the nearest hit among the
     * collider objects, with its world point and unit normal. A body's shapes count when they
     * are enabled and share an intersection mask bit with mask; an object's surfaces when they
     * are enabled, their intersection flag is set, their mask shares a bit with mask and they
     * have a material and a property whose intersection option is on. Null when nothing is
     * hit; the outputs (each may be null) are then left as they were when no object was met,
     * else p1, zero, -1 and null. The object is the world's view of it (scene objects are
     * Objects).
     */
    static ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask, int *surface,
                                       Shape **shape);
    static ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                       const Vector<Node *> &exclude, int *surface, Shape **shape);
    static ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 *point,
                                       vec3 *normal, int *surface, Shape **shape);
    static ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                       const Vector<Node *> &exclude, vec3 *point, vec3 *normal,
                                       int *surface, Shape **shape);

    // Statistics of the last step, for the profiler; the timings in seconds, each smoothed
    // as value * 0.9 + 0.1 * seconds (per step, the total per update).
    int getNumIslands() const { return scene.getNumIslands(); }
    int getNumIslandBodies() const { return scene.getNumBodies(); }
    int getNumIslandJoints() const { return scene.getNumIslandJoints(); }
    int getNumIslandContacts() const { return scene.getNumIslandContacts(); }
    float getBroadTime() const { return broad_time; }
    float getNarrowTime() const { return narrow_time; }
    float getUpdateTime() const { return update_time; }
    float getResponseTime() const { return response_time; }
    float getIntegrateTime() const { return integrate_time; }
    float getSimulationTime() const { return simulation_time; }
    float getTotalTime() const { return total_time; }

    PhysicsScene &getScene() { return scene; }
    // 1 when a step is spread over the workers: more than two processors and physics_threaded 2.
    int is_multi_step() const;
    // The order of a shuffled solver pass: 0 .. n-1 mixed by (n - 1) / 2 + 1 swaps of draws
    // seeded by the frame and the salt.
    void shuffle_order(Vector<int> &order, int n, int salt) const;
    // The joint work list by the joints' error, largest first.
    static void sort_joints(Vector<Joint *> &joints);

private:
    // The queue entries; key () holds the fields that make two entries the same.
    struct FrozenEntry {
        BodyFrozenCallbackBase *callback;
        Body *body;
        PhysicsCallbackKey key() const { return {callback, body, 0}; }
    };
    struct PositionEntry {
        BodyPositionCallbackBase *callback;
        Body *body;
        PhysicsCallbackKey key() const { return {callback, body, 0}; }
    };
    struct ContactEntry {
        BodyContactCallbackBase *callback;
        Body *body;
        int contact;
        PhysicsCallbackKey key() const { return {callback, body, contact}; }
    };
    struct JointEntry {
        JointBrokenCallbackBase *callback;
        Joint *joint;
        PhysicsCallbackKey key() const { return {callback, joint, 0}; }
    };
    struct TriggerEntry {
        PhysicalTriggerCallbackBase *callback;
        PhysicalTrigger *trigger;
        Body *body;
        PhysicsCallbackKey key() const { return {callback, body, 0}; }
    };
    struct Settings;

    struct ImpulseEntry {
        BodyRigid *body;
        vec3 point;
        vec3 impulse;
    };
    // What the islands raise during one pass of a step, kept per island and handed on in
    // island order after the pass, so that a threaded step raises what the single one does in
    // the same order.
    struct IslandBuffer {
        Vector<FrozenEntry> frozen;
        Vector<PositionEntry> position;
        Vector<ContactEntry> contact;
        Vector<JointEntry> joint;
        Vector<TriggerEntry> enter;
        Vector<TriggerEntry> leave;
        Vector<ImpulseEntry> impulses;
    };
    // The scratch lists of one island's solver passes.
    struct IslandWork;
    enum {
        PASS_COLLIDE = 0,
        PASS_BEGIN,
        PASS_ITERATE,
        PASS_END,
    };

    using UpdateJob = CPUShaderObject0<Physics, void (Physics::*)(int, int)>;
    using IslandJob = CPUShaderObject1<Physics, void (Physics::*)(int, int, float), float>;

    void update_part(int part, int num);
    // One pass of the loop: the bodies' swept bounds, the hooks, the islands and the step.
    void step(const vec3 &camera, long long &island_start, long long &step_end);
    void update_bodies();
    void update_single(float ifps);
    // The collision hook of every island body, then once of each body kind that owns island
    // bodies (a ragdoll places and blends its bones there).
    void update_collisions(float ifps);
    void update_multi(float ifps);
    // The job parts: the narrow phase of one island, and one pass of its solver.
    void collide_job(int island, int count, float ifps);
    void solve_island(int island, int count, float ifps);
    // One island's pass, with its raised callbacks and impulses kept in its buffer.
    void run_pass(int pass, int island, float ifps, IslandWork &work);
    void island_begin(int island, float ifps, IslandWork &work);
    void island_iterate(int island, float ifps, IslandWork &work);
    void island_end(int island, float ifps);
    // Hands the islands' buffers on in island order (the impulses only after the end pass).
    void merge_buffers(int impulses);
    // The debug drawing of the island bodies.
    void render_bodies();

    void get_settings(Settings &settings) const;
    void apply(const Settings &settings);
    static int read_settings(Stream &stream, Settings &settings);

    template <class Entry>
    void queue(PhysicsCallbackQueue<Entry> &queue, Vector<Entry> IslandBuffer::*list,
               const Entry &entry);

    SpinLock lock;
    UpdateJob *update_job = nullptr;
    IslandJob *collide_work = nullptr;
    IslandJob *solve_work = nullptr;
    // The pass the solve job runs.
    int solve_pass = PASS_BEGIN;

    int enabled;
    float ifps;
    float scale;
    float time;
    int frame;
    float distance;
    int num_iterations;
    float linear_damping;
    float angular_damping;
    float max_linear_velocity;
    float max_angular_velocity;
    float frozen_linear_velocity;
    float frozen_angular_velocity;
    int num_frozen_frames;
    float penetration_factor;
    float penetration_tolerance;
    vec3 gravity;

    int busy = 0;
    // 1 while the update runs as the background job: the world is flushed after wait instead
    // of after each step, and only when the job stepped.
    int job_running = 0;
    int job_steps = 0;
    // 1 once an update has warned that without a player no body moves, until one is found.
    int warned_without_player = 0;

    PhysicsScene scene{this};
    Vector<IslandBuffer> island_buffers;
    // The buffer of the island whose pass runs on this thread, if any.
    static thread_local IslandBuffer *current_island_buffer;
    // The single step's scratch lists: joint work, shuffled order, contact batch.
    Vector<Joint *> joint_work;
    Vector<int> order;
    Vector<SolverContact *> contact_batch;

    float broad_time;
    float narrow_time;
    float update_time;
    float response_time;
    float integrate_time;
    float simulation_time;
    float total_time;

    PhysicsCallbackQueue<FrozenEntry> frozen_queue;
    PhysicsCallbackQueue<PositionEntry> position_queue;
    PhysicsCallbackQueue<ContactEntry> contact_queue;
    PhysicsCallbackQueue<JointEntry> joint_queue;
    PhysicsCallbackQueue<TriggerEntry> enter_queue;
    PhysicsCallbackQueue<TriggerEntry> leave_queue;
};
