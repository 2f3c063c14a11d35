/*
 * Implements the particle system component: its modules and their stored form, playback, scripted
 * access to the particles and the colours, sizes and frames for drawing. Loading seeds the system,
 * prepares its shape and may call Play, which puts it on a global list; Pause, Clear and
 * Deactivate can take it off again. The playback methods steer through the flags in m_State, while
 * m_ReadOnlyState holds the stored settings. Paths that rebuild or drop the shape's mesh data, or
 * deactivate the system, call SyncJobs first, because jobs may still be using it.
 */
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/ParticlesInterface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Particles/ParticleSystemRendererLink.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

namespace
{
ParticleSystemRendererLink s_NullRendererLink;
// Points at the null link whenever no other is set, so GetParticleSystemRendererLink can
// dereference it unchecked.
ParticleSystemRendererLink* s_RendererLink = &s_NullRendererLink;

// The frame routine's calls.
class ParticlesOwner : public ParticlesInterface
{
public:
    void StartFrame() override { ParticleSystem::StartFrameUpdate(); }
    void FinishFrame() override { ParticleSystem::FinishFrameUpdate(); }
    void SyncJobs() override { ParticleSystem::SyncJobs(); }
    // The legacy emitters are driven through the same interface, although they are no
    // ParticleSystem.
    void UpdateAllEmitters() override { ParticleEmitter::UpdateAllEmitters(); }
};
ParticlesOwner s_ParticlesOwner;

void ResetParticleSystemGlobals()
{
    ParticleSystem::ResetForTests();
    s_RendererLink = &s_NullRendererLink;
}
const bool s_ParticleSystemResetRegistered = RegisterStateReset(ResetParticleSystemGlobals, kStateResetSubsystems);

void RegisterClass_ParticleSystem()
{
    Object::RegisterClass(int(ClassID::ParticleSystem), int(ClassID::Component), "ParticleSystem",
                          int(sizeof(ParticleSystem)), ProduceObjectOfClass<ParticleSystem>, false);
}

// The cast holds because the handler is registered under the ParticleSystem class ID only.
void OnParticleSystemMeshModified(Object* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->OnDidModifyMesh();
}

void OnParticleSystemMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->OnDidModifyMeshDelete();
}

void InitializeClass_ParticleSystem()
{
    // From here on the engine's frame calls reach the static methods of ParticleSystem through
    // this object; CleanupClass_ParticleSystem withdraws it again.
    SetParticlesInterface(&s_ParticlesOwner);
    const int id = int(ClassID::ParticleSystem);
    RegisterMessageHandler(id, kDidModifyMesh, OnParticleSystemMeshModified, kDidModifyMesh.parameterKind);
    RegisterMessageHandler(id, kDidDeleteMesh, OnParticleSystemMeshDeleted, kDidDeleteMesh.parameterKind);
}

void CleanupClass_ParticleSystem()
{
    SetParticlesInterface(nullptr);
    ParticleSystem::ResetForTests();
}
} // namespace

ParticleSystemRendererLink& GetParticleSystemRendererLink()
{
    return *s_RendererLink;
}

// Null brings back the null link. Only the pointer is kept, so a link must stay alive until it is
// replaced.
void SetParticleSystemRendererLink(ParticleSystemRendererLink* link)
{
    s_RendererLink = link ? link : &s_NullRendererLink;
}

// The modules created here must exist for the whole life of the object, since Transfer and
// EvaluateRenderData dereference them without a check. Each is allocated under kMemParticles, the
// label ReleaseModules frees it with.
ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode creationMode) : Component(label, creationMode)
{
    m_SizeModule = KAVIO_NEW(SizeModule, kMemParticles);
    m_RotationModule = KAVIO_NEW(RotationModule, kMemParticles);
    m_ColorModule = KAVIO_NEW(ColorModule, kMemParticles);
    m_UVModule = KAVIO_NEW(UVModule, kMemParticles);
    m_VelocityModule = KAVIO_NEW(VelocityModule, kMemParticles);
    m_ForceModule = KAVIO_NEW(ForceModule, kMemParticles);
    m_ExternalForcesModule = KAVIO_NEW(ExternalForcesModule, kMemParticles);
    m_ClampVelocityModule = KAVIO_NEW(ClampVelocityModule, kMemParticles);
    m_SizeBySpeedModule = KAVIO_NEW(SizeBySpeedModule, kMemParticles);
    m_RotationBySpeedModule = KAVIO_NEW(RotationBySpeedModule, kMemParticles);
    m_ColorBySpeedModule = KAVIO_NEW(ColorBySpeedModule, kMemParticles);
    m_CollisionModule = KAVIO_NEW(CollisionModule, kMemParticles);
    m_SubModule = KAVIO_NEW(SubModule, kMemParticles);
}

ParticleSystem::~ParticleSystem()
{
    // Deactivation took the system off the list; one destroyed without it
    // waits for the frame's jobs before its memory goes.
    if (m_ListIndex >= 0)
    {
        // Waiting comes first: a running job could otherwise still work on this system while it
        // leaves the list and its modules are deleted.
        SyncJobs();
        RemoveFromList();
    }
    ReleaseModules();
}

void ParticleSystem::ReleaseModules()
{
    KAVIO_DELETE(m_SizeModule, kMemParticles);
    KAVIO_DELETE(m_RotationModule, kMemParticles);
    KAVIO_DELETE(m_ColorModule, kMemParticles);
    KAVIO_DELETE(m_UVModule, kMemParticles);
    KAVIO_DELETE(m_VelocityModule, kMemParticles);
    KAVIO_DELETE(m_ForceModule, kMemParticles);
    KAVIO_DELETE(m_ExternalForcesModule, kMemParticles);
    KAVIO_DELETE(m_ClampVelocityModule, kMemParticles);
    KAVIO_DELETE(m_SizeBySpeedModule, kMemParticles);
    KAVIO_DELETE(m_RotationBySpeedModule, kMemParticles);
    KAVIO_DELETE(m_ColorBySpeedModule, kMemParticles);
    KAVIO_DELETE(m_CollisionModule, kMemParticles);
    KAVIO_DELETE(m_SubModule, kMemParticles);
}

// Serves reading and writing alike, so the names and the order below make up the stored form, and
// changing them affects data already saved.
template <class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    m_ReadOnlyState.Transfer(transfer);
    transfer.Transfer(m_InitialModule, "InitialModule");
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    transfer.Transfer(*m_SizeModule, "SizeModule");
    transfer.Transfer(*m_RotationModule, "RotationModule");
    transfer.Transfer(*m_ColorModule, "ColorModule");
    transfer.Transfer(*m_UVModule, "UVModule");
    transfer.Transfer(*m_VelocityModule, "VelocityModule");
    transfer.Transfer(*m_ForceModule, "ForceModule");
    transfer.Transfer(*m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocityModule, "ClampVelocityModule");
    transfer.Transfer(*m_SizeBySpeedModule, "SizeBySpeedModule");
    transfer.Transfer(*m_RotationBySpeedModule, "RotationBySpeedModule");
    transfer.Transfer(*m_ColorBySpeedModule, "ColorBySpeedModule");
    transfer.Transfer(*m_CollisionModule, "CollisionModule");
    transfer.Transfer(*m_SubModule, "SubModule");
    // Stored values may be out of range, so they are checked after reading.
    // ComputeSupportsProcedural comes after the checks and so sees the values as they leave them.
    if (transfer.IsReading())
    {
        m_ReadOnlyState.CheckConsistency();
        m_InitialModule.CheckConsistency();
        m_ShapeModule.CheckConsistency();
        m_EmissionModule.CheckConsistency();
        m_UVModule->CheckConsistency();
        m_ClampVelocityModule->CheckConsistency();
        m_SizeBySpeedModule->CheckConsistency();
        m_RotationBySpeedModule->CheckConsistency();
        m_ColorBySpeedModule->CheckConsistency();
        m_CollisionModule->CheckConsistency();
        ComputeSupportsProcedural();
        // New settings no longer match the state built up so far. AwakeAfterLoad clears the flag
        // again when it gets past its early return.
        m_State.invalidateProcedural = true;
    }
}

KAVIO_INSTANTIATE_TRANSFER(ParticleSystem)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ParticleSystem)

bool ParticleSystem::IsGameObjectActive() const
{
    // A component without a game object counts as inactive.
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    return gameObject && gameObject->IsActive();
}

void ParticleSystem::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    // With a stored seed of 0 this takes the next value of the process-wide counter, so every
    // awake seeds differently.
    m_InitialModule.SeedFromState(m_ReadOnlyState);
    // The cache is rebuilt while no job of this system runs.
    SyncJobs();
    m_ShapeModule.AwakeFromLoad(this, m_ReadOnlyState);
    // Seeding and the shape's data are needed in any case; transform, playback and list are left
    // alone for an inactive object or a default awake.
    if (!IsGameObjectActive() || awakeMode == AwakeFromLoadMode::kDefault)
        return;
    // Comes before Play, so that a prewarm finds the current matrices in the state.
    CacheTransform();
    m_State.maxScriptedSize = 0.0f;
    m_State.invalidateProcedural = false;
    if (IsApplicationPlaying() && m_ReadOnlyState.playOnAwake && int(awakeMode) != 16)
        Play(true);
    // Also picks up a system that was deactivated with particles alive, as Deactivate takes it off
    // the list but keeps them. After a Play that has listed it already, AddToList does nothing.
    if (m_Particles.array_size() > 0 || m_State.playing)
        AddToList();
}

void ParticleSystem::ResetWithContext()
{
    Component::ResetWithContext();
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    // Gives the system a renderer on the same object, but leaves one that is already there alone.
    // A failure to add it is only logged.
    if (!gameObject || gameObject->QueryComponentByClassID(int(ClassID::ParticleSystemRenderer)))
        return;
    std::string error;
    if (!AddComponent(*gameObject, int(ClassID::ParticleSystemRenderer), nullptr, &error))
        LogString(error);
}

void ParticleSystem::Deactivate(DeactivateMode deactivateMode)
{
    // Jobs must be done before the list changes and the base class deactivates the component.
    SyncJobs();
    RemoveFromList();
    Component::Deactivate(deactivateMode);
}

void ParticleSystem::CacheTransform()
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    // Without a transform the values cached last stay in force.
    if (!transform)
        return;
    // The matrices are cached without scale; the scale is kept apart in emitterScale.
    m_State.localToWorld = transform->GetLocalToWorldMatrixNoScale();
    m_State.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
    m_State.emitterScale = transform->GetWorldScaleLossy();
}

// --- The global list -----------------------------------------------------------------------------

void ParticleSystem::AddToList()
{
    // m_ListIndex is the system's place in the list, or -1 when it is not on it. The test makes
    // repeated calls harmless to the list: no system is entered twice.
    if (m_ListIndex >= 0)
        return;
    std::vector<ParticleSystem*>& list = GetList();
    m_ListIndex = int(list.size());
    list.push_back(this);
}

// Removes in constant time by moving the last entry into the gap: taking A from A, B, C leaves C,
// B, with C's index now 0. The list's order is therefore not kept, and a loop that removes the
// entry it is at must look at the same index again.
void ParticleSystem::RemoveFromList()
{
    if (m_ListIndex < 0)
        return;
    std::vector<ParticleSystem*>& list = GetList();
    const size_t index = size_t(m_ListIndex);
    ParticleSystem* last = list.back();
    list[index] = last;
    last->m_ListIndex = int(index);
    list.pop_back();
    // Must come last: when this system is itself the last entry, the lines above have just written
    // its old index back.
    m_ListIndex = -1;
}

// --- Playback ------------------------------------------------------------------------------------

void ParticleSystem::Play(bool restartWhenStopped)
{
    // A sub-emitter is not started by Play, and neither is a system on an inactive object.
    if (!IsGameObjectActive() || m_State.isSubEmitter)
        return;
    m_State.stopEmitting = false;
    m_State.playing = true;
    // Only a stopped system starts over. Pause clears `stopped`, so playing after a pause goes on
    // from the same time.
    if (m_State.stopped)
    {
        if (m_ReadOnlyState.prewarm)
        {
            // A prewarmed system skips the start delay. When the caller passes false it gets
            // neither prewarm nor delay, but its clock is still reset below.
            if (restartWhenStopped)
            {
                Prewarm();
                // The prewarm's Simulate leaves the system paused; it plays
                // on from the prewarmed particles.
                m_State.stopEmitting = false;
                m_State.playing = true;
            }
        }
        else
            m_State.delayT = m_ReadOnlyState.startDelay;
        // Reset after the prewarm, so playback starts at time 0 whatever the prewarm left in the
        // clock.
        m_State.t = 0.0f;
        m_State.numLoops = 0;
        m_State.accumulatedDt = 0.0f;
        m_State.emissionState = ParticleEmissionState();
        m_State.invalidateProcedural = false;
    }
    // A culled system that is procedural goes through Cull instead of being put on the list here.
    if (m_State.culled && IsProcedural())
        Cull();
    else
        AddToList();
}

// Ends emission only: `playing`, the list entry and the particles stay as they are, so those alive
// can live on. Clear removes them at once.
void ParticleSystem::Stop()
{
    m_State.stopped = true;
    m_State.stopEmitting = true;
}

// Clearing `stopped` is what makes a later Play resume instead of restarting, and it also keeps
// IsAlive true for a paused system without particles.
void ParticleSystem::Pause()
{
    m_State.playing = false;
    m_State.stopped = false;
    RemoveFromList();
}

void ParticleSystem::Clear(bool refresh)
{
    m_Particles.Clear();
    m_ParticlesStaging.Clear();
    m_State.emitReplay.clear();
    // Once emission has been stopped and the particles are gone there is nothing left to update,
    // so the system leaves the list. One that still emits stays on it.
    if (m_State.stopEmitting)
    {
        m_State.playing = false;
        RemoveFromList();
    }
    if (refresh)
    {
        UpdateBounds();
        FinishUpdate();
    }
}

bool ParticleSystem::IsAlive() const
{
    // True while playing, while paused, since Pause clears `stopped`, and as long as any particle
    // is left.
    return m_State.playing || !m_State.stopped || m_Particles.array_size() > 0;
}

void ParticleSystem::Emit(int count)
{
    if (count < 1)
        return;
    if (IsGameObjectActive())
    {
        // Together the two flags keep the system updating the new particles without emission of
        // its own, and a later Clear takes it off the list.
        m_State.playing = true;
        m_State.stopEmitting = true;
        AddToList();
    }
    // The particles are to appear at the transform's present place, so the cached matrices are
    // refreshed for this one emission. The old ones are put back afterwards, so that whatever else
    // reads the state still finds the values it had before the call.
    const Matrix4x4f localToWorld = m_State.localToWorld;
    const Matrix4x4f worldToLocal = m_State.worldToLocal;
    const Vector3f scale = m_State.emitterScale;
    CacheTransform();
    EmitIntoStep(m_Particles, m_State.t, 0.0f, 0, uint32_t(count), 0);
    m_State.localToWorld = localToWorld;
    m_State.worldToLocal = worldToLocal;
    m_State.emitterScale = scale;
}

void ParticleSystem::EmitParticle(const ParticleSystemParticle& particle)
{
    m_State.invalidateProcedural = true;
    ParticleSystemParticle record = particle;
    // More life left than the particle started with would make its normalized age negative: 8 left
    // of 5 would give -0.6.
    record.lifetime = std::min(record.lifetime, record.startLifetime);
    // Only ever raised here and in SetParticles; AwakeAfterLoad sets it back to 0.
    m_State.maxScriptedSize = std::max(m_State.maxScriptedSize, record.size);
    // Written as a negation so that a NaN lifetime is turned away along with 0 and negative ones.
    if (!(record.lifetime > 0.0f))
        return;
    if (IsGameObjectActive())
    {
        m_State.playing = true;
        m_State.stopEmitting = true;
        AddToList();
    }
    m_Particles.AddParticle(record);
    // Without playback no update can be counted on to refresh the bounds, so it happens here.
    if (!m_State.playing)
        UpdateBounds();
}

void ParticleSystem::SetParticles(const ParticleSystemParticle* particles, int count)
{
    m_State.invalidateProcedural = true;
    // A null array or a negative count is treated as an empty set of records.
    if (count < 0 || !particles)
        count = 0;
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.EnsureAxisOfRotation();
    m_Particles.SetEmitAccumulatorCount(ParticleSystemParticles::kMaxEmitAccumulators);
    m_Particles.CopyFromRecords(particles, size_t(count));
    for (size_t i = 0; i < size_t(count); ++i)
    {
        // The same limit as in EmitParticle, so normalized age does not start below 0.
        m_Particles.lifetime[i] = std::min(m_Particles.lifetime[i], m_Particles.startLifetime[i]);
        m_State.maxScriptedSize = std::max(m_State.maxScriptedSize, m_Particles.size[i]);
    }
    for (size_t i = 0; i < m_Particles.array_size();)
    {
        // After a kill the index stays, because the arrays have shrunk and slot i may now hold a
        // particle not yet looked at. A lifetime of exactly 0 passes this test, while EmitParticle
        // refuses it.
        if (m_Particles.lifetime[i] < 0.0f)
            KillParticle(m_Particles, i);
        else
            ++i;
    }
    if (!m_State.playing)
        UpdateBounds();
}

int ParticleSystem::GetParticles(ParticleSystemParticle* out, int count)
{
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.EnsureAxisOfRotation();
    m_Particles.SetEmitAccumulatorCount(ParticleSystemParticles::kMaxEmitAccumulators);
    // Asking for 10 with 4 alive gives 4, and a negative count gives 0. A null out copies nothing
    // but still returns the number.
    const size_t n = std::min(size_t(count > 0 ? count : 0), m_Particles.array_size());
    if (out)
        m_Particles.CopyToRecords(out, n);
    return int(n);
}

// Fills the draw arrays for the particles of [from, to) without changing the particles themselves.
// The arrays are indexed by particle, not from the start of the range, so each must reach up to
// `to`, and separate ranges can be filled by separate calls.
void ParticleSystem::EvaluateRenderData(const ParticleSystemParticles& ps, PackedColorRGBA* colors, float* sizes,
                                        float* frames, size_t from, size_t to)
{
    if (to <= from)
        return;
    // The stored colours and sizes go in first because the modules multiply into the arrays
    // instead of assigning.
    std::copy(ps.color.begin() + from, ps.color.begin() + to, colors + from);
    if (m_ColorModule->GetEnabled())
        m_ColorModule->Update(ps, colors, from, to);
    if (m_ColorBySpeedModule->GetEnabled())
        m_ColorBySpeedModule->Update(ps, colors, from, to);
    std::copy(ps.size.begin() + from, ps.size.begin() + to, sizes + from);
    if (m_SizeModule->GetEnabled())
        m_SizeModule->Update(ps, sizes, from, to);
    if (m_SizeBySpeedModule->GetEnabled())
        m_SizeBySpeedModule->Update(ps, sizes, from, to);
    // Red and blue change places only after the colour modules are done, as those multiply channel
    // by channel in the stored order.
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        for (size_t i = from; i < to; ++i)
            std::swap(colors[i].r, colors[i].b);
    // A caller that needs no sheet frames passes null.
    if (!frames)
        return;
    if (m_UVModule->GetEnabled())
        m_UVModule->Update(ps, frames, from, to);
    else
        std::fill(frames + from, frames + to, 0.0f);
}

void ParticleSystem::GetUVTiles(int& x, int& y) const
{
    if (!m_UVModule->GetEnabled())
    {
        // One tile fits the frame 0 that EvaluateRenderData writes while the module is disabled.
        x = y = 1;
        return;
    }
    m_UVModule->GetNumTiles(x, y);
}

void ParticleSystem::OnDidModifyMesh()
{
    // A job may be reading the mesh cache, so it has to finish before the cache is rebuilt.
    SyncJobs();
    m_ShapeModule.BuildMeshCache();
}

void ParticleSystem::OnDidModifyMeshDelete()
{
    // As for a changed mesh, running jobs must end before the shape lets go of its mesh.
    SyncJobs();
    m_ShapeModule.ForgetMesh();
}

void ParticleSystem::MergeStagingParticles()
{
    const size_t n = m_ParticlesStaging.array_size();
    if (n == 0)
        return;
    const size_t at = m_Particles.array_size();
    // The arrays grow first, then the staged particles fill the new slots: with 100 present and 20
    // staged, slots 100 to 119. Clearing the staging set afterwards keeps a second call from
    // adding them again.
    m_Particles.Resize(at + n);
    m_Particles.AppendFrom(m_ParticlesStaging, at, m_Particles.usesAxisOfRotation, m_Particles.numEmitAccumulators > 0);
    m_ParticlesStaging.Clear();
}

// --- Values --------------------------------------------------------------------------------------

void ParticleSystem::SetEnableEmission(bool value)
{
    m_EmissionModule.SetEnabled(value);
    // This setter and the four below change values the simulation has been running with, so each
    // marks the procedural state as no longer valid.
    m_State.invalidateProcedural = true;
}

void ParticleSystem::SetEmissionRate(float value)
{
    m_EmissionModule.GetData().rate.SetScalar(value);
    m_State.invalidateProcedural = true;
}

void ParticleSystem::SetStartSpeed(float value)
{
    m_InitialModule.GetSpeedCurve().SetScalar(value);
    m_State.invalidateProcedural = true;
}

void ParticleSystem::SetStartLifetime(float value)
{
    m_InitialModule.GetLifeTimeCurve().SetScalar(value);
    m_State.invalidateProcedural = true;
}

void ParticleSystem::SetGravityModifier(float value)
{
    m_InitialModule.SetGravityModifier(value);
    m_State.invalidateProcedural = true;
}

ColorRGBA ParticleSystem::GetStartColor()
{
    // Reads maxColor alone, whatever state the gradient is in, and scales its bytes to 0 to 1: 51
    // becomes 0.2.
    const PackedColorRGBA c = m_InitialModule.GetColor().maxColor;
    return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void ParticleSystem::SetStartColor(const ColorRGBA& color)
{
    // Stored as bytes, so a colour read back through GetStartColor can differ slightly from the
    // one set.
    m_InitialModule.GetColor().maxColor =
        PackedColorRGBA(NormalizedFloatToByte(color.r), NormalizedFloatToByte(color.g), NormalizedFloatToByte(color.b),
                        NormalizedFloatToByte(color.a));
}

void RegisterParticleSystemClass()
{
    // Only hands over the callbacks; the class itself is registered when
    // RegisterClass_ParticleSystem is called.
    RegisterClassImplementation(int(ClassID::ParticleSystem),
                                ClassCallbacks {RegisterClass_ParticleSystem, InitializeClass_ParticleSystem, nullptr,
                                                CleanupClass_ParticleSystem});
}
