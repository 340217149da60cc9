// Math value types next to glm and Eigen in the same run: mat4 products and inverses, vec3
// normalisation over arrays, quaternion slerp.
#include "math/MathConstants.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <random>
#include <vector>

static mat4 randomMatrix(std::mt19937 &random) {
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    mat4 m;
    for (float &e : m.mat)
        e = value(random);
    return m;
}

static void BM_Mat4Mul_Velorin(benchmark::State &state) {
    std::mt19937 random(1);
    mat4 a = randomMatrix(random), b = randomMatrix(random), ret;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mul(ret, a, b));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mat4Mul_Velorin);

static void BM_Mat4Mul_Glm(benchmark::State &state) {
    std::mt19937 random(1);
    glm::mat4 a = glm::make_mat4(randomMatrix(random).mat),
              b = glm::make_mat4(randomMatrix(random).mat);
    for (auto _ : state) {
        glm::mat4 ret = a * b;
        benchmark::DoNotOptimize(ret);
    }
}
BENCHMARK(BM_Mat4Mul_Glm);

static void BM_Mat4Mul_Eigen(benchmark::State &state) {
    std::mt19937 random(1);
    Eigen::Matrix4f a = Eigen::Map<Eigen::Matrix4f>(randomMatrix(random).mat);
    Eigen::Matrix4f b = Eigen::Map<Eigen::Matrix4f>(randomMatrix(random).mat);
    for (auto _ : state) {
        Eigen::Matrix4f ret = a * b;
        benchmark::DoNotOptimize(ret);
    }
}
BENCHMARK(BM_Mat4Mul_Eigen);

static void BM_Mat4Inverse_Velorin(benchmark::State &state) {
    std::mt19937 random(2);
    mat4 a = randomMatrix(random), ret;
    for (auto _ : state) {
        benchmark::DoNotOptimize(inverse(ret, a));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mat4Inverse_Velorin);

static void BM_Mat4Inverse_Glm(benchmark::State &state) {
    std::mt19937 random(2);
    glm::mat4 a = glm::make_mat4(randomMatrix(random).mat);
    for (auto _ : state) {
        glm::mat4 ret = glm::inverse(a);
        benchmark::DoNotOptimize(ret);
    }
}
BENCHMARK(BM_Mat4Inverse_Glm);

static void BM_Mat4Inverse_Eigen(benchmark::State &state) {
    std::mt19937 random(2);
    Eigen::Matrix4f a = Eigen::Map<Eigen::Matrix4f>(randomMatrix(random).mat);
    for (auto _ : state) {
        Eigen::Matrix4f ret = a.inverse();
        benchmark::DoNotOptimize(ret);
    }
}
BENCHMARK(BM_Mat4Inverse_Eigen);

static constexpr int vectorCount = 4096;

static std::vector<vec3> randomVectors() {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<vec3> v(vectorCount);
    for (vec3 &e : v)
        e = vec3(value(random), value(random), value(random));
    return v;
}

static void BM_Vec3Normalize_Velorin(benchmark::State &state) {
    std::vector<vec3> v = randomVectors();
    for (auto _ : state) {
        for (vec3 &e : v)
            normalize(e, e);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * vectorCount);
}
BENCHMARK(BM_Vec3Normalize_Velorin);

static void BM_Vec3Normalize_Glm(benchmark::State &state) {
    std::vector<glm::vec3> v;
    for (const vec3 &e : randomVectors())
        v.emplace_back(e.x, e.y, e.z);
    for (auto _ : state) {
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
        for (Eigen::Vector3f &e : v)
            e.normalize();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * vectorCount);
}
BENCHMARK(BM_Vec3Normalize_Eigen);

static void BM_QuatSlerp_Velorin(benchmark::State &state) {
    quat a(vec3(1.0f, 2.0f, 3.0f), 40.0f), b(vec3(-1.0f, 0.5f, 0.0f), 120.0f), ret;
    float k = 0.0f;
    for (auto _ : state) {
        k = k > 0.99f ? 0.01f : k + 0.01f;
        benchmark::DoNotOptimize(slerp(ret, a, b, k));
    }
}
BENCHMARK(BM_QuatSlerp_Velorin);

static void BM_QuatSlerp_Glm(benchmark::State &state) {
    glm::quat a = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    glm::quat b = glm::angleAxis(2.1f, glm::normalize(glm::vec3(-1, 0.5f, 0)));
    float k = 0.0f;
    for (auto _ : state) {
        k = k > 0.99f ? 0.01f : k + 0.01f;
        glm::quat ret = glm::slerp(a, b, k);
        benchmark::DoNotOptimize(ret);
    }
}
BENCHMARK(BM_QuatSlerp_Glm);

static void BM_QuatSlerp_Eigen(benchmark::State &state) {
    Eigen::Quaternionf a(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, 3).normalized()));
    Eigen::Quaternionf b(Eigen::AngleAxisf(2.1f, Eigen::Vector3f(-1, 0.5f, 0).normalized()));
    float k = 0.0f;
    for (auto _ : state) {
        k = k > 0.99f ? 0.01f : k + 0.01f;
        Eigen::Quaternionf ret = a.slerp(k, b);
        benchmark::DoNotOptimize(ret);
    }
}
BENCHMARK(BM_QuatSlerp_Eigen);

BENCHMARK_MAIN();
