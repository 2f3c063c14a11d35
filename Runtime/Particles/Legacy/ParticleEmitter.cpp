/*
 * Runs the older particle emitters: active ones sit in a circular list that UpdateAllEmitters
 * walks once per frame. For each, UpdateParticles first refreshes the shared PrivateParticleInfo,
 * then emits, then passes the particle array to the animator and the collider, and last puts the
 * renderer on its update list. Timed and scripted emission meet in Emit, which grows the array and
 * leaves the filling to the derived class's SetupParticles. The previous and current emitter
 * positions, kept between frames, spread new particles along the path travelled. Scripts can also
 * read, replace or add particles directly, in degrees where the array holds radians.
 */
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

namespace
{
constexpr float kEmitterTwoPi = 6.2831855f;
constexpr float kMaxEnergy = 1e20f;

// The head is a sentinel without an owner. Pointing it at itself on first use makes the list
// circular, so linking and unlinking need no special case for the ends.
ParticleEmitterListNode& EmitterListHead()
{
    static ParticleEmitterListNode s_Head;
    if (!s_Head.next)
        s_Head.next = s_Head.previous = &s_Head;
    return s_Head;
}

void UnlinkEmitter(ParticleEmitterListNode& node)
{
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    // A null next is what IsLinked tests, so the pointers must be cleared for the emitter to be
    // listed again; it also makes a second unlink do nothing.
    node.previous = node.next = nullptr;
}

float ClampEnergy(float v, float lo, float hi)
{
    // A NaN fails both comparisons and ends as lo; infinity becomes hi.
    return v > hi ? hi : (v >= lo ? v : lo);
}

float LegacyDegreesToRadians(float degrees)
{
    return degrees / 360.0f * kEmitterTwoPi;
}

Vector3f EmitterWorldPosition(const Component& component)
{
    Kavio::GameObject* go = component.GetGameObjectPtr();
    Transform* transform = go ? go->QueryTransform() : nullptr;
    return transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

float LegacyInvDeltaTime(float deltaTime)
{
    // For a tiny or zero step the factor is 1 instead of a huge or infinite one, which would fling
    // out particles that inherit the emitter's velocity.
    return deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f;
}
} // namespace

ParticleEmitter::ParticleEmitter(MemoryLabel label, ObjectCreationMode creationMode)
    : Component(label, creationMode), m_Particles(kMemParticles)
{
    // The list links nodes, not emitters; this is the way back for UpdateAllEmitters.
    m_ListNode.owner = this;
}

ParticleEmitter::~ParticleEmitter()
{
    UnlinkEmitter(m_ListNode);
}

// The order of the calls is the stored layout, so moving one changes how streamed data is read.
// The two bools come first and are padded by Align before the floats.
template <class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    const TransferMetaFlags shown = TransferMetaFlags(0x800);
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaHidden);
    transfer.Transfer(m_Emit, "m_Emit", shown);
    transfer.Align();
    transfer.Transfer(minSize, "minSize", shown);
    transfer.Transfer(maxSize, "maxSize", shown);
    transfer.Transfer(minEnergy, "minEnergy", shown);
    transfer.Transfer(maxEnergy, "maxEnergy", shown);
    transfer.Transfer(minEmission, "minEmission", shown);
    transfer.Transfer(maxEmission, "maxEmission", shown);
    transfer.Transfer(worldVelocity, "worldVelocity", shown);
    transfer.Transfer(localVelocity, "localVelocity", shown);
    transfer.Transfer(rndVelocity, "rndVelocity", shown);
    transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    // Version 1 stored the scale 40 times larger.
    if (transfer.IsOldVersion(1))
        emitterVelocityScale /= 40.0f;
    transfer.Transfer(tangentVelocity, "tangentVelocity");
    transfer.Transfer(angularVelocity, "angularVelocity", shown);
    transfer.Transfer(rndAngularVelocity, "rndAngularVelocity", shown);
    transfer.Transfer(rndRotation, "rndRotation", shown);
    transfer.Transfer(useWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(oneShot, "m_OneShot");
}

KAVIO_INSTANTIATE_TRANSFER(ParticleEmitter)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ParticleEmitter)

bool ParticleEmitter::IsGameObjectActive() const
{
    Kavio::GameObject* go = GetGameObjectPtr();
    return go && go->IsActive();
}

// Membership depends on the game object alone. An emitter that is disabled or has emission off
// stays listed, and UpdateParticles decides what to skip. Calling this repeatedly is harmless, so
// each path that may change the state simply calls it.
void ParticleEmitter::UpdateListMembership()
{
    if (!IsGameObjectActive())
    {
        UnlinkEmitter(m_ListNode);
        return;
    }
    if (m_ListNode.IsLinked())
        return;
    // At the front: the walk from the back updates the oldest first.
    ParticleEmitterListNode& head = EmitterListHead();
    m_ListNode.next = head.next;
    m_ListNode.previous = &head;
    head.next->previous = &m_ListNode;
    head.next = &m_ListNode;
}

void ParticleEmitter::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    if (IsGameObjectActive())
        ResetEmitterPos();
    // A one-shot emitter bursts only into an empty array, so clearing it lets the burst run again.
    if (oneShot)
        ClearParticles();
    UpdateListMembership();
}

void ParticleEmitter::Deactivate(DeactivateMode deactivateMode)
{
    Component::Deactivate(deactivateMode);
    // Otherwise an emitter reactivated with emission off could count as finished because of its
    // earlier run. The particles themselves stay in the array.
    m_PrivateInfo.hadEverEmitted = false;
    UnlinkEmitter(m_ListNode);
}

void ParticleEmitter::ResetForTests()
{
    ParticleEmitterListNode& head = EmitterListHead();
    while (head.next != &head)
        UnlinkEmitter(*head.next);
    LegacyRandom::SeedAll();
}

void ParticleEmitter::UpdateAllEmitters()
{
    const float deltaTime = GetTimeInterface().GetDeltaTime();
    if (deltaTime < 0.0001f)
        return;
    ParticleEmitterListNode& head = EmitterListHead();
    for (ParticleEmitterListNode* node = head.previous; node != &head;)
    {
        // An emitter may leave the list during its own update.
        ParticleEmitterListNode* next = node->previous;
        node->owner->UpdateParticles(deltaTime);
        node = next;
    }
}

void ParticleEmitter::UpdateParticles(float deltaTime)
{
    Kavio::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActive() || !m_Enabled)
        return;
    // Filled in before any emission or animation, since the animator derives its size limit and
    // its choice of space from these values, and the renderer reads them afterwards.
    m_PrivateInfo.maxEmitterParticleSize = maxSize;
    m_PrivateInfo.maxParticleSize = maxSize;
    m_PrivateInfo.maxEnergy = ClampEnergy(maxEnergy, 0.0f, kMaxEnergy);
    m_PrivateInfo.useWorldSpace = useWorldSpace;
    if (m_Emit)
        m_PrivateInfo.hadEverEmitted = true;
    m_PrivateInfo.isEmitting = m_Emit;

    ParticleAnimator* animator = go->QueryComponent<ParticleAnimator>();
    // While emission is on, ShouldAutoDestruct is true only in state 2, so this catches a one-shot
    // system whose burst has died out. Without the test it would burst again, the animator would
    // never find the array empty, and the game object would not be destroyed.
    if (m_Emit && !(animator && oneShot && m_Particles.empty() && animator->ShouldAutoDestruct(m_PrivateInfo)))
        TimedEmit(deltaTime);
    // Runs after emission, so new particles are aged in the same frame; InitParticleEnergy adds a
    // surplus for that. The collider follows and sees the moved particles.
    if (animator)
        animator->Update(m_Particles, m_PrivateInfo, deltaTime);
    if (WorldParticleCollider* collider = go->QueryComponent<WorldParticleCollider>())
        collider->Update(m_Particles, m_PrivateInfo, deltaTime);
    // The renderer drops off its update list when it finds no emitter, so it is asked back on each
    // frame.
    if (Renderer* renderer = go->QueryComponent<Renderer>(); renderer && renderer->GetClassID() == int(ClassID::ParticleRenderer))
        renderer->SetUpdateListMembership(true);
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // A steady emitter holds about lifetime times rate particles, 3 * 50 = 150 with the defaults,
    // so room is reserved for that many; a one-shot needs only its burst, rounded to nearest.
    const float capF = oneShot ? std::min(maxEmission, float(kMaxParticles)) + 0.5f
                               : std::min(maxEnergy * maxEmission, float(kMaxParticles)) + 0.99999994f;
    // A NaN or negative rate reserves nothing.
    const int cap = capF > 0.0f ? int(capF) : 0;
    if (int(m_Particles.capacity()) < cap)
        m_Particles.reserve(size_t(cap));

    // Drawn on each call, even when nothing is emitted, so the generator advances at least once
    // per call.
    const float r = LegacyRandom::Unit(LegacyRandom::Emitter());
    float rate = (1.0f - r) * maxEmission + r * minEmission;
    rate = std::min(rate, float(cap));
    int n = 0;
    if (!oneShot)
    {
        // The fraction carries over so that low rates still emit: 50 per second at 0.016 s gives
        // 0.8, so none and 0.8 kept, then 1.6, so one and 0.6 kept.
        const float g = rate * deltaTime + m_EmissionFrac;
        n = g > 0.0f ? int(g) : 0;
        m_EmissionFrac = g - float(n);
    }
    else if (m_Particles.empty())
    {
        const float burst = rate + 0.5f;
        n = burst > 0.0f ? int(burst) : 0;
    }
    // Timed emission stays within the reserved capacity. Particles cut here are lost, not carried
    // over, as the fraction is already settled.
    n = std::min(n, int(m_Particles.capacity()) - int(m_Particles.size()));

    if (useWorldSpace)
    {
        // Moves on even when n is 0, so the path between the two positions covers just this frame.
        m_PrevEmitterPos = m_EmitterPos;
        m_EmitterPos = EmitterWorldPosition(*this);
    }
    else
    {
        // In local space the emitter is the origin, and equal positions cancel every term that
        // depends on its movement.
        m_PrevEmitterPos = m_EmitterPos = Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (n > 0)
        Emit(unsigned(n), LegacyInvDeltaTime(deltaTime));
}

void ParticleEmitter::Emit(unsigned count, float invDeltaTime)
{
    if (count == 0)
        return;
    // Before the first emission the previous position may not be a real one; starting both at the
    // current place avoids a streak of particles leading up to it.
    if (m_FirstFrame)
    {
        ResetEmitterPos();
        m_FirstFrame = false;
    }
    const size_t oldCount = m_Particles.size();
    // With 16200 particles and a count of 100 only 50 are added. SetupParticles gets the old count
    // as its first index, so existing particles are left alone.
    const size_t newCount = std::min<size_t>(oldCount + count, size_t(kMaxParticles));
    if (newCount <= oldCount)
        return;
    m_Particles.resize_initialized(newCount, LegacyParticle {});
    Vector3f baseVelocity;
    Matrix3x3f rotation;
    CalcBaseVelocity(baseVelocity, rotation, invDeltaTime);
    SetupParticles(m_Particles, baseVelocity, rotation, int(oldCount));
}

void ParticleEmitter::EmitFromScript(int count)
{
    // Puts both positions at the current place, so a scripted burst starts there and not along the
    // path since the last update. The zero factor passed to Emit likewise adds no emitter
    // velocity.
    ResetEmitterPos();
    // A negative count emits nothing (as an unsigned count it would wrap
    // and shorten or fill the array).
    if (count > 0)
        Emit(unsigned(count), 0.0f);
}

// Gives the velocity shared by all particles of one emission, in the space they live in, and the
// rotation SetupParticles is to apply, which is the identity in local space. In world space part
// of the emitter's own speed is added: 0.1 units in 0.02 s is 5 per second, times 0.05 gives 0.25.
void ParticleEmitter::CalcBaseVelocity(Vector3f& baseVelocity, Matrix3x3f& rotation, float invDeltaTime)
{
    Kavio::GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? go->QueryTransform() : nullptr;
    const Quaternionf q = transform ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    if (useWorldSpace)
    {
        m_EmitterPos = EmitterWorldPosition(*this);
        QuaternionToMatrix3x3(q, rotation);
        baseVelocity = rotation.MultiplyVector3(localVelocity) + worldVelocity +
                       emitterVelocityScale * ((m_EmitterPos - m_PrevEmitterPos) * invDeltaTime);
    }
    else
    {
        rotation.SetIdentity();
        Matrix3x3f world;
        QuaternionToMatrix3x3(q, world);
        baseVelocity = localVelocity + world.MultiplyVector3Transpose(worldVelocity);
    }
}

void ParticleEmitter::ResetEmitterPos()
{
    if (useWorldSpace)
        m_EmitterPos = m_PrevEmitterPos = EmitterWorldPosition(*this);
    else
        m_EmitterPos = m_PrevEmitterPos = Vector3f(0.0f, 0.0f, 0.0f);
}

void ParticleEmitter::InitParticleEnergy(XorshiftRandom& random, LegacyParticle& particle, float deltaTime) const
{
    const float r = LegacyRandom::Unit(random);
    particle.startEnergy = ClampEnergy((1.0f - r) * maxEnergy + r * minEnergy, 0.0f, kMaxEnergy);
    // The animator subtracts the same deltaTime later in the frame, so the particle comes out of
    // it with 0.001 more than startEnergy. Even one with a start energy of 0 thus lives through
    // its first update.
    particle.energy = particle.startEnergy + deltaTime + 0.001f;
}

void ParticleEmitter::StartParticle(XorshiftRandom& random, LegacyParticle& p, const Vector3f& baseVelocity,
                                    float deltaTime) const
{
    InitParticleEnergy(random, p, deltaTime);
    p.position = m_PrevEmitterPos;
    // Two separate draws: the first advances the particle by part of a frame's travel, the second
    // picks a point on the emitter's path. Together they keep fast emitters from releasing visible
    // clumps. Changing the order of draws changes the results for a given seed.
    p.position += baseVelocity * ((1.0f - LegacyRandom::Unit(random)) * deltaTime);
    p.position += (m_EmitterPos - m_PrevEmitterPos) * LegacyRandom::Unit(random);
}

void ParticleEmitter::FinishParticle(XorshiftRandom& random, LegacyParticle& p) const
{
    // Takes a draw only when rndRotation is set, so the setting shifts all later values of the
    // generator.
    p.rotation = rndRotation ? (1.0f - LegacyRandom::Unit(random)) * kEmitterTwoPi : 0.0f;
    const float r = LegacyRandom::Unit(random);
    // The random part reaches to both sides: 90 with a random 30 gives 60 to 120 degrees per
    // second, stored in radians.
    p.angularVelocity = LegacyDegreesToRadians((1.0f - r) * rndAngularVelocity - r * rndAngularVelocity + angularVelocity);
    p.color = PackedColorRGBA(255, 255, 255, 255);
    const float s = LegacyRandom::Unit(random);
    p.size = (1.0f - s) * maxSize + s * minSize;
}

// Takes the values as given, without the extra energy of InitParticleEnergy, so the next animator
// step comes off the stated lifetime. The array may grow past the reserve here, but at
// kMaxParticles the particle is dropped silently.
void ParticleEmitter::EmitSingle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                                 const PackedColorRGBA& color, float rotationDegrees, float angularVelocityDegrees)
{
    if (int(m_Particles.size()) >= kMaxParticles)
        return;
    LegacyParticle p {};
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.energy = p.startEnergy = energy;
    p.color = color;
    p.rotation = LegacyDegreesToRadians(rotationDegrees);
    p.angularVelocity = LegacyDegreesToRadians(angularVelocityDegrees);
    m_Particles.push_back(p);
    m_PrivateInfo.aabb.Encapsulate(position);
    UpdateListMembership();
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.resize_uninitialized(0);
    UpdateListMembership();
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (m_Emit == emit)
        return;
    m_Emit = emit;
    UpdateListMembership();
    // The positions are not updated while emission is off. Without the reset, the first particles
    // would be spread over the whole distance moved in the meantime.
    if (emit)
        ResetEmitterPos();
}

bool ParticleEmitter::ReadParticles(ScriptParticle* destination, int first, int count) const
{
    // Summed in 64 bits, so a large first plus count cannot overflow and pass the test. A count of
    // 0 is valid up to and including first equal to the size.
    if (first < 0 || count < 0 || int64_t(first) + int64_t(count) > int64_t(m_Particles.size()))
    {
        ErrorStringObject("Reading out of bounds particles", GetInstanceID());
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const LegacyParticle& p = m_Particles[size_t(first + i)];
        ScriptParticle& s = destination[i];
        s.position = p.position;
        s.velocity = p.velocity;
        s.size = p.size;
        // Radians back to degrees: 1.5708 * 0.5 / 3.1415927 * 360 is 90.
        s.rotation = p.rotation * 0.5f / 3.1415927f * 360.0f;
        s.angularVelocity = p.angularVelocity * 0.5f / 3.1415927f * 360.0f;
        s.energy = p.energy;
        s.startEnergy = p.startEnergy;
        s.color[0] = p.color.r / 255.0f;
        s.color[1] = p.color.g / 255.0f;
        s.color[2] = p.color.b / 255.0f;
        s.color[3] = p.color.a / 255.0f;
    }
    return true;
}

void ParticleEmitter::WriteParticles(const ScriptParticle* source, int count)
{
    if (count < 0)
        count = 0;
    if (count > kMaxParticles)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "You are assigning more than %d particles", kMaxParticles);
        ErrorStringObject(message, GetInstanceID());
        count = kMaxParticles;
    }
    m_PrivateInfo.aabb.Reset();
    // Sized for the full count first, so slot kept is always valid. A spent particle does not
    // advance kept and is overwritten by the next: energies 1, 0, 2 end as two particles, and the
    // last resize cuts off the rest.
    m_Particles.resize_initialized(size_t(count), LegacyParticle {});
    size_t kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const ScriptParticle& s = source[i];
        LegacyParticle& p = m_Particles[kept];
        p.position = s.position;
        m_PrivateInfo.aabb.Encapsulate(s.position);
        p.size = s.size;
        p.velocity = s.velocity;
        p.rotation = LegacyDegreesToRadians(s.rotation);
        p.angularVelocity = LegacyDegreesToRadians(s.angularVelocity);
        p.energy = s.energy;
        // Keeps the energy ratio at 1 or less, so the animator's colours start no earlier than the
        // first key.
        p.startEnergy = std::max(s.startEnergy, s.energy);
        p.color = PackedColorRGBA(LegacyColorByte(s.color[0]), LegacyColorByte(s.color[1]),
                                  LegacyColorByte(s.color[2]), LegacyColorByte(s.color[3]));
        if (p.energy > 0.0f)
            ++kept;
    }
    m_Particles.resize_uninitialized(kept);
}
