#pragma once

// TrailRenderer (class 96, a Renderer of type 6): a fading band behind a
// moving game object. Each frame it records the object's world position
// once the object has moved farther than the minimum distance from the last
// recorded point, forgets points older than the lifetime, and draws the
// points, newest first, as the camera-facing strip with widths from the
// start width at the object to the end width at the oldest point and the
// colours of a fixed five-colour table. It can destroy its game object once
// its trail has run out.
//
// Main thread only.

#include <deque>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Meshes/LineStrip.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

// The trail's stored colour table: five colours from the newest point
// (entry 0) to the oldest, stored as "Gradient" with the children
// "m_Color0" .. "m_Color4" (not the keyed gradient value type).
struct TrailColors
{
    ColorRGBA32 m_Color[5];

    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color0", "m_Color1", "m_Color2", "m_Color3", "m_Color4"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(m_Color[i], kNames[i]);
    }
};

class TrailRenderer : public Renderer
{
public:
    static constexpr ClassID kClassID = ClassID::TrailRenderer;
    static const char* GetClassStringStatic() { return "TrailRenderer"; }
    static const char* GetTypeString() { return "TrailRenderer"; }

    TrailRenderer(MemoryLabel label, ObjectCreationMode creationMode);
    ~TrailRenderer() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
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

    // The "OnTransformChanged" handler.
    void OnTransformChanged();

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    const TrailColors& GetColors() const { return m_Colors; }
    void SetColor(int index, const ColorRGBA32& color) { m_Colors.m_Color[index] = color; }

    // Newest first.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const std::deque<float>& GetTimes() const { return m_Times; }
    const MinMaxBounds& GetBounds() const { return m_Bounds; }
    bool HasTrail() const { return m_HasTrail; }

private:
    bool m_Moved = false;
    bool m_HasTrail = false;
    std::deque<Vector3f> m_Points;
    std::deque<float> m_Times;
    MinMaxBounds m_Bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    TrailColors m_Colors;
    LineParameters m_Parameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
};

void RegisterTrailRendererClass();
