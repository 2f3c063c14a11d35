#pragma once

// Probe clouds for the light-probe tests and benchmarks, built here from
// geometry alone: probe positions and a list of tetrahedra give the inner
// cells (their matrices inverted in long double), the hull faces (faces of
// one tetrahedron only) give the outer cells, each hull probe's ray is the
// mean of its hull faces' outward normals (or, for a small convex cloud, the
// direction from the probes' centroid, whose rays' spherical triangles tile
// the sphere), and each outer cell's matrix is
// derived from the condition that the point lies in the plane of its
// triangle pushed out by t along the rays:
//
//   det(q1(t) - q0(t), q2(t) - q0(t), x - q0(t)) = 0,  q_i(t) = p_i + t r_i,
//
// a cubic k3 t^3 + k2 t^2 + k1 t + k0 whose k0..k2 are affine in x and k3 is
// constant. Stored monic (rows k2/k3, k1/k3, k0/k3; indices[3] = -1), or as
// the quadratic k2, k1, k0 (indices[3] = -2) where the rays make k3 vanish
// (parallel rays). Also the long-double oracles the walk is checked against.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Lighting/LightProbes.h"

namespace probecloud
{
typedef long double Real;

struct V3
{
    Real x = 0, y = 0, z = 0;
    V3() = default;
    V3(Real a, Real b, Real c) : x(a), y(b), z(c) {}
    explicit V3(const Vector3f& v) : x(v.x), y(v.y), z(v.z) {}
    V3 operator+(const V3& o) const { return V3(x + o.x, y + o.y, z + o.z); }
    V3 operator-(const V3& o) const { return V3(x - o.x, y - o.y, z - o.z); }
    V3 operator*(Real s) const { return V3(x * s, y * s, z * s); }
};
inline Real Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(const V3& a, const V3& b)
{
    return V3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline V3 Normalized(const V3& v) { return v * (1.0L / std::sqrt(Dot(v, v))); }

struct Cloud
{
    dynamic_array<Vector3f> positions;
    dynamic_array<LightProbeCoefficients> coefficients;
    dynamic_array<Tetrahedron> cells;
    dynamic_array<Vector3f> rays;
    int innerCount = 0;
};

// The cubic's four coefficients as affine maps of x: k_i(x) = u_i . x + v_i.
struct OuterPolynomial
{
    V3 u[3];
    Real v[3];
    Real k3;
};

inline OuterPolynomial DeriveOuterPolynomial(const V3& p0, const V3& p1, const V3& p2, const V3& r0, const V3& r1,
                                             const V3& r2)
{
    const V3 A = p1 - p0, B = p2 - p0, dA = r1 - r0, dB = r2 - r0;
    const V3 n0 = Cross(A, B), n1 = Cross(A, dB) + Cross(dA, B), n2 = Cross(dA, dB);
    // With X = x - p0: k0 = n0.X, k1 = n1.X - n0.r0, k2 = n2.X - n1.r0, k3 = -n2.r0.
    OuterPolynomial poly;
    poly.u[0] = n0;
    poly.v[0] = -Dot(n0, p0);
    poly.u[1] = n1;
    poly.v[1] = -Dot(n1, p0) - Dot(n0, r0);
    poly.u[2] = n2;
    poly.v[2] = -Dot(n2, p0) - Dot(n1, r0);
    poly.k3 = -Dot(n2, r0);
    return poly;
}

// The inner tetrahedron's matrix: the inverse of [c0 - c3, c1 - c3, c2 - c3].
inline void InnerMatrix(const V3 c[4], Matrix3x4f& out)
{
    const V3 a = c[0] - c[3], b = c[1] - c[3], d = c[2] - c[3];
    const Real det = Dot(a, Cross(b, d));
    const V3 rows[3] = {Cross(b, d) * (1 / det), Cross(d, a) * (1 / det), Cross(a, b) * (1 / det)};
    for (int r = 0; r < 3; ++r)
    {
        out.Get(r, 0) = float(rows[r].x);
        out.Get(r, 1) = float(rows[r].y);
        out.Get(r, 2) = float(rows[r].z);
        out.Get(r, 3) = 0.0f;
    }
}

// The cloud of the probes and tetrahedra (corner lists of probe indices).
// Probe i's coefficients are coefficient(i, k) for k = 0..26.
enum RayKind
{
    kRaysFromFaceNormals,
    kRaysFromCentroid
};

template <class Coefficient>
Cloud BuildCloud(const std::vector<Vector3f>& probes, const std::vector<std::array<int, 4>>& tetrahedra,
                 Coefficient coefficient, RayKind rayKind = kRaysFromFaceNormals)
{
    Cloud cloud;
    for (size_t i = 0; i < probes.size(); ++i)
    {
        cloud.positions.push_back(probes[i]);
        LightProbeCoefficients sh;
        for (int k = 0; k < 27; ++k)
            sh.sh[k] = coefficient(int(i), k);
        cloud.coefficients.push_back(sh);
    }
    const auto P = [&](int i) { return V3(probes[size_t(i)]); };

    // Faces by their sorted corners: (cell, corner opposite).
    typedef std::array<int, 3> Face;
    std::map<Face, std::vector<std::pair<int, int>>> faces;
    for (size_t t = 0; t < tetrahedra.size(); ++t)
        for (int k = 0; k < 4; ++k)
        {
            Face f;
            int n = 0;
            for (int j = 0; j < 4; ++j)
                if (j != k)
                    f[size_t(n++)] = tetrahedra[t][size_t(j)];
            std::sort(f.begin(), f.end());
            faces[f].push_back({int(t), k});
        }

    cloud.innerCount = int(tetrahedra.size());
    for (size_t t = 0; t < tetrahedra.size(); ++t)
    {
        Tetrahedron cell {};
        V3 c[4];
        for (int k = 0; k < 4; ++k)
        {
            cell.indices[k] = tetrahedra[t][size_t(k)];
            cell.neighbors[k] = -1;
            c[k] = P(cell.indices[k]);
        }
        InnerMatrix(c, cell.matrix);
        cloud.cells.push_back(cell);
    }

    // Hull faces, oriented so that cross(p2 - p0, p1 - p0) points outward.
    struct Hull
    {
        int tet, corner;
        int tri[3];
    };
    std::vector<Hull> hull;
    for (const auto& [face, users] : faces)
    {
        if (users.size() == 2)
        {
            cloud.cells[size_t(users[0].first)].neighbors[users[0].second] = users[1].first;
            cloud.cells[size_t(users[1].first)].neighbors[users[1].second] = users[0].first;
            continue;
        }
        Hull h {users[0].first, users[0].second, {face[0], face[1], face[2]}};
        const V3 opposite = P(tetrahedra[size_t(h.tet)][size_t(h.corner)]);
        const V3 outward = Cross(P(h.tri[2]) - P(h.tri[0]), P(h.tri[1]) - P(h.tri[0]));
        if (Dot(outward, P(h.tri[0]) - opposite) < 0)
            std::swap(h.tri[1], h.tri[2]);
        hull.push_back(h);
    }

    std::vector<V3> normalSums(probes.size());
    for (const Hull& h : hull)
    {
        const V3 n = Normalized(Cross(P(h.tri[2]) - P(h.tri[0]), P(h.tri[1]) - P(h.tri[0])));
        for (int i = 0; i < 3; ++i)
            normalSums[size_t(h.tri[i])] = normalSums[size_t(h.tri[i])] + n;
    }
    V3 centroid;
    for (const Vector3f& p : probes)
        centroid = centroid + V3(p) * (1.0L / Real(probes.size()));
    cloud.rays.resize_initialized(probes.size());
    for (size_t i = 0; i < probes.size(); ++i)
        if (Dot(normalSums[i], normalSums[i]) > 0)
        {
            const V3 r = Normalized(rayKind == kRaysFromCentroid ? P(int(i)) - centroid : normalSums[i]);
            cloud.rays[i] = Vector3f(float(r.x), float(r.y), float(r.z));
        }

    // Outer cells, and their neighbours across hull edges.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> edges; // (cell, triangle corner opposite)
    for (size_t i = 0; i < hull.size(); ++i)
    {
        const Hull& h = hull[i];
        const int index = cloud.innerCount + int(i);
        cloud.cells[size_t(h.tet)].neighbors[h.corner] = index;
        Tetrahedron cell {};
        V3 p[3], r[3];
        for (int k = 0; k < 3; ++k)
        {
            cell.indices[k] = h.tri[k];
            p[k] = P(h.tri[k]);
            r[k] = V3(cloud.rays[size_t(h.tri[k])]);
            const int a = h.tri[(k + 1) % 3], b = h.tri[(k + 2) % 3];
            edges[{std::min(a, b), std::max(a, b)}].push_back({index, k});
        }
        cell.neighbors[3] = h.tet;
        const OuterPolynomial poly = DeriveOuterPolynomial(p[0], p[1], p[2], r[0], r[1], r[2]);
        const Real scale = std::sqrt(Dot(poly.u[0], poly.u[0]));
        const bool quadratic = std::fabs(poly.k3) < 1e-6L * scale;
        cell.indices[3] = quadratic ? -2 : -1;
        // Row 0 gives a (the t^2 coefficient), row 2 c.
        for (int row = 0; row < 3; ++row)
        {
            const int k = 2 - row;
            const Real d = quadratic ? 1 : poly.k3;
            cell.matrix.Get(row, 0) = float(poly.u[k].x / d);
            cell.matrix.Get(row, 1) = float(poly.u[k].y / d);
            cell.matrix.Get(row, 2) = float(poly.u[k].z / d);
            cell.matrix.Get(row, 3) = float(poly.v[k] / d);
        }
        cloud.cells.push_back(cell);
    }
    for (const auto& [edge, users] : edges)
        if (users.size() == 2)
        {
            cloud.cells[size_t(users[0].first)].neighbors[users[0].second] = users[1].first;
            cloud.cells[size_t(users[1].first)].neighbors[users[1].second] = users[0].first;
        }
    return cloud;
}

// A grid of n x n x n probes at spacing h, each cube cut into six
// tetrahedra around its main diagonal.
template <class Coefficient>
Cloud BuildGridCloud(int n, float h, Coefficient coefficient)
{
    std::vector<Vector3f> probes;
    const auto id = [n](int x, int y, int z) { return (z * n + y) * n + x; };
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                probes.push_back(Vector3f(float(x) * h, float(y) * h, float(z) * h));
    std::vector<std::array<int, 4>> tets;
    // The six monotone paths from corner 0 to corner 7 of a cube.
    const int paths[6][2] = {{1, 3}, {1, 5}, {2, 3}, {2, 6}, {4, 5}, {4, 6}};
    for (int z = 0; z + 1 < n; ++z)
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x)
            {
                const auto corner = [&](int bits) { return id(x + (bits & 1), y + (bits >> 1 & 1), z + (bits >> 2)); };
                for (const auto& path : paths)
                    tets.push_back({corner(0), corner(path[0]), corner(path[1]), corner(7)});
            }
    return BuildCloud(probes, tets, coefficient);
}

// --- Oracles ---------------------------------------------------------------------------------------

// The weights of an inner cell at x, solved in long double from its corners.
inline std::array<Real, 4> InnerWeights(const Cloud& cloud, const Tetrahedron& cell, const V3& x)
{
    V3 c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = V3(cloud.positions[size_t(cell.indices[k])]);
    const Real whole = Dot(c[0] - c[3], Cross(c[1] - c[3], c[2] - c[3]));
    std::array<Real, 4> w;
    w[0] = Dot(x - c[3], Cross(c[1] - c[3], c[2] - c[3])) / whole;
    w[1] = Dot(c[0] - c[3], Cross(x - c[3], c[2] - c[3])) / whole;
    w[2] = Dot(c[0] - c[3], Cross(c[1] - c[3], x - c[3])) / whole;
    w[3] = 1 - w[0] - w[1] - w[2];
    return w;
}

// The plane condition of an outer cell at t.
inline Real PlaneCondition(const V3 p[3], const V3 r[3], const V3& x, Real t)
{
    const V3 q0 = p[0] + r[0] * t, q1 = p[1] + r[1] * t, q2 = p[2] + r[2] * t;
    return Dot(Cross(q1 - q0, q2 - q0), x - q0);
}

// Bisection between lo and hi, which bracket a sign change of f.
template <class F>
Real Bisect(F f, Real lo, Real hi)
{
    Real flo = f(lo);
    for (int i = 0; i < 200; ++i)
    {
        const Real mid = (lo + hi) / 2;
        const Real fm = f(mid);
        if ((fm <= 0) == (flo <= 0))
        {
            lo = mid;
            flo = fm;
        }
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

// An outer cell's t (the first sign change of the plane condition at or
// after 0, by bisection) and its three weights, in long double.
inline std::array<Real, 4> OuterWeights(const Cloud& cloud, const Tetrahedron& cell, const V3& x, Real& outT)
{
    V3 p[3], r[3];
    for (int k = 0; k < 3; ++k)
    {
        p[k] = V3(cloud.positions[size_t(cell.indices[k])]);
        r[k] = V3(cloud.rays[size_t(cell.indices[k])]);
    }
    const auto f = [&](Real t) { return PlaneCondition(p, r, x, t); };
    Real lo = 0, hi = 1e-3L;
    while (hi < 1e6L && (f(hi) <= 0) == (f(lo) <= 0))
    {
        lo = hi;
        hi *= 2;
    }
    const Real t = Bisect(f, lo, hi);
    outT = t;
    const V3 q0 = p[0] + r[0] * t, q1 = p[1] + r[1] * t, q2 = p[2] + r[2] * t;
    const V3 n = Cross(q1 - q0, q2 - q0);
    const Real nn = Dot(n, n);
    std::array<Real, 4> w;
    w[0] = Dot(Cross(q1 - x, q2 - x), n) / nn;
    w[1] = Dot(Cross(q2 - x, q0 - x), n) / nn;
    w[2] = 1 - w[0] - w[1];
    w[3] = 0;
    return w;
}

// The cell's oracle weights at x.
inline std::array<Real, 4> OracleWeights(const Cloud& cloud, int cellIndex, const V3& x, Real& t)
{
    const Tetrahedron& cell = cloud.cells[size_t(cellIndex)];
    t = 0;
    return cell.indices[3] >= 0 ? InnerWeights(cloud, cell, x) : OuterWeights(cloud, cell, x, t);
}
} // namespace probecloud
