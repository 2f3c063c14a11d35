/*
 * Provides the matrix, plane, box, quad and triangle arithmetic behind the visibility tests.
 * Matrices are stored by rows and multiply column vectors, so translation sits in elements 3, 7
 * and 11. The box tests share one scheme: a sign mask prepared with each plane selects the box
 * corner to measure, and the smallest result decides. Masks must therefore be rebuilt whenever
 * their plane changes, and box vectors need w = 1 for the plane's distance to count. The remaining
 * functions derive planes and corners from clip matrices and expand quantised boxes and portals.
 */
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"

#include "Runtime/Camera/Visibility/VisibilityMath.h"

#include <cmath>
#include <cstring>

// The point-to-triangle distance is the region method: the plane of the
// triangle is divided into seven regions around it by the lines of its
// edges, and the nearest point is found in closed form for the region that
// holds the projection of p.

namespace
{
// The pairs are added in the same order as in BoxTouchesFrustum, so its grouped sums match this
// one.
float HorizontalSum(__m128 v)
{
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// dot(plane, mask ? x : y)
float MaskedDot(__m128 plane, __m128 mask, __m128 x, __m128 y)
{
    // Mask lanes are all ones or all zeros, which makes this a per-lane choice without a branch.
    __m128 v = _mm_or_ps(_mm_and_ps(mask, x), _mm_andnot_ps(mask, y));
    return HorizontalSum(_mm_mul_ps(v, plane));
}

// Whether the running minimum went below 0; a NaN never does.
struct RunningMinimum
{
    // With nothing added the value stays at the maximum, so an empty plane list accepts.
    float m_Value = kVisibilityFloatMax;
    void Add(float v) { m_Value = v < m_Value ? v : m_Value; }
    bool BelowZero() const { return m_Value < 0.0f; }
};

__m128 LoadMask(const uint32_t mask[4]) { return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask))); }
} // namespace

void Transpose(float m[16])
{
    // Visits the elements above the diagonal only; covering both halves would swap each pair back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            float t = m[4 * r + c];
            m[4 * r + c] = m[4 * c + r];
            m[4 * c + r] = t;
        }
}

// Computes out = b * a, the transform that applies a first and then b. The product is built in a
// local array, so out may be a or b.
void CopyMultiply(float out[16], const float a[16], const float b[16])
{
    float result[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result[4 * r + c] = b[4 * r + 0] * a[0 + c] + b[4 * r + 1] * a[4 + c] + b[4 * r + 2] * a[8 + c] +
                                b[4 * r + 3] * a[12 + c];
    memcpy(out, result, sizeof(result));
}

// Appends n after m's own transform; m is both input and output, which CopyMultiply's local result
// allows.
void MultiplyInto(float m[16], const float n[16]) { CopyMultiply(m, m, n); }

namespace
{
// The 2 x 2 sub-determinants of rows 0-1 (s) and rows 2-3 (c), formed once
// for the determinant and every cofactor.
struct SubDeterminants
{
    float s[6], c[6];
    explicit SubDeterminants(const float a[16])
    {
        s[0] = a[0] * a[5] - a[1] * a[4];
        s[1] = a[0] * a[6] - a[2] * a[4];
        s[2] = a[0] * a[7] - a[3] * a[4];
        s[3] = a[1] * a[6] - a[2] * a[5];
        s[4] = a[1] * a[7] - a[3] * a[5];
        s[5] = a[2] * a[7] - a[3] * a[6];
        c[5] = a[10] * a[15] - a[11] * a[14];
        c[4] = a[9] * a[15] - a[11] * a[13];
        c[3] = a[9] * a[14] - a[10] * a[13];
        c[2] = a[8] * a[15] - a[11] * a[12];
        c[1] = a[8] * a[14] - a[10] * a[12];
        c[0] = a[8] * a[13] - a[9] * a[12];
    }
    // Laplace expansion over two row pairs: each s is paired with the c of the two remaining
    // columns, as s[0] (columns 0 and 1) with c[5] (columns 2 and 3).
    float Determinant() const { return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0]; }
};
} // namespace

float Determinant(const float m[16]) { return SubDeterminants(m).Determinant(); }

// Both branches fill a local array and copy it last, so out may be m. The matrix must be
// invertible: no failure is reported, and a zero determinant would leave infinities or NaNs.
void Invert(float out[16], const float m[16])
{
    float r[16];
    // The comparison is exact; a last row that differs by rounding takes the general branch.
    if (m[12] == 0.0f && m[13] == 0.0f && m[14] == 0.0f && m[15] == 1.0f)
    {
        // Affine: the 3 x 3 part through its adjugate, translation -(A^-1) t.
        float a00 = m[0], a01 = m[1], a02 = m[2], a10 = m[4], a11 = m[5], a12 = m[6], a20 = m[8], a21 = m[9],
              a22 = m[10];
        // The cofactors of the first row serve twice, for the determinant and as the first column
        // of the inverse.
        float c00 = a11 * a22 - a12 * a21, c01 = a12 * a20 - a10 * a22, c02 = a10 * a21 - a11 * a20;
        float det = a00 * c00 + a01 * c01 + a02 * c02;
        float inv = 1.0f / det;
        r[0] = c00 * inv;
        r[1] = (a02 * a21 - a01 * a22) * inv;
        r[2] = (a01 * a12 - a02 * a11) * inv;
        r[4] = c01 * inv;
        r[5] = (a00 * a22 - a02 * a20) * inv;
        r[6] = (a02 * a10 - a00 * a12) * inv;
        r[8] = c02 * inv;
        r[9] = (a01 * a20 - a00 * a21) * inv;
        r[10] = (a00 * a11 - a01 * a10) * inv;
        float tx = m[3], ty = m[7], tz = m[11];
        // Uses the inverted 3 x 3 part, so it has to follow it. A uniform scale of 2 with
        // translation 6 on x inverts to 0.5 and -3.
        r[3] = -(r[0] * tx + r[1] * ty + r[2] * tz);
        r[7] = -(r[4] * tx + r[5] * ty + r[6] * tz);
        r[11] = -(r[8] * tx + r[9] * ty + r[10] * tz);
        r[12] = 0.0f;
        r[13] = 0.0f;
        r[14] = 0.0f;
        r[15] = 1.0f;
        memcpy(out, r, sizeof(r));
        return;
    }
    const float* a = m;
    SubDeterminants d(m);
    const float* s = d.s;
    const float* c = d.c;
    // r first receives the adjugate, the transposed cofactors; dividing by the determinant below
    // turns it into the inverse.
    r[0] = a[5] * c[5] - a[6] * c[4] + a[7] * c[3];
    r[1] = -a[1] * c[5] + a[2] * c[4] - a[3] * c[3];
    r[2] = a[13] * s[5] - a[14] * s[4] + a[15] * s[3];
    r[3] = -a[9] * s[5] + a[10] * s[4] - a[11] * s[3];
    r[4] = -a[4] * c[5] + a[6] * c[2] - a[7] * c[1];
    r[5] = a[0] * c[5] - a[2] * c[2] + a[3] * c[1];
    r[6] = -a[12] * s[5] + a[14] * s[2] - a[15] * s[1];
    r[7] = a[8] * s[5] - a[10] * s[2] + a[11] * s[1];
    r[8] = a[4] * c[4] - a[5] * c[2] + a[7] * c[0];
    r[9] = -a[0] * c[4] + a[1] * c[2] - a[3] * c[0];
    r[10] = a[12] * s[4] - a[13] * s[2] + a[15] * s[0];
    r[11] = -a[8] * s[4] + a[9] * s[2] - a[11] * s[0];
    r[12] = -a[4] * c[3] + a[5] * c[1] - a[6] * c[0];
    r[13] = a[0] * c[3] - a[1] * c[1] + a[2] * c[0];
    r[14] = -a[12] * s[3] + a[13] * s[1] - a[14] * s[0];
    r[15] = a[8] * s[3] - a[9] * s[1] + a[10] * s[0];
    float det = d.Determinant();
    if (det != 1.0f)
    {
        float inv = 1.0f / det;
        for (float& v : r)
            v *= inv;
    }
    memcpy(out, r, sizeof(r));
}

// Maps x and y to -1 to 1 but z to 0 to 1, the depth range PlanesFromClip assumes. A box from 2 to
// 6 on x gets scale 0.5 and offset -2, so 2 becomes -1 and 6 becomes 1. The box needs a non-zero
// extent on each axis.
void OrthoFromBox(float out[16], const float boxMin[3], const float boxMax[3])
{
    float dx = boxMax[0] - boxMin[0], dy = boxMax[1] - boxMin[1], dz = boxMax[2] - boxMin[2];
    float m[16] = {2.0f / dx, 0, 0, -(boxMax[0] + boxMin[0]) / dx, 0, 2.0f / dy, 0, -(boxMax[1] + boxMin[1]) / dy,
                   0, 0, 1.0f / dz, -boxMin[2] / dz, 0, 0, 0, 1};
    memcpy(out, m, sizeof(m));
}

// Builds two axes perpendicular to the direction and stores s, p and d as columns, so the
// direction ends up as the matrix's z axis.
void BasisFromDirection(float out[16], const float direction[3])
{
    float d[3] = {direction[0], direction[1], direction[2]};
    Normalise3(d);
    float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    float p[3];
    // Dropping the smallest component and swapping the other two, one negated, gives a
    // perpendicular vector that cannot be close to zero, so normalising it is well defined. For d
    // = (0, 0, 1) the tie goes to x and p is (0, -1, 0).
    if (ax <= ay && ax <= az)
    {
        p[0] = 0.0f;
        p[1] = -d[2];
        p[2] = d[1];
    }
    else if (ay <= ax && ay <= az)
    {
        p[0] = -d[2];
        p[1] = 0.0f;
        p[2] = d[0];
    }
    else
    {
        p[0] = -d[1];
        p[1] = d[0];
        p[2] = 0.0f;
    }
    Normalise3(p);
    float s[3];
    Cross3(d, p, s);
    Normalise3(s);
    MatrixFromColumns(out, s, p, d);
}

void MatrixFromColumns(float out[16], const float a[3], const float b[3], const float c[3])
{
    const float m[16] = {a[0], b[0], c[0], 0, a[1], b[1], c[1], 0, a[2], b[2], c[2], 0, 0, 0, 0, 1};
    memcpy(out, m, sizeof(m));
}

// Takes the third row, which for an affine matrix is the direction in which the transformed z
// grows fastest.
void RowDirection(const float m[16], float out[3])
{
    out[0] = m[8];
    out[1] = m[9];
    out[2] = m[10];
    Normalise3(out);
}

// Divides by w without a test, so points with w = 0 give infinities or NaNs; an affine matrix has
// w = 1. Results are computed before out is written, so out may be p.
void TransformPoint(const float m[16], const float p[3], float out[3])
{
    float x = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
    float y = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
    float z = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
    float w = m[12] * p[0] + m[13] * p[1] + m[14] * p[2] + m[15];
    out[0] = x / w;
    out[1] = y / w;
    out[2] = z / w;
}

// Each clip inequality becomes a plane that is non-negative on the inside: -w <= x gives row 3
// plus row 0, x <= w gives row 3 minus row 0, and 0 <= z gives row 2 alone. Dividing by the
// normal's length makes the plane values true distances.
void PlanesFromClip(const float m[16], float planes[6][4], bool& farFlag)
{
    const float* r0 = m;
    const float* r1 = m + 4;
    const float* r2 = m + 8;
    const float* r3 = m + 12;
    for (int i = 0; i < 4; ++i)
    {
        planes[0][i] = r3[i] + r0[i];
        planes[1][i] = r3[i] - r0[i];
        planes[2][i] = r3[i] + r1[i];
        planes[3][i] = r3[i] - r1[i];
        planes[4][i] = r2[i];
        planes[5][i] = r3[i] - r2[i];
    }
    for (int p = 0; p < 6; ++p)
    {
        // A plane without a normal (the far plane of an infinite projection)
        // is left as it is rather than divided by zero.
        float length = std::sqrt(Dot3(planes[p], planes[p]));
        if (length != 0.0f)
            for (int i = 0; i < 4; ++i)
                planes[p][i] /= length;
    }
    // The far plane counts only if it has a normal and faces against the near plane.
    farFlag = Dot3(planes[5], planes[5]) != 0.0f && Dot3(planes[5], planes[4]) < 0.0f;
}

// Sends the corners of the clip volume back through the inverse: four at depth 0, then four at
// depth 1 in the same order, so corners k and k + 4 end one side edge.
void CornersFromClip(const float m[16], float corners[8][3])
{
    static const float kClip[8][3] = {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0},
                                      {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}};
    float inverse[16];
    Invert(inverse, m);
    for (int k = 0; k < 8; ++k)
        TransformPoint(inverse, kClip[k], corners[k]);
}

// Intersects one plane from each of the pairs 0/1, 2/3 and 4/5, chosen by bits 2, 1 and 0 of k: k
// = 5 uses planes 1, 2 and 5. The three normals must be independent, otherwise det is 0.
void FrustumCorner(const QueryFrustum& frustum, int k, float out[3])
{
    const float* p0 = frustum.m_Planes[k >> 2];
    const float* p1 = frustum.m_Planes[2 + ((k >> 1) & 1)];
    const float* p2 = frustum.m_Planes[4 + (k & 1)];
    // n_i . x = -d_i by Cramer's rule.
    float n12[3], n20[3], n01[3];
    Cross3(p1, p2, n12);
    Cross3(p2, p0, n20);
    Cross3(p0, p1, n01);
    float det = Dot3(p0, n12);
    for (int i = 0; i < 3; ++i)
        out[i] = -(p0[3] * n12[i] + p1[3] * n20[i] + p2[3] * n01[i]) / det;
}

// Swaps the last two corners so that the four run around the rectangle, as BoxOverlapsQuad needs
// when it joins each corner to the next.
void FrustumNearQuad(const QueryFrustum& frustum, float out[4][3])
{
    FrustumCorner(frustum, 0, out[0]);
    FrustumCorner(frustum, 1, out[1]);
    FrustumCorner(frustum, 3, out[2]);
    FrustumCorner(frustum, 2, out[3]);
}

// Bounds all eight transformed corners, since rotation can make any of them extreme. The outputs
// are written last and may be the input box.
void TransformBoxBounds(float outMin[3], float outMax[3], const float m[16], const float boxMin[3],
                        const float boxMax[3])
{
    float lo[3] = {kVisibilityFloatMax, kVisibilityFloatMax, kVisibilityFloatMax};
    float hi[3] = {-kVisibilityFloatMax, -kVisibilityFloatMax, -kVisibilityFloatMax};
    for (int k = 0; k < 8; ++k)
    {
        float corner[3], p[3];
        BoxCorner(boxMin, boxMax, k, corner);
        TransformPoint(m, corner, p);
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = p[i] < lo[i] ? p[i] : lo[i];
            hi[i] = p[i] > hi[i] ? p[i] : hi[i];
        }
    }
    memcpy(outMin, lo, sizeof(lo));
    memcpy(outMax, hi, sizeof(hi));
}

void MakeMaskedPlane(MaskedPlane& out, const float plane[4])
{
    for (int i = 0; i < 4; ++i)
    {
        out.m_Plane[i] = plane[i];
        // A set lane marks a positive component, for which the box's maximum lies farther along
        // the normal; otherwise the minimum does. Plane (1, -1, 0, d) therefore selects maximum x
        // and minimum y.
        out.m_Mask[i] = plane[i] > 0.0f ? 0xFFFFFFFFu : 0u;
    }
}

void MakeSinglePlane(SinglePlane& out, const float plane[4])
{
    for (int i = 0; i < 4; ++i)
    {
        out.m_Plane[i] = plane[i];
        out.m_Mask[i] = plane[i] > 0.0f ? 0xFFFFFFFFu : 0u;
    }
}

// Measures the corner farthest along each normal; if even that is negative, the box lies wholly
// behind the plane. For plane (1, 0, 0, -5), a box from 2 to 4 on x gives -1 and is rejected, one
// from 2 to 6 gives 1. The test is conservative: a box outside near an edge where planes meet can
// still pass.
bool BoxTouchesPlaneSet(const PlaneSet& set, __m128 boxMin, __m128 boxMax)
{
    RunningMinimum minimum;
    for (uint32_t i = 0; i < set.m_Count; ++i)
        minimum.Add(MaskedDot(_mm_load_ps(set.m_Planes[i].m_Plane), LoadMask(set.m_Planes[i].m_Mask), boxMax, boxMin));
    return !minimum.BelowZero();
}

bool BoxTouchesPlane(const SinglePlane& plane, __m128 boxMin, __m128 boxMax)
{
    RunningMinimum minimum;
    minimum.Add(MaskedDot(_mm_load_ps(plane.m_Plane), LoadMask(plane.m_Mask), boxMax, boxMin));
    return !minimum.BelowZero();
}

// Passes low and high in swapped places, so the corner nearest to each plane's back is measured
// and a non-negative result means the whole grown box is in front. For plane (1, 0, 0, -5), a box
// from 6 to 8 passes with margin 0 but fails with margin 2, as 4 - 5 = -1. Without a list the
// frustum's own is used.
bool BoxInsidePlaneList(const QueryFrustum& frustum, __m128 a, __m128 b, const PlaneIndexList* list)
{
    const PlaneIndexList& planes = list != nullptr ? *list : frustum.m_PlaneList;
    __m128 e = _mm_load_ps(frustum.m_Margin);
    __m128 low = _mm_sub_ps(a, e);
    __m128 high = _mm_add_ps(b, e);
    RunningMinimum minimum;
    for (uint32_t i = 0; i < planes.m_Count; ++i)
    {
        const MaskedPlane& plane = frustum.m_MaskedPlanes[planes.m_Indices[i]];
        minimum.Add(MaskedDot(_mm_load_ps(plane.m_Plane), LoadMask(plane.m_Mask), low, high));
    }
    return !minimum.BelowZero();
}

namespace
{
// The box grown by the frustum's expansion vector, and whether it reaches the
// frustum's bounds on every axis.
__attribute__((always_inline)) inline bool GrownBoxInBounds(const QueryFrustum& frustum, __m128 a, __m128 b, __m128& low,
                                                            __m128& high)
{
    __m128 e = _mm_load_ps(frustum.m_Margin);
    low = _mm_sub_ps(a, e);
    high = _mm_add_ps(b, e);
    int outside = _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(high, _mm_load_ps(frustum.m_BoundsMin)),
                                            _mm_cmpgt_ps(low, _mm_load_ps(frustum.m_BoundsMax))));
    // Keeps the x, y and z lanes and ignores w. A box that just meets the bounds is not outside.
    return (outside & 7) == 0;
}
} // namespace

bool BoxTouchesPlaneList(const QueryFrustum& frustum, __m128 a, __m128 b, const PlaneIndexList* list)
{
    __m128 low, high;
    // The bounds test applies whichever list is passed, and it can reject a box before any plane
    // is read.
    if (!GrownBoxInBounds(frustum, a, b, low, high))
        return false;
    RunningMinimum minimum;
    const PlaneIndexList& planes = list != nullptr ? *list : frustum.m_PlaneList;
    for (uint32_t i = 0; i < planes.m_Count; ++i)
    {
        const MaskedPlane& plane = frustum.m_MaskedPlanes[planes.m_Indices[i]];
        minimum.Add(MaskedDot(_mm_load_ps(plane.m_Plane), LoadMask(plane.m_Mask), high, low));
    }
    return !minimum.BelowZero();
}

// Gives the answer of BoxTouchesPlaneList for the frustum's own list but tests the first six
// planes four at a time. That requires the group arrays to hold the same planes as the first six
// list entries; with any other grouping it falls back to the list.
bool BoxTouchesFrustum(const QueryFrustum& frustum, __m128 a, __m128 b)
{
    const PlaneIndexList& planes = frustum.m_PlaneList;
    if (frustum.m_GroupedPlanes != 6 || planes.m_Count < 6)
        return BoxTouchesPlaneList(frustum, a, b, nullptr);
    __m128 low, high;
    if (!GrownBoxInBounds(frustum, a, b, low, high))
        return false;
    // Lane k of a group is MaskedDot of its plane k: (x + y) + (z + w), where
    // the w term is the plane's w (the points' w is 1, the margin's 0).
    const __m128 hx = _mm_shuffle_ps(high, high, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 hy = _mm_shuffle_ps(high, high, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 hz = _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 lx = _mm_shuffle_ps(low, low, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 ly = _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 lz = _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 2, 2, 2));
    auto select = [](__m128 mask, __m128 x, __m128 y) { return _mm_or_ps(_mm_and_ps(mask, x), _mm_andnot_ps(mask, y)); };
    // Group arrays are indexed by component, then plane: g = 0 covers planes 0 to 3, and g = 1
    // planes 4 and 5 plus two empty lanes.
    auto sums = [&](int g) {
        const float(*p)[8] = frustum.m_GroupPlanes;
        const uint32_t(*m)[8] = frustum.m_GroupMasks;
        const int l = 4 * g;
        const __m128 x = _mm_mul_ps(select(LoadMask(m[0] + l), hx, lx), _mm_load_ps(p[0] + l));
        const __m128 y = _mm_mul_ps(select(LoadMask(m[1] + l), hy, ly), _mm_load_ps(p[1] + l));
        const __m128 z = _mm_mul_ps(select(LoadMask(m[2] + l), hz, lz), _mm_load_ps(p[2] + l));
        return _mm_add_ps(_mm_add_ps(x, y), _mm_add_ps(z, _mm_load_ps(p[3] + l)));
    };
    // Below 0 on some plane rejects; a NaN never does (nor do the empty lanes).
    const __m128 zero = _mm_setzero_ps();
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(sums(0), zero), _mm_cmplt_ps(sums(1), zero))) != 0)
        return false;
    RunningMinimum minimum;
    // Starts at 6 because the groups have already covered the entries before it.
    for (uint32_t i = 6; i < planes.m_Count; ++i)
    {
        const MaskedPlane& plane = frustum.m_MaskedPlanes[planes.m_Indices[i]];
        minimum.Add(MaskedDot(_mm_load_ps(plane.m_Plane), LoadMask(plane.m_Mask), high, low));
    }
    return !minimum.BelowZero();
}

// Collects the planes that the box, grown by the margin and by c, is not entirely in front of. A
// box inside that grown box cannot be rejected by the planes left out, so the shorter list can
// stand in for the full one. Planes the box is wholly behind are listed too, and the return value
// says whether any plane is left.
bool PlanesCrossingBox(const QueryFrustum& frustum, __m128 a, __m128 b, __m128 c, PlaneIndexList& out)
{
    __m128 e = _mm_load_ps(frustum.m_Margin);
    __m128 low = _mm_sub_ps(_mm_sub_ps(a, e), c);
    __m128 high = _mm_add_ps(_mm_add_ps(e, b), c);
    out.m_Count = 0;
    const PlaneIndexList& planes = frustum.m_PlaneList;
    for (uint32_t i = 0; i < planes.m_Count; ++i)
    {
        int index = planes.m_Indices[i];
        const MaskedPlane& plane = frustum.m_MaskedPlanes[index];
        // Just the low eight bits of the index are stored, so plane indices must stay below 256.
        if (MaskedDot(_mm_load_ps(plane.m_Plane), LoadMask(plane.m_Mask), low, high) <= 0.0f)
            out.m_Indices[out.m_Count++] = int32_t(uint8_t(index));
    }
    return out.m_Count != 0;
}

namespace
{
// One bit per box side the point lies beyond; a point inside or on the surface gives 0. A point
// above the maximum on x and below the minimum on z gives 0x21.
uint32_t Outcode(const float p[3], const float boxMin[3], const float boxMax[3])
{
    uint32_t code = 0;
    code |= p[2] < boxMin[2] ? 0x20u : 0u;
    code |= p[1] < boxMin[1] ? 0x10u : 0u;
    code |= p[0] < boxMin[0] ? 0x08u : 0u;
    code |= p[2] > boxMax[2] ? 0x04u : 0u;
    code |= p[1] > boxMax[1] ? 0x02u : 0u;
    code |= p[0] > boxMax[0] ? 0x01u : 0u;
    return code;
}

// Separating axes of a segment and a box: the box's three axes, then the
// three cross products of the segment with them.
bool SegmentOverlapsBox(const float q0[3], const float q1[3], const float centre[3], const float half[3])
{
    float d[3], m[3], ad[3];
    for (int i = 0; i < 3; ++i)
    {
        // The segment is held as its midpoint relative to the box centre and its half vector,
        // which makes every axis test symmetric about 0.
        d[i] = (q1[i] - q0[i]) * 0.5f;
        m[i] = (q0[i] + q1[i]) * 0.5f - centre[i];
        ad[i] = std::fabs(d[i]);
        if (std::fabs(m[i]) > half[i] + ad[i])
            return false;
    }
    // On an axis perpendicular to the segment, the segment projects to a single point, so only the
    // box contributes a radius. The strict comparison counts contact as overlap.
    if (std::fabs(m[1] * d[2] - m[2] * d[1]) > half[1] * ad[2] + half[2] * ad[1])
        return false;
    if (std::fabs(m[2] * d[0] - m[0] * d[2]) > half[0] * ad[2] + half[2] * ad[0])
        return false;
    if (std::fabs(m[0] * d[1] - m[1] * d[0]) > half[0] * ad[1] + half[1] * ad[0])
        return false;
    return true;
}
} // namespace

// Runs from cheap to costly: a corner in the box, all corners beyond one side, an edge through the
// box, and last the box passing through the quad's interior. The quad must be flat and convex with
// its corners in order around the edge.
bool BoxOverlapsQuad(const float boxMin[3], const float boxMax[3], const float quad[4][3])
{
    uint32_t common = 0x3F;
    for (int i = 0; i < 4; ++i)
    {
        uint32_t code = Outcode(quad[i], boxMin, boxMax);
        if (code == 0)
            return true;
        common &= code;
    }
    // A bit left in common means all four corners lie beyond the same side, so the quad cannot
    // reach the box.
    if (common != 0)
        return false;
    float centre[3], half[3];
    for (int i = 0; i < 3; ++i)
    {
        centre[i] = (boxMin[i] + boxMax[i]) * 0.5f;
        half[i] = (boxMax[i] - boxMin[i]) * 0.5f;
    }
    for (int i = 0; i < 4; ++i)
        if (SegmentOverlapsBox(quad[i], quad[(i + 1) & 3], centre, half))
            return true;
    // Does the box's diagonal along the quad's normal pierce the quad?
    float e1[3], e2[3], n[3];
    Sub3(quad[1], quad[0], e1);
    Sub3(quad[2], quad[0], e2);
    Cross3(e1, e2, n);
    float p0[3], p1[3];
    for (int i = 0; i < 3; ++i)
    {
        // Selects the diagonal whose start is lowest along the normal and whose end is highest; n
        // = (0, 0, 1) runs from boxMin to boxMax.
        p0[i] = n[i] >= 0.0f ? boxMin[i] : boxMax[i];
        p1[i] = n[i] >= 0.0f ? boxMax[i] : boxMin[i];
    }
    // The diagonal's line through the quad is not enough: its ends must also
    // lie on either side of the quad's plane (or on it), else the whole box
    // lies to one side and cannot touch the quad.
    float d0[3], d1[3];
    Sub3(p0, quad[0], d0);
    Sub3(p1, quad[0], d1);
    if (Dot3(n, d0) > 0.0f || Dot3(n, d1) < 0.0f)
        return false;
    float diagonal[3];
    Sub3(p1, p0, diagonal);
    bool anyPositive = false, anyNegative = false;
    for (int i = 0; i < 4; ++i)
    {
        float a[3], b[3], ab[3];
        Sub3(quad[i], p0, a);
        Sub3(quad[(i + 1) & 3], p0, b);
        Cross3(a, b, ab);
        // The sign tells on which side of the quad's edge the diagonal passes. Equal signs on all
        // edges mean it goes through the quad, mixed signs that it misses; a zero, where it meets
        // the edge's line, counts for neither.
        float triple = Dot3(ab, diagonal);
        anyPositive = anyPositive || triple > 0.0f;
        anyNegative = anyNegative || triple < 0.0f;
    }
    return !(anyPositive && anyNegative);
}

// The triangle is c + s * e0 + t * e1, with p as the third argument and the shared corner c as the
// fourth. The squared distance is a quadratic in s and t, and the signs of s, t and s + t - det
// select the region.
float PointTriangleDistanceSq(const float a[3], const float b[3], const float p[3], const float c[3])
{
    float e0[3], e1[3], diff[3];
    Sub3(a, c, e0);
    Sub3(b, c, e1);
    Sub3(c, p, diff);
    float a00 = Dot3(e0, e0), a01 = Dot3(e0, e1), a11 = Dot3(e1, e1);
    float b0 = Dot3(diff, e0), b1 = Dot3(diff, e1), cc = Dot3(diff, diff);
    float det = a00 * a11 - a01 * a01;
    // det is four times the squared area, so triangles below an area of 0.005 count as degenerate.
    // They return the maximum, which drops out when the caller keeps the smallest distance.
    if (std::fabs(det) < 0.0001f)
        return kVisibilityFloatMax;
    det = std::fabs(det);
    // s and t are still multiplied by det, which lets the regions be told apart without dividing.
    float s = a01 * b1 - a11 * b0;
    float t = a01 * b0 - a00 * b1;
    float sqr;
    auto interior = [&](float s1, float t1) { return s1 * (a00 * s1 + a01 * t1 + 2 * b0) + t1 * (a01 * s1 + a11 * t1 + 2 * b1) + cc; };
    // The nearest point on edge t = 0 (s in [0, 1]) and on edge s = 0.
    auto edgeS = [&]() { return b0 >= 0 ? cc : (-b0 >= a00 ? a00 + 2 * b0 + cc : b0 * (-b0 / a00) + cc); };
    auto edgeT = [&]() { return b1 >= 0 ? cc : (-b1 >= a11 ? a11 + 2 * b1 + cc : b1 * (-b1 / a11) + cc); };
    if (s + t <= det)
    {
        // In region 4 both edges from c are candidates; b0 < 0 means the distance falls along e0,
        // so that edge is used.
        if (s < 0)
            sqr = (t < 0 && b0 < 0) ? edgeS() : edgeT(); // regions 4 and 3
        else if (t < 0)
            sqr = edgeS(); // region 5
        else
            sqr = interior(s / det, t / det); // region 0
    }
    else
    {
        // The squared length of the edge between a and b.
        float denom = a00 - 2 * a01 + a11;
        if (s < 0)
        {
            // region 2
            float tmp0 = a01 + b0, tmp1 = a11 + b1;
            // Decides between the edge from a to b and the edge s = 0; numer / denom is then the
            // position along the former, 0 at b and 1 at a.
            if (tmp1 > tmp0)
            {
                float numer = tmp1 - tmp0;
                sqr = numer >= denom ? a00 + 2 * b0 + cc : interior(numer / denom, 1 - numer / denom);
            }
            else
                sqr = tmp1 <= 0 ? a11 + 2 * b1 + cc : (b1 >= 0 ? cc : b1 * (-b1 / a11) + cc);
        }
        else if (t < 0)
        {
            // region 6
            float tmp0 = a01 + b1, tmp1 = a00 + b0;
            // Mirrors region 2 with the roles of a and b exchanged, so the ratio here runs from 0
            // at a to 1 at b.
            if (tmp1 > tmp0)
            {
                float numer = tmp1 - tmp0;
                sqr = numer >= denom ? a11 + 2 * b1 + cc : interior(1 - numer / denom, numer / denom);
            }
            else
                sqr = tmp1 <= 0 ? a00 + 2 * b0 + cc : (b0 >= 0 ? cc : b0 * (-b0 / a00) + cc);
        }
        else
        {
            // region 1
            float numer = a11 + b1 - a01 - b0;
            // Outside the edge's ends the nearest point is a corner: b for numer <= 0, a once
            // numer reaches denom.
            if (numer <= 0)
                sqr = a11 + 2 * b1 + cc;
            else
                sqr = numer >= denom ? a00 + 2 * b0 + cc : interior(numer / denom, 1 - numer / denom);
        }
    }
    // Rounding can push a distance near 0 slightly negative, and SphereReachesPortal takes a
    // square root of the result.
    return sqr < 0.0f ? 0.0f : sqr;
}

void DequantiseBox(const float parentMin[3], const float parentMax[3], const uint32_t quantised[3], float outMin[3],
                   float outMax[3])
{
    // Six 16-bit fractions are packed high half first: minimum x, y, z, then maximum x, y, z. A
    // first word of 0x00010002 holds minimum x = 1 and y = 2. They are relative to the parent, so
    // the parent's box must be expanded first.
    uint32_t lo[3] = {quantised[0] >> 16, quantised[0] & 0xFFFF, quantised[1] >> 16};
    uint32_t hi[3] = {quantised[1] & 0xFFFF, quantised[2] >> 16, quantised[2] & 0xFFFF};
    for (int i = 0; i < 3; ++i)
    {
        outMin[i] = DequantiseFraction(lo[i], parentMin[i], parentMax[i]);
        outMax[i] = DequantiseFraction(hi[i], parentMin[i], parentMax[i]);
    }
}

void DequantisePortal(const float tileMin[3], const float tileMax[3], float margin, const uint32_t portal[4],
                      PortalQuad& out)
{
    // The top two bits name the axis the portal is perpendicular to; the other two follow in
    // cyclic order, so axis 1 gives A = 2 and B = 0. The margin widens the rectangle within its
    // plane and leaves the plane where it is.
    uint32_t axis = portal[0] >> 30;
    uint32_t axisA = (axis + 1) % 3;
    uint32_t axisB = (axis + 2) % 3;
    float plane = DequantiseFraction(portal[1] & 0xFFFF, tileMin[axis], tileMax[axis]);
    float a0 = DequantiseFraction(portal[2] >> 16, tileMin[axisA], tileMax[axisA]) - margin;
    float a1 = DequantiseFraction(portal[2] & 0xFFFF, tileMin[axisA], tileMax[axisA]) + margin;
    float b0 = DequantiseFraction(portal[3] >> 16, tileMin[axisB], tileMax[axisB]) - margin;
    float b1 = DequantiseFraction(portal[3] & 0xFFFF, tileMin[axisB], tileMax[axisB]) + margin;
    // Corners 0 and 1 are opposite each other, as are 2 and 3, so this is not the order around the
    // edge that BoxOverlapsQuad expects.
    const float as[4] = {a0, a1, a0, a1};
    const float bs[4] = {b0, b1, b1, b0};
    out.m_Plane = plane;
    for (int k = 0; k < 4; ++k)
    {
        out.m_Corners[k][axis] = plane;
        out.m_Corners[k][axisA] = as[k];
        out.m_Corners[k][axisB] = bs[k];
    }
}

// Each row holds BoxCorner indices. Successive entries, including last to first, differ in one
// bit, so they follow the face's edges, which DrawHatchedBox relies on.
const uint8_t kBoxFaceCorners[6][4] = {{0, 4, 6, 2}, {0, 1, 5, 4}, {0, 2, 3, 1},
                                       {1, 3, 7, 5}, {2, 6, 7, 3}, {4, 5, 7, 6}};

// Bits 0, 1 and 2 of k select the maximum on x, y and z: k = 5 is maximum x, minimum y, maximum z.
void BoxCorner(const float boxMin[3], const float boxMax[3], int k, float out[3])
{
    out[0] = (k & 1) != 0 ? boxMax[0] : boxMin[0];
    out[1] = (k & 2) != 0 ? boxMax[1] : boxMin[1];
    out[2] = (k & 4) != 0 ? boxMax[2] : boxMin[2];
}

void BoxFaceCorners(const float boxMin[3], const float boxMax[3], int face, float out[4][3])
{
    for (int i = 0; i < 4; ++i)
        BoxCorner(boxMin, boxMax, kBoxFaceCorners[face][i], out[i]);
}

void QueryFrustum::Reset()
{
    memset(this, 0, sizeof(*this));
    // Elements 0, 5, 10 and 15 form the diagonal, so the clip matrix starts as the identity.
    for (int i = 0; i < 4; ++i)
        m_ClipMatrix[5 * i] = 1.0f;
    // The x, y and z bounds stay 0, while the w lanes get the widest range so that a comparison of
    // whole vectors does not fail on w.
    m_BoundsMin[3] = -kVisibilityFloatMax;
    m_BoundsMax[3] = kVisibilityFloatMax;
}
