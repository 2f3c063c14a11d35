#pragma once

// LineRenderer (class 120, a Renderer of type 7): a polyline drawn as a flat
// band facing the current camera, its width and colour interpolated from
// the first point to the last. The points are world positions or local to
// the game object's transform. No mesh is kept: every draw builds the strip
// straight into the device's dynamic buffer.
//
// Also here: the strip drawing the line and trail renderers share.
//
// Main thread only. Errors are the engine's messages; the state stays
// consistent after each.

#include <cstdint>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Meshes/LineStrip.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

class Camera;

class LineRenderer : public Renderer
{
public:
    static constexpr ClassID kClassID = ClassID::LineRenderer;
    static const char* GetClassStringStatic() { return "LineRenderer"; }
    static const char* GetTypeString() { return "LineRenderer"; }

    LineRenderer(MemoryLabel label, ObjectCreationMode creationMode);
    ~LineRenderer() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void UpdateRenderer() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // BaseRenderer.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void UpdateTransformInfo() override;

    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool useWorldSpace);
    int GetVertexCount() const { return int(m_Positions.size()); }
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    void SetPosition(int index, const Vector3f& position);
    // False when the positions cannot be had (nothing changed).
    bool SetVertexCount(int count);
    void SetWidth(float start, float end);
    void SetColors(const ColorRGBA& start, const ColorRGBA& end);
    const LineParameters& GetParameters() const { return m_Parameters; }

private:
    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    dynamic_array<Vector3f> m_Positions;
};

// The camera the registry is rendering with, or null.
Camera* GetCurrentStripCamera();

// A point list that lives on the stack for fewer than 167 points and in a
// temporary block otherwise.
class StripPoints
{
public:
    explicit StripPoints(int count);
    ~StripPoints();
    StripPoints(const StripPoints&) = delete;
    StripPoints& operator=(const StripPoints&) = delete;
    Vector3f* Get() { return m_Points; }

private:
    static constexpr int kStackPoints = 166;
    Vector3f m_Stack[kStackPoints];
    Vector3f* m_Points;
};

// The most vertices a strip chunk may ask for: the dynamic buffer counts
// them as an int.
constexpr int64_t kMaxStripVertices = INT32_MAX;

// Builds the strip of `count` world points for the camera into a chunk of
// the dynamic buffer (channels VERTEX, COLOR, TEXCOORD as a triangle strip)
// and releases it; false when the buffer gives no chunk, or when the strip's
// two vertices a point are more than a chunk can hold (nothing is asked of
// the buffer then).
bool BuildStripChunk(LineParameters& params, const Camera& camera, const Vector3f* points, int count);

// Draws the chunk just built in camera space (the camera's camera-to-world
// matrix as the world matrix), with the renderer's property block.
void DrawStripChunk(const BaseRenderer& renderer, const Camera& camera, const VertexChannelBindings& channels);

void RegisterLineRendererClass();
