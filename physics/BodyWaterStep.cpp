// BodyWater: the collision phase (floating, dragging and pushing the rigid bodies over the
// water, the contacts and the splashes) and the shallow-water step of each solver iteration.

#include "physics/BodyWater.h"

#include "corelib/VectorStack.h"
#include "math/Mat3.h"
#include "math/MathLib.h"
#include "objects/ObjectParticles.h"
#include "objects/ObjectWaterMesh.h"
#include "physics/BodyRigid.h"
#include "physics/Physical.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <algorithm>
#include <cmath>

namespace {

// Without a Physics scene the water still gets a downward 9.81. float_body() uses the vector to
// direct the lift, while solve_iteration() uses only its length.
vec3 waterGravity() {
    const Physics *physics = engine_globals.physics;
    return physics != nullptr ? physics->getGravity() : vec3(0.0f, 0.0f, -9.81f);
}

// A plane of the object's space as a world plane: the row vector times the inverse transform.
vec4 waterWorldPlane(const vec4 &plane, const mat4 &iworld) {
    // For a world point p, plane . (iworld * p) equals (plane * iworld) . p, so the transformed
    // plane gives p the same signed value that the object-space plane gives its local image.
    float out[4];
    for (int col = 0; col < 4; col++) {
        out[col] = 0.0f;
        for (int row = 0; row < 4; row++)
            out[col] += plane[row] * iworld.mat[mat4::index(row, col)];
    }
    return vec4(out[0], out[1], out[2], out[3]);
}

// Grid index range [lo, hi] of the cells under a sphere, held to the grid.
int waterCell(float value, float offset, float step, int add, int size) {
    // The limit of 1e6 comes before the cast because converting a float beyond int's range is
    // undefined. A NaN fails the first comparison and becomes -1e6, hence cell 0. With offset 0,
    // step 0.5 and add -1, a value of 2.3 gives ceil(4.6) = 5, then cell 4. The size must be at
    // least 1 for the clamp to be valid.
    const float g = std::ceil((value - offset) / step);
    const float v = g >= -1e6f ? (g <= 1e6f ? g : 1e6f) : -1e6f;
    return std::clamp(int(v) + add, 0, size - 1);
}

} // namespace

/******************************************************************************\
 *
 * Collision phase
 *
\******************************************************************************/

void BodyWater::update_collision(float ifps) {
    Object *object = getObject();
    if (object == nullptr)
        return;
    VectorStack<Node *, 1024> found;
    if (!WorldQueries(WorldSpatial::get()).getCollisionObjects(getWorldBoundBox(), found))
        return;
    int waves = 0;
    if (object->getType() == Node::OBJECT_WATER_MESH) {
        const ObjectWaterMesh *water = static_cast<const ObjectWaterMesh *>(object);
        float sum = 0.0f;
        // Four waves whose w values add up to less than 1e-6 count as flat water, which spares
        // float_body() the wave formula.
        for (int k = 0; k < 4; k++)
            sum += std::fabs(water->getWave(k).w);
        waves = sum >= 1e-6f;
        // Cleared marks make float_body() compute each wave height afresh for this phase's time.
        // Bodies over the same nodes then share the result.
        if (waves)
            std::fill(wave_marks.begin(), wave_marks.end(), 0);
    }
    contacts.clear();
    PhysicsHost *host = PhysicsHost::get();
    const float time = host != nullptr ? host->getGameTime() : 0.0f;
    const int active = is_active();
    for (Node *node : found) {
        BodyBase *base = ObjectBase::bodyOf(node);
        Body *body = base != nullptr ? base->getPhysicsBody() : nullptr;
        if (body == nullptr || !body->isEnabled() || body->getType() != BODY_RIGID)
            continue;
        float_body(static_cast<BodyRigid *>(body), waves, time, active, ifps);
    }
    // This runs after the loop because it reads the contacts gathered from all the bodies.
    splash();
}

// Fits one plane to the water under each enabled shape, applies lift for the volume below it and
// gathers drag over the shapes. The drag is then applied once to the body, and its reaction is
// pushed into the grid's velocities, which the next solve_iteration() carries along.
void BodyWater::float_body(BodyRigid *rigid, int waves, float time, int active, float ifps) {
    const Object *object = getObject();
    const mat4 &world = object->getWorldTransform();
    const mat4 &iworld = object->getIWorldTransform();
    const vec3 centre = rigid->getWorldCenterOfMass();
    float gx = 0.0f, gy = 0.0f;
    {
        const vec3 p = iworld * centre;
        gx = (p.x - offset_x) / step_x;
        gy = (p.y - offset_y) / step_y;
        // The range test is negated so that a NaN position also returns. It and the size tests
        // stand before the usage lookup, which would otherwise index outside the array. With
        // size_x 10, gx 2.7 and gy 1.2 look up node 12.
        if (!(gx >= 0.0f && gy >= 0.0f && gx <= float(size_x - 1) && gy <= float(size_y - 1)) ||
            size_x < 2 || size_y < 2 || !usage[size_t(int(gy) * size_x + int(gx))])
            return;
    }
    // W is the flow under the centre of mass in world space. It stays zero when the water is
    // inactive, so drag then acts as in still water.
    vec3 W(0.0f);
    if (active)
        W = mat3(world) * vec3(sample(velocity_x, gx, gy), sample(velocity_y, gx, gy), 0.0f);
    // Bodies float on the surface the water mesh draws: one wave formula for both.
    const WaterWaves *surface =
        waves ? &static_cast<const ObjectWaterMesh *>(object)->getWaves() : nullptr;
    const vec3 G = waterGravity();
    // The region starts inverted. If no shape is enabled, both extents are -2000000 and their
    // product passes the area test below, but the push loops then run zero times.
    int min_c = 1000000, min_r = 1000000, max_c = -1000000, max_r = -1000000;
    vec3 F(0.0f), T(0.0f);
    for (int i = 0; i < rigid->getNumShapes(); i++) {
        const Shape *shape = rigid->getShape(i);
        if (!shape->isEnabled())
            continue;
        const BoundSphere &bs = shape->getBoundSphere();
        const vec3 c = iworld * bs.getCenter();
        const float radius = bs.getRadius();
        // The range is one cell wider on each side. With offset 0 and step 1, a sphere at 5.5 of
        // radius 1 gives x0 = 5 - 1 = 4 and x1 = 7 + 1 = 8.
        const int x0 = waterCell(c.x - radius, offset_x, step_x, -1, size_x);
        const int y0 = waterCell(c.y - radius, offset_y, step_y, -1, size_y);
        const int x1 = waterCell(c.x + radius, offset_x, step_x, 1, size_x);
        const int y1 = waterCell(c.y + radius, offset_y, step_y, 1, size_y);
        min_c = std::min(min_c, x0);
        min_r = std::min(min_r, y0);
        max_c = std::max(max_c, x1);
        max_r = std::max(max_r, y1);

        const float *S = heights.data();
        if (waves) {
            // These loops include y1 and x1, unlike the cell loops below, because a cell also
            // reads the nodes at n + 1 and n + size_x.
            for (int r = y0; r <= y1; r++) {
                for (int col = x0; col <= x1; col++) {
                    const size_t n = size_t(r * size_x + col);
                    if (wave_marks[n])
                        continue;
                    wave_heights[n] =
                        heights[n] + surface->getSurfaceHeight(vertices[n].x, vertices[n].y, time);
                    wave_marks[n] = 1;
                }
            }
            S = wave_heights.data();
        }
        vec3 N(0.0f);
        int count = 0;
        for (int r = y0; r < y1; r++) {
            for (int col = x0; col < x1; col++) {
                const int n = r * size_x + col;
                if (!usage[size_t(n)])
                    continue;
                // This is the cross product of the cell's two edges, turned downward, so its
                // length weights the sum by area. Level water with steps of 1 adds (0, 0, -1) per
                // cell.
                N += vec3(step_y * (S[n + 1] - S[n]), step_x * (S[n + size_x] - S[n]),
                          -step_x * step_y);
                count++;
            }
        }
        const float l = length(N);
        // Skips a shape with no used cell beneath it, which also keeps the division by count
        // valid.
        if (l < 1e-6f || count == 0)
            continue;
        N = N * (1.0f / l);
        float offset = 0.0f;
        for (int r = y0; r < y1; r++) {
            for (int col = x0; col < x1; col++) {
                const size_t n = size_t(r * size_x + col);
                if (!usage[n])
                    continue;
                vertices[n].z = S[n];
                // Averaging -N . p puts the plane through the mean of the nodes. Level water at
                // height 2 gives N = (0, 0, -1) and offset 2, so the plane is positive below the
                // surface.
                offset -= N.x * vertices[n].x + N.y * vertices[n].y + N.z * vertices[n].z;
            }
        }
        const vec4 plane = waterWorldPlane(vec4(N.x, N.y, N.z, offset / float(count)), iworld);
        const float V = shape->getVolume();
        // Rejects a NaN volume as well as zero, before the division by V.
        if (!(V > 0.0f))
            continue;
        vec3 B(0.0f);
        const float v = shape->get_volume_below(plane, B);
        const float s = v / V;
        if (!(s >= 1e-6f))
            continue;
        // The lift is the weight of the displaced water, turned against gravity. A submerged
        // volume of 0.5 at density 1 under 9.81 gives 4.905 upward.
        const vec3 lift = G * -(v * density);
        rigid->addForce(lift);
        // Lift acts at B, the point filled in with the volume, so a body submerged unevenly is
        // turned as well as raised.
        rigid->addTorque(cross(B - centre, lift));
        const vec3 at = shape->getTransform() * shape->getCenterOfMass();
        PhysicalVolume::drag_shape(rigid, shape, at, s, W, linear_damping, angular_damping, F, T);
    }
    const vec3 r = W - rigid->getLinearVelocity();
    const vec3 dv = F * (ifps * rigid->getIMass());
    const vec3 limited = PhysicalVolume::apply_drag(rigid, W, F, T, ifps);
    // Both limits are on squared lengths, so a contact needs a relative speed and a drag velocity
    // change above 0.001 each.
    if (length2(r) > 1e-6f && length2(dv) > 1e-6f)
        contacts.append({centre, r, rigid, rigid->getID()});
    // The push spreads over the body's cells; a region of no area (one row or column at the
    // grid's edge) has none to spread over.
    const float area = float(max_c - min_c) * float(max_r - min_r);
    if (!active || !(area > 0.0f))
        return;
    // The drag is turned into object space and shared out by cell count. A region of 4 by 5 cells
    // gives each cell a twentieth.
    const vec3 f = mat3(iworld) * limited * (interaction_force * ifps / area);
    const float q = f.z * 0.25f;
    for (int row = min_r; row < max_r; row++) {
        for (int col = min_c; col < max_c; col++) {
            const int n = row * size_x + col;
            // The water takes the opposite of the force on the body. The vertical part becomes
            // outward flow whose shares cancel inside the region: for columns 3 to 5, q leaves
            // nodes 2 and 3 lower, 5 and 6 higher, and 4 unchanged.
            velocity_x[size_t(n)] -= f.x;
            velocity_y[size_t(n)] -= f.y;
            if (col > 1)
                velocity_x[size_t(n - 1)] -= q;
            if (col < size_x - 1)
                velocity_x[size_t(n + 1)] += q;
            if (row > 0)
                velocity_y[size_t(n - size_x)] -= q;
            if (row < size_y - 1)
                velocity_y[size_t(n + size_x)] += q;
        }
    }
}

void BodyWater::splash() {
    const Object *object = getObject();
    for (int i = 0; i < object->getNumChilds(); i++) {
        Node *child = object->getChild(i);
        if (child == nullptr || !child->isEnabled() || child->getType() != Node::OBJECT_PARTICLES)
            continue;
        ObjectParticles *particles = static_cast<ObjectParticles *>(child);
        if (particles->getEmitterType() != OBJECT_PARTICLES_EMITTER_SPARK)
            continue;
        const float threshold = particles->getSpawnThreshold();
        for (const BodyWaterContact &c : contacts) {
            // Squares are compared to avoid a root: a threshold of 2 passes a relative speed of 3,
            // as 9 >= 4.
            if (length2(c.velocity) >= threshold * threshold)
                particles->addEmitterSpark(c.point, vec3(0.0f, 0.0f, 1.0f), c.velocity);
        }
    }
}

/******************************************************************************\
 *
 * Shallow-water step
 *
\******************************************************************************/

void BodyWater::solve_iteration(float ifps) {
    // Below three nodes a side there is no interior node to solve.
    if (getObject() == nullptr || size_x < 3 || size_y < 3 || !is_active())
        return;
    const float g = length(waterGravity());
    // The last result becomes the source and the older buffers are overwritten. Border and unused
    // nodes that the loops skip keep what the older buffer held. The raw pointers below must be
    // taken after these swaps.
    column.swap(previous_column);
    heights.swap(previous_heights);
    velocity_x.swap(previous_velocity_x);
    velocity_y.swap(previous_velocity_y);
    const float cx = ifps / step_x, cy = ifps / step_y;
    const int sx = size_x;
    const unsigned char *used = usage.data();
    const float *pu = previous_velocity_x.data(), *pv = previous_velocity_y.data();
    float *col = column.data(), *h = heights.data(), *u = velocity_x.data(), *v = velocity_y.data();
    const float *ground = grounds.data();

    const int sy = size_y;
    const float *pc = previous_column.data();
    for (int i = 1; i + 1 < sy; i++) {
        for (int j = 1; j + 1 < sx; j++) {
            const int n = i * sx + j;
            if (!used[n])
                continue;
            // Traces back to where the water came from, in cells. u[n] lies between nodes n and n
            // + 1, so a node averages its two sides: at j = 5 with cx 0.1 and speeds 2 and 4, x is
            // 4.7.
            const float x = float(j) - cx * (pu[n] + pu[n - 1]) * 0.5f;
            const float y = float(i) - cy * (pv[n] + pv[n - sx]) * 0.5f;
            col[n] = std::max(bodyWaterSample(pc, sx, sy, x, y), 1e-6f);
            u[n] = bodyWaterSample(pu, sx, sy, float(j) - cx * pu[n], y);
            v[n] = bodyWaterSample(pv, sx, sy, x, float(i) - cy * pv[n]);
        }
    }
    double sum = 0.0;
    int count = 0;
    for (int i = 1; i + 1 < size_y; i++) {
        for (int j = 1; j + 1 < sx; j++) {
            const int n = i * sx + j;
            if (!used[n])
                continue;
            // Net inflow thickens the column: with cx 0.1, 2 entering, 1 leaving and no flow in y,
            // it grows by a factor of 1.1. This needs a loop of its own, since the neighbours'
            // velocities must be carried along first.
            col[n] *= 1.0f + cx * (u[n - 1] - u[n]) + cy * (v[n - sx] - v[n]);
            h[n] = ground[n] + col[n];
            sum += h[n];
            count++;
        }
    }
    // Here volume is the mean height to hold over the used interior nodes. If the mean has drifted
    // to 1.4 against 1.5, every such node rises by 0.1.
    const float shift = volume - (count > 0 ? float(sum / count) : 0.0f);
    for (int i = 1; i + 1 < size_y; i++) {
        for (int j = 1; j + 1 < sx; j++) {
            const int n = i * sx + j;
            if (!used[n])
                continue;
            col[n] += shift;
            h[n] += shift;
        }
    }
    // Zeroing follows the shift, so the correction does not refill these lines in the same step.
    // On them height is no longer ground plus column.
    if (absorption) {
        for (int i = 0; i < size_y; i++)
            col[i * sx + 1] = h[i * sx + 1] = 0.0f;
        for (int j = 0; j < sx; j++)
            col[sx + j] = h[sx + j] = 0.0f;
    }
    const float p = liquidity * cx * g, q = liquidity * cy * g;
    for (int i = 1; i + 1 < size_y; i++) {
        // Stops one node early, so the velocity between the last interior column and the border
        // gets no slope term here. Only absorption adds it, further down.
        for (int j = 1; j + 2 < sx; j++) {
            const int n = i * sx + j;
            // Water speeds up downhill: with p 0.05 and heights 1.0 then 1.2, u falls by 0.01.
            if (used[n])
                u[n] -= p * (h[n + 1] - h[n]);
        }
    }
    for (int i = 1; i + 2 < size_y; i++) {
        for (int j = 1; j + 1 < sx; j++) {
            const int n = i * sx + j;
            if (used[n])
                v[n] -= q * (h[n + sx] - h[n]);
        }
    }
    if (absorption) {
        for (int i = 0; i < size_y; i++) {
            const int n = i * sx + sx - 2;
            if (used[n])
                u[n] -= p * (h[n + 1] - h[n]);
        }
        for (int j = 0; j < sx; j++) {
            const int n = (size_y - 2) * sx + j;
            if (used[n])
                v[n] -= q * (h[n + sx] - h[n]);
        }
    }
    float lo = h[0], hi = h[0];
    vec4 *vertex = vertices.data();
    // Takes in border and unused nodes too, so the vertices and the bounds cover the whole grid.
    for (int n = 0; n < sx * size_y; n++) {
        vertex[n].z = h[n];
        lo = std::min(lo, h[n]);
        hi = std::max(hi, h[n]);
    }
    bound_heights(lo, hi);
}
