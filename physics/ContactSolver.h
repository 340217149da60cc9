/* ContactSolver: sequential impulses over the contacts of rigid bodies, with accumulated and
 * clamped impulses carried from one step to the next.
 *
 * Each contact becomes a velocity constraint along its normal, two friction constraints along a
 * tangent basis of it, and a position correction that acts on the bodies' pseudo-velocities
 * only. contacts_prepare runs once per step and island: it builds the tangent basis, the bias of
 * the penetration beyond the tolerance, the angular responses and effective masses at the
 * contact's time, chooses the one-body or two-body solve routine (none for a record that cannot
 * move) and applies the warm start: the previous step's impulses, the normal one scaled by one
 * plus the restitution, which is how restitution acts at all. contacts_solve then runs each
 * record's routine once: the normal impulse (never negative), friction limited by the friction
 * times the normal impulse and shared between the tangents in proportion to the sliding
 * velocity, and the position impulse from the pseudo-velocities.
 *
 * Rules of use:
 * - A record and the RigidState blocks it names belong to one island in a step; islands may be
 *   solved at once on different jobs, records of one island never.
 * - state0 is never null; state1 is null for a static partner or a surface.
 * - The five carried fields (the four accumulated impulses and the largest normal impulse) come
 *   in from the body's contact and go back to it with the point velocity after the step.
 * - Vectors are four floats whose fourth component is carried along and ignored.
 */

#pragma once

#include "math/Vec4.h"

struct RigidState;
struct SolverContact;

using SolverContactFunction = void (*)(SolverContact *contact);

struct alignas(16) SolverContact {
    float time;        // seconds from the start of the step
    float depth;       // 0 for a contact not reported again this step
    float friction;    // of the pair
    float restitution; // 1 plus the restitution of the pair
    RigidState *state0;
    RigidState *state1;
    vec4 point;
    vec4 normal; // from the second body towards the first
    vec4 tangent1;
    vec4 tangent2;
    vec4 velocity; // of the first body's point relative to the second's, at the latest solve
    vec4 angular0_normal;
    vec4 angular1_normal;
    vec4 angular0_tangent1;
    vec4 angular1_tangent1;
    vec4 angular0_tangent2;
    vec4 angular1_tangent2;
    float normal_mass;
    float tangent1_mass;
    float tangent2_mass;
    float bias;
    float normal_impulse;
    float tangent1_impulse;
    float tangent2_impulse;
    float position_impulse;
    float impulse; // the largest unclamped normal impulse since the contact appeared
    SolverContactFunction solve;
};

// Prepares every record with the bias factor (the penetration factor over the step length) and
// the scene's penetration tolerance, in array order.
void contacts_prepare(SolverContact **contacts, int num, float bias);
void contact_prepare(SolverContact *contact, float bias, float tolerance);
// One pass of every record's solve routine, in array order; records without one are skipped.
void contacts_solve(SolverContact **contacts, int num);
void contact_solve_single(SolverContact *contact);
void contact_solve_pair(SolverContact *contact);

// Hooks of the physics scene's start and end: nothing to do, 1.
int contacts_init();
int contacts_shutdown();
