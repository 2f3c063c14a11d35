#include "Runtime/Lighting/LightProbes.h"

// Notes on the walk.
//
// Inside the hull each cell is a tetrahedron whose matrix gives the first
// three barycentric weights of a point directly. Beyond a hull triangle the
// cell is open: its corners are pushed outward along their hull rays by a
// t that puts the point into the pushed triangle's plane. That plane
// condition is a polynomial in t whose coefficients are affine in the point,
// so the bake stores them as one 3 x 4 matrix and a lookup evaluates three
// dot products and solves one cubic (or, where the rays make the cubic term
// vanish, a quadratic).
//
// The walk moves across the face opposite the most negative weight, so it
// heads for the point; it stops inside a cell (all weights >= 0), when it
// steps back to the cell it left one step before (the point lies in a gap
// two cells dispute), or after as many steps as there are cells. Each step
// computes the weights of the cell it stands on, so the result's weights
// always belong to the cell returned. Non-finite weights (an outer cell
// whose cubic divides by zero) stop the walk at once; the lookup then gives
// zero SH, never NaN.

#include <cmath>
#include <cstring>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
const char* const kSHNames[27] = {"sh[0]",  "sh[1]",  "sh[2]",  "sh[3]",  "sh[4]",  "sh[5]",  "sh[6]",
                                  "sh[7]",  "sh[8]",  "sh[9]",  "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                  "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                  "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
const char* const kMatrixNames[3][4] = {
    {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}};

bool AllFinite(const Vector4f& w)
{
    return std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z) && std::isfinite(w.w);
}

// The face to cross: the most negative weight's, the first on ties.
int MostNegativeWeight(const Vector4f& w)
{
    if (w.x < w.y && w.x < w.z && w.x < w.w)
        return 0;
    if (w.y < w.z && w.y < w.w)
        return 1;
    if (w.z < w.w)
        return 2;
    return 3;
}

float Row(const Matrix3x4f& m, int row, const Vector3f& p)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}
} // namespace

template <class TransferFunction>
void LightProbeCoefficients::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < 27; ++i)
        transfer.Transfer(sh[i], kSHNames[i]);
}

template <class TransferFunction>
void Matrix3x4f::Transfer(TransferFunction& transfer)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            transfer.Transfer(Get(row, column), kMatrixNames[row][column]);
}

template <class TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(indices[0], "indices[0]");
    transfer.Transfer(indices[1], "indices[1]");
    transfer.Transfer(indices[2], "indices[2]");
    transfer.Transfer(indices[3], "indices[3]");
    transfer.Transfer(neighbors[0], "neighbors[0]");
    transfer.Transfer(neighbors[1], "neighbors[1]");
    transfer.Transfer(neighbors[2], "neighbors[2]");
    transfer.Transfer(neighbors[3], "neighbors[3]");
    transfer.Transfer(matrix, "matrix");
}

LightProbes::LightProbes(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_BakedPositions(kMemRenderer), m_BakedCoefficients(kMemRenderer),
      m_Tetrahedra(kMemRenderer), m_HullRays(kMemRenderer)
{
}

LightProbes::~LightProbes() = default;

template <class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_BakedPositions, "bakedPositions", kMetaHidden);
    transfer.Transfer(m_BakedCoefficients, "bakedCoefficients");
    transfer.Transfer(m_Tetrahedra, "tetrahedra", kMetaHidden);
    transfer.Transfer(m_HullRays, "hullRays", kMetaHidden);
}

KAVIO_INSTANTIATE_TRANSFER(LightProbes)
KAVIO_DEFINE_TRANSFER_REDIRECTS(LightProbes)

void LightProbes::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    ValidateOrDrop();
}

bool LightProbes::ValidateOrDrop()
{
    const size_t probes = m_BakedPositions.size();
    const size_t cells = m_Tetrahedra.size();
    std::string fault;
    if (m_BakedCoefficients.size() != probes)
        fault = Format("%d coefficient sets for %d probes", int(m_BakedCoefficients.size()), int(probes));
    else if (m_HullRays.size() != probes)
        fault = Format("%d hull rays for %d probes", int(m_HullRays.size()), int(probes));
    for (size_t i = 0; i < cells && fault.empty(); ++i)
    {
        const Tetrahedron& cell = m_Tetrahedra[i];
        const bool outer = cell.indices[3] < 0;
        for (int k = 0; k < 4 && fault.empty(); ++k)
        {
            const int corner = cell.indices[k];
            if ((k < 3 || !outer) && (corner < 0 || size_t(corner) >= probes))
                fault = Format("cell %d names probe %d of %d", int(i), corner, int(probes));
            else if (cell.neighbors[k] < 0 || size_t(cell.neighbors[k]) >= cells)
                fault = Format("cell %d names neighbour %d of %d cells", int(i), cell.neighbors[k], int(cells));
        }
    }
    if (fault.empty())
        return true;
    ErrorStringObject(Format("Light probes '%s' are corrupt (%s) and light nothing.", GetName(), fault.c_str()),
                      GetInstanceID());
    m_BakedPositions.clear();
    m_BakedCoefficients.clear();
    m_Tetrahedra.clear();
    m_HullRays.clear();
    return false;
}

bool LightProbes::SetData(const dynamic_array<Vector3f>& positions,
                          const dynamic_array<LightProbeCoefficients>& coefficients,
                          const dynamic_array<Tetrahedron>& tetrahedra, const dynamic_array<Vector3f>& hullRays)
{
    m_BakedPositions.assign(positions.begin(), positions.end());
    m_BakedCoefficients.assign(coefficients.begin(), coefficients.end());
    m_Tetrahedra.assign(tetrahedra.begin(), tetrahedra.end());
    m_HullRays.assign(hullRays.begin(), hullRays.end());
    return ValidateOrDrop();
}

void LightProbes::SetBakedCoefficients(const float* data, int count)
{
    const int probes = GetProbeCount();
    if (!data || count != probes * 27)
    {
        ErrorString(Format("Number of coefficient sets (%i) has to be equal to current light probe count (%i).",
                           count / 27, probes));
        return;
    }
    m_BakedCoefficients.resize_uninitialized(size_t(probes));
    if (probes > 0)
        std::memcpy(m_BakedCoefficients.data(), data, size_t(probes) * sizeof(LightProbeCoefficients));
}

void LightProbes::GetCellWeights(int cellIndex, const Vector3f& position, Vector4f& w, float& t) const
{
    const Tetrahedron& cell = m_Tetrahedra[size_t(cellIndex)];
    const Matrix3x4f& m = cell.matrix;
    if (cell.indices[3] >= 0)
    {
        const Vector3f d = position - m_BakedPositions[size_t(cell.indices[3])];
        w.x = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
        w.y = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
        w.z = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
        w.w = 1.0f - w.x - w.y - w.z;
        return;
    }

    const Vector3f& p0 = m_BakedPositions[size_t(cell.indices[0])];
    const Vector3f& p1 = m_BakedPositions[size_t(cell.indices[1])];
    const Vector3f& p2 = m_BakedPositions[size_t(cell.indices[2])];
    const float h = Dot(position - p0, Cross(p2 - p0, p1 - p0));
    t = h;
    if (h < 0.0f)
    {
        // On the inner side of the hull triangle: back to the tetrahedron.
        w = Vector4f(0.0f, 0.0f, 0.0f, -1.0f);
        return;
    }
    const float a = Row(m, 0, position), b = Row(m, 1, position), c = Row(m, 2, position);
    if (cell.indices[3] == -1)
        t = SolveCubic(a, b, c);
    else
    {
        float root1 = 0.0f, root2 = 0.0f;
        t = SolveQuadratic(a, b, c, root1, root2) > 0 ? root1 : 0.0f;
    }
    const Vector3f q0 = p0 + m_HullRays[size_t(cell.indices[0])] * t;
    const Vector3f q1 = p1 + m_HullRays[size_t(cell.indices[1])] * t;
    const Vector3f q2 = p2 + m_HullRays[size_t(cell.indices[2])] * t;
    const Vector3f b3 = TriangleBarycentric(q0, q1, q2, position);
    w = Vector4f(b3.x, b3.y, b3.z, 0.0f);
}

void LightProbes::FindLightProbeTetrahedron(const Vector3f& position, int& cellIndex, Vector4f& weights, float& t,
                                            int& steps) const
{
    const int cells = GetCellCount();
    if (cellIndex < 0 || cellIndex >= cells)
        cellIndex = 0;
    steps = 0;
    if (cells == 0)
        return;
    int previous = -1, beforePrevious = -1;
    for (;;)
    {
        GetCellWeights(cellIndex, position, weights, t);
        if (!AllFinite(weights))
            return;
        if (weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f)
            return;
        if (cellIndex == beforePrevious || steps >= cells)
            return;
        beforePrevious = previous;
        previous = cellIndex;
        cellIndex = m_Tetrahedra[size_t(cellIndex)].neighbors[MostNegativeWeight(weights)];
        ++steps;
    }
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, BaseRenderer* renderer, float out[27],
                                            int& cellIndex, Vector4f& weights, float& t) const
{
    std::fill(out, out + 27, 0.0f);
    const int cells = GetCellCount();
    if (cells == 0)
    {
        cellIndex = -1;
        weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    if ((cellIndex < 0 || cellIndex >= cells) && renderer)
        cellIndex = renderer->GetLastLightProbeTetIndex();
    int steps = 0;
    FindLightProbeTetrahedron(position, cellIndex, weights, t, steps);
    if (renderer)
        renderer->SetLastLightProbeTetIndex(cellIndex);
    if (!AllFinite(weights))
    {
        weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const Tetrahedron& cell = m_Tetrahedra[size_t(cellIndex)];
    const int corners = cell.indices[3] >= 0 ? 4 : 3;
    for (int i = 0; i < corners; ++i)
    {
        const float w = weights[i];
        const float* sh = m_BakedCoefficients[size_t(cell.indices[i])].sh;
        for (int k = 0; k < 27; ++k)
            out[k] += w * sh[k];
    }
}

float SolveCubic(float a, float b, float c)
{
    const double A = a, B = b, C = c;
    const double d = A / 3.0;
    const double e = B / 3.0 - d * d;
    const double f = e * e * e;
    const double g = d * d * d - d * B / 2.0 + C / 2.0;
    const double h = f + g * g;
    if (h >= 0.0)
    {
        const double s = std::sqrt(h) - g;
        if (s > 0.0)
        {
            const double l = std::pow(s, 1.0 / 3.0);
            return float(l - e / l - d);
        }
        const double l = std::pow(-s, 1.0 / 3.0);
        return float(-l + e / l - d);
    }
    const double l = std::sqrt(-f);
    const double m = std::acos(-g / l);
    const double o = std::pow(l, 1.0 / 3.0);
    return float(std::cos(m / 3.0) * (o - e / o) - d);
}

Vector3f TriangleBarycentric(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, const Vector3f& p)
{
    const Vector3f n = Cross(q1 - q0, q2 - q0);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The signed area in the plane that drops axis `drop`: that component
    // of the triangle's cross product (one orientation for every triangle).
    int drop;
    if (ay <= ax && ax >= az)
        drop = 0;
    else if (ay >= ax && ay >= az)
        drop = 1;
    else
        drop = 2;
    const auto area = [drop](const Vector3f& u, const Vector3f& v, const Vector3f& w) {
        return Cross(v - u, w - u)[drop];
    };
    const float whole = area(q0, q1, q2);
    const float w0 = area(q1, q2, p) / whole;
    const float w1 = area(q2, q0, p) / whole;
    return Vector3f(w0, w1, 1.0f - w0 - w1);
}

// --- Class ------------------------------------------------------------------------------------------

namespace
{
void RegisterClass_LightProbes()
{
    EnsureClassRegistered(int(ClassID::NamedObject));
    Object::RegisterClass(int(ClassID::LightProbes), int(ClassID::NamedObject), "LightProbes",
                          int(sizeof(LightProbes)), ProduceObjectOfClass<LightProbes>, false);
}
} // namespace

void RegisterLightProbesClass()
{
    RegisterClassImplementation(int(ClassID::LightProbes),
                                ClassCallbacks {RegisterClass_LightProbes, nullptr, nullptr, nullptr});
}
