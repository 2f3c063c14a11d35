#pragma once

// The camera-facing ribbon shared by the line and trail renderers (and the
// legacy particle renderer's side vectors): a polyline of world points
// becomes a triangle strip of two camera-space vertices per point, widened
// across the view and coloured along its length, while the world points'
// bounds are gathered.
//
// Contract: touches only its arguments; no allocation, no messages; any
// thread. The vertex output holds 2 x count vertices of 24 bytes.

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializationTypes.h"

// One strip vertex as the dynamic buffer lays out VERTEX, COLOR, TEXCOORD.
struct LineStripVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LineStripVertex) == 24, "a strip vertex is 24 bytes");

// The strip builder's block. Only the colours and widths are stored by the
// renderers that own one; the rest is filled before every build.
struct LineParameters
{
    LineStripVertex* outVertices = nullptr;
    MinMaxBounds* outBounds = nullptr;
    // Five colours spread evenly along the strip; when set they replace the
    // start and end colours.
    const ColorRGBA32* colorTable = nullptr;
    ColorRGBA32 m_StartColor;
    ColorRGBA32 m_EndColor;
    Matrix4x4f cameraMatrix = Matrix4x4f::identity;
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", TransferMetaFlags(0x800));
        transfer.Transfer(endWidth, "endWidth", TransferMetaFlags(0x800));
        transfer.Transfer(m_StartColor, "m_StartColor", TransferMetaFlags(0x800));
        transfer.Transfer(m_EndColor, "m_EndColor", TransferMetaFlags(0x800));
    }
};

// The side vector of a camera-space point moving along `direction`: the
// x and y of position x direction, scaled to `halfWidth` (zero for a
// direction pointing at the eye).
Vector2f CalculateStripSide(const Vector3f& position, const Vector3f& direction, float halfWidth);

// Writes the strip of `count` (at least 2) world points and grows the
// bounds by each point (widths not included).
void BuildLineStrip(const LineParameters& params, const Vector3f* points, int count);

// The colour of the five-colour table at `t` (0..1) in the packed byte
// interpolation the strip uses.
ColorRGBA32 SampleStripColorTable(const ColorRGBA32* table, float t);
