#pragma once

// LightProbes (class 197, base NamedObject): a scene's baked probe cloud.
// Each probe has a position and nine spherical-harmonics coefficients per
// colour channel; the space around the probes is cut into tetrahedra inside
// their hull and open outer cells beyond each hull triangle. A lookup walks
// from the cell found last time to the cell holding the point and blends the
// SH of its corners with barycentric weights.
//
// Stored form (after NamedObject's): "bakedPositions" (vector of Vector3f,
// meta flag 1), "bakedCoefficients" (vector of elements typed "LightmapData":
// "sh[0]" .. "sh[26]", meta flag 0), "tetrahedra" (vector of "Tetrahedron":
// four "indices[i]", four "neighbors[i]", then "matrix" of "Matrix3x4f"
// stored row by row as "e00" .. "e23", meta flag 1), "hullRays" (vector of
// Vector3f, meta flag 1).
//
// Stored indices are not trusted: after a load the asset checks that every
// corner and neighbour names a probe or a cell and that coefficients and
// hull rays come one per probe; data that fails is logged and dropped, so
// the asset acts as one without probes. Lookups never allocate. Main thread.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/NamedObject.h"

class BaseRenderer;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

// Nine SH coefficients per channel, interleaved: float 3k + c is coefficient
// k of channel c (0 red, 1 green, 2 blue).
struct LightProbeCoefficients
{
    float sh[27];

    // The stored element type shares its name with the lightmap entries of
    // LightmapSettings (its children differ).
    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Three rows of four columns, column-major in memory: element (r, c) at
// float c x 3 + r. Stored row by row as "e" + row + column.
struct Matrix3x4f
{
    float m_Data[12];

    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& Get(int row, int column) { return m_Data[column * 3 + row]; }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// An inner tetrahedron (indices[3] >= 0): its 3 x 3 part maps the point
// minus the position of corner 3 to the first three weights. An outer cell
// (indices[3] < 0; -1 solved with a cubic, any other negative value with a
// quadratic): a hull triangle open outward, its whole matrix mapping
// (x, y, z, 1) to the polynomial's three coefficients; neighbours 0-2 are
// the neighbouring outer cells, 3 the tetrahedron behind the triangle.
struct Tetrahedron
{
    int indices[4];
    int neighbors[4];
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class LightProbes : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::LightProbes;
    static const char* GetClassStringStatic() { return "LightProbes"; }
    static const char* GetTypeString() { return "LightProbes"; }

    LightProbes(MemoryLabel label, ObjectCreationMode creationMode);
    ~LightProbes() override;

    int GetClassID() const override { return int(kClassID); }
    // Checks the loaded data (see the top of this file).
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The SH at a point into out[27] (zeros without cells: cell index -1,
    // weights 0). The walk starts at cellIndex when it names a cell, else at
    // the renderer's last cell when a renderer is given, else at cell 0; the
    // found cell is stored in cellIndex and in the renderer. Weights that are
    // not finite (a degenerate outer cell) leave the SH and the weights at
    // zero.
    void GetInterpolatedLightProbe(const Vector3f& position, BaseRenderer* renderer, float out[27], int& cellIndex,
                                   Vector4f& weights, float& t) const;
    // The walk alone: the cell reached, its weights, the outer cell's t and
    // the steps taken.
    void FindLightProbeTetrahedron(const Vector3f& position, int& cellIndex, Vector4f& weights, float& t,
                                   int& steps) const;
    // Replaces every coefficient set when data holds probe count x 27 floats;
    // else logs "Number of coefficient sets (%i) has to be equal to current
    // light probe count (%i)." and changes nothing.
    void SetBakedCoefficients(const float* data, int count);

    int GetProbeCount() const { return int(m_BakedPositions.size()); }
    int GetCellCount() const { return int(m_Tetrahedra.size()); }
    const dynamic_array<Vector3f>& GetBakedPositions() const { return m_BakedPositions; }
    const dynamic_array<LightProbeCoefficients>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    const dynamic_array<Tetrahedron>& GetTetrahedra() const { return m_Tetrahedra; }
    const dynamic_array<Vector3f>& GetHullRays() const { return m_HullRays; }

    // Writers and tests: the whole data set, checked as a load checks it
    // (false, with the message, when refused).
    bool SetData(const dynamic_array<Vector3f>& positions, const dynamic_array<LightProbeCoefficients>& coefficients,
                 const dynamic_array<Tetrahedron>& tetrahedra, const dynamic_array<Vector3f>& hullRays);

    // The weights of one cell at a point (t: the outer cell's solved t, or
    // its side test's value on the inner side).
    void GetCellWeights(int cell, const Vector3f& position, Vector4f& weights, float& t) const;

private:
    // False, with the message, when the data breaks an invariant; then every
    // array is emptied.
    bool ValidateOrDrop();

    dynamic_array<Vector3f> m_BakedPositions;
    dynamic_array<LightProbeCoefficients> m_BakedCoefficients;
    dynamic_array<Tetrahedron> m_Tetrahedra;
    dynamic_array<Vector3f> m_HullRays;
};

// A real root of t^3 + a t^2 + b t + c = 0, computed in double precision.
float SolveCubic(float a, float b, float c);

// The barycentric weights of p's projection onto the plane of the triangle
// (the coordinate plane that drops the normal's largest axis).
Vector3f TriangleBarycentric(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, const Vector3f& p);

// The LightProbes that the scene's LightmapSettings references, or null.
LightProbes* GetActiveLightProbes();

void RegisterLightProbesClass();
