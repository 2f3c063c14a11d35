#pragma once

// ParticleRenderer (class 26, a Renderer of type 5): draws the particles of
// the ParticleEmitter on its game object as quads built on the CPU for each
// camera, in that camera's view space, straight into the device's dynamic
// vertex buffer (LegacyParticleGeometry.h). It picks each particle's
// texture-sheet tile from its remaining energy. It is renderable only while
// the emitter holds particles, and its bounds are the emitter's box widened
// by the largest particle (and, for streaks drawn backwards, by their tails).
//
// Stored form (class version 2) after the Renderer fields:
// m_CameraVelocityScale, m_StretchParticles, m_LengthScale,
// m_VelocityScale, m_MaxParticleSize, "UV Animation" {"x Tile", "y Tile",
// "cycles"}. Version 1 stored the tile count alone, as
// "m_AnimatedTextureCount", which becomes "x Tile".
//
// Main thread only.

#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

class ParticleEmitter;

class ParticleRenderer : public Renderer
{
public:
    static constexpr ClassID kClassID = ClassID::ParticleRenderer;
    static const char* GetClassStringStatic() { return "ParticleRenderer"; }
    static const char* GetTypeString() { return "ParticleRenderer"; }

    // The texture-sheet settings, stored as one group.
    struct UVAnimation
    {
        static const char* GetTypeString() { return "UVAnimation"; }
        int xTile = 1;
        int yTile = 1;
        float cycles = 1.0f;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    ParticleRenderer(MemoryLabel label, ObjectCreationMode creationMode);
    ~ParticleRenderer() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
    // m_MaxParticleSize 0 when not positive, tiles 1 when not above 1,
    // cycles 0 when not positive.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    // Renderable exactly while the emitter holds particles (then its bounds
    // changed); without an emitter it leaves the update list. Then the
    // scene registration.
    void UpdateRenderer() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // BaseRenderer.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void UpdateTransformInfo() override;

    // The emitter's box grown by the tails (mode 3) and the largest
    // particle, in the emitter's space; the zero box without an emitter.
    AABB ComputeParticleBounds() const;

    // The tile table from the tile counts (below 1 they become 1).
    void BuildUVTiles();
    void SetUVAnimationXTile(int tiles);
    void SetUVAnimationYTile(int tiles);
    void SetUVAnimationCycles(float cycles);
    // A copy of the given tiles; a count whose bytes overflow gives none.
    void SetUVTiles(const Rectf* tiles, int count);
    const std::vector<Rectf>& GetUVTiles() const { return m_UVTiles; }
    int GetUVAnimationXTile() const { return m_UVAnimation.xTile; }
    int GetUVAnimationYTile() const { return m_UVAnimation.yTile; }
    float GetUVAnimationCycles() const { return m_UVAnimation.cycles; }

    int GetRenderMode() const { return m_StretchParticles; }
    void SetRenderMode(int mode) { m_StretchParticles = mode; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }

private:
    ParticleEmitter* GetEmitter() const;

    float m_CameraVelocityScale = 0.0f;
    int m_StretchParticles = 0;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;
    UVAnimation m_UVAnimation;
    std::vector<Rectf> m_UVTiles;
};
