// Math value types next to glm and Eigen in the same run: mat4 products and inverses, vec3
// normalisation over arrays, quaternion slerp.
//
// Every iteration takes its inputs from a small table of varying values and passes them through
// DoNotOptimize, so no side can hoist the work out of the loop or fold it away.
#include "math/MathConstants.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <random>
#include <vector>

// Fills the elements in storage order with values from [-2, 2), advancing the caller's generator
// so that successive matrices differ.
static mat4 randomMatrix(std::mt19937 &random) {
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    mat4 m;
    for (float &e : m.mat)
        e = value(random);
    return m;
}

// The inputs cycle through this many entries, all in the first level of cache.
static constexpr int inputCount = 64;

// The same seed always yields the same table, which is how each library gets identical inputs. The
// products use seeds 1 and 11 for their two sides, the inverses seed 2.
static std::vector<mat4> randomMatrices(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<mat4> ret(inputCount);
    for (mat4 &m : ret)
        m = randomMatrix(random);
    return ret;
}

// The same matrices in another library's type, which has a constructor from 16 column-major
// floats.
template <class Matrix, class Make>
static std::vector<Matrix> convertMatrices(const std::vector<mat4> &matrices, Make make) {
    // make receives a pointer to the floats of one matrix and returns its own type by value, so
    // the result does not depend on the source table, which is often a temporary.
    std::vector<Matrix> ret;
    for (const mat4 &m : matrices)
        ret.push_back(make(m.mat));
    return ret;
}

static glm::mat4 glmMatrix(const float *m) {
    return glm::make_mat4(m);
}
// The Map only views the floats. Converting it to the return type copies them, so nothing refers
// to the source afterwards. Eigen's default column-major order matches the input, and a plain Map
// asks for no special alignment.
static Eigen::Matrix4f eigenMatrix(const float *m) {
    return Eigen::Map<const Eigen::Matrix4f>(m);
}

// Runs op(ret, a, b) over pairs of the table, every input and result escaping.
template <class Matrix, class Op>
static void matrixPairs(benchmark::State &state, std::vector<Matrix> a, std::vector<Matrix> b,
                        Op op) {
    // The tables are taken by value, so passing one vector for both sides still gives two separate
    // copies. ret is apart from both, so an op may write it while reading its inputs.
    Matrix ret;
    int i = 0;
    for (auto _ : state) {
        Matrix &x = a[i], &y = b[i];
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        op(ret, x, y);
        benchmark::DoNotOptimize(ret);
        // Wraps from 63 to 0, so both tables need at least inputCount entries. The step costs the
        // same for every library.
        i = (i + 1) % inputCount;
    }
}

static void BM_Mat4Mul_Velorin(benchmark::State &state) {
    matrixPairs(state, randomMatrices(1), randomMatrices(11),
                [](mat4 &ret, const mat4 &a, const mat4 &b) { mul(ret, a, b); });
}
BENCHMARK(BM_Mat4Mul_Velorin);

static void BM_Mat4Mul_Glm(benchmark::State &state) {
    matrixPairs(state, convertMatrices<glm::mat4>(randomMatrices(1), glmMatrix),
                convertMatrices<glm::mat4>(randomMatrices(11), glmMatrix),
                [](glm::mat4 &ret, const glm::mat4 &a, const glm::mat4 &b) { ret = a * b; });
}
BENCHMARK(BM_Mat4Mul_Glm);

static void BM_Mat4Mul_Eigen(benchmark::State &state) {
    matrixPairs(state, convertMatrices<Eigen::Matrix4f>(randomMatrices(1), eigenMatrix),
                convertMatrices<Eigen::Matrix4f>(randomMatrices(11), eigenMatrix),
                [](Eigen::Matrix4f &ret, const Eigen::Matrix4f &a, const Eigen::Matrix4f &b) {
                    // noalias() lets Eigen write the product straight into ret instead of through
                    // a temporary. That is valid only because ret is never one of the operands
                    // here.
                    ret.noalias() = a * b;
                });
}
BENCHMARK(BM_Mat4Mul_Eigen);

static void BM_Mat4Inverse_Velorin(benchmark::State &state) {
    // The inverse ignores its second input. The table is passed all the same so that the loop
    // around the operation is the one used for the products.
    matrixPairs(state, randomMatrices(2), randomMatrices(2),
                [](mat4 &ret, const mat4 &a, const mat4 &) { inverse(ret, a); });
}
BENCHMARK(BM_Mat4Inverse_Velorin);

static void BM_Mat4Inverse_Glm(benchmark::State &state) {
    std::vector<glm::mat4> a = convertMatrices<glm::mat4>(randomMatrices(2), glmMatrix);
    matrixPairs(state, a, a, [](glm::mat4 &ret, const glm::mat4 &m, const glm::mat4 &) {
        ret = glm::inverse(m);
    });
}
BENCHMARK(BM_Mat4Inverse_Glm);

static void BM_Mat4Inverse_Eigen(benchmark::State &state) {
    std::vector<Eigen::Matrix4f> a =
        convertMatrices<Eigen::Matrix4f>(randomMatrices(2), eigenMatrix);
    // The second table is there only to fit matrixPairs, as in the other inverse benchmarks.
    matrixPairs(state, a, a,
                [](Eigen::Matrix4f &ret, const Eigen::Matrix4f &m, const Eigen::Matrix4f &) {
                    ret = m.inverse();
                });
}
BENCHMARK(BM_Mat4Inverse_Eigen);

// With glm's three-float vector this makes an array of 4096 * 12 = 49152 bytes, walked whole in
// each iteration.
static constexpr int vectorCount = 4096;

// The three draws are constructor arguments, whose order of evaluation the language leaves open,
// so the compiler decides which draw becomes x. All three libraries start from this one function
// and so still share their input.
static std::vector<vec3> randomVectors() {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<vec3> v(vectorCount);
    for (vec3 &e : v)
        e = vec3(value(random), value(random), value(random));
    return v;
}

// Normalises in place: passes after the first therefore take vectors that are already about unit
// length. The glm and Eigen versions do the same, which keeps the three comparable.
static void BM_Vec3Normalize_Velorin(benchmark::State &state) {
    std::vector<vec3> v = randomVectors();
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.data());
        for (vec3 &e : v)
            normalize(e, e);
        // Together with the escaped data pointer this makes the compiler treat the array as read
        // here, so the stores of a pass cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Counts vectors, not passes, so the reported rate is per normalisation.
    state.SetItemsProcessed(state.iterations() * vectorCount);
}
BENCHMARK(BM_Vec3Normalize_Velorin);

static void BM_Vec3Normalize_Glm(benchmark::State &state) {
    std::vector<glm::vec3> v;
    // The temporary vector lives until the loop ends, as the range of a range-based for.
    for (const vec3 &e : randomVectors())
        v.emplace_back(e.x, e.y, e.z);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.data());
        for (glm::vec3 &e : v)
            e = glm::normalize(e);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * vectorCount);
}
BENCHMARK(BM_Vec3Normalize_Glm);

static void BM_Vec3Normalize_Eigen(benchmark::State &state) {
    std::vector<Eigen::Vector3f> v;
    for (const vec3 &e : randomVectors())
        v.emplace_back(e.x, e.y, e.z);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.data());
        for (Eigen::Vector3f &e : v)
            e.normalize();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * vectorCount);
}
BENCHMARK(BM_Vec3Normalize_Eigen);

// Pairs of rotations about varying axes by varying angles, as angle-axis (degrees) and a factor.
struct SlerpInput {
    // Both axes are unit length once slerpInputs() has filled them in.
    vec3 axis_a, axis_b;
    float angle_a, angle_b, k;
};

static std::vector<SlerpInput> slerpInputs() {
    std::mt19937 random(4);
    // Angles stay below 170 degrees, short of a half turn, and the factor stays within [0, 1),
    // between the two rotations.
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f), angle(0.0f, 170.0f),
        k(0.0f, 1.0f);
    std::vector<SlerpInput> ret(inputCount);
    for (SlerpInput &e : ret) {
        // One component of each axis is fixed at 1, z here and x for the other, so the length is
        // at least 1 and the normalisation below never meets a zero vector.
        e.axis_a = vec3(coordinate(random), coordinate(random), 1.0f);
        e.axis_b = vec3(1.0f, coordinate(random), coordinate(random));
        normalize(e.axis_a, e.axis_a);
        normalize(e.axis_b, e.axis_b);
        e.angle_a = angle(random);
        e.angle_b = angle(random);
        e.k = k(random);
    }
    return ret;
}

// The rotation pairs as another library's quaternions, made from radians and a unit axis.
template <class Quat, class Make>
static std::vector<std::pair<Quat, Quat>> convertSlerp(Make make) {
    std::vector<std::pair<Quat, Quat>> ret;
    // The table holds degrees while glm and Eigen take radians, so the conversion happens here: 90
    // becomes about 1.5708.
    for (const SlerpInput &e : slerpInputs())
        ret.emplace_back(make(e.angle_a * MATH_DEG2RAD, e.axis_a),
                         make(e.angle_b * MATH_DEG2RAD, e.axis_b));
    return ret;
}

// Runs op(ret, a, b, k) over the table, every input and result escaping.
template <class Quat, class Op>
static void slerpPairs(benchmark::State &state, std::vector<std::pair<Quat, Quat>> pairs, Op op) {
    // Generated again from the same fixed seed, so inputs[i].k belongs to the rotations in
    // pairs[i]. The pairs must therefore keep the order of slerpInputs().
    std::vector<SlerpInput> inputs = slerpInputs();
    Quat ret;
    int i = 0;
    for (auto _ : state) {
        Quat &a = pairs[i].first, &b = pairs[i].second;
        float k = inputs[i].k;
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(k);
        op(ret, a, b, k);
        benchmark::DoNotOptimize(ret);
        i = (i + 1) % inputCount;
    }
}

static void BM_QuatSlerp_Velorin(benchmark::State &state) {
    std::vector<std::pair<quat, quat>> pairs;
    // The angles go in as degrees here, unlike in convertSlerp().
    for (const SlerpInput &e : slerpInputs())
        pairs.emplace_back(quat(e.axis_a, e.angle_a), quat(e.axis_b, e.angle_b));
    slerpPairs(state, pairs,
               [](quat &ret, const quat &a, const quat &b, float k) { slerp(ret, a, b, k); });
}
BENCHMARK(BM_QuatSlerp_Velorin);

static void BM_QuatSlerp_Glm(benchmark::State &state) {
    // glm::angleAxis expects a unit axis and does not normalise it. The axes of the table already
    // are.
    auto make = [](float angle, const vec3 &axis) {
        return glm::angleAxis(angle, glm::vec3(axis.x, axis.y, axis.z));
    };
    slerpPairs(state, convertSlerp<glm::quat>(make),
               [](glm::quat &ret, const glm::quat &a, const glm::quat &b, float k) {
                   ret = glm::slerp(a, b, k);
               });
}
BENCHMARK(BM_QuatSlerp_Glm);

static void BM_QuatSlerp_Eigen(benchmark::State &state) {
    // Goes through AngleAxisf, which also needs a unit axis, and converts to a quaternion before
    // the timed loop.
    auto make = [](float angle, const vec3 &axis) {
        return Eigen::Quaternionf(
            Eigen::AngleAxisf(angle, Eigen::Vector3f(axis.x, axis.y, axis.z)));
    };
    // Eigen's slerp is a member of the starting rotation and takes the factor before the end
    // rotation, the reverse of the argument order in the other two.
    slerpPairs(state, convertSlerp<Eigen::Quaternionf>(make),
               [](Eigen::Quaternionf &ret, const Eigen::Quaternionf &a, const Eigen::Quaternionf &b,
                  float k) { ret = a.slerp(k, b); });
}
BENCHMARK(BM_QuatSlerp_Eigen);

BENCHMARK_MAIN();
