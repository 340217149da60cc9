/* BallSweep: the sampled sweep of a ball over one physics step, shared by the ball tests of the
 * box, the cylinder and the convex hull.
 *
 * A continuous ball is tested at evenly spaced times 0, ifps / n, 2 ifps / n, ... of the step,
 * n chosen so that it moves at most half its radius between two samples. The first sample that
 * finds contacts ends the sweep, and its contacts take that sample's time; a ball that finds
 * nothing in any sample adds nothing.
 *
 * The count is held to [1, MAX_BALL_SAMPLES], so a very fast ball may pass through a thin shape
 * between two samples; a ball of no radius, a velocity or step that is not finite, or one that
 * does not move takes a single sample at its current place.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec3.h"
#include "physics/collision/ShapeContact.h"

constexpr int MAX_BALL_SAMPLES = 1024;

// The number of samples of a ball of the radius moving at the velocity over ifps seconds.
int ball_sweep_samples(const vec3 &velocity, float radius, float ifps);

// Calls test(centre) for the ball's centre at each sample time until one appends contacts to
// the list, then gives those contacts the time.
template <class BallTest>
void sweep_ball(const vec3 &centre, const vec3 &velocity, float radius, float ifps,
                Vector<ShapeContact> &contacts, BallTest &&test) {
    int num = ball_sweep_samples(velocity, radius, ifps);
    float step = ifps / float(num), time = 0.0f;
    for (int k = 0; k < num; k++) {
        int first = contacts.size();
        test(k == 0 ? centre : centre + velocity * time);
        if (contacts.size() > first) {
            for (int i = first; i < contacts.size(); i++)
                contacts[i].time = time;
            return;
        }
        time += step;
    }
}
