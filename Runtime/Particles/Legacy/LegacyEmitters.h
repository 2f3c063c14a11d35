#pragma once

// The two concrete older emitters. EllipsoidParticleEmitter (class 15)
// scatters particles in an ellipsoid shell around the emitter;
// MeshParticleEmitter (class 87) places them on the vertices or triangles of
// a mesh and can push them out along the surface normals. Each class draws
// from a generator of its own (LegacyRandom).

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

class Mesh;

class EllipsoidParticleEmitter : public ParticleEmitter
{
public:
    static constexpr ClassID kClassID = ClassID::EllipsoidParticleEmitter;
    static const char* GetClassStringStatic() { return "EllipsoidParticleEmitter"; }
    static const char* GetTypeString() { return "EllipsoidParticleEmitter"; }

    EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetupParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                        int firstIndex) override;

    Vector3f ellipsoid {1.0f, 1.0f, 1.0f}; // semi-axes
    float minEmitterRange = 0.0f;          // relative inner radius of the shell
};

class MeshParticleEmitter : public ParticleEmitter
{
public:
    static constexpr ClassID kClassID = ClassID::MeshParticleEmitter;
    static const char* GetClassStringStatic() { return "MeshParticleEmitter"; }
    static const char* GetTypeString() { return "MeshParticleEmitter"; }

    MeshParticleEmitter(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The four stored values; the mesh reference stays.
    void Reset() override;

    void SetupParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                        int firstIndex) override;

    void SetMesh(Mesh* mesh);
    Mesh* GetMesh() const;
    int GetNextVertex() const { return m_NextVertex; }

    bool interpolateTriangles = false;
    bool systematic = false;
    float minNormalVelocity = 0.0f;
    float maxNormalVelocity = 0.0f;

private:
    PPtr<Mesh> m_Mesh;
    int m_NextVertex = 0;
};
