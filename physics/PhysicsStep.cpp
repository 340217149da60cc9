// Physics: the step driver, which walks the islands of one step through collision, the solver's
// preparation, its iterations and the end of the step, on this thread (update_single) or spread
// over the sync workers one island per part (update_multi).
//
// Both run the same passes in the same order: the narrow phase of every island; the records
// filled and the bodies' collision hook; then three passes over the islands (begin: warm start,
// joints' and bodies' begin, the active contacts and joints, joints' preparation; iterate; end:
// joints' and bodies' end, the results kept). A threaded pass is a synchronous job, so no
// island reads a shape that another island's end is moving. What an island raises during a pass
// (callbacks, impulses to bodies of other islands) is kept in its own buffer and handed on in
// island order after the pass, the impulses after the end pass: the threaded step raises and
// computes exactly what the single one does.
//
// An iteration of an island: the bodies' iteration hook; the joint rounds (every joint solved
// as many times as it iterates, the largest error first in every round); every active contact
// once; then the contacts and the repeated joint list once more in an order shuffled from the
// frame and the iteration, runs of contacts between two joints solved as one batch.

#include "physics/Physics.h"

#include "corelib/VectorStack.h"
#include "math/QuickSort.h"
#include "math/Random.h"
#include "physics/Body.h"
#include "physics/BodyRigid.h"
#include "physics/ContactSolver.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/Joint.h"

#include <algorithm>

thread_local Physics::IslandBuffer *Physics::current_island_buffer = nullptr;

struct Physics::IslandWork {
    Vector<Joint *> *joint_work;
    Vector<int> *order;
    Vector<SolverContact *> *batch;
};

namespace {

// The multiplier of the shuffle's seed per frame.
constexpr unsigned int STEP_FRAME_SEED = 413711u;

float stepSeconds(long long from, long long to) {
    return float(to - from) * 1e-6f;
}

int stepIterations(const Joint *joint) {
    return std::min(joint->getNumIterations(), PhysicsScene::MAX_JOINT_ITERATIONS);
}

} // namespace

/******************************************************************************\
 *
 * The two steps
 *
\******************************************************************************/

void Physics::update_collisions(float ifps) {
    VectorStack<Body *, 16> owners;
    scene.forEachIslandBody([ifps, &owners](Body *body) {
        body->update_collision(ifps);
        Body *parent = body->getParent();
        if (parent != nullptr && std::find(owners.begin(), owners.end(), parent) == owners.end())
            owners.append(parent);
    });
    for (Body *owner : owners)
        owner->update_collision(ifps);
}

void Physics::update_single(float ifps) {
    PhysicsHost *host = PhysicsHost::get();
    const int num = scene.getNumIslands();
    island_buffers.resize(num);
    IslandWork work{&joint_work, &order, &contact_batch};
    float *timings[] = {&narrow_time, &update_time, &response_time, &integrate_time};
    const int passes[] = {PASS_COLLIDE, PASS_BEGIN, PASS_ITERATE, PASS_END};
    for (int p = 0; p < 4; p++) {
        long long start = host->getClock();
        if (passes[p] == PASS_BEGIN) {
            scene.prepare_contacts();
            update_collisions(ifps);
        }
        for (int i = 0; i < num; i++)
            run_pass(passes[p], i, ifps, work);
        merge_buffers(passes[p] == PASS_END);
        *timings[p] += 0.1f * stepSeconds(start, host->getClock());
    }
}

void Physics::update_multi(float ifps) {
    PhysicsHost *host = PhysicsHost::get();
    const int num = scene.getNumIslands();
    island_buffers.resize(num);
    long long start = host->getClock();
    collide_work->setArgument(0, ifps);
    collide_work->runSync(num, 0);
    merge_buffers(0);
    narrow_time += 0.1f * stepSeconds(start, host->getClock());
    scene.prepare_contacts();
    update_collisions(ifps);
    for (int pass : {PASS_BEGIN, PASS_ITERATE, PASS_END}) {
        solve_pass = pass;
        solve_work->setArgument(0, ifps);
        solve_work->runSync(num, 0);
        merge_buffers(pass == PASS_END);
    }
}

void Physics::collide_job(int island, int, float ifps) {
    IslandWork none{nullptr, nullptr, nullptr};
    run_pass(PASS_COLLIDE, island, ifps, none);
}

// A part's scratch lists start on its own stack.
void Physics::solve_island(int island, int, float ifps) {
    VectorStack<Joint *, 1024> joints;
    VectorStack<int, 3072> shuffled;
    VectorStack<SolverContact *, 2048> batch;
    IslandWork work{&joints, &shuffled, &batch};
    run_pass(solve_pass, island, ifps, work);
}

void Physics::run_pass(int pass, int island, float ifps, IslandWork &work) {
    current_island_buffer = &island_buffers[island];
    switch (pass) {
    case PASS_COLLIDE:
        scene.collide_island(island, ifps);
        break;
    case PASS_BEGIN:
        island_begin(island, ifps, work);
        break;
    case PASS_ITERATE:
        island_iterate(island, ifps, work);
        break;
    default:
        island_end(island, ifps);
        break;
    }
    current_island_buffer = nullptr;
}

/******************************************************************************\
 *
 * One island
 *
\******************************************************************************/

void Physics::island_begin(int island, float ifps, IslandWork &) {
    contacts_prepare(scene.getIslandContacts(island), scene.getNumIslandContacts(island),
                     penetration_factor / ifps);
    Joint **joints = scene.getIslandJoints(island);
    for (int i = 0; i < scene.getNumIslandJoints(island); i++)
        joints[i]->solve_begin(ifps);
    Body **bodies = scene.getIslandBodies(island);
    for (int i = 0; i < scene.getNumIslandBodies(island); i++)
        bodies[i]->solve_begin(ifps);
    scene.select_contacts(island);
    scene.select_joints(island);
    joints = scene.getIslandJoints(island);
    for (int i = 0; i < scene.getNumIslandJoints(island); i++)
        joints[i]->solve_prepare(ifps);
}

void Physics::island_iterate(int island, float ifps, IslandWork &work) {
    Body **bodies = scene.getIslandBodies(island);
    const int num_bodies = scene.getNumIslandBodies(island);
    Joint **joints = scene.getIslandJoints(island);
    const int num_joints = scene.getNumIslandJoints(island);
    Joint **list = scene.getIslandJointList(island);
    const int num_list = scene.getNumIslandJointList(island);
    SolverContact **contacts = scene.getIslandContacts(island);
    const int num_contacts = scene.getNumIslandContacts(island);
    Vector<Joint *> &rounds = *work.joint_work;
    Vector<int> &shuffled = *work.order;
    Vector<SolverContact *> &batch = *work.batch;
    for (int it = 0; it < num_iterations; it++) {
        for (int i = 0; i < num_bodies; i++)
            bodies[i]->solve_iteration(ifps);
        rounds.clear();
        for (int i = 0; i < num_joints; i++)
            rounds.append(joints[i]);
        for (int round = 1; rounds.size() > 0; round++) {
            sort_joints(rounds);
            for (Joint *joint : rounds)
                joint->solve_iteration(ifps);
            for (int i = 0; i < rounds.size();) {
                if (stepIterations(rounds[i]) <= round) {
                    rounds[i] = rounds[rounds.size() - 1];
                    rounds.remove(rounds.size() - 1, 1);
                } else {
                    i++;
                }
            }
        }
        contacts_solve(contacts, num_contacts);
        shuffle_order(shuffled, num_list + num_contacts, it);
        batch.clear();
        for (int k : shuffled) {
            if (k < num_contacts) {
                batch.append(contacts[k]);
                continue;
            }
            contacts_solve(batch.get(), batch.size());
            list[k - num_contacts]->solve_iteration(ifps);
            batch.clear();
        }
        contacts_solve(batch.get(), batch.size());
    }
}

void Physics::island_end(int island, float ifps) {
    Joint **joints = scene.getIslandJoints(island);
    for (int i = 0; i < scene.getNumIslandJoints(island); i++)
        joints[i]->solve_end(ifps);
    Body **bodies = scene.getIslandBodies(island);
    for (int i = 0; i < scene.getNumIslandBodies(island); i++)
        bodies[i]->solve_end(ifps);
    scene.finish_island(island);
}

/******************************************************************************\
 *
 * What the islands raise
 *
\******************************************************************************/

// The main thread may queue at the same time, hence the lock; the impulses are applied outside
// it, once every island has ended.
void Physics::merge_buffers(int impulses) {
    {
        SpinLockGuard guard(lock);
        for (IslandBuffer &b : island_buffers) {
            for (const FrozenEntry &e : b.frozen)
                frozen_queue.append(e);
            for (const PositionEntry &e : b.position)
                position_queue.append(e);
            for (const ContactEntry &e : b.contact)
                contact_queue.append(e);
            for (const JointEntry &e : b.joint)
                joint_queue.append(e);
            for (const TriggerEntry &e : b.enter)
                enter_queue.append(e);
            for (const TriggerEntry &e : b.leave)
                leave_queue.append(e);
            b.frozen.clear();
            b.position.clear();
            b.contact.clear();
            b.joint.clear();
            b.enter.clear();
            b.leave.clear();
        }
    }
    if (!impulses)
        return;
    for (IslandBuffer &b : island_buffers) {
        for (const ImpulseEntry &e : b.impulses)
            e.body->addWorldImpulse(e.point, e.impulse);
        b.impulses.clear();
    }
}

void Physics::addWorldImpulse(const Body *from, BodyRigid *to, const vec3 &point,
                              const vec3 &impulse) {
    IslandBuffer *buffer = current_island_buffer;
    const int island = scene.getIsland(to);
    if (buffer == nullptr || (from != nullptr && island != -1 && scene.getIsland(from) == island)) {
        to->addWorldImpulse(point, impulse);
        return;
    }
    buffer->impulses.append({to, point, impulse});
}

/******************************************************************************\
 *
 * Orders
 *
\******************************************************************************/

void Physics::shuffle_order(Vector<int> &shuffled, int n, int salt) const {
    Random random(int(unsigned(frame) * STEP_FRAME_SEED + unsigned(salt)));
    shuffled.resize(std::max(n, 0));
    for (int i = 0; i < shuffled.size(); i++)
        shuffled[i] = i;
    if (n <= 0)
        return;
    for (int k = (n - 1) / 2 + 1; k > 0; k--) {
        int a = random.getInt(0, n);
        int b = random.getInt(0, n);
        std::swap(shuffled[a], shuffled[b]);
    }
}

void Physics::sort_joints(Vector<Joint *> &list) {
    quickSort(list.get(), list.size(), [](const Joint *a, const Joint *b) {
        float ka = a->getOrderKey(), kb = b->getOrderKey();
        return ka > kb ? 1 : (ka < kb ? -1 : 0);
    });
}
