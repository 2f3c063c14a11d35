// The class table's entries of the older particle components, and their
// generators' reseeding: each class registers its seeding function in
// callback array 0, which a single-mode scene load calls once the load is
// integrated, so every such load restarts the sequences.

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Particles/Legacy/LegacyEmitters.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

namespace
{
constexpr int kReseedCallbackArray = 0;

// Each function puts one generator back to a fixed seed, which makes its sequence repeatable. The
// seeds must agree with those listed at LegacyRandom, and they differ so that the generators do
// not run through the same numbers.
void SeedEmitterRandom() { LegacyRandom::Emitter().Seed(5); }
void SeedEllipsoidRandom() { LegacyRandom::Ellipsoid().Seed(3); }
void SeedMeshRandom() { LegacyRandom::MeshEmitter().Seed(4); }
void SeedAnimatorRandom() { LegacyRandom::Animator().Seed(2); }

void ResetLegacyParticleGlobals()
{
    ParticleEmitter::ResetForTests();
}
// Initialising this constant is what performs the registration, during static initialisation; its
// value is not read.
const bool s_LegacyResetRegistered = RegisterStateReset(ResetLegacyParticleGlobals, kStateResetSubsystems);

// Adds the table row of a class that can be instantiated. T must provide kClassID and
// GetClassStringStatic, and ProduceObjectOfClass must be able to build it. The base is ensured
// first because the row refers to it by its class number.
template <class T>
void RegisterConcrete(int base)
{
    // The emitters' rows come before their base's in the class table.
    EnsureClassRegistered(base);
    Object::RegisterClass(int(T::kClassID), base, T::GetClassStringStatic(), int(sizeof(T)), ProduceObjectOfClass<T>,
                          false);
}

void RegisterClass_ParticleEmitter()
{
    // A null factory and a final true set this row apart from those of RegisterConcrete: the base
    // class is listed, but its row offers no way to create an object.
    Object::RegisterClass(int(ClassID::ParticleEmitter), int(ClassID::Component), "ParticleEmitter",
                          int(sizeof(ParticleEmitter)), nullptr, true);
}
void RegisterClass_EllipsoidParticleEmitter() { RegisterConcrete<EllipsoidParticleEmitter>(int(ClassID::ParticleEmitter)); }
void RegisterClass_MeshParticleEmitter() { RegisterConcrete<MeshParticleEmitter>(int(ClassID::ParticleEmitter)); }
void RegisterClass_ParticleAnimator() { RegisterConcrete<ParticleAnimator>(int(ClassID::Component)); }
void RegisterClass_WorldParticleCollider() { RegisterConcrete<WorldParticleCollider>(int(ClassID::Component)); }
// Has Renderer as its base, unlike the animator and the collider, which sit directly under
// Component.
void RegisterClass_ParticleRenderer() { RegisterConcrete<ParticleRenderer>(int(ClassID::Renderer)); }

// Registering and unregistering both go through this accessor, so they cannot end up using
// different arrays.
CallbackArray& ReseedArray()
{
    return GetGlobalCallbacks().arrays[kReseedCallbackArray];
}

// Initialise and cleanup form a pair that must name the same function; otherwise the seeding
// callback would stay in the array after the class is cleaned up.
void InitializeClass_ParticleEmitter() { ReseedArray().Register(SeedEmitterRandom); }
void CleanupClass_ParticleEmitter() { ReseedArray().Unregister(SeedEmitterRandom); }
void InitializeClass_Ellipsoid() { ReseedArray().Register(SeedEllipsoidRandom); }
void CleanupClass_Ellipsoid() { ReseedArray().Unregister(SeedEllipsoidRandom); }
void InitializeClass_Mesh() { ReseedArray().Register(SeedMeshRandom); }
void CleanupClass_Mesh() { ReseedArray().Unregister(SeedMeshRandom); }
void InitializeClass_Animator() { ReseedArray().Register(SeedAnimatorRandom); }
void CleanupClass_Animator() { ReseedArray().Unregister(SeedAnimatorRandom); }
} // namespace

// Hands over the callbacks of each class in the order register, initialise, an unused third slot,
// cleanup. The emitter classes and the animator own a generator, so they need the initialise and
// cleanup pair that adds and removes its reseeding.
void RegisterLegacyParticleClasses()
{
    RegisterClassImplementation(int(ClassID::ParticleEmitter),
                                ClassCallbacks {RegisterClass_ParticleEmitter, InitializeClass_ParticleEmitter,
                                                nullptr, CleanupClass_ParticleEmitter});
    RegisterClassImplementation(int(ClassID::EllipsoidParticleEmitter),
                                ClassCallbacks {RegisterClass_EllipsoidParticleEmitter, InitializeClass_Ellipsoid,
                                                nullptr, CleanupClass_Ellipsoid});
    RegisterClassImplementation(int(ClassID::MeshParticleEmitter),
                                ClassCallbacks {RegisterClass_MeshParticleEmitter, InitializeClass_Mesh, nullptr,
                                                CleanupClass_Mesh});
    RegisterClassImplementation(int(ClassID::ParticleAnimator),
                                ClassCallbacks {RegisterClass_ParticleAnimator, InitializeClass_Animator, nullptr,
                                                CleanupClass_Animator});
    // The collider and the renderer have no generator to reseed, so registration is their sole
    // callback.
    RegisterClassImplementation(int(ClassID::WorldParticleCollider),
                                ClassCallbacks {RegisterClass_WorldParticleCollider, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::ParticleRenderer),
                                ClassCallbacks {RegisterClass_ParticleRenderer, nullptr, nullptr, nullptr});
}
