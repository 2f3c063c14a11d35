#pragma once

// Shared helpers of the maths tests: conversions to Eigen (the reference
// implementation the results are compared with) and a seeded case generator.

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Core/Math/Matrix4x4.h"

namespace mathtest
{
// Absolute tolerance plus a relative part for large elements: single-precision
// results accumulate a few ulps per operation, so 1e-5 absolute is the budget
// for values of order 1 and the relative term covers translations of order 100.
constexpr float kAbsTol = 1e-5f;
constexpr float kRelTol = 1e-5f;

inline bool Near(float a, float b, float abs = kAbsTol, float rel = kRelTol)
{
    return std::fabs(a - b) <= abs + rel * std::fmax(std::fabs(a), std::fabs(b));
}

inline Eigen::Matrix4f ToEigen(const Matrix4x4f& m)
{
    return Eigen::Map<const Eigen::Matrix4f>(m.m_Data); // both column-major
}
inline Eigen::Matrix3f ToEigen(const Matrix3x3f& m)
{
    return Eigen::Map<const Eigen::Matrix3f>(m.m_Data);
}
inline Eigen::Quaternionf ToEigen(const Quaternionf& q)
{
    return Eigen::Quaternionf(q.w, q.x, q.y, q.z);
}
inline Eigen::Vector3f ToEigen(const Vector3f& v)
{
    return Eigen::Vector3f(v.x, v.y, v.z);
}

template <typename A, typename B>
::testing::AssertionResult MatricesNear(const A& ours, const B& ref, float abs = kAbsTol, float rel = kRelTol)
{
    for (int r = 0; r < ref.rows(); ++r)
        for (int c = 0; c < ref.cols(); ++c)
            if (!Near(ours(r, c), ref(r, c), abs, rel))
                return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): " << ours(r, c) << " vs " << ref(r, c)
                                                     << "\nours:\n" << ours << "\nreference:\n" << ref;
    return ::testing::AssertionSuccess();
}

struct Random
{
    std::mt19937 gen{20261216u};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    Vector3f Vec(float lo, float hi) { return Vector3f(Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)); }
    Quaternionf Rotation()
    {
        Quaternionf q(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        while (SqrMagnitude(q) < 0.01f)
            q = Quaternionf(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        return Normalize(q);
    }
    Matrix4x4f Matrix(float lo, float hi)
    {
        Matrix4x4f m;
        for (float& f : m.m_Data)
            f = Uniform(lo, hi);
        return m;
    }
};
} // namespace mathtest
