#pragma once

// The shape module's settings ("ShapeModule", version 2): where a new
// particle starts relative to the emitter and which way it flies. Stored
// after the module base: "type" (int), "radius", "angle" (degrees),
// "length", "boxX", "boxY", "boxZ" (float), "placementMode" (int), "m_Mesh"
// (PPtr<Mesh>), "randomDirection" (bool), alignment to 4. Data of version 1
// read by the tolerant reader gets "randomDirection" set when its type is 4.
// Enabled by default (a cone of 25 degrees).
//
// The module owns a generator, seeded from the system's settings.

#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Serialize/SerializePPtr.h"

class ShapeModule : public ParticleModule
{
public:
    enum Type
    {
        kSphere = 0,
        kSphereShell = 1,
        kHemiSphere = 2,
        kHemiSphereShell = 3,
        kCone = 4,
        kBox = 5,
        kMesh = 6,
        kConeShell = 7,
        kConeVolume = 8,
        kConeVolumeShell = 9,
        kTypeCount = 10
    };

    ShapeModule() : ParticleModule(true) {}

    static const char* GetTypeString() { return "ShapeModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Type, "type");
        transfer.Transfer(m_Radius, "radius");
        transfer.Transfer(m_Angle, "angle");
        transfer.Transfer(m_Length, "length");
        transfer.Transfer(m_BoxX, "boxX");
        transfer.Transfer(m_BoxY, "boxY");
        transfer.Transfer(m_BoxZ, "boxZ");
        transfer.Transfer(m_PlacementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_RandomDirection, "randomDirection");
        transfer.Align();
        if (transfer.IsOldVersion(1) && m_Type == kCone)
            m_RandomDirection = true;
    }

    // type into [0, 9], radius at least 0.01, angle into [0, 90], length and
    // the box sizes at least 0, placement mode into [0, 2].
    void CheckConsistency();
    void SeedFromState(const ParticleSystemReadOnlyState& roState) { ::SeedFromState(m_Random, roState); }

    int GetType() const { return m_Type; }
    float GetRadius() const { return m_Radius; }
    float GetAngle() const { return m_Angle; }
    float GetLength() const { return m_Length; }
    Vector3f GetBoxSize() const { return Vector3f(m_BoxX, m_BoxY, m_BoxZ); }
    int GetPlacementMode() const { return m_PlacementMode; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    bool GetRandomDirection() const { return m_RandomDirection; }
    const XorshiftRandom& GetRandom() const { return m_Random; }

private:
    int m_Type = kCone;
    float m_Radius = 1.0f;
    float m_Angle = 25.0f;
    float m_Length = 5.0f;
    float m_BoxX = 1.0f;
    float m_BoxY = 1.0f;
    float m_BoxZ = 1.0f;
    int m_PlacementMode = 0; // 0 vertices, 1 triangle edges, 2 triangle surfaces
    PPtr<Mesh> m_Mesh;
    bool m_RandomDirection = false;
    XorshiftRandom m_Random;
};
