// The water body's step on a 256 x 256 grid (step 1, depth 1) with 100 boxes (1 x 1 x 0.5,
// 0.3 kg) floating half under over it in a 10 x 10 pattern, next to the same step written as
// plain loops over std::vector (the peer; no library runs this scheme). One step is the
// collision phase (each box: its cells' surface plane, buoyancy, drag and the push back into
// the flow) and one shallow-water iteration (advection, continuity, the level, the gradient);
// both write the heights into the drawn points and bound them. The peer takes the submerged
// volume of a box from its depth under the plane at its centre, where ours clips the box's
// shape; both skip the world's other work. The counter "step" is the time of one step.

#include "corelib/Xml.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyRigid.h"
#include "physics/BodyWater.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/ShapeBox.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "tests/physics/SoftMeshes.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 256;
constexpr int BOXES = 10;
constexpr float STEP = 1.0f / 60.0f;
constexpr float GRAVITY = 9.8f;
constexpr float MASS = 0.3f;

// Where box k floats, in the grid's space (its centre half under).
vec3 boxPlace(int k) {
    // Eleven gaps across 255 units give a spacing of about 23.18, so box 0 sits near (23.48,
    // 23.38) and box 99 near (232.12, 232.02), well away from the rim. The 0.3 and 0.2 shift the
    // centres off the even spacing.
    const float spacing = float(SIZE - 1) / float(BOXES + 1);
    return vec3(spacing * float(k % BOXES + 1) + 0.3f, spacing * float(k / BOXES + 1) + 0.2f, 0.0f);
}

/******************************************************************************\
 *
 * Ours
 *
\******************************************************************************/

class BenchWaterHost : public PhysicsHost {
public:
    // The object registers itself as the current host while it is being built and clears that
    // entry when destroyed, so only one should be alive at a time.
    BenchWaterHost() { PhysicsHost::set(this); }
    ~BenchWaterHost() override { PhysicsHost::set(nullptr); }
    int getCameraPosition(vec3 &position) const override {
        position = vec3(0.0f);
        return 1;
    }
    int getNumCPUs() const override { return 1; }
};

std::string benchWaterElement() {
    std::ostringstream text;
    text << "<body type=\"BodyWater\"><mesh size_x=\"" << SIZE << "\" size_y=\"" << SIZE
         << "\" step_x=\"1\" step_y=\"1\" offset_x=\"0\" offset_y=\"0\" volume=\"0\"><heights>";
    for (int i = 0; i < SIZE * SIZE; i++)
        text << " 0";
    text << "</heights><grounds>";
    // The inner cells get ground -1 and the outer ring 0. With all heights at 0 this makes the
    // water 1 deep inside and 0 deep at the rim.
    for (int r = 0; r < SIZE; r++) {
        for (int c = 0; c < SIZE; c++)
            text << (r > 0 && c > 0 && r < SIZE - 1 && c < SIZE - 1 ? " -1" : " 0");
    }
    text << "</grounds><usage>";
    // The usage flags follow the same pattern: 254 x 254 cells are in use and the outer ring is
    // not.
    for (int r = 0; r < SIZE; r++) {
        for (int c = 0; c < SIZE; c++)
            text << (r > 0 && c > 0 && r < SIZE - 1 && c < SIZE - 1 ? " 1" : " 0");
    }
    text << "</usage></mesh></body>";
    return text.str();
}

// Builds the engine's scene once in the constructor, so that step runs nothing but the two water
// calls being measured.
class OurWaterScene {
public:
    OurWaterScene() {
        engine_globals.render_manager = &manager;
        engine_globals.physics = &physics;
        physics.setGravity(vec3(0.0f, 0.0f, -GRAVITY));
        mesh = softSheet(4, 4, 1.0f);
        mesh->setCollider(1);
        water = new BodyWater();
        mesh->setBody(water, 0);
        water->setObject(mesh.get(), 0);
        Xml xml;
        xml.parse(benchWaterElement().c_str());
        water->loadWorld(&xml);
        mesh->update_spatial();
        for (int k = 0; k < BOXES * BOXES; k++) {
            auto box = std::make_unique<ObjectDummy>();
            box->setWorldTransform(translate(boxPlace(k)));
            box->setCollider(1);
            auto *body = new BodyRigid(box.get());
            auto *shape = new ShapeBox(vec3(1.0f, 1.0f, 0.5f));
            shape->setMass(MASS);
            body->addShape(shape);
            // The same starting velocity as the peer's boxes, so both sides begin with the same
            // motion relative to still water.
            body->setLinearVelocity(vec3(0.1f, 0.0f, -0.05f));
            box->update_spatial();
            boxes.push_back(std::move(box));
        }
        spatial.update();
    }
    ~OurWaterScene() {
        // The boxes and the mesh go first, while the globals still point at live objects. The
        // globals are cleared before the members they point at are destroyed.
        boxes.clear();
        mesh.reset();
        engine_globals.physics = nullptr;
        engine_globals.render_manager = nullptr;
    }
    void step() {
        water->update_collision(STEP);
        water->solve_iteration(STEP);
    }
    int contacts() const { return water->getNumContacts(); }

private:
    NULLRenderManager manager;
    // Declared ahead of the physics, so the host is registered before the physics is constructed
    // and removed only after it is destroyed.
    BenchWaterHost host;
    WorldSpatial spatial;
    Physics physics;
    std::unique_ptr<ObjectMeshDynamic> mesh;
    std::vector<std::unique_ptr<ObjectDummy>> boxes;
    // A plain pointer for step and contacts; this class never deletes it.
    BodyWater *water = nullptr;
};

/******************************************************************************\
 *
 * Plain loops
 *
\******************************************************************************/

class PeerWaterScene {
public:
    // The grid's size is the scene's, not a constant the compiler could fold.
    explicit PeerWaterScene(int grid = SIZE) : size(grid) {
        // The cast comes before the multiplication, so the product is computed in size_t and not
        // in int.
        const size_t n = size_t(size) * size;
        for (std::vector<float> *a :
             {&column, &height, &ground, &u, &v, &pcolumn, &pheight, &pu, &pv})
            a->assign(n, 0.0f);
        used.assign(n, 0);
        points.assign(n, vec4(0.0f));
        // The outer ring stays unused with zero ground and depth. Code that visits used cells can
        // therefore read the neighbours on all four sides without a bounds test.
        for (int r = 1; r < size - 1; r++) {
            for (int c = 1; c < size - 1; c++) {
                const size_t i = size_t(r * size + c);
                used[i] = 1;
                ground[i] = -1.0f;
                column[i] = pcolumn[i] = 1.0f;
            }
        }
        for (int k = 0; k < BOXES * BOXES; k++)
            boxes.push_back({boxPlace(k), vec3(0.1f, 0.0f, -0.05f), vec3(0.0f)});
    }
    void step() {
        recorded = 0;
        // The boxes go first because they push into u and v, which solve then swaps into the
        // previous fields and advects.
        for (Box &box : boxes)
            float_box(box);
        solve();
    }
    int contacts() const { return recorded; }

private:
    // A step changes only the force. Position and velocity keep their starting values, so a box
    // covers the same cells in every step.
    struct Box {
        vec3 position;
        vec3 velocity;
        vec3 force;
    };

    // Bilinear lookup with the point clamped to the grid. The comparisons are written so that a
    // NaN coordinate ends up at 0 and cannot reach the integer conversion.
    float sample(const std::vector<float> &a, float x, float y) const {
        const float m = float(size - 1);
        x = x >= 0.0f ? (x <= m ? x : m) : 0.0f;
        y = y >= 0.0f ? (y <= m ? y : m) : 0.0f;
        // The cell stops at size - 2 so that the reads at i + 1 and i + size stay inside. At x =
        // 255 this gives c = 254 and fx = 1, which returns the last column's value.
        const int c = std::min(int(x), size - 2), r = std::min(int(y), size - 2);
        const float fx = x - float(c), fy = y - float(r);
        const size_t i = size_t(r * size + c);
        const float top = a[i] + (a[i + 1] - a[i]) * fx;
        const float bottom = a[i + size] + (a[i + size + 1] - a[i + size]) * fx;
        return top + (bottom - top) * fy;
    }

    void float_box(Box &box) {
        const vec3 &p = box.position;
        const vec3 W(sample(u, p.x, p.y), sample(v, p.x, p.y), 0.0f);
        // Half the diagonal of the 1 x 1 x 0.5 box: sqrt(0.25 + 0.25 + 0.0625) = 0.75.
        const float radius = 0.75f;
        auto cell = [this](float value, int add) {
            return std::clamp(int(std::ceil(value)) + add, 0, size - 1);
        };
        // The ranges are half open. Box 0 at x = 23.48 gives x0 = 23 - 1 = 22 and x1 = 25 + 1 =
        // 26, so columns 22 to 25. As x1 is at most size - 1, the reads at c + 1 stay in the grid.
        const int x0 = cell(p.x - radius, -1), x1 = cell(p.x + radius, 1);
        const int y0 = cell(p.y - radius, -1), y1 = cell(p.y + radius, 1);
        vec3 N(0.0f);
        int count = 0;
        for (int r = y0; r < y1; r++) {
            for (int c = x0; c < x1; c++) {
                const size_t i = size_t(r * size + c);
                if (!used[i])
                    continue;
                // The slope of each cell with z = -1 gives a normal pointing down out of the
                // water; flat water sums to a multiple of (0, 0, -1).
                N += vec3(height[i + 1] - height[i], height[i + size] - height[i], -1.0f);
                count++;
            }
        }
        // Without a used cell there is no plane, and going on would normalise a zero vector and
        // divide by zero.
        if (count == 0)
            return;
        N = normalize(N);
        // The mean offset puts the plane through the average of the covered surface points.
        float offset = 0.0f;
        for (int r = y0; r < y1; r++) {
            for (int c = x0; c < x1; c++) {
                const size_t i = size_t(r * size + c);
                if (used[i])
                    offset -= N.x * float(c) + N.y * float(r) + N.z * height[i];
            }
        }
        offset /= float(count);
        // The box's depth under the plane at its centre gives its submerged share.
        const float below = (N.x * p.x + N.y * p.y + N.z * p.z + offset) / -N.z;
        // The box is 0.5 high, so a centre on the surface gives s = 0.5 and a centre 0.1 below it
        // gives (0.1 + 0.25) / 0.5 = 0.7.
        const float s = std::clamp((below + 0.25f) / 0.5f, 0.0f, 1.0f);
        const float volume = 0.5f * s;
        box.force += vec3(0.0f, 0.0f, GRAVITY * volume);
        vec3 F = (W - box.velocity) * s;
        const vec3 rel = W - box.velocity;
        // The velocity change this drag would cause in one step. If it exceeds the relative
        // velocity, the force is scaled back so that the box cannot overshoot the flow. With s = 1
        // the factor is (1/60) / 0.3, about 0.056, so the limit is not reached with these
        // constants.
        const vec3 dv = F * (STEP / MASS);
        if (dot(dv, dv) > dot(rel, rel))
            F = F * (length(rel) / std::max(length(dv), 1e-9f));
        box.force += F;
        // Both squared lengths must pass 1e-6, that is a speed of 0.001. The first step gives
        // about 0.0125 and 0.0000097, so the box counts.
        if (dot(rel, rel) > 1e-6f && dot(dv, dv) > 1e-6f)
            recorded++;
        const float area = float(x1 - x0) * float(y1 - y0);
        if (!(area > 0.0f))
            return;
        // The opposite of the drag impulse, shared evenly over the covered range; box 0 covers 4 x
        // 4 cells, so each gets a sixteenth.
        const vec3 f = F * (STEP / area);
        // The flow has no vertical component, so the vertical share goes in quarters to the four
        // neighbours, outward when the box is pushed up and inward when it is pushed down.
        const float q = f.z * 0.25f;
        for (int r = y0; r < y1; r++) {
            for (int c = x0; c < x1; c++) {
                const size_t i = size_t(r * size + c);
                u[i] -= f.x;
                v[i] -= f.y;
                if (c > 1)
                    u[i - 1] -= q;
                if (c < size - 1)
                    u[i + 1] += q;
                if (r > 0)
                    v[i - size] -= q;
                if (r < size - 1)
                    v[i + size] += q;
            }
        }
    }

    void solve() {
        // After the swaps the p arrays hold the latest state and the others hold older values,
        // which the loop below overwrites in every used cell.
        column.swap(pcolumn);
        height.swap(pheight);
        u.swap(pu);
        v.swap(pv);
        const float c = STEP;
        for (int i = 1; i < size - 1; i++) {
            for (int j = 1; j < size - 1; j++) {
                const size_t n = size_t(i * size + j);
                if (!used[n])
                    continue;
                // u[n] lies between cells n and n + 1 and v[n] between n and n + size, so a cell's
                // own velocity is the mean of two entries. The point is traced back along it: with
                // u = 0.6 the sample is taken 0.01 to the left.
                const float x = float(j) - c * (pu[n] + pu[n - 1]) * 0.5f;
                const float y = float(i) - c * (pv[n] + pv[n - size]) * 0.5f;
                // The floor keeps the advected depth above zero.
                column[n] = std::max(sample(pcolumn, x, y), 1e-6f);
                u[n] = sample(pu, float(j) - c * pu[n], y);
                v[n] = sample(pv, x, float(i) - c * pv[n]);
            }
        }
        double sum = 0.0;
        int count = 0;
        for (int i = 1; i < size - 1; i++) {
            for (int j = 1; j < size - 1; j++) {
                const size_t n = size_t(i * size + j);
                if (!used[n])
                    continue;
                // Needs the advected u and v of the neighbours, hence a separate loop. An inflow
                // of 0.6 from the left with no outflow scales the depth by 1 + 0.6 / 60 = 1.01.
                column[n] *= 1.0f + c * (u[n - 1] - u[n]) + c * (v[n - size] - v[n]);
                height[n] = ground[n] + column[n];
                sum += height[n];
                count++;
            }
        }
        // Brings the mean height back to 0; a mean of 0.02 lowers every used cell by 0.02. Depth
        // and height move together, so height stays ground plus depth.
        const float shift = -float(sum / std::max(count, 1));
        for (int i = 1; i < size - 1; i++) {
            for (int j = 1; j < size - 1; j++) {
                const size_t n = size_t(i * size + j);
                if (used[n]) {
                    column[n] += shift;
                    height[n] += shift;
                }
            }
        }
        const float p = c * GRAVITY;
        for (int i = 1; i < size - 1; i++) {
            // Stops one column early so that the face against the outer ring gets no push from the
            // ring's height. The loop for v does the same with the last row.
            for (int j = 1; j < size - 2; j++) {
                const size_t n = size_t(i * size + j);
                if (used[n])
                    u[n] -= p * (height[n + 1] - height[n]);
            }
        }
        for (int i = 1; i < size - 2; i++) {
            for (int j = 1; j < size - 1; j++) {
                const size_t n = size_t(i * size + j);
                if (used[n])
                    v[n] -= p * (height[n + size] - height[n]);
            }
        }
        // The drawn points take the heights, whose range bounds the water.
        low = high = height[0];
        for (size_t n = 0; n < height.size(); n++) {
            points[n].z = height[n];
            low = std::min(low, height[n]);
            high = std::max(high, height[n]);
        }
    }

    const int size;
    std::vector<float> column, height, ground, u, v, pcolumn, pheight, pu, pv;
    std::vector<unsigned char> used;
    std::vector<vec4> points;
    float low = 0.0f, high = 0.0f;
    std::vector<Box> boxes;
    int recorded = 0;
};

/******************************************************************************\
 *
 * Steps
 *
\******************************************************************************/

template <class Scene>
void runWater(benchmark::State &state) {
    // The scene is built before the timed loop, so its setup is not part of the measured time.
    auto scene = std::make_unique<Scene>();
    for (auto _ : state)
        scene->step();
    state.counters["step"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The boxes the last step moved.
    state.counters["contacts"] = scene->contacts();
}

void BM_WaterOurs(benchmark::State &state) {
    runWater<OurWaterScene>(state);
}
BENCHMARK(BM_WaterOurs)->Unit(benchmark::kMillisecond);

void BM_WaterPlainLoops(benchmark::State &state) {
    runWater<PeerWaterScene>(state);
}
BENCHMARK(BM_WaterPlainLoops)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
